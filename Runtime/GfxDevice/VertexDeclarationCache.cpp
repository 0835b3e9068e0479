#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclarationCache::VertexDeclarationCache()
    : m_Settled(LabelAllocator<Map::value_type>(MemoryLabel::VertexData)),
      m_Pending(LabelAllocator<Map::value_type>(MemoryLabel::VertexData))
{
}

VertexDeclarationCache::~VertexDeclarationCache() = default;

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    // 1. The settled map: no lock, nobody changes it while lookups run.
    const Map::const_iterator settled = m_Settled.find(layout);
    if (settled != m_Settled.end())
        return settled->second;

    // 2. The pending map under the lock; 3. create while still holding it.
    Mutex::AutoLock lock(m_Mutex);
    const Map::const_iterator pending = m_Pending.find(layout);
    if (pending != m_Pending.end())
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Pending.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePendingDeclarations()
{
    Mutex::AutoLock lock(m_Mutex);
    // A layout cannot be in both maps (lookups search settled first), but keep the settled one if so.
    m_Settled.merge(m_Pending);
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    MergePendingDeclarations();
    for (const Map::value_type& entry : m_Settled)
        DestroyVertexDeclaration(entry.second);
    m_Settled.clear();
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.size();
}
