/*
 * Loads a whole file into one aligned buffer on construction and frees it on destruction; the size
 * is checked and narrowed first, then the memory is allocated, then the file is read.
 */
#include "Runtime/Serialization/Persistence/ResourceImage.h"

#include <cstring>
#include <limits>

#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
const char* const kIncompleteImage = "Resource image couldn't be loaded completely";
}

ResourceImage::ResourceImage(const core::string& path)
{
    const uint64_t size = GetFileSize(path);
    if (size > std::numeric_limits<uint32_t>::max())
    {
        // The size is kept in 32 bits: a larger file cannot be held.
        ErrorString(kIncompleteImage);
        return;
    }
    m_Size = static_cast<uint32_t>(size);
    if (m_Size == 0)
        return;
    m_Data = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::Resource, m_Size, 16));
    if (m_Data == nullptr)
    {
        m_Size = 0; // the memory manager reported it
        return;
    }
    if (!ReadFileRange(path, m_Data, 0, m_Size))
    {
        // A failed read can leave part of the buffer unwritten, so all of it is cleared and
        // readers never meet leftover memory.
        std::memset(m_Data, 0, m_Size);
        ErrorString(kIncompleteImage);
    }
}

ResourceImage::~ResourceImage()
{
    TAVIX_FREE(MemoryLabel::Resource, m_Data);
}
