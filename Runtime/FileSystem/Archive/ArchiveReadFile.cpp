/*
 * Maps positions within one node onto the archive's address space and lets the shared reader fetch
 * the bytes. The constructor takes a reference and an open use, which Close gives back once. Reads
 * and seeks share one position. The node is only pointed to, so it must outlive this object.
 */
#include "Runtime/FileSystem/Archive/ArchiveReadFile.h"

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node)
{
    m_Reader->Retain();
    if (!m_Reader->OpenFile())
    {
        // The failed open still counts one use: give it back with the reference.
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        // CloseFile comes before Release, as our reference may be the last one.
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead)
{
    uint64_t got = 0;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    const uint64_t remaining = m_Node->size - position;
    // For a node at 1000 with size 300, asking for 100 bytes at 250 reads 50 bytes from 1250.
    const bool ok = m_Reader->Read(m_Node->offset + position, size < remaining ? size : remaining, destination, &got);
    m_Position = position + got;
    if (bytesRead != nullptr)
        *bytesRead = got;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* destination, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, destination, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, SeekOrigin origin)
{
    uint64_t target;
    switch (origin)
    {
    case kSeekEnd:
        target = m_Node->size - static_cast<uint64_t>(offset);
        break;
    case kSeekCurrent:
        target = m_Position + static_cast<uint64_t>(offset);
        break;
    default:
        target = static_cast<uint64_t>(offset);
        break;
    }
    // A negative offset from the current position works by unsigned wraparound: 100 with -30 gives
    // 70, while -130 wraps to a huge target and is refused here.
    if (target >= m_Node->size)
        return false;
    m_Position = target;
    return true;
}
