/*
 * Records addresses as single bits in lazily built trees, one tree per claimed region entry.
 * Register claims the entry, creates whatever nodes are missing on the way down and sets the bit;
 * the queries walk the same path without creating anything and give up at the first null. Both try
 * the calling thread's cached leaf before walking. Nodes are published by compare-and-swap and
 * freed only in the destructor, which is what lets a cached raw leaf pointer be used without
 * checking that it still exists.
 */
#include "Runtime/Foundation/Memory/AddressTracker.h"

#include <cstdlib>
#include <new>

// 16 words of 32 bits give 512 granules; going up, a Level3 spans 256 KB, a Level2 32 MB and a
// Root the full 4 GB.
struct AddressTracker::Leaf
{
    std::atomic<uint32_t> words[16];
};
struct AddressTracker::Level3
{
    std::atomic<Leaf*> children[32];
};
struct AddressTracker::Level2
{
    std::atomic<Level3*> children[128];
};
struct AddressTracker::Root
{
    std::atomic<Level2*> children[128];
};

namespace
{
// Sits just above the 32-bit high word, so the region whose high word is 0 still has a nonzero key
// and cannot be mistaken for an unclaimed entry.
constexpr uint64_t kClaimedBit = uint64_t{1} << 32;

struct Path
{
    uint32_t rootIndex;
    uint32_t level2Index;
    uint32_t level3Index;
    uint32_t wordIndex;
    uint32_t bit;
};

// Splits the low 32 bits; the high ones are the region key's business. For 0x12345670 the indices
// are root 9, level2 13, level3 2 and word 11, with bit 1 << 7.
Path PathOf(uintptr_t address)
{
    const uint32_t low = static_cast<uint32_t>(address);
    return Path{(low >> 25) & 127u, (low >> 18) & 127u, (low >> 13) & 31u, (low >> 9) & 15u, 1u << ((low >> 4) & 31u)};
}

uint64_t RegionKeyOf(uintptr_t address)
{
    return kClaimedBit | (static_cast<uint64_t>(address) >> 32);
}

// The cast drops kClaimedBit. The multiplier is odd and the table has 256 entries, so high words
// that differ in their low 8 bits start at different entries.
uint32_t FirstProbe(uint64_t key)
{
    return (static_cast<uint32_t>(key) * 2654435761u) % AddressTracker::kRegionCount;
}

constexpr unsigned kLeafShift = 13; // bits below choose the word and the bit inside one leaf

// Starts at 1 because a fresh cache entry holds id 0, which must match no tracker. Relaxed order
// is enough, as only uniqueness matters.
std::atomic<uint64_t> s_NextTrackerId{1};

struct LeafCacheEntry
{
    uint64_t trackerId = 0;
    uintptr_t leafKey = 0;
    void* leaf = nullptr;
};
// One entry per thread, shared by all trackers: using a second tracker or another leaf simply
// replaces it.
thread_local LeafCacheEntry t_LeafCache;

// Counterpart of the calloc and placement new in GetOrCreate; plain delete would not match that
// memory.
template <class Node>
void DestroyNode(Node* node)
{
    node->~Node();
    std::free(node);
}
}

AddressTracker::AddressTracker()
    : m_Id(s_NextTrackerId.fetch_add(1, std::memory_order_relaxed))
{
}

AddressTracker::Leaf* AddressTracker::CachedLeaf(uintptr_t address) const
{
    const LeafCacheEntry& entry = t_LeafCache;
    // The key is the whole address shifted, high word included, so equal low bits in two regions
    // do not collide.
    if (entry.trackerId == m_Id && entry.leafKey == (address >> kLeafShift))
        return static_cast<Leaf*>(entry.leaf);
    return nullptr;
}

void AddressTracker::CacheLeaf(uintptr_t address, Leaf* leaf) const
{
    t_LeafCache = LeafCacheEntry{m_Id, address >> kLeafShift, leaf};
}

// Frees children before the node that holds their pointers. No other thread may still be using the
// tracker. Cache entries left in threads go stale harmlessly, since a later tracker gets a
// different id.
AddressTracker::~AddressTracker()
{
    for (Region& region : m_Regions)
    {
        Root* root = region.root.load(std::memory_order_acquire);
        if (root == nullptr)
            continue;
        for (auto& level2Slot : root->children)
        {
            Level2* level2 = level2Slot.load(std::memory_order_acquire);
            if (level2 == nullptr)
                continue;
            for (auto& level3Slot : level2->children)
            {
                Level3* level3 = level3Slot.load(std::memory_order_acquire);
                if (level3 == nullptr)
                    continue;
                for (auto& leafSlot : level3->children)
                {
                    if (Leaf* leaf = leafSlot.load(std::memory_order_acquire))
                        DestroyNode(leaf);
                }
                DestroyNode(level3);
            }
            DestroyNode(level2);
        }
        DestroyNode(root);
    }
}

template <class Node>
Node* AddressTracker::GetOrCreate(std::atomic<Node*>& slot)
{
    Node* node = slot.load(std::memory_order_acquire);
    if (node != nullptr)
        return node;
    void* memory = std::calloc(1, sizeof(Node));
    if (memory == nullptr)
        return nullptr;
    Node* fresh = new (memory) Node{};
    // The release half makes the emptied node visible before its pointer. On failure the exchange
    // loads the winner's pointer into node, which is what gets returned below.
    if (slot.compare_exchange_strong(node, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
    {
        // Counted only after winning the slot, so a discarded duplicate never shows up in the
        // total.
        m_NodeBytes.fetch_add(sizeof(Node), std::memory_order_relaxed);
        return fresh;
    }
    DestroyNode(fresh); // another thread made it first
    return node;
}

const AddressTracker::Region* AddressTracker::FindRegion(uintptr_t address) const
{
    // Entries are never released, so a probe can stop at the first unclaimed one.
    const uint64_t key = RegionKeyOf(address);
    const uint32_t start = FirstProbe(key);
    for (uint32_t probe = 0; probe < kRegionCount; ++probe)
    {
        // Probing wraps round: from start 250, probe 10 looks at entry 4.
        const Region& region = m_Regions[(start + probe) % kRegionCount];
        const uint64_t found = region.key.load(std::memory_order_acquire);
        if (found == key)
            return &region;
        if (found == 0)
            return nullptr;
    }
    return nullptr;
}

AddressTracker::Region* AddressTracker::ClaimRegion(uintptr_t address)
{
    const uint64_t key = RegionKeyOf(address);
    const uint32_t start = FirstProbe(key);
    for (uint32_t probe = 0; probe < kRegionCount; ++probe)
    {
        Region& region = m_Regions[(start + probe) % kRegionCount];
        uint64_t found = region.key.load(std::memory_order_acquire);
        // A lost race reloads found with the winner's key. If that is the same region, the next
        // test accepts the entry; otherwise probing goes on. Without the reload, two threads could
        // claim separate entries for one region.
        if (found == 0 && region.key.compare_exchange_strong(found, key, std::memory_order_acq_rel))
            return &region;
        if (found == key)
            return &region;
    }
    return nullptr;
}

std::atomic<uint32_t>* AddressTracker::FindWord(uintptr_t address) const
{
    Leaf* leaf = FindLeaf(address);
    return leaf != nullptr ? &leaf->words[PathOf(address).wordIndex] : nullptr;
}

AddressTracker::Leaf* AddressTracker::FindLeaf(uintptr_t address) const
{
    if (Leaf* cached = CachedLeaf(address))
        return cached;
    const Region* region = FindRegion(address);
    if (region == nullptr)
        return nullptr;
    // The key is published before the root exists, so a claimed region may still have a null root.
    const Root* root = region->root.load(std::memory_order_acquire);
    if (root == nullptr)
        return nullptr;
    const Path path = PathOf(address);
    const Level2* level2 = root->children[path.rootIndex].load(std::memory_order_acquire);
    if (level2 == nullptr)
        return nullptr;
    const Level3* level3 = level2->children[path.level2Index].load(std::memory_order_acquire);
    if (level3 == nullptr)
        return nullptr;
    Leaf* leaf = level3->children[path.level3Index].load(std::memory_order_acquire);
    if (leaf != nullptr)
        CacheLeaf(address, leaf);
    return leaf;
}

AddressTracker::RegisterResult AddressTracker::Register(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const Path path = PathOf(address);
    if (Leaf* cached = CachedLeaf(address))
    {
        // An atomic OR keeps the neighbouring bits that other threads may be changing. Registering
        // an address twice leaves one bit set and still answers Registered.
        cached->words[path.wordIndex].fetch_or(path.bit, std::memory_order_release);
        return RegisterResult::Registered;
    }
    Region* region = ClaimRegion(address);
    if (region == nullptr)
        return RegisterResult::NoFreeRegion;
    // Each level is attempted only if its parent exists. After a failure the nodes already made
    // stay linked, and a later call continues from them.
    Root* root = GetOrCreate(region->root);
    Level2* level2 = root != nullptr ? GetOrCreate(root->children[path.rootIndex]) : nullptr;
    Level3* level3 = level2 != nullptr ? GetOrCreate(level2->children[path.level2Index]) : nullptr;
    Leaf* leaf = level3 != nullptr ? GetOrCreate(level3->children[path.level3Index]) : nullptr;
    if (leaf == nullptr)
        return RegisterResult::OutOfMemory;
    CacheLeaf(address, leaf);
    leaf->words[path.wordIndex].fetch_or(path.bit, std::memory_order_release);
    return RegisterResult::Registered;
}

bool AddressTracker::Unregister(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    // PathOf ignores the low four bits, so without this test a pointer into the middle of a
    // granule would clear the bit of the granule's start.
    if ((address & 15u) != 0)
        return false;
    std::atomic<uint32_t>* word = FindWord(address);
    if (word == nullptr)
        return false;
    const uint32_t bit = PathOf(address).bit;
    // fetch_and returns the word as it was before clearing: with only bit 7 set, the first call
    // sees 0x80 and answers true, a second sees 0 and answers false.
    return (word->fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
}

bool AddressTracker::Contains(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if ((address & 15u) != 0)
        return false;
    const std::atomic<uint32_t>* word = FindWord(address);
    return word != nullptr && (word->load(std::memory_order_acquire) & PathOf(address).bit) != 0;
}
