#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/gaitmor/BlendTreeConstant.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"
#include "Runtime/Foundation/Math/Vector2.h"

// A state's blend tree turned into weighted leaves: the parameter values split each inner node's
// weight among its children (1D, three 2D rules, direct), the leaves above weight 0 are listed with
// their speed, mirror, cycle offset and input ordinal, and the tree's duration is their weighted
// length. The scratch is made once per state machine and reused every evaluation.
namespace gaitmor
{
enum BlendTreeType : uint32_t
{
    kBlend1D = 0,
    kBlend2DSimpleDirectional = 1,
    kBlend2DFreeformDirectional = 2,
    kBlend2DFreeformCartesian = 3,
    kBlendDirect = 4,
};

// Marks the end of the used leaves of a set.
constexpr uint32_t kNoLeafClip = 0xFFFFFFFFu;

// The float slots one evaluation read and the bits it found there, and how many of the scratch's
// child weights it wrote (from the first). complete is false when a node kept the child weights an
// earlier evaluation left in the scratch.
struct BlendTreeReadLog
{
    static constexpr uint32_t kCapacity = 8;
    // A slot beside its bits, the count first: a memo's check reads the log's first line.
    struct Read
    {
        const float* slot = nullptr;
        uint32_t bits = 0;
    };
    uint32_t count = 0;
    uint32_t childWeightsWritten = 0;
    bool overflow = false;
    bool complete = true;
    Read reads[kCapacity] = {};
};

struct BlendTreeEvalContext
{
    const ValueArrayConstant* valueConstant = nullptr;
    const ValueArray* values = nullptr;
    BlendTreeReadLog* reads = nullptr; // when set, every float read is logged
};

struct BlendTreeLeaf
{
    float weight = 0.0f;
    uint32_t clipId = 0;
    float speed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    uint32_t inputIndex = 0;
};

struct BlendTreeMemo;

struct BlendTreeLeafSet
{
    BlendTreeLeaf* leaves = nullptr;
    uint32_t capacity = 0;
    float duration = 0.0f;
    // The memo and its keep whose result the leaves hold as it restores it; null after any other
    // evaluation.
    const BlendTreeMemo* heldMemo = nullptr;
    uint32_t heldKeep = 0;
};

// Sized for the largest tree of a state machine; capacity (nodes, and children of one node) bounds
// every write of an evaluation.
struct BlendTreeScratch
{
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    int32_t* closestChild = nullptr;
    Vector2f* childVectors = nullptr;
    uint32_t capacity = 0;
    // The memo and its keep whose child weights these are as it restores them; null after any other
    // evaluation.
    const BlendTreeMemo* heldMemo = nullptr;
    uint32_t heldKeep = 0;
};

struct BlendTreeScratchSet
{
    BlendTreeEvalContext** contexts = nullptr;
    BlendTreeLeafSet** leafSets = nullptr;
    BlendTreeScratch** scratches = nullptr;
    uint32_t motionSetCount = 0;
};

// The clips of the controller's clip table by clip id; a null entry is a clip without a constant.
struct BlendTreeClipTable
{
    const ClipMuscleConstant* const* clips = nullptr;
    size_t count = 0;
};

// Fills leafSet with the leaves of weight above 0 (clip id kNoLeafClip after the last) and the
// duration. A node whose parameter is missing keeps the child weights the scratch holds; a child
// index outside the node array is skipped; leaves beyond the set's capacity are not listed.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeEvalContext& context, BlendTreeLeafSet& leafSet,
                       BlendTreeScratch& scratch, const BlendTreeClipTable& clips);

// One tree's last complete evaluation into one leaf set and scratch: what the leaf set and the
// scratch's child weights held after it. The tree must not change while the memo keeps it (a built
// controller's constant): only the parameter slots it read are compared.
struct BlendTreeMemo
{
    // What the check reads comes first.
    const BlendTreeConstant* tree = nullptr; // null: nothing kept
    const ValueArrayConstant* valueConstant = nullptr;
    const ValueArray* values = nullptr;
    BlendTreeClipTable clips;
    uint32_t leafCapacity = 0;
    uint32_t weightCapacity = 0;
    BlendTreeReadLog reads;
    BlendTreeLeaf* leaves = nullptr;
    uint32_t leafCount = 0; // the listed leaves; the rest only end the list
    float duration = 0.0f;
    float* childWeights = nullptr;
    uint32_t keep = 0; // counts the results kept
};

// As EvaluateBlendTree, but when memo holds the same tree, context and clips and every slot it read
// holds the same bits, what the evaluation would write is restored from it instead (the listed
// leaves, the end marks after them, the child weights it wrote, the duration): the leaf set and the
// child weights end as the evaluation would leave them (every evaluation sets the node weights
// afresh before it reads them); a leaf set and scratch that still hold this memo's result are left
// as they are. Otherwise evaluates and keeps a complete result.
void EvaluateBlendTreeMemo(const BlendTreeConstant& tree, const BlendTreeEvalContext& context, BlendTreeLeafSet& leafSet,
                           BlendTreeScratch& scratch, const BlendTreeClipTable& clips, BlendTreeMemo& memo);

// The child weights of one rule for a blend point, into weights (count entries); exposed for the rules'
// own checks. Positions, magnitudes, pair data and neighbour lists as the node stores them.
void Blend1DWeights(const float* thresholds, uint32_t count, float x, float* weights);
void Blend2DSimpleDirectionalWeights(const Vector2f* positions, uint32_t count, Vector2f point, float* weights);
void Blend2DFreeformDirectionalWeights(const Blend2dDataConstant& data, uint32_t count, Vector2f point, float* weights,
                                       Vector2f* childVectors);
void Blend2DFreeformCartesianWeights(const Blend2dDataConstant& data, uint32_t count, Vector2f point, float* weights,
                                     Vector2f* childVectors);

// Null when any allocation fails (what was made is freed).
BlendTreeScratchSet* CreateBlendTreeScratchSet(uint32_t motionSetCount, uint32_t nodeCapacity, uint32_t leafCapacity,
                                               memory::Allocator& allocator);
void DestroyBlendTreeScratchSet(BlendTreeScratchSet* set, memory::Allocator& allocator);
// count memos sized for a scratch set of those capacities; null when an allocation fails.
BlendTreeMemo* CreateBlendTreeMemos(uint32_t count, uint32_t nodeCapacity, uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyBlendTreeMemos(BlendTreeMemo* memos, uint32_t count, memory::Allocator& allocator);
} // namespace gaitmor
