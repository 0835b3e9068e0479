/*
 * Gives open files a position and an access mode over reference-counted storage. Reads and writes
 * check the mode, pass the bytes to the storage and then move the position. The sequential calls
 * are the positional ones started at the stored position, so both kinds share it. Nothing here
 * locks, so the position is not guarded between threads. The factory at the end wraps a caller's
 * buffer the same way.
 */
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"

#include "Runtime/FileSystem/MemoryFiles/FileAdapter.h"
#include "Runtime/FileSystem/MemoryFiles/MultiBlocksMemoryFileData.h"
#include "Runtime/FileSystem/MemoryFiles/SingleBlockMemoryFileData.h"

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data), m_Mode(mode)
{
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = TAVIX_NEW(MultiBlocksMemoryFileData, label, label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

// Runs again from the destructor; the null test makes a second call harmless and keeps the
// reference from being dropped twice.
bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead)
{
    if (m_Data == nullptr || (m_Mode != kFileOpenModeRead && m_Mode != kFileOpenModeReadWrite))
        return false;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // Reading at or past the end succeeds with zero bytes and leaves the position where it was.
    if (position >= m_Data->GetSize())
        return true;
    const uint64_t count = m_Data->Read(position, size, destination);
    // Positional reads move the shared position too: reading 10 bytes at 100 makes the next Read
    // start at 110.
    m_Position = position + count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* destination, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, destination, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Mode == kFileOpenModeRead)
        return false;
    // A short write still returns true, so a caller learns of it only through bytesWritten.
    const uint64_t count = m_Data->Write(position, size, source);
    m_Position = position + count;
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* source, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, source, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, SeekOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const uint64_t size = m_Data->GetSize();
    uint64_t target;
    switch (origin)
    {
    case kSeekCurrent:
        // Adding a negative offset as unsigned wraps to the right result: position 10 with offset
        // -3 gives 7, while -11 gives a huge value that the size check below refuses.
        target = m_Position + static_cast<uint64_t>(offset);
        break;
    case kSeekEnd:
        target = size + static_cast<uint64_t>(offset);
        break;
    default:
        target = static_cast<uint64_t>(offset);
        break;
    }
    // Compared unsigned: a negative target is refused too.
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::Truncate(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileOpenModeRead)
        return false;
    m_Data->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size() const
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

FileEntryData CreateMemoryFileEntry(MemoryLabel label, FileOpenMode mode, void* bytes, uint64_t size, bool takeOwnership)
{
    SingleBlockMemoryFileData* data = TAVIX_NEW(SingleBlockMemoryFileData, label, label, bytes, size, takeOwnership);
    if (data == nullptr)
        return FileEntryData();
    MemoryFile* file = TAVIX_NEW(MemoryFile, label, label, data, mode);
    data->Release(); // the file holds the only reference now
    // Without a file, the Release above has already dropped the storage's only reference.
    if (file == nullptr)
        return FileEntryData();
    return MakeAdapterEntry(label, file, true);
}
