/*
 * Each call works through a File on the stack, so an early return closes it too, and a transfer
 * counts as success only when its full length went through.
 */
#include "Runtime/FileSystem/Files/FileContents.h"

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/File.h"

bool ReadTextFile(core::string& out, const core::string& path)
{
    File file;
    if (!file.Open(path, kFileOpenModeRead, 0))
        return false;
    const uint64_t size = file.GetFileLength();
    if (size > kMaxTextFileSize)
        return false;

    // An empty file gives size 0, so out becomes empty and the call succeeds.
    out.resize(static_cast<size_t>(size));
    if (file.Read(out.data(), size) != size)
    {
        out.clear();
        return false;
    }
    return true;
}

bool ReadFileRange(const core::string& path, void* buffer, uint64_t position, uint64_t length)
{
    File file;
    if (!file.Open(path, kFileOpenModeRead, 0))
        return false;
    return file.ReadAt(position, buffer, length) == length;
}

bool WriteBytesToFile(const void* data, uint64_t size, const core::string& path)
{
    File file;
    if (!file.Open(path, kFileOpenModeWrite, 0))
        return false;
    const bool written = file.Write(data, size);
    // Closed explicitly, and also after a failed write, because the destructor could not report a
    // failed close.
    const bool closed = file.Close();
    return written && closed;
}
