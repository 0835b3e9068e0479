/*
 * Maps a whole regular file for reading, and drops the earlier mapping first unless path and size
 * are unchanged.
 */
#include "Runtime/FileSystem/Archive/ArchiveFileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool ArchiveFileMapping::Map(const char* absolutePath)
{
    const int fd = open(absolutePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        Unmap();
        return false;
    }
    struct stat status;
    // mmap rejects a length of 0, so an empty file is turned away here.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
    {
        close(fd);
        Unmap();
        return false;
    }
    if (m_Data != nullptr && m_Size == static_cast<uint64_t>(status.st_size) && m_Path == absolutePath)
    {
        close(fd);
        return true;
    }
    Unmap();
    void* mapped = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping keeps the file alive; the descriptor is not needed any more.
    close(fd);
    if (mapped == MAP_FAILED)
        return false;
    m_Data = static_cast<const uint8_t*>(mapped);
    m_Size = static_cast<uint64_t>(status.st_size);
    m_Path = absolutePath;
    return true;
}

void ArchiveFileMapping::Unmap()
{
    if (m_Data != nullptr)
        munmap(const_cast<uint8_t*>(m_Data), static_cast<size_t>(m_Size));
    // m_Path keeps its old text; the m_Data test in Map stops it from matching once nothing is
    // mapped.
    m_Data = nullptr;
    m_Size = 0;
}
