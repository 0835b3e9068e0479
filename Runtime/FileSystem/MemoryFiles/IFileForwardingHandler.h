#pragma once

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/MemoryFiles/IFile.h"

// The accessor calls of a handler whose open entries hold an IFile (set by its Open, cleared by its
// Close): each goes to that file. An entry without one (never opened, or closed) fails every call.
template <class Handler>
class IFileForwardingHandler : public Handler
{
public:
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* destination, uint64_t* read) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->ReadAt(position, size, destination, read);
    }
    bool Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->Read(size, destination, read);
    }
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* source, uint64_t* written) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->WriteAt(position, size, source, written);
    }
    bool Write(FileEntryData& entry, uint64_t size, const void* source, uint64_t* written) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->Write(size, source, written);
    }
    bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->Seek(offset, origin);
    }
    uint64_t Position(FileEntryData& entry) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr ? file->Position() : 0;
    }

protected:
    static IFile* OpenFileOf(FileEntryData& entry) { return static_cast<IFile*>(entry.GetFile()); }
};
