#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Answers "was this exact address registered?" with one bit per 16-byte granule: per 4-GB region a
// four-level radix tree (bits 25-31, 18-24, 13-17, then a leaf of 16 words chosen by bits 9-12 with
// the bit chosen by bits 4-8). Safe for concurrent use without a lock: nodes are created with a
// compare-and-swap and kept until the tracker dies (freeing them while other threads read would need
// a lock on every query), and the bits are set and cleared atomically.
//
// Regions are found by the address's high 32 bits in an open-addressed table: 64-bit heaps (and the
// sanitizer's) spread their blocks over many 4-GB regions.
//
// Consecutive blocks mostly share a leaf (8 KB of addresses), so each thread remembers the last leaf
// it used: leaves live as long as their tracker, and the entry names the tracker by a unique id.
class AddressTracker
{
public:
    static constexpr int kRegionCount = 256;

    AddressTracker();
    ~AddressTracker();
    AddressTracker(const AddressTracker&) = delete;
    AddressTracker& operator=(const AddressTracker&) = delete;

    enum class RegisterResult
    {
        Registered,
        OutOfMemory,  // a tree node could not be made
        NoFreeRegion, // the region table is full
    };

    RegisterResult Register(const void* ptr);
    // Answers whether the address was registered (and is now not); the test and the clearing are one
    // atomic step, so two threads freeing one block cannot both succeed.
    bool Unregister(const void* ptr);
    bool Contains(const void* ptr) const;

    // Bytes of the tree nodes made so far.
    size_t GetNodeBytes() const { return m_NodeBytes.load(std::memory_order_relaxed); }

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Root;
    struct Region
    {
        // 0 while unclaimed, else kClaimedBit | the high word; once claimed an entry keeps its word.
        std::atomic<uint64_t> key{0};
        std::atomic<Root*> root{nullptr};
    };

    Leaf* CachedLeaf(uintptr_t address) const;
    void CacheLeaf(uintptr_t address, Leaf* leaf) const;
    Leaf* FindLeaf(uintptr_t address) const;
    const Region* FindRegion(uintptr_t address) const;
    Region* ClaimRegion(uintptr_t address);
    std::atomic<uint32_t>* FindWord(uintptr_t address) const;
    template <class Node>
    Node* GetOrCreate(std::atomic<Node*>& slot);

    // Tells this tracker's entries in the per-thread leaf cache from those of a tracker that lived at
    // the same address before.
    uint64_t m_Id;
    Region m_Regions[kRegionCount];
    std::atomic<size_t> m_NodeBytes{0};
};
