/*
 * Keeps one ordered map on the heap, keyed by surface address, behind a file-level pointer that
 * the other functions test before use. Owners set before creation are dropped, so the map must be
 * created first. Destroying it deletes the container but none of the surfaces or textures its
 * pointers name.
 */
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"

#include <functional>
#include <map>

#include "Runtime/Foundation/Memory/LabelAllocator.h"

namespace
{
using OwnerMap = std::map<const RenderSurfaceBase*, RenderTexture*, std::less<const RenderSurfaceBase*>,
                          LabelAllocator<std::pair<const RenderSurfaceBase* const, RenderTexture*>>>;

OwnerMap* s_OwnerMap = nullptr;
}

void CreateRenderSurfaceOwnerMap()
{
    if (s_OwnerMap == nullptr)
        s_OwnerMap = TAVIX_NEW(OwnerMap, MemoryLabel::Texture, LabelAllocator<OwnerMap::value_type>(MemoryLabel::Texture));
}

void DestroyRenderSurfaceOwnerMap()
{
    TAVIX_DELETE(s_OwnerMap, MemoryLabel::Texture);
    // Back to null, so that later lookups miss and a later create builds a new, empty map.
    s_OwnerMap = nullptr;
}

bool IsRenderSurfaceOwnerMapCreated()
{
    return s_OwnerMap != nullptr;
}

void SetRenderSurfaceOwner(const RenderSurfaceBase* surface, RenderTexture* owner)
{
    if (s_OwnerMap != nullptr && surface != nullptr)
        (*s_OwnerMap)[surface] = owner;
}

bool RemoveRenderSurfaceOwner(const RenderSurfaceBase* surface)
{
    return s_OwnerMap != nullptr && s_OwnerMap->erase(surface) != 0;
}

RenderTexture* FindRenderSurfaceOwner(const RenderSurfaceBase* surface)
{
    if (s_OwnerMap == nullptr)
        return nullptr;
    const auto it = s_OwnerMap->find(surface);
    return it != s_OwnerMap->end() ? it->second : nullptr;
}
