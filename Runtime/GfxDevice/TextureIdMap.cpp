/*
 * Keeps one process-wide table from texture id to back-end record, refusing the two ids the hash
 * map needs as markers.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
TextureIdMap* s_TextureIdMap = nullptr;
}

TextureIdMap::TextureIdMap()
    : m_Map(0, TextureIDHash(), std::equal_to<TextureID>(),
            DenseHashAllocator<std::pair<const TextureID, void*>>(MemoryLabel::STL))
{
    // dense_hash_map needs its empty key before the first insertion and its deleted key before the
    // first erase.
    m_Map.set_empty_key(kEmptyKey);
    m_Map.set_deleted_key(kDeletedKey);
}

bool TextureIdMap::Insert(TextureID id, void* record)
{
    // One comparison catches both markers, 0xFFFFFFFE and 0xFFFFFFFF, the two highest ids.
    if (id >= kDeletedKey)
    {
        ErrorString("Texture id is reserved and cannot name a texture");
        return false;
    }
    m_Map[id] = record;
    return true;
}

bool TextureIdMap::Erase(TextureID id)
{
    if (id >= kDeletedKey)
        return false;
    return m_Map.erase(id) != 0;
}

TextureIdMap* GetTextureIdMap()
{
    return s_TextureIdMap;
}

void CreateTextureIdMap()
{
    if (s_TextureIdMap == nullptr)
        s_TextureIdMap = TAVIX_NEW(TextureIdMap, MemoryLabel::Renderer);
}

void DestroyTextureIdMap()
{
    TAVIX_DELETE(s_TextureIdMap, MemoryLabel::Renderer);
    s_TextureIdMap = nullptr;
}
