/*
 * Stores a tree's poses as parallel arrays that share one memory block with their header, indexed
 * by entry. Create lays out and links the block, with all entries on a free chain; entries then
 * move between that chain and the used chain, which visits a subtree as one consecutive stretch of
 * deepChildCount entries. The copy functions rely on that to take a subtree across hierarchies by
 * following next links. Changes are recorded as system bits per entry and summed up in
 * changedSystems, but queueing the hierarchy is left to the caller. Single-entry hierarchies made
 * while a TransformHierarchyBatch is current share a larger counted block.
 */
#include "Runtime/Objects/TransformHierarchy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/CombinedAllocation.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/TransformChangeDispatch.h"

namespace
{
constexpr float kScaleTypeTolerance = 0.0001f;

// One bit per entry, rounded up to whole words: 32 entries need 1 word, 33 need 2.
uint32_t WantsMessageWordCount(uint32_t capacity)
{
    return (capacity + 31) / 32;
}

template <class T>
void AddHeaderArray(CombinedAllocation& layout, int header, size_t slotOffset, uint32_t count, size_t alignment)
{
    layout.AddChildArray<T>(header, slotOffset, count, alignment);
}

// Copies one entry's data (everything but the chain and the parent index) from source to destination.
void CopyEntry(const TransformHierarchy& source, int32_t from, TransformHierarchy& destination, int32_t to,
               uint32_t kindsMask, bool resetMasks)
{
    destination.localTRS[to] = source.localTRS[from];
    destination.transformTypes[to] = source.transformTypes[from];
    destination.deepChildCount[to] = source.deepChildCount[from];
    destination.transforms[to] = source.transforms[from];
    destination.SetWantsMessage(to, source.WantsMessage(from));
    // Pending messages do not travel with the entry, and its cached world matrix is not copied, so
    // it must be computed again before use.
    destination.pendingMessageFlags[to] = 0;
    destination.worldMatrixStale[to] = 1;
    if (resetMasks)
    {
        // With resetMasks the source's interest and unseen changes are ignored: kindsMask becomes
        // both masks.
        destination.changeMasks[to] = kindsMask;
        destination.interestMasks[to] = kindsMask;
        return;
    }
    const uint32_t interest = source.interestMasks[from];
    // Otherwise the copy itself counts as a change, but only for systems that watch the entry:
    // kindsMask 0b110 with interest 0b010 adds just 0b010 to the changes carried over.
    const uint32_t copied = kindsMask & interest;
    destination.interestMasks[to] = interest;
    destination.changeMasks[to] = source.changeMasks[from] | copied;
    destination.changedSystems |= copied;
}
// Per thread, so a batch only affects hierarchies created on the thread that opened it.
thread_local TransformHierarchyBatch* t_CurrentBatch = nullptr;

// A block's header is followed by its hierarchies, each at a multiple of the stride.
constexpr size_t kBlockHeaderSize = 64;

size_t RoundUp(size_t value, size_t alignment)
{
    // Works for any nonzero alignment, not only powers of two: 100 with alignment 16 gives 112.
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

// Holds: the hierarchies alive in the block, plus one while a batch still cuts from it.
struct TransformHierarchyBlock
{
    std::atomic<uint32_t> holds;
};

namespace
{
void ReleaseBlockHold(TransformHierarchyBlock* block)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last hold.
    // Acquire-release ordering makes other threads' earlier use of the block complete before it is
    // freed.
    if (block->holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        block->~TransformHierarchyBlock();
        MemFree(block, MemoryLabel::Default);
    }
}
} // namespace

TransformHierarchyBatch::TransformHierarchyBatch()
    : m_Outer(t_CurrentBatch)
{
    // Batches nest: the outer one is remembered and becomes current again in the destructor, so
    // they must end in reverse order on the thread that opened them.
    t_CurrentBatch = this;
}

TransformHierarchyBatch::~TransformHierarchyBatch()
{
    LeaveBlock();
    t_CurrentBatch = m_Outer;
}

TransformHierarchyBatch* TransformHierarchyBatch::GetCurrent()
{
    return t_CurrentBatch;
}

void TransformHierarchyBatch::LeaveBlock()
{
    // Gives up only the batch's own hold; hierarchies already cut from the block keep it alive
    // until the last of them is destroyed.
    if (m_Block != nullptr)
        ReleaseBlockHold(m_Block);
    m_Block = nullptr;
    m_Used = 0;
}

void* TransformHierarchyBatch::Take(size_t size, size_t alignment, TransformHierarchyBlock*& block)
{
    const size_t stride = RoundUp(size, alignment);
    // One block serves one stride only, because places are found by multiplying; a different size
    // starts a new block, as does a full one.
    if (m_Block == nullptr || m_Used == kHierarchiesPerBlock || stride != m_Stride)
    {
        LeaveBlock();
        void* memory = GetMemoryManager().Allocate(kBlockHeaderSize + kHierarchiesPerBlock * stride,
                                                   static_cast<int>(std::max<size_t>(alignment, kBlockHeaderSize)),
                                                   MemoryLabel::Default, kAllocateOptionNone, "", __LINE__);
        if (memory == nullptr)
            return nullptr;
        m_Block = new (memory) TransformHierarchyBlock{};
        // This first hold is the batch's own. It keeps the block from being freed when its
        // hierarchies are destroyed while the batch is still cutting from it.
        m_Block->holds.store(1, std::memory_order_relaxed);
        m_Stride = stride;
    }
    // The hold for the hierarchy about to be placed here. The caller must release it if it cannot
    // finish the hierarchy. Relaxed is enough, since the batch's hold already keeps the block
    // alive.
    m_Block->holds.fetch_add(1, std::memory_order_relaxed);
    block = m_Block;
    return reinterpret_cast<char*>(m_Block) + kBlockHeaderSize + m_Used++ * m_Stride;
}

uint32_t ComputeScaleType(const Vector3f& scale)
{
    // True for an odd number of negative components: (-1, 1, 1) and (-1, -1, -1) mirror, (-1, -1,
    // 1) does not. The sign bit is what counts, so -0.0 is negative too.
    const bool negative = (std::signbit(scale.x) != std::signbit(scale.y)) != std::signbit(scale.z);
    // All three pairs are compared because closeness does not chain: 1, 1.00008 and 1.00016 are
    // neighbours within the tolerance, but the outer two are not.
    const bool uniform = std::fabs(scale.x - scale.y) <= kScaleTypeTolerance &&
                         std::fabs(scale.y - scale.z) <= kScaleTypeTolerance &&
                         std::fabs(scale.z - scale.x) <= kScaleTypeTolerance;
    const bool identity = std::fabs(scale.x - 1.0f) <= kScaleTypeTolerance &&
                          std::fabs(scale.y - 1.0f) <= kScaleTypeTolerance &&
                          std::fabs(scale.z - 1.0f) <= kScaleTypeTolerance;
    if (uniform && !negative)
        return identity ? kTransformNoScale : kTransformUniformScale;
    // A mirroring scale is classed as non-uniform even when its components are equal, so (-2, -2,
    // -2) gets both bits and (2, 2, 2) only the uniform one.
    return kTransformNonUniformScale | (negative ? kTransformOddNegativeScale : 0u);
}

// Layout, in this order: header (8), poses (16), parent, deep count, wants-message words, transforms
// (8), pending flags (1), transform type, change masks, interest masks, next, prev (4 each), then the
// world matrices (16) and their stale bytes (1).
namespace
{
// The header and its thirteen arrays.
constexpr size_t kLayoutMembers = 14;

// Where one array's address goes in a block of the kept layout, and where the array starts.
struct BlockSlot
{
    size_t slot;
    size_t offset;
};

// The kept layout's slots inside the block, so that a batch's block is filled with plain stores;
// false when the layout is not the full one (a refused member), which CommitInto then reports.
bool CollectBlockSlots(const CombinedAllocation& layout, BlockSlot* slots, size_t& headerOffset)
{
    if (layout.GetMemberCount() != kLayoutMembers || layout.GetMember(0).parentIndex >= 0)
        return false;
    headerOffset = layout.GetMember(0).offset;
    for (size_t i = 1; i < kLayoutMembers; ++i)
    {
        const CombinedAllocation::Member& member = layout.GetMember(i);
        if (member.parentIndex < 0)
            return false;
        // The pointer to be filled lies inside the parent member, so its place in the block is the
        // parent's offset plus the slot's offset within the parent.
        slots[i - 1] = BlockSlot{layout.GetMember(static_cast<size_t>(member.parentIndex)).offset + member.pointerSlot,
                                 member.offset};
    }
    return true;
}
} // namespace

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity)
{
    // The layout of the capacity made last, kept per thread: a load creates thousands of hierarchies
    // of the same size in a row, and each then only commits it. The header's slot is thread-local
    // too, so the kept layout never points into a stack frame that has gone.
    thread_local InlineCombinedAllocation<16> t_Layout;
    thread_local TransformHierarchy* t_Header = nullptr;
    thread_local bool t_LayoutValid = false;
    thread_local uint32_t t_LayoutCapacity = 0;
    thread_local BlockSlot t_Slots[kLayoutMembers - 1];
    thread_local size_t t_HeaderOffset = 0;
    thread_local bool t_SlotsValid = false;
    if (!t_LayoutValid || t_LayoutCapacity != capacity)
    {
        // Cleared before rebuilding and set again only after a block was made from the new layout,
        // so a failed creation forces the next call to build it afresh.
        t_LayoutValid = false;
        t_SlotsValid = false;
        CombinedAllocation& layout = t_Layout;
        layout.Init();
        const int header = layout.AddArray(&t_Header, 1, 8);
        AddHeaderArray<TransformTRS>(layout, header, offsetof(TransformHierarchy, localTRS), capacity, 16);
        AddHeaderArray<int32_t>(layout, header, offsetof(TransformHierarchy, parentIndices), capacity, 4);
        AddHeaderArray<uint32_t>(layout, header, offsetof(TransformHierarchy, deepChildCount), capacity, 4);
        AddHeaderArray<uint32_t>(layout, header, offsetof(TransformHierarchy, wantsMessageBits), WantsMessageWordCount(capacity), 4);
        AddHeaderArray<Transform*>(layout, header, offsetof(TransformHierarchy, transforms), capacity, 8);
        AddHeaderArray<uint8_t>(layout, header, offsetof(TransformHierarchy, pendingMessageFlags), capacity, 1);
        AddHeaderArray<uint32_t>(layout, header, offsetof(TransformHierarchy, transformTypes), capacity, 4);
        AddHeaderArray<uint32_t>(layout, header, offsetof(TransformHierarchy, changeMasks), capacity, 4);
        AddHeaderArray<uint32_t>(layout, header, offsetof(TransformHierarchy, interestMasks), capacity, 4);
        AddHeaderArray<int32_t>(layout, header, offsetof(TransformHierarchy, nextIndices), capacity, 4);
        AddHeaderArray<int32_t>(layout, header, offsetof(TransformHierarchy, prevIndices), capacity, 4);
        AddHeaderArray<TransformWorldMatrix>(layout, header, offsetof(TransformHierarchy, worldMatrices), capacity, 16);
        AddHeaderArray<uint8_t>(layout, header, offsetof(TransformHierarchy, worldMatrixStale), capacity, 1);
        t_SlotsValid = CollectBlockSlots(layout, t_Slots, t_HeaderOffset);
    }
    // Forgets the header of the previous creation, so the null checks below speak about this one.
    t_Header = nullptr;
    TransformHierarchyBlock* sharedBlock = nullptr;
    // Only single-entry hierarchies are cut from a batch's block; larger ones get an allocation of
    // their own.
    TransformHierarchyBatch* batch = capacity == 1 ? TransformHierarchyBatch::GetCurrent() : nullptr;
    if (batch != nullptr)
    {
        // Take sets sharedBlock only on success, so the failure path below releases a hold exactly
        // when one was added.
        void* memory = batch->Take(t_Layout.GetTotalSize(), t_Layout.GetLargestAlignment(), sharedBlock);
        if (memory != nullptr && t_SlotsValid)
        {
            char* block = static_cast<char*>(memory);
            for (const BlockSlot& slot : t_Slots)
            {
                // A slot inside the block need not be pointer-aligned: copy, never cast.
                char* address = block + slot.offset;
                std::memcpy(block + slot.slot, &address, sizeof(address));
            }
            t_Header = reinterpret_cast<TransformHierarchy*>(block + t_HeaderOffset);
        }
        else if (memory == nullptr || !t_Layout.CommitInto(memory) || t_Header == nullptr)
        {
            if (sharedBlock != nullptr)
                ReleaseBlockHold(sharedBlock);
            return nullptr;
        }
    }
    else if (t_Layout.Commit(MemoryLabel::Default) == nullptr || t_Header == nullptr)
    {
        return nullptr;
    }
    t_LayoutValid = true;
    t_LayoutCapacity = capacity;
    TransformHierarchy* hierarchy = t_Header;

    hierarchy->capacity = capacity;
    hierarchy->sharedBlock = sharedBlock;
    hierarchy->firstFree = capacity > 0 ? 0 : -1;
    hierarchy->queueIndex = -1;
    hierarchy->changedSystems = 0;
    // The hierarchy keeps its own copy of each kind's interest as it stands now. Without a
    // dispatch all four are 0, and changes recorded with them mark nothing.
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    hierarchy->positionInterest = dispatch != nullptr ? dispatch->GetInterestOfKind(kTransformKindPosition) : 0u;
    hierarchy->rotationInterest = dispatch != nullptr ? dispatch->GetInterestOfKind(kTransformKindRotation) : 0u;
    hierarchy->scaleInterest = dispatch != nullptr ? dispatch->GetInterestOfKind(kTransformKindScale) : 0u;
    hierarchy->reservedKindInterest = dispatch != nullptr ? dispatch->GetInterestOfKind(kTransformKindReserved) : 0u;
    std::memset(hierarchy->wantsMessageBits, 0, WantsMessageWordCount(capacity) * sizeof(uint32_t));
    // Every world matrix starts stale, since none has been computed. Poses, parent indices and the
    // change and interest masks are not written here; whoever takes an entry must fill them.
    std::memset(hierarchy->worldMatrixStale, 1, capacity);
    const int32_t count = static_cast<int32_t>(capacity);
    // Links all entries in index order: capacity 3 gives next 1, 2, -1 and prev -1, 0, 1.
    // TakeLeadingFreeEntries depends on this order.
    for (int32_t i = 0; i < count; ++i)
    {
        hierarchy->nextIndices[i] = i + 1 < count ? i + 1 : -1;
        hierarchy->prevIndices[i] = i - 1;
    }
    return hierarchy;
}

void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // Must come before the memory goes, or the dispatch's list would keep a pointer to a freed
    // hierarchy.
    if (hierarchy->queueIndex != -1)
    {
        if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
            dispatch->RemoveHierarchy(*hierarchy);
    }
    // A batched hierarchy does not own its memory and only drops its hold; freeing its address
    // would be wrong, as it lies inside the block.
    if (hierarchy->sharedBlock != nullptr)
        ReleaseBlockHold(hierarchy->sharedBlock);
    else
        MemFree(hierarchy, MemoryLabel::Default);
}

// Splices a run whose inner links are already in place; only its two ends are joined. Example:
// putting 5-6 after 0 in the chain 0-1-2 gives 0-5-6-1-2.
void TransformHierarchy::LinkAfter(TransformHierarchy& hierarchy, int32_t after, int32_t first, int32_t last)
{
    const int32_t following = hierarchy.nextIndices[after];
    hierarchy.nextIndices[after] = first;
    hierarchy.prevIndices[first] = after;
    hierarchy.nextIndices[last] = following;
    if (following != -1)
        hierarchy.prevIndices[following] = last;
}

void TransformHierarchy::AddToDeepCounts(TransformHierarchy& hierarchy, int32_t index, int32_t delta)
{
    // Starts at the entry itself and climbs to the root, so parentIndices must already be right on
    // that path. The signed detour lets delta be negative.
    for (int32_t i = index; i != -1; i = hierarchy.parentIndices[i])
        hierarchy.deepChildCount[i] = static_cast<uint32_t>(static_cast<int32_t>(hierarchy.deepChildCount[i]) + delta);
}

// Cuts the run out of its chain and puts it in front of the free chain with its inner links
// untouched. Example: releasing 1-2 from 0-1-2-3 with 4 free leaves 0-3 in use and 1-2-4 free.
void TransformHierarchy::ReleaseChain(TransformHierarchy& hierarchy, int32_t first, int32_t last)
{
    const int32_t before = hierarchy.prevIndices[first];
    const int32_t after = hierarchy.nextIndices[last];
    if (before != -1)
        hierarchy.nextIndices[before] = after;
    if (after != -1)
        hierarchy.prevIndices[after] = before;
    hierarchy.prevIndices[first] = -1;
    hierarchy.nextIndices[last] = hierarchy.firstFree;
    if (hierarchy.firstFree != -1)
        hierarchy.prevIndices[hierarchy.firstFree] = last;
    hierarchy.firstFree = first;
}

// Valid only on a fresh hierarchy whose free chain is still 0, 1, 2 and so on, with count at most
// the capacity. Taking 3 of 5 ends the used chain at entry 2 and makes entry 3 the head of the
// free chain.
void TransformHierarchy::TakeLeadingFreeEntries(TransformHierarchy& hierarchy, uint32_t count)
{
    if (count == 0)
        return;
    const int32_t last = static_cast<int32_t>(count) - 1;
    const int32_t rest = hierarchy.nextIndices[last];
    hierarchy.firstFree = rest;
    if (rest != -1)
        hierarchy.prevIndices[rest] = -1;
    hierarchy.nextIndices[last] = -1;
}

// Values 1 and 2 accumulate over the ancestors; the mirror bit 4 toggles, so an even number of
// mirroring levels cancels out. A non-uniform scale anywhere hides the uniform one.
uint32_t TransformHierarchy::ComputeTransformType(const TransformHierarchy& hierarchy, int32_t index)
{
    return ComputeTransformType(hierarchy.transformTypes, hierarchy.parentIndices, index);
}

uint32_t TransformHierarchy::ComputeTransformType(const uint32_t* transformTypes, const int32_t* parentIndices, int32_t index)
{
    uint32_t type = transformTypes[index];
    for (int32_t i = parentIndices[index]; i != -1; i = parentIndices[i])
    {
        const uint32_t t = transformTypes[i];
        // Example: a mirrored child under a mirrored parent has the mirror bit in both, so XOR
        // clears it, while the non-uniform bit survives the OR.
        type = ((type | t) & ~kTransformOddNegativeScale) | ((type ^ t) & kTransformOddNegativeScale);
    }
    if ((type & kTransformNonUniformScale) != 0)
        type &= ~kTransformUniformScale;
    return type;
}

void TransformHierarchy::RecordChanges(TransformHierarchy& hierarchy, int32_t index, uint32_t kindsInterest)
{
    uint32_t recorded = 0;
    // Runs are stretches of consecutive indices with both ends included, so 3 to 6 covers four
    // entries and four stale bytes.
    hierarchy.ForEachSubtreeRun(index, [&](int32_t first, int32_t last) {
        for (int32_t i = first; i <= last; ++i)
        {
            const uint32_t bits = kindsInterest & hierarchy.interestMasks[i];
            hierarchy.changeMasks[i] |= bits;
            recorded |= bits;
        }
        // Goes stale whether or not a system watches the entry, because a parent's change moves
        // the world matrix of everything below it.
        std::memset(hierarchy.worldMatrixStale + first, 1, static_cast<size_t>(last - first) + 1);
    });
    hierarchy.changedSystems |= recorded;
}

void TransformHierarchy::MarkWorldMatricesStale(TransformHierarchy& hierarchy, int32_t index)
{
    hierarchy.ForEachSubtreeRun(index, [&](int32_t first, int32_t last) {
        std::memset(hierarchy.worldMatrixStale + first, 1, static_cast<size_t>(last - first) + 1);
    });
}

// Records the change on the entry itself and on each ancestor up to the root. World matrices stay
// valid here, unlike in RecordChanges.
void TransformHierarchy::MarkAncestors(TransformHierarchy& hierarchy, int32_t index, uint32_t interest)
{
    uint32_t recorded = 0;
    for (int32_t i = index; i != -1; i = hierarchy.parentIndices[i])
    {
        const uint32_t bits = interest & hierarchy.interestMasks[i];
        hierarchy.changeMasks[i] |= bits;
        recorded |= bits;
    }
    hierarchy.changedSystems |= recorded;
}

void CopySubtreeToNewHierarchy(const TransformHierarchy& source, int32_t sourceIndex, TransformHierarchy& destination,
                               uint32_t kindsMask, bool resetMasks)
{
    // deepChildCount includes the entry itself, so this is the size of the whole subtree.
    const uint32_t count = source.deepChildCount[sourceIndex];
    TransformHierarchy::TakeLeadingFreeEntries(destination, count);
    int32_t from = sourceIndex;
    // Chain order becomes index order: the subtree's root lands in entry 0 and parents precede
    // their children. Parent indices are not translated, so the caller has to set them.
    for (uint32_t to = 0; to < count; ++to, from = source.nextIndices[from])
        CopyEntry(source, from, destination, static_cast<int32_t>(to), kindsMask, resetMasks);
}

void CopySubtreeIntoFreeEntries(const TransformHierarchy& source, int32_t sourceIndex, TransformHierarchy& destination,
                                int32_t& first, int32_t& last, uint32_t kindsMask, bool resetMasks)
{
    const uint32_t count = source.deepChildCount[sourceIndex];
    // Free entries need not be adjacent, so the copy follows the free chain and reuses its links
    // as the new run's. The destination must have at least count free entries; otherwise the walk
    // reaches -1 and indexes with it.
    first = destination.firstFree;
    last = -1;
    int32_t from = sourceIndex;
    int32_t to = first;
    for (uint32_t n = 0; n < count; ++n, from = source.nextIndices[from])
    {
        CopyEntry(source, from, destination, to, kindsMask, resetMasks);
        last = to;
        to = destination.nextIndices[to];
    }
    // The free chain now begins behind the last entry taken. Both cut ends are closed with -1,
    // which leaves first to last as a detached run that LinkAfter can splice into the used chain.
    destination.firstFree = to;
    if (to != -1)
        destination.prevIndices[to] = -1;
    if (last != -1)
        destination.nextIndices[last] = -1;
}
