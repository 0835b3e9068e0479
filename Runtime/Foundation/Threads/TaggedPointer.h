#pragma once

#include <bit>
#include <cstdint>

// Lock-free list building blocks: a node link and a 128-bit {pointer, tag} cell that is swapped
// with one 16-byte compare-and-swap (cmpxchg16b; the build uses -mcx16 and links libatomic).

// Any record whose first word is the next pointer can live on the lock-free lists.
struct LockFreeNode
{
    LockFreeNode* next;
};

// Node links are read by threads that may lose the race for the node; they go through relaxed
// atomics so those reads are defined, the compare-and-swap of the list head orders them.
inline LockFreeNode* LoadNext(const LockFreeNode* node)
{
    return __atomic_load_n(&node->next, __ATOMIC_RELAXED);
}

inline void StoreNext(LockFreeNode* node, LockFreeNode* next)
{
    __atomic_store_n(&node->next, next, __ATOMIC_RELAXED);
}

struct alignas(16) TaggedPointer
{
    void* pointer;
    uint64_t tag;

    bool operator==(const TaggedPointer&) const = default;
};

// The atomic cell. Every operation is one 128-bit atomic instruction (or a retry loop of them);
// all are sequentially consistent unless the name says otherwise.
class alignas(16) AtomicTaggedPointer
{
public:
    AtomicTaggedPointer() : m_Bits(0) {}
    AtomicTaggedPointer(const AtomicTaggedPointer&) = delete;
    AtomicTaggedPointer& operator=(const AtomicTaggedPointer&) = delete;

    // Snapshot for a later compare-and-swap, which validates it.
    TaggedPointer Load() const { return FromBits(__atomic_load_n(&m_Bits, __ATOMIC_RELAXED)); }
    TaggedPointer LoadAcquire() const { return FromBits(__atomic_load_n(&m_Bits, __ATOMIC_ACQUIRE)); }
    void Store(TaggedPointer value) { __atomic_store_n(&m_Bits, ToBits(value), __ATOMIC_SEQ_CST); }
    void Clear() { Store(TaggedPointer{nullptr, 0}); }

    // One attempt. On failure `expected` receives the value observed.
    bool CompareExchange(TaggedPointer& expected, TaggedPointer desired, int successOrder = __ATOMIC_SEQ_CST)
    {
        Bits expectedBits = ToBits(expected);
        const bool swapped = __atomic_compare_exchange_n(&m_Bits, &expectedBits, ToBits(desired), false,
                                                         successOrder, FailureOrderFor(successOrder));
        if (!swapped)
            expected = FromBits(expectedBits);
        return swapped;
    }

    // Installs {null, newTag}; answers the pointer it held.
    void* ExchangeForNull(uint64_t newTag)
    {
        return FromBits(__atomic_exchange_n(&m_Bits, ToBits(TaggedPointer{nullptr, newTag}), __ATOMIC_SEQ_CST)).pointer;
    }

    // One attempt to take the list while the cell still holds exactly {pointer, tag}; leaves
    // {null, tag + 1}. Answers the list, or null when the cell had changed.
    void* TakeIfEqual(void* pointer, uint64_t tag)
    {
        TaggedPointer expected{pointer, tag};
        return CompareExchange(expected, TaggedPointer{nullptr, tag + 1}) ? pointer : nullptr;
    }

    // Puts the chain [first, last] in front of the list while the tag equals expectedTag; the tag
    // stays unchanged. Answers false once the tag differs.
    bool AppendIfTag(LockFreeNode* first, LockFreeNode* last, uint64_t expectedTag)
    {
        TaggedPointer current = Load();
        while (current.tag == expectedTag)
        {
            StoreNext(last, static_cast<LockFreeNode*>(current.pointer));
            if (CompareExchange(current, TaggedPointer{first, expectedTag}))
                return true;
        }
        return false;
    }

private:
    __extension__ typedef unsigned __int128 Bits;

    static Bits ToBits(TaggedPointer value) { return std::bit_cast<Bits>(value); }
    static TaggedPointer FromBits(Bits bits) { return std::bit_cast<TaggedPointer>(bits); }
    static int FailureOrderFor(int successOrder)
    {
        // A failed compare-and-swap only loads; release parts have no meaning there.
        if (successOrder == __ATOMIC_RELEASE)
            return __ATOMIC_RELAXED;
        if (successOrder == __ATOMIC_ACQ_REL)
            return __ATOMIC_ACQUIRE;
        return successOrder;
    }

    Bits m_Bits;
};

static_assert(sizeof(TaggedPointer) == 16 && sizeof(AtomicTaggedPointer) == 16);
