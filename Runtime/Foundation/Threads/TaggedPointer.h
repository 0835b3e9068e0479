#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Threads/ThreadSanitizer.h"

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
// all are sequentially consistent unless the name says otherwise. The word loads are the exception.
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

    // One word of the cell: a plain 8-byte load, where the full 16-byte load is a locked
    // read-modify-write (a write to the shared line) on this target, so threads that only look
    // do not slow the ones that swap. An aligned 8-byte acquire load of half of the cell orders like a
    // full one on x86-64 and ARMv8 (the swaps of the cell are single-copy atomic). Not a snapshot
    // for a swap: the two words may come from different values.
    void* LoadPointerAcquire() const { return LoadWordAcquire<AliasedPointer>(offsetof(TaggedPointer, pointer)); }
    uint64_t LoadTagAcquire() const { return LoadWordAcquire<AliasedTag>(offsetof(TaggedPointer, tag)); }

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
    typedef void* __attribute__((may_alias)) AliasedPointer;
    typedef uint64_t __attribute__((may_alias)) AliasedTag;

    // ThreadSanitizer keys synchronisation by address and size and cannot tie a word load to the
    // 16-byte swaps: the annotation says what the load acquired.
    template <typename Word>
    Word LoadWordAcquire(size_t offset) const
    {
        const Word* word = reinterpret_cast<const Word*>(reinterpret_cast<const unsigned char*>(&m_Bits) + offset);
        const Word value = __atomic_load_n(word, __ATOMIC_ACQUIRE);
        TAVIX_TSAN_ACQUIRE(this);
        return value;
    }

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
static_assert(offsetof(TaggedPointer, tag) % sizeof(uint64_t) == 0, "the tag word must be aligned for its atomic load");
