/*
 * Wraps an entry and an accessor into one file object that counts its position. Open resolves the
 * path, creates both objects and may try several times; the reads, Write and Lock then need an
 * open file and otherwise log an error and answer 0 or false. Close, also run by the destructor,
 * frees both objects even when closing fails.
 */
#include "Runtime/FileSystem/Files/File.h"

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"

namespace
{
// Five attempts have four pauses between them, so a file that stays held blocks the calling thread
// for about 0.8 seconds plus the attempts themselves.
constexpr int kRetryAttempts = 5;
constexpr double kRetryPauseSeconds = 0.2;

void ReportNotOpen(const char* operation)
{
    ErrorString(core::string("File::") + operation + ": the file is not open");
}
}

File::~File()
{
    Close();
}

// Frees the objects without closing, so an open accessor has to be closed before this is called.
void File::ReleaseHandles()
{
    TAVIX_DELETE(m_Accessor, MemoryLabel::Resource);
    TAVIX_DELETE(m_Entry, MemoryLabel::Resource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
}

bool File::Open(const core::string& path, int mode, int flags)
{
    // Opening again replaces the earlier file; a failure to close that one is not reported.
    if (m_Entry != nullptr || m_Accessor != nullptr)
    {
        if (m_Accessor != nullptr)
            m_Accessor->Close();
        ReleaseHandles();
    }
    m_Position = 0;

    // The resolved string lives only until the end of this statement; the entry keeps its own copy
    // of the path.
    m_Entry = TAVIX_NEW(FileEntryData, MemoryLabel::Resource, ResolveFileSystemPath(path).c_str());
    m_Accessor = TAVIX_NEW(FileAccessor, MemoryLabel::Resource);
    if (m_Entry == nullptr || m_Accessor == nullptr)
    {
        ReleaseHandles();
        return false;
    }

    // Another process may hold the file briefly (a writer finishing, a backup tool).
    const int attempts = (flags & kFileOpenRetry) != 0 ? kRetryAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            ThreadSleep(kRetryPauseSeconds);
        if (m_Accessor->Open(*m_Entry, static_cast<FileOpenMode>(mode), static_cast<uint32_t>(flags)))
            return true;
    }
    // Brings both pointers back to null, so a failed Open leaves the object as if it had never
    // been opened.
    Close();
    return false;
}

bool File::Close()
{
    bool result = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        // Built before ReleaseHandles, since the path belongs to the entry freed there.
        const core::string message = core::string("Closing file ") + (m_Entry != nullptr ? m_Entry->GetPath() : "");
        LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
        result = false;
    }
    ReleaseHandles();
    m_Reserved = 0;
    return result;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (!IsOpen())
    {
        ReportNotOpen("Read");
        return 0;
    }
    // Stays 0 if nothing is moved. The accessor's own result is not passed on, so a failure shows
    // only as a short count.
    uint64_t actual = 0;
    m_Accessor->Read(size, buffer, &actual);
    m_Position += actual;
    return actual;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    if (!IsOpen())
    {
        ReportNotOpen("ReadAt");
        return 0;
    }
    uint64_t actual = 0;
    m_Accessor->ReadAt(position, size, buffer, &actual);
    // Set, not added to: reading 20 bytes at 100 leaves 120, wherever the position was before.
    m_Position = position + actual;
    return actual;
}

bool File::Write(const void* buffer, uint64_t size)
{
    if (!IsOpen())
    {
        ReportNotOpen("Write");
        return false;
    }
    uint64_t actual = 0;
    const bool written = m_Accessor->Write(size, buffer, &actual);
    // A partial write still moves the position: 6 of 10 bytes add 6, and the answer is false.
    m_Position += actual;
    return written && actual == size;
}

bool File::Lock(int mode)
{
    if (!IsOpen())
    {
        ReportNotOpen("Lock");
        return false;
    }
    // The lock is taken on the accessor's open file, so it lives as long as that file.
    FileEntryData& open = m_Accessor->GetEntry();
    return open.GetHandler() != nullptr && open.GetHandler()->Lock(open, static_cast<uint32_t>(mode));
}

uint64_t File::GetFileLength() const
{
    // 0 can mean no entry, an empty file or a size that could not be found.
    return m_Entry != nullptr ? m_Entry->Size() : 0;
}
