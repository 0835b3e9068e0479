/*
 * Keeps render textures in a list, each with the descriptor it was made for, and holds the one
 * global pool behind create, get and destroy functions. Matching is a free function that resolves
 * the texture reference first, so an entry whose texture is gone matches nothing. Destroying the
 * global pool runs its destructor, which destroys the textures that still exist.
 */
#include "Runtime/Cameras/TempRenderTargetPool.h"

#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
TempRenderTargetPool* g_TempRenderTargetPool = nullptr;
}

bool TempRenderTargetMatches(const TempRenderTargetEntry& entry, const TempRenderTargetDescriptor& descriptor)
{
    if (static_cast<RenderTexture*>(entry.texture) == nullptr)
        return false;
    for (int i = 0; i < TempRenderTargetDescriptor::kValueCount; ++i)
    {
        if (entry.descriptor.values[i] != descriptor.values[i])
            return false;
    }
    for (int i = 0; i < TempRenderTargetDescriptor::kFlagCount; ++i)
    {
        if (entry.descriptor.flags[i] != descriptor.flags[i])
            return false;
    }
    return true;
}

TempRenderTargetPool::TempRenderTargetPool()
    : m_Entries(LabelAllocator<TempRenderTargetEntry>(MemoryLabel::Renderer))
{
}

TempRenderTargetPool::~TempRenderTargetPool()
{
    ReleaseAll();
}

void TempRenderTargetPool::AddEntry(const TempRenderTargetEntry& entry)
{
    m_Entries.push_back(entry);
}

void TempRenderTargetPool::ReleaseAll()
{
    for (const TempRenderTargetEntry& entry : m_Entries)
    {
        // A texture destroyed elsewhere (scene unload, script) is simply forgotten.
        if (RenderTexture* texture = entry.texture)
            DestroyAndFreeObject(texture);
    }
    // Without this, a second call, such as the destructor's after an explicit one, would walk the
    // old entries again.
    m_Entries.clear();
}

void CreateTempRenderTargetPool()
{
    if (g_TempRenderTargetPool == nullptr)
        g_TempRenderTargetPool = new TempRenderTargetPool();
}

void DestroyTempRenderTargetPool()
{
    delete g_TempRenderTargetPool;
    g_TempRenderTargetPool = nullptr;
}

TempRenderTargetPool* GetTempRenderTargetPool()
{
    return g_TempRenderTargetPool;
}
