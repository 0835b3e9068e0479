/*
 * Hands out connection nodes from one lock-free free list per size class and takes them back for
 * reuse. Acquire pops a node or falls back to Create, which also raises the ran-dry flag; Refill
 * later reads that flag and stocks the lists that are empty. The created and in-use counts follow
 * each node through these steps.
 */
#include "Runtime/Animation/PlayableNodePool.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

PlayableNodePool& GetPlayableNodePool()
{
    static PlayableNodePool s_Pool;
    return s_Pool;
}

namespace
{
// A node and the storage of both its lists are one block: a walk over a tree then reads a
// playable's connections from the lines of its node instead of two more scattered blocks.
constexpr size_t kNodeAlignment = alignof(PlayableNode);
constexpr size_t kListOffset = (sizeof(PlayableNode) + alignof(PlayableConnection) - 1) / alignof(PlayableConnection) * alignof(PlayableConnection);

size_t NodeBlockSize(int capacity)
{
    // For class 0 the capacity is 4, so the block has room for 8 connections after the node:
    // inputs first, then outputs.
    return kListOffset + 2 * size_t(capacity) * sizeof(PlayableConnection);
}

void DestroyNode(PlayableNode* node)
{
    // Placement new built the node, so its destructor is called by hand before the block is freed.
    node->~PlayableNode();
    MemFree(node, MemoryLabel::Director);
}
} // namespace

PlayableNode* PlayableNodePool::Create(int sizeClass)
{
    const int capacity = CapacityOfClass(sizeClass);
    void* block = MemAlloc(NodeBlockSize(capacity), int(kNodeAlignment), MemoryLabel::Director, kAllocateOptionNone, "", __LINE__);
    PlayableNode* node = new (block) PlayableNode();
    auto* lists = reinterpret_cast<PlayableConnection*>(static_cast<char*>(block) + kListOffset);
    node->next = nullptr;
    // Wrapped with their full capacity, then emptied: the storage stays the block's.
    node->inputs = dynamic_array<PlayableConnection>(lists, size_t(capacity), MemoryLabel::DynamicArray);
    node->outputs = dynamic_array<PlayableConnection>(lists + capacity, size_t(capacity), MemoryLabel::DynamicArray);
    node->inputs.resize_uninitialized(0);
    node->outputs.resize_uninitialized(0);
    node->sizeClass = sizeClass;
    m_Created[sizeClass].fetch_add(1);
    m_InUse[sizeClass].fetch_add(1);
    return node;
}

PlayableNode* PlayableNodePool::Acquire(int sizeClass)
{
    PlayableNode* node = static_cast<PlayableNode*>(m_FreeLists[sizeClass].Pop());
    if (node != nullptr)
    {
        m_InUse[sizeClass].fetch_add(1);
    }
    else
    {
        node = Create(sizeClass);
        int expected = m_RanDry.load();
        while (!m_RanDry.compare_exchange_weak(expected, 1))
        {
        }
    }
    // Release leaves the lists as they were, so a recycled node still carries its last owner's
    // entries until here.
    node->inputs.resize_uninitialized(0);
    node->outputs.resize_uninitialized(0);
    return node;
}

PlayableNode* PlayableNodePool::Grow(PlayableNode* node)
{
    if (node->sizeClass == kLargestSizeClass)
    {
        // A class-4 node starts with 64 entries per list, so the first growth gives 128.
        node->inputs.reserve(node->inputs.capacity() * 2);
        node->outputs.reserve(node->outputs.capacity() * 2);
        return node;
    }
    PlayableNode* grown = Acquire(node->sizeClass + 1);
    grown->inputs.assign(node->inputs.begin(), node->inputs.end());
    grown->outputs.assign(node->outputs.begin(), node->outputs.end());
    // Only after both copies: once pushed, another thread may take the old node and empty it.
    // Callers must go on with the returned pointer.
    Release(node);
    return grown;
}

void PlayableNodePool::Release(PlayableNode* node)
{
    m_InUse[node->sizeClass].fetch_sub(1);
    m_FreeLists[node->sizeClass].Push(node);
}

void PlayableNodePool::Refill()
{
    if (m_RanDry.load() == 0)
        return;
    for (int sizeClass = 0; sizeClass < kSizeClassCount; ++sizeClass)
    {
        const int created = m_Created[sizeClass].load();
        if (created == 0 || !m_FreeLists[sizeClass].IsEmpty())
            continue;
        // The product is truncated: 5 created nodes with a factor of 1.5 add 7.
        const int added = static_cast<int>(static_cast<float>(created) * m_GrowthFactor);
        for (int i = 0; i < added; ++i)
            Release(Create(sizeClass));
    }
    m_RanDry.store(0);
}

void PlayableNodePool::FreeUnusedNodes()
{
    for (int sizeClass = 0; sizeClass < kSizeClassCount; ++sizeClass)
    {
        while (PlayableNode* node = static_cast<PlayableNode*>(m_FreeLists[sizeClass].Pop()))
        {
            m_Created[sizeClass].fetch_sub(1);
            DestroyNode(node);
        }
    }
}
