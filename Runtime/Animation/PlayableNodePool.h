#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"

class Playable;

// One connection of a playable: an input entry holds its weight and the playable feeding it (null: an
// empty port); an output entry holds the consuming playable and a weight word nothing reads.
struct PlayableConnection
{
    float weight;
    Playable* playable;
};

// The connection storage of one playable. The link comes first so the node can sit on a free list.
struct alignas(16) PlayableNode : LockFreeNode
{
    dynamic_array<PlayableConnection> inputs{MemoryLabel::DynamicArray};
    dynamic_array<PlayableConnection> outputs{MemoryLabel::DynamicArray};
    int sizeClass = 0;
};

// Recycles connection nodes in five size classes instead of freeing them: a node of class c holds
// 4 << c entries in each list without reallocating. A class that runs dry makes a node at once and is
// doubled by the next Refill, so steady frames allocate nothing. Acquire, Grow and Release are
// lock-free and safe from any thread; Refill and FreeUnusedNodes belong to the main thread.
class PlayableNodePool
{
public:
    static constexpr int kSizeClassCount = 5;
    static constexpr int kLargestSizeClass = kSizeClassCount - 1;
    static constexpr int CapacityOfClass(int sizeClass) { return 4 << sizeClass; }

    // A node of the class with both lists empty, owned by the caller until Release.
    PlayableNode* Acquire(int sizeClass);
    // Room for more inputs: a class-4 node doubles its lists in place and is returned; any other node
    // is copied, in order, into a node of the next class and released.
    PlayableNode* Grow(PlayableNode* node);
    void Release(PlayableNode* node);
    // Once per frame: every class that ran dry gets created x growth factor new free nodes.
    void Refill();
    // At shutdown: frees the nodes on the free lists; nodes still in use stay with their owners.
    void FreeUnusedNodes();

    void SetGrowthFactor(float factor) { m_GrowthFactor = factor; }
    int GetCreatedCount(int sizeClass) const { return m_Created[sizeClass].load(std::memory_order_relaxed); }
    int GetInUseCount(int sizeClass) const { return m_InUse[sizeClass].load(std::memory_order_relaxed); }
    bool RanDry() const { return m_RanDry.load(std::memory_order_relaxed) != 0; }

private:
    PlayableNode* Create(int sizeClass);

    float m_GrowthFactor = 1.0f;
    std::atomic<int> m_RanDry{0};
    std::atomic<int> m_Created[kSizeClassCount] = {};
    std::atomic<int> m_InUse[kSizeClassCount] = {};
    LockFreeStack m_FreeLists[kSizeClassCount];
};

// The process-wide pool.
PlayableNodePool& GetPlayableNodePool();
