#pragma once

#include <cstddef>
#include <cstdint>

// Answers "was this exact address registered?" with one bit per 16-byte granule: per 4-GB region a
// four-level radix tree (bits 25-31, 18-24, 13-17, then a leaf of 16 words chosen by bits 9-12 with
// the bit chosen by bits 4-8). Nodes exist only while blocks are registered below them. Not
// thread-safe: the owning allocator holds its lock around every call.
//
// Regions are found by the address's high 32 bits in an open-addressed table. 64-bit heaps (and the
// sanitizer's) spread blocks over many 4-GB regions, so the table holds far more than a handful.
class AddressTracker
{
public:
    static constexpr int kRegionCount = 256;

    AddressTracker() = default;
    ~AddressTracker();
    AddressTracker(const AddressTracker&) = delete;
    AddressTracker& operator=(const AddressTracker&) = delete;

    enum class RegisterResult
    {
        Registered,
        OutOfMemory,   // a tree node could not be made
        NoFreeRegion,  // the address lies in a sixth 4-GB region
    };

    RegisterResult Register(const void* ptr);
    // Answers whether the address was registered (and is now not).
    bool Unregister(const void* ptr);
    bool Contains(const void* ptr) const;

    // Bytes of the tree nodes that exist now.
    size_t GetNodeBytes() const { return m_NodeBytes; }

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Root;
    // A region entry, once claimed for a high word, keeps it; its tree comes and goes.
    struct Region
    {
        uint32_t highWord = 0;
        bool claimed = false;
        Root* root = nullptr;
    };

    // Index of the entry claimed for the high word, else of the first unclaimed entry on its probe
    // path; -1 when the table is full.
    int ProbeRegion(uint32_t highWord) const;
    const Region* FindRegion(uintptr_t address) const;
    Region* ClaimRegion(uintptr_t address);
    template <class Node>
    Node* MakeNode();
    template <class Node>
    void FreeNode(Node* node);

    Region m_Regions[kRegionCount];
    size_t m_NodeBytes = 0;
};
