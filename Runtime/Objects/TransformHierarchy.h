#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Transform;
struct TransformHierarchyBlock;

// Flags of OnTransformChanged. Only the low five bits wait in a hierarchy's pending flags; the others
// travel in the message value only.
enum TransformChangeFlags : uint32_t
{
    kTransformPositionChanged = 0x01,
    kTransformRotationChanged = 0x02,
    kTransformScaleChanged = 0x08,
    kTransformChangedThroughParent = 0x10,
    kTransformParentChanged = 0x40,
    kTransformChangedByLoadOrLayout = 0x80,
    kTransformSiblingOrderChanged = 0x100,
    kTransformPendingFlagsMask = 0x1F,
};

// Kinds of change the dispatch tells systems about; bit j of a kinds mask is kind j.
enum TransformChangeKind : uint32_t
{
    kTransformKindPosition = 0,
    kTransformKindRotation = 1,
    kTransformKindScale = 2,
    kTransformKindCopiedToHierarchy = 3,
    kTransformKindChildren = 4,
    kTransformKindReserved = 5, // its interest is cached, nothing records it
    kTransformKindCount = 6,
};

// Scale classification of an entry (and, combined over the ancestors, of a world matrix).
enum TransformScaleType : uint32_t
{
    kTransformNoScale = 0,
    kTransformUniformScale = 1,
    kTransformNonUniformScale = 2,
    kTransformOddNegativeScale = 4,
};

// One entry's local pose: three 16-byte lanes; the fourth floats of position and scale are padding.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionPad;
    Quaternionf rotation;
    Vector3f scale;
    float scalePad;
};
static_assert(sizeof(TransformTRS) == 48, "three 4-float lanes per entry");

// An entry's local-to-world map as three rows of four: rotation and scale in the first three
// columns, the world position in the fourth.
struct alignas(16) TransformWorldMatrix
{
    float rows[3][4];
};

// The local poses of one tree of transforms in flat arrays, entry 0 being the root. Used entries form
// one depth-first chain through next/prev (a subtree is the entry and the next deepCount - 1 entries);
// free entries form a second chain from firstFree. Header and arrays are one block under the label
// Default (or part of a shared one, see TransformHierarchyBatch). Main thread only.
// While one is open on a thread, the hierarchies of one entry made there are cut in turn from shared
// blocks of kHierarchiesPerBlock instead of one allocation each: a load makes thousands of lone roots
// in a row, and one allocation with its entries side by side costs far fewer misses. A block is freed
// when its last hierarchy is destroyed (on any thread) and its batch has moved on. Batches nest.
class TransformHierarchyBatch
{
public:
    static constexpr uint32_t kHierarchiesPerBlock = 64;

    TransformHierarchyBatch();
    ~TransformHierarchyBatch();
    TransformHierarchyBatch(const TransformHierarchyBatch&) = delete;
    TransformHierarchyBatch& operator=(const TransformHierarchyBatch&) = delete;

    // The open batch of this thread, or null.
    static TransformHierarchyBatch* GetCurrent();
    // Room for one hierarchy of size bytes at the given alignment, and the block it lies in; null when
    // no block can be allocated.
    void* Take(size_t size, size_t alignment, TransformHierarchyBlock*& block);

private:
    void LeaveBlock();

    TransformHierarchyBatch* m_Outer;
    TransformHierarchyBlock* m_Block = nullptr;
    size_t m_Stride = 0;
    uint32_t m_Used = 0;
};

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree; // -1 when full
    TransformTRS* localTRS;
    int32_t* parentIndices; // -1 for entry 0
    uint32_t* deepChildCount; // entries of the subtree, itself included
    uint32_t* wantsMessageBits; // entry's game object handles OnTransformChanged
    Transform** transforms;
    uint8_t* pendingMessageFlags;
    int32_t queueIndex; // place in the dispatch's list of changed hierarchies, -1 when not queued
    uint32_t changedSystems;
    uint32_t positionInterest; // kinds 0, 1, 2 and 5 as the dispatch had them at creation
    uint32_t rotationInterest;
    uint32_t scaleInterest;
    uint32_t reservedKindInterest;
    uint32_t* changeMasks; // systems that have not seen the entry's latest change
    uint32_t* interestMasks; // systems that watch the entry
    uint32_t* transformTypes; // TransformScaleType of the local scale
    int32_t* nextIndices;
    int32_t* prevIndices;
    // World matrices of the entries, each valid while its stale byte is 0. Whatever changes an
    // entry's pose or place marks the entry and its whole subtree stale, so a valid matrix always has
    // valid ancestors, and reading the world positions of a tree costs one product per entry.
    TransformWorldMatrix* worldMatrices;
    uint8_t* worldMatrixStale;
    // The shared block this hierarchy was cut from (TransformHierarchyBatch), null when it is a block
    // of its own.
    TransformHierarchyBlock* sharedBlock;

    // All entries free, chained in index order; null (logged by the memory manager) when the block
    // cannot be allocated. Copies the dispatch's interest of kinds 0, 1, 2 and 5.
    static TransformHierarchy* Create(uint32_t capacity);
    // Leaves the dispatch's list first. Null does nothing.
    static void Destroy(TransformHierarchy* hierarchy);

    // Inserts the chain first..last after entry after.
    static void LinkAfter(TransformHierarchy& hierarchy, int32_t after, int32_t first, int32_t last);
    // Adds delta to the deep count of index and of each of its ancestors.
    static void AddToDeepCounts(TransformHierarchy& hierarchy, int32_t index, int32_t delta);
    // Unlinks the used chain first..last and puts it at the front of the free chain.
    static void ReleaseChain(TransformHierarchy& hierarchy, int32_t first, int32_t last);
    // Takes entries 0..count-1, which must be the head of the free chain, out of it.
    static void TakeLeadingFreeEntries(TransformHierarchy& hierarchy, uint32_t count);

    // The scale classification of entry index combined with all its ancestors'.
    static uint32_t ComputeTransformType(const TransformHierarchy& hierarchy, int32_t index);
    // The same, and the entry's local-to-world matrix (each level's pose matrix multiplied up the
    // parent chain), from the arrays themselves: for callers that keep the arrays' addresses, whose
    // reads then need not wait for the hierarchy's.
    static uint32_t ComputeTransformType(const uint32_t* transformTypes, const int32_t* parentIndices, int32_t index);
    static Matrix4x4f ComputeLocalToWorldMatrix(const TransformTRS* localTRS, const int32_t* parentIndices, int32_t index);

    // change mask |= kindsInterest AND interest mask over the subtree of index (RecordChanges) or over
    // index and its ancestors (MarkAncestors); the bits also go into changedSystems.
    static void RecordChanges(TransformHierarchy& hierarchy, int32_t index, uint32_t kindsInterest);
    static void MarkAncestors(TransformHierarchy& hierarchy, int32_t index, uint32_t interest);

    // Marks the world matrices of index's subtree stale (RecordChanges does so as well).
    static void MarkWorldMatricesStale(TransformHierarchy& hierarchy, int32_t index);
    // The world matrix of entry index, brought up to date first with those of its stale ancestors.
    static const TransformWorldMatrix& GetWorldMatrix(TransformHierarchy& hierarchy, int32_t index)
    {
        if (hierarchy.worldMatrixStale[index] == 0)
            return hierarchy.worldMatrices[index];
        return UpdateWorldMatrix(hierarchy, index);
    }
    // GetWorldMatrix for a stale entry.
    static const TransformWorldMatrix& UpdateWorldMatrix(TransformHierarchy& hierarchy, int32_t index);

    // Spreads the flags through the subtree's pending flags (descendants get the position bit and
    // "through parent"), clears them, then sends OnTransformChanged to every entry that wants it.
    static void MarkChanged(TransformHierarchy& hierarchy, int32_t index, uint32_t flags);

    // Calls visit(first, last) for each run of consecutive indices that the subtree of index covers,
    // in chain order. Chains are mostly in index order, so the entries of a run are reached without
    // waiting for each next index to load.
    template <class Visit>
    void ForEachSubtreeRun(int32_t index, Visit&& visit) const
    {
        uint32_t remaining = deepChildCount[index];
        int32_t first = index;
        while (true)
        {
            int32_t last = first;
            uint32_t length = 1;
            while (length < remaining && nextIndices[last] == last + 1)
            {
                ++last;
                ++length;
            }
            visit(first, last);
            remaining -= length;
            if (remaining == 0)
                return;
            first = nextIndices[last];
        }
    }

    bool WantsMessage(int32_t index) const
    {
        const uint32_t i = static_cast<uint32_t>(index);
        return (wantsMessageBits[i >> 5] & (1u << (i & 31))) != 0;
    }
    void SetWantsMessage(int32_t index, bool wants)
    {
        const uint32_t i = static_cast<uint32_t>(index);
        if (wants)
            wantsMessageBits[i >> 5] |= 1u << (i & 31);
        else
            wantsMessageBits[i >> 5] &= ~(1u << (i & 31));
    }
};

// The TransformScaleType of one local scale.
uint32_t ComputeScaleType(const Vector3f& scale);

// Copies the subtree of source's entry sourceIndex into destination entries 0..n-1 (taken from the
// head of its free chain): poses, types, deep counts, transform pointers and wants-message bits;
// pending flags cleared. With resetMasks both masks become kindsMask; otherwise the interest is copied
// and the change mask gains kindsMask AND interest. Parent indices are left to RebindSubtree.
void CopySubtreeToNewHierarchy(const TransformHierarchy& source, int32_t sourceIndex, TransformHierarchy& destination,
                               uint32_t kindsMask, bool resetMasks);
// The same copy into free entries taken along destination's free chain; they stay chained in the copied
// order, first..last, the last one's next being -1.
void CopySubtreeIntoFreeEntries(const TransformHierarchy& source, int32_t sourceIndex, TransformHierarchy& destination,
                                int32_t& first, int32_t& last, uint32_t kindsMask, bool resetMasks);
// Points the transforms of the subtree at (hierarchy, entry) and writes the parent indices from their
// fathers.
void RebindSubtree(TransformHierarchy& hierarchy, int32_t index);
// For a hierarchy that cloning filled: binds the transforms from startIndex along next, sets their
// fathers from the parent indices and rebuilds each child list in the source transform's order
// (child k = the transform of entry indexMap[source child k's index]).
void RebindClonedSubtree(TransformHierarchy& hierarchy, Transform* const* sourceTransforms, const int32_t* indexMap,
                         int32_t startIndex);

// The world positions of the subtree of entry index, in chain order (the entry first), appended to
// positions. One pass over the subtree, each entry's world matrix built from its parent's, so a whole
// tree costs one matrix product per entry instead of a walk to the root per entry. Equal to each
// transform's world position up to float rounding.
void CalculateSubtreeWorldPositions(const TransformHierarchy& hierarchy, int32_t index, dynamic_array<Vector3f>& positions);
