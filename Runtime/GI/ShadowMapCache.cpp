/*
 * Keeps one shadow map per light id and hands each map it gives up, or turns down as a duplicate,
 * back to the temporary pool.
 */
#include "Runtime/GI/ShadowMapCache.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
void ReturnToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Without a pool there is nowhere to return the texture, so the call does nothing.
    if (TempBufferPool* pool = GetTempRenderTargetPool())
        pool->ReleaseTempBuffer(texture);
}
} // namespace

const CachedShadowMap* ShadowMapCache::Find(int32_t lightInstanceID) const
{
    const auto found = m_Entries.find(lightInstanceID);
    return found != m_Entries.end() ? &found->second : nullptr;
}

CachedShadowMap* ShadowMapCache::Find(int32_t lightInstanceID)
{
    const auto found = m_Entries.find(lightInstanceID);
    return found != m_Entries.end() ? &found->second : nullptr;
}

const CachedShadowMap* ShadowMapCache::Insert(const CachedShadowMap& shadow, int32_t lightInstanceID)
{
    // A null map adds nothing, but an entry stored earlier for the light still answers.
    if (shadow.shadowMap == nullptr)
        return Find(lightInstanceID);
    const auto [entry, added] = m_Entries.emplace(lightInstanceID, shadow);
    // Offering the map that is already stored must not release it, because the kept entry still
    // points to it.
    if (!added && entry->second.shadowMap != shadow.shadowMap)
        ReturnToPool(shadow.shadowMap);
    return &entry->second;
}

void ShadowMapCache::Release()
{
    for (auto& [id, entry] : m_Entries)
        ReturnToPool(entry.shadowMap);
    m_Entries.clear();
}

ShadowMapCache* CreateShadowMapCache()
{
    return TAVIX_NEW(ShadowMapCache, MemoryLabel::Shadow);
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    TAVIX_DELETE(cache, MemoryLabel::Shadow);
}
