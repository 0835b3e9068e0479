/*
 * Holds the allocation and swap steps behind a texture's own pixel buffer.
 */
#include "Runtime/Textures/TextureDataBuffer.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr int kTextureDataAlignment = 32;
}

uint8_t* TextureDataBuffer::Allocate(size_t bytes)
{
    return static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::Texture, bytes > 0 ? bytes : 1, kTextureDataAlignment));
}

void TextureDataBuffer::Replace(uint8_t* data, uint32_t size)
{
    // Passing the block already held keeps it and updates only the size.
    if (m_Data != nullptr && m_Data != data)
        TAVIX_FREE(MemoryLabel::Texture, m_Data);
    m_Data = data;
    m_Size = size;
}
