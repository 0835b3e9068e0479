#include "Runtime/Foundation/Memory/AddressTracker.h"

#include <cstdlib>

struct AddressTracker::Leaf
{
    uint32_t words[16];
    uint32_t count;
};
struct AddressTracker::Level3
{
    Leaf* children[32];
    size_t count;
};
struct AddressTracker::Level2
{
    Level3* children[128];
    size_t count;
};
struct AddressTracker::Root
{
    Level2* children[128];
    size_t count;
};

namespace
{
struct Path
{
    uint32_t rootIndex;
    uint32_t level2Index;
    uint32_t level3Index;
    uint32_t wordIndex;
    uint32_t bit;
};

Path PathOf(uintptr_t address)
{
    const uint32_t low = static_cast<uint32_t>(address);
    return Path{(low >> 25) & 127u, (low >> 18) & 127u, (low >> 13) & 31u, (low >> 9) & 15u, 1u << ((low >> 4) & 31u)};
}
}

AddressTracker::~AddressTracker()
{
    for (Region& region : m_Regions)
    {
        Root* root = region.root;
        if (root == nullptr)
            continue;
        for (Level2* level2 : root->children)
        {
            if (level2 == nullptr)
                continue;
            for (Level3* level3 : level2->children)
            {
                if (level3 == nullptr)
                    continue;
                for (Leaf* leaf : level3->children)
                    std::free(leaf);
                std::free(level3);
            }
            std::free(level2);
        }
        std::free(root);
        region.root = nullptr;
    }
}

template <class Node>
Node* AddressTracker::MakeNode()
{
    Node* node = static_cast<Node*>(std::calloc(1, sizeof(Node)));
    if (node != nullptr)
        m_NodeBytes += sizeof(Node);
    return node;
}

template <class Node>
void AddressTracker::FreeNode(Node* node)
{
    m_NodeBytes -= sizeof(Node);
    std::free(node);
}

namespace
{
uint32_t HighWordOf(uintptr_t address)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
}
}

int AddressTracker::ProbeRegion(uint32_t highWord) const
{
    // Entries are never released, so a probe can stop at the first unclaimed one.
    const uint32_t start = (highWord * 2654435761u) % kRegionCount;
    for (uint32_t probe = 0; probe < kRegionCount; ++probe)
    {
        const uint32_t index = (start + probe) % kRegionCount;
        const Region& region = m_Regions[index];
        if (!region.claimed || region.highWord == highWord)
            return static_cast<int>(index);
    }
    return -1;
}

const AddressTracker::Region* AddressTracker::FindRegion(uintptr_t address) const
{
    const uint32_t highWord = HighWordOf(address);
    const int index = ProbeRegion(highWord);
    if (index < 0 || !m_Regions[index].claimed || m_Regions[index].root == nullptr)
        return nullptr;
    return &m_Regions[index];
}

AddressTracker::Region* AddressTracker::ClaimRegion(uintptr_t address)
{
    const uint32_t highWord = HighWordOf(address);
    const int index = ProbeRegion(highWord);
    if (index < 0)
        return nullptr;
    Region& region = m_Regions[index];
    region.claimed = true;
    region.highWord = highWord;
    return &region;
}

AddressTracker::RegisterResult AddressTracker::Register(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    Region* region = ClaimRegion(address);
    if (region == nullptr)
        return RegisterResult::NoFreeRegion;
    if (region->root == nullptr && (region->root = MakeNode<Root>()) == nullptr)
        return RegisterResult::OutOfMemory;

    // Make every missing node first, so a failure leaves the counts untouched.
    const Path path = PathOf(address);
    Root* root = region->root;
    Level2*& level2 = root->children[path.rootIndex];
    if (level2 == nullptr && (level2 = MakeNode<Level2>()) == nullptr)
        return RegisterResult::OutOfMemory;
    Level3*& level3 = level2->children[path.level2Index];
    if (level3 == nullptr && (level3 = MakeNode<Level3>()) == nullptr)
        return RegisterResult::OutOfMemory;
    Leaf*& leaf = level3->children[path.level3Index];
    if (leaf == nullptr && (leaf = MakeNode<Leaf>()) == nullptr)
        return RegisterResult::OutOfMemory;

    leaf->words[path.wordIndex] |= path.bit;
    ++leaf->count;
    ++level3->count;
    ++level2->count;
    ++root->count;
    return RegisterResult::Registered;
}

bool AddressTracker::Unregister(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    Region* region = const_cast<Region*>(FindRegion(address));
    if (region == nullptr)
        return false;
    const Path path = PathOf(address);
    Root* root = region->root;
    Level2* level2 = root->children[path.rootIndex];
    Level3* level3 = level2 != nullptr ? level2->children[path.level2Index] : nullptr;
    Leaf* leaf = level3 != nullptr ? level3->children[path.level3Index] : nullptr;
    if (leaf == nullptr || (leaf->words[path.wordIndex] & path.bit) == 0)
        return false;

    leaf->words[path.wordIndex] &= ~path.bit;
    // Free each node whose count returns to zero, from the leaf up.
    if (--leaf->count == 0)
    {
        FreeNode(leaf);
        level3->children[path.level3Index] = nullptr;
    }
    if (--level3->count == 0)
    {
        FreeNode(level3);
        level2->children[path.level2Index] = nullptr;
    }
    if (--level2->count == 0)
    {
        FreeNode(level2);
        root->children[path.rootIndex] = nullptr;
    }
    if (--root->count == 0)
    {
        FreeNode(root);
        region->root = nullptr;
    }
    return true;
}

bool AddressTracker::Contains(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if ((address & 15u) != 0)
        return false;
    const Region* region = FindRegion(address);
    if (region == nullptr)
        return false;
    const Path path = PathOf(address);
    const Level2* level2 = region->root->children[path.rootIndex];
    const Level3* level3 = level2 != nullptr ? level2->children[path.level2Index] : nullptr;
    const Leaf* leaf = level3 != nullptr ? level3->children[path.level3Index] : nullptr;
    return leaf != nullptr && (leaf->words[path.wordIndex] & path.bit) != 0;
}
