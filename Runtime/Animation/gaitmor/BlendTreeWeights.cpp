/*
 * Turns a blend tree and the controller's current parameters into a list of weighted clips and a
 * blended duration. EvaluateBlendTree gives node 0 the weight 1 and goes through the nodes once in
 * array order; SplitNode reads an inner node's parameters and picks the weight function for its
 * type, and the shares are passed on to the children. Because there is a single pass, a child must
 * stand after its parent in the array. EvaluateBlendTreeMemo wraps this: it logs each parameter
 * read and restores the kept result while those slots still hold the same bits. Leaf sets,
 * scratches and memos are allocated up front, so evaluating allocates nothing.
 */
#include "Runtime/Animation/gaitmor/BlendTreeWeights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace gaitmor
{
namespace
{
// -1 / pi: scales an angle of 0 to pi to a loss of weight of 0 to 1.
constexpr float kMinusInversePi = -0.31830987f;
// Start of the search for the largest dot product, low enough that the first child on a side
// replaces it for points of ordinary size.
constexpr float kNoBestDot = -100000.0f;

// The comparison is exact: a position merely close to the origin still counts as having a
// direction.
bool IsOrigin(Vector2f p)
{
    return p.x == 0.0f && p.y == 0.0f;
}

float Length(Vector2f p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// The float parameter of id, or false when the controller has none (or its slot lies outside the values).
bool FloatParameter(const BlendTreeEvalContext& context, uint32_t id, float& value)
{
    if (context.values == nullptr)
        return false;
    const int32_t index = FindValueIndex(context.valueConstant, id);
    if (index < 0)
        return false;
    // The index found is that of the parameter's description; the description then names the slot
    // among the float values.
    const uint32_t slot = context.valueConstant->m_ValueArray[size_t(index)].m_Index;
    if (slot >= context.values->m_FloatCount)
        return false;
    value = context.values->m_FloatValues[slot];
    // The log keeps the slot's address and the bits read, which is all that is needed to tell
    // later whether this read would give the same value. When the log is full the value is still
    // returned, and the overflow flag keeps the result from being memoised.
    if (BlendTreeReadLog* reads = context.reads)
    {
        if (reads->count < BlendTreeReadLog::kCapacity)
        {
            BlendTreeReadLog::Read& read = reads->reads[reads->count];
            read.slot = &context.values->m_FloatValues[slot];
            std::memcpy(&read.bits, &value, sizeof(float));
            ++reads->count;
        }
        else
            reads->overflow = true;
    }
    return true;
}

// Bits are compared, not floats: an unchanged NaN counts as unchanged, while a change from 0 to -0
// counts as a change. The slots are read through the logged pointers, so the value array must
// still be the one that was logged. An empty log is unchanged.
bool ReadsUnchanged(const BlendTreeReadLog& reads)
{
    for (uint32_t i = 0; i < reads.count; ++i)
        if (std::memcmp(reads.reads[i].slot, &reads.reads[i].bits, sizeof(float)) != 0)
            return false;
    return true;
}

// Angle from position to point, signed by the side point lies on; 0 when either is the origin.
float SignedAngle(Vector2f position, Vector2f point)
{
    if (IsOrigin(point) || IsOrigin(position))
        return 0.0f;
    const float cosine = (position.x * point.x + position.y * point.y) / (Length(position) * Length(point));
    // Rounding can bring the cosine just above 1 or below -1, where acos would give NaN.
    const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    // The sign is that of the cross product: from position (0, 1) to point (1, 0) it is -1, so the
    // result is -pi / 2.
    return position.x * point.y - position.y * point.x < 0.0f ? -angle : angle;
}

// Every child 1 / count.
void Even(float* weights, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
        weights[k] = 1.0f / float(count);
}

// Tells whether the arrays are long enough for the weight function of this type, which then
// indexes them without further tests. Only the neighbour lists' entries are not looked at here;
// the weight functions skip those out of range.
bool Has2dData(const Blend2dDataConstant* data, uint32_t count, uint32_t type)
{
    if (data == nullptr || data->m_ChildPositionArray.m_Count < count)
        return false;
    if (type == kBlend2DSimpleDirectional)
        return true;
    // The pair arrays hold one entry for every ordered pair of children. The product is made in
    // size_t, so a large count doesn't wrap in 32 bits.
    const size_t pairs = size_t(count) * count;
    return data->m_ChildPairVectorArray.m_Count >= pairs && data->m_ChildPairAvgMagInvArray.m_Count >= pairs &&
           data->m_ChildNeighborListArray.m_Count >= count &&
           (type != kBlend2DFreeformDirectional || data->m_ChildMagnitudeArray.m_Count >= count);
}

// The child weights of one inner node; false leaves them as the scratch holds them.
bool SplitNode(const BlendTreeNodeConstant& node, const BlendTreeEvalContext& context, uint32_t count, BlendTreeScratch& scratch)
{
    float* weights = scratch.childWeights;
    switch (node.m_BlendType)
    {
        case kBlend1D:
        {
            float x = 0.0f;
            const Blend1dDataConstant* data = node.m_Blend1dData.Get();
            // The thresholds must cover all children, as Blend1DWeights reads count of them.
            if (!FloatParameter(context, node.m_BlendEventID, x) || data == nullptr || data->m_ChildThresholdArray.m_Count < count)
                return false;
            Blend1DWeights(data->m_ChildThresholdArray.begin(), count, x, weights);
            return true;
        }
        case kBlend2DSimpleDirectional:
        case kBlend2DFreeformDirectional:
        case kBlend2DFreeformCartesian:
        {
            Vector2f point(0.0f, 0.0f);
            const Blend2dDataConstant* data = node.m_Blend2dData.Get();
            if (!FloatParameter(context, node.m_BlendEventID, point.x) || !FloatParameter(context, node.m_BlendEventYID, point.y) ||
                !Has2dData(data, count, node.m_BlendType))
                return false;
            if (node.m_BlendType == kBlend2DSimpleDirectional)
                Blend2DSimpleDirectionalWeights(data->m_ChildPositionArray.begin(), count, point, weights);
            else if (node.m_BlendType == kBlend2DFreeformDirectional)
                Blend2DFreeformDirectionalWeights(*data, count, point, weights, scratch.childVectors);
            else
                Blend2DFreeformCartesianWeights(*data, count, point, weights, scratch.childVectors);
            return true;
        }
        case kBlendDirect:
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            float total = 0.0f;
            // Each child has a parameter of its own. One without an event, or whose parameter
            // isn't found, keeps the value 0 and so gets no weight.
            for (uint32_t k = 0; k < count; ++k)
            {
                float value = 0.0f;
                if (data != nullptr && k < data->m_ChildBlendEventIDArray.m_Count && data->m_ChildBlendEventIDArray[k] != kNoBlendEvent)
                    FloatParameter(context, data->m_ChildBlendEventIDArray[k], value);
                weights[k] = std::max(value, 0.0f);
                total += value;
            }
            // Weights are scaled only when asked for and only downwards: 1.5 and 0.5 become 0.75
            // and 0.25, while 0.4 and 0.2 stay as they are.
            if (total > 1.0f && data != nullptr && data->m_NormalizedBlendValues)
            {
                for (uint32_t k = 0; k < count; ++k)
                    weights[k] /= total;
            }
            return true;
        }
        default:
            return false;
    }
}

// Null is also the answer for a count of 0, so callers must test the count before taking null for
// a failure. The elements are only zeroed, not constructed, so T must be a type for which zero
// bytes are a valid value.
template <class T>
T* AllocateZeroed(size_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(count * sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
    if (memory != nullptr)
        std::memset(memory, 0, count * sizeof(T));
    return static_cast<T*>(memory);
}

// Constructs the record in place, so its member initialisers apply; null when the allocator has no
// memory.
template <class T>
T* NewRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// Default-constructed leaves, or null when the allocator is out of memory.
BlendTreeLeaf* NewLeaves(uint32_t capacity, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(capacity * sizeof(BlendTreeLeaf), alignof(BlendTreeLeaf));
    auto* leaves = static_cast<BlendTreeLeaf*>(memory);
    for (uint32_t i = 0; memory != nullptr && i < capacity; ++i)
        new (leaves + i) BlendTreeLeaf();
    return leaves;
}
} // namespace

// Each child's weight rises from 0 at one neighbour's threshold to 1 at its own and falls to 0 at
// the next. The thresholds must ascend. With 0, 1, 3 and x = 2 the first child gets 0, the second
// (2 - 3) / (1 - 3) = 0.5 and the third (2 - 1) / (3 - 1) = 0.5.
void Blend1DWeights(const float* thresholds, uint32_t count, float x, float* weights)
{
    if (count == 0)
        return;
    // Beyond the ends x is pulled onto the first or last threshold, so the outermost child plays
    // alone there.
    x = std::clamp(x, thresholds[0], thresholds[count - 1]);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float t = thresholds[i];
        if (x >= t)
        {
            // x is at or above this threshold, so only the next one matters, and the last child
            // has none. Equal thresholds take 1 instead of dividing 0 by 0.
            if (i + 1 == count)
                weights[i] = 1.0f;
            else if (x > thresholds[i + 1])
                weights[i] = 0.0f;
            else
                weights[i] = t == thresholds[i + 1] ? 1.0f : (x - thresholds[i + 1]) / (t - thresholds[i + 1]);
        }
        else
        {
            // x is below this threshold, so the ramp comes from the one before it.
            if (i == 0)
                weights[i] = 1.0f;
            else if (x < thresholds[i - 1])
                weights[i] = 0.0f;
            else
                weights[i] = t == thresholds[i - 1] ? 1.0f : (x - thresholds[i - 1]) / (t - thresholds[i - 1]);
        }
    }
}

// Shares the point between the closest child direction on either side of it; what those two don't
// use goes to the child at the origin, or evenly to all.
void Blend2DSimpleDirectionalWeights(const Vector2f* positions, uint32_t count, Vector2f point, float* weights)
{
    // Only the chosen children are written further down, so the rest must be 0 beforehand.
    std::fill(weights, weights + count, 0.0f);
    if (count <= 1)
    {
        if (count == 1)
            weights[0] = 1.0f;
        return;
    }
    // A point at the origin has no direction to compare, so a child standing there takes
    // everything, and without one all share evenly.
    if (IsOrigin(point))
    {
        for (uint32_t k = 0; k < count; ++k)
        {
            if (IsOrigin(positions[k]))
            {
                weights[k] = 1.0f;
                return;
            }
        }
        Even(weights, count);
        return;
    }
    int32_t centre = -1;
    int32_t a = -1;
    int32_t b = -1;
    float bestA = kNoBestDot;
    float bestB = kNoBestDot;
    for (uint32_t k = 0; k < count; ++k)
    {
        const Vector2f p = positions[k];
        if (IsOrigin(p))
        {
            if (centre >= 0)
                return; // two centres: nothing can be told apart
            centre = int32_t(k);
            continue;
        }
        // The child's direction is brought to length 1 so that a distant child isn't preferred to
        // one better aligned. The point's length scales all dot products alike and can stay.
        const float length = Length(p);
        const Vector2f u(p.x / length, p.y / length);
        const float dot = u.x * point.x + u.y * point.y;
        const float side = u.x * point.y - u.y * point.x;
        // A positive side means that the point lies counter-clockwise of the child. A child
        // exactly in line with the point has side 0 and competes for b.
        if (side > 0.0f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = int32_t(k);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = int32_t(k);
        }
    }
    // c is the share left for the centre; it stays 1 when one side of the point has no child.
    float c = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const Vector2f pa = positions[a];
        const Vector2f pb = positions[b];
        // Solves wa * pa + wb * pb = point by Cramer's rule. With pa (1, 0), pb (0, 1) and point
        // (0.25, 0.5) the determinant is 1, wa is 0.25, wb is 0.5 and 0.25 is left over.
        const float det = pa.x * pb.y - pa.y * pb.x;
        float wa = (pb.y * point.x - pb.x * point.y) / det;
        float wb = (pa.x * point.y - pa.y * point.x) / det;
        c = 1.0f - wa - wb;
        // The point lies beyond the line through the two children, so their weights are scaled to
        // a sum of 1: with the same children, point (1.5, 0.5) gives 1.5 and 0.5, which become
        // 0.75 and 0.25.
        if (c < 0.0f)
        {
            c = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (c > 1.0f)
        {
            // The two weights add up to less than 0, so the point lies on the far side of the
            // origin and neither child gets a share.
            c = 1.0f;
            wa = 0.0f;
            wb = 0.0f;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    if (centre >= 0)
        weights[centre] = c;
    else
    {
        // The rest goes to all children, the two chosen ones included: with two children at 0.25
        // and 0.5, a rest of 0.25 makes them 0.375 and 0.625.
        for (uint32_t k = 0; k < count; ++k)
            weights[k] += c / float(count);
    }
}

// Compares children by angle and by magnitude instead of by position. Each child's weight is the
// smallest influence left to it by its neighbours, and the weights are scaled to a sum of 1 at the
// end.
void Blend2DFreeformDirectionalWeights(const Blend2dDataConstant& data, uint32_t count, Vector2f point, float* weights,
                                       Vector2f* childVectors)
{
    const float g = Length(point);
    // Holds for each child the signed angle to the point and the difference in magnitude. All are
    // filled first, because the loop below also reads the neighbours' entries.
    for (uint32_t k = 0; k < count; ++k)
        childVectors[k] = Vector2f(SignedAngle(data.m_ChildPositionArray[k], point), g - data.m_ChildMagnitudeArray[k]);
    float sum = 0.0f;
    for (uint32_t k = 0; k < count; ++k)
    {
        const Vector2f pk = data.m_ChildPositionArray[k];
        // The angle alone sets an upper limit: 1 when the point lies in the child's direction, 0.5
        // at a right angle, 0 when opposite.
        float weight = 1.0f + std::fabs(childVectors[k].x) * kMinusInversePi;
        for (const uint32_t j : data.m_ChildNeighborListArray[k].m_NeighborArray)
        {
            if (j >= count)
                continue;
            // The entry for child k against neighbour j: with 4 children, k = 1 and j = 2 it is 1
            // + 2 * 4 = 9. The stored data must be laid out the same way.
            const size_t pair = k + size_t(j) * count;
            float pa = data.m_ChildPairVectorArray[pair].x;
            const float pm = data.m_ChildPairVectorArray[pair].y;
            float angle = childVectors[k].x;
            // A child at the origin has no direction, so the stored angle between the pair can't
            // be used and the angle from the other child to the point stands in. If the pair has
            // no angle between them, or the point is at the origin, the point's angle is replaced
            // by the pair's.
            if (IsOrigin(pk))
                pa = childVectors[j].x;
            else if (IsOrigin(data.m_ChildPositionArray[j]))
                pa = childVectors[k].x;
            else if (pa == 0.0f || IsOrigin(point))
                angle = pa;
            // h is 1 minus how far the point has moved from child k towards child j, measured in
            // magnitude and angle together. A pair differing in neither would divide by 0; it
            // counts as 1, no limit at all.
            const float denominator = pm * pm + pa * pa;
            const float h = denominator == 0.0f
                                ? 1.0f
                                : 1.0f - (pm * (childVectors[k].y * data.m_ChildPairAvgMagInvArray[pair]) + pa * angle) / denominator;
            // One neighbour that takes everything settles it; the others could only lower the
            // weight further.
            if (h <= 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, h);
        }
        weights[k] = weight;
        sum += weight;
    }
    if (sum > 0.0f)
    {
        for (uint32_t k = 0; k < count; ++k)
            weights[k] /= sum;
    }
    else
        Even(weights, count);
}

// The same scheme as the directional one, but on plain positions: the point's offset from each
// child is projected onto the vector to each neighbour.
void Blend2DFreeformCartesianWeights(const Blend2dDataConstant& data, uint32_t count, Vector2f point, float* weights,
                                     Vector2f* childVectors)
{
    for (uint32_t k = 0; k < count; ++k)
        childVectors[k] = Vector2f(point.x - data.m_ChildPositionArray[k].x, point.y - data.m_ChildPositionArray[k].y);
    float sum = 0.0f;
    for (uint32_t k = 0; k < count; ++k)
    {
        float weight = 1.0f;
        for (const uint32_t j : data.m_ChildNeighborListArray[k].m_NeighborArray)
        {
            // A list may name the child itself, which can't limit its own weight; entries past the
            // children in use are ignored.
            if (j == k || j >= count)
                continue;
            const size_t pair = k + size_t(j) * count;
            const Vector2f pairVector = data.m_ChildPairVectorArray[pair];
            // With a pair vector of (2, 0), a factor of 0.25 and the point 0.5 to the right of the
            // child, v is 1 - 0.5 * 2 * 0.25 = 0.75.
            const float v =
                1.0f - (childVectors[k].x * pairVector.x + childVectors[k].y * pairVector.y) * data.m_ChildPairAvgMagInvArray[pair];
            if (v < 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, v);
        }
        weights[k] = weight;
        sum += weight;
    }
    // Inconsistent band data can leave no weight at all: spread it evenly instead of dividing by 0.
    if (sum > 0.0f)
    {
        const float scale = 1.0f / sum;
        for (uint32_t k = 0; k < count; ++k)
            weights[k] *= scale;
    }
    else
        Even(weights, count);
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeEvalContext& context, BlendTreeLeafSet& leafSet,
                       BlendTreeScratch& scratch, const BlendTreeClipTable& clips)
{
    // Both are about to be overwritten, so they no longer hold any memo's result. Without this a
    // later memo hit would skip its copy and leave these contents in place.
    leafSet.heldMemo = nullptr;
    scratch.heldMemo = nullptr;
    // The first leaf with kNoLeafClip ends the list, so entries of an earlier evaluation must not
    // remain.
    for (uint32_t i = 0; i < leafSet.capacity; ++i)
        leafSet.leaves[i].clipId = kNoLeafClip;
    leafSet.duration = 0.0f;
    // Nodes beyond the scratch's capacity are left out, since they have no weight slot.
    const uint32_t nodeCount = std::min(tree.m_NodeArray.m_Count, scratch.capacity);
    if (nodeCount == 0)
    {
        leafSet.duration = 1.0f;
        return;
    }
    // Nodes no parent reaches weigh nothing, whatever the last evaluation left.
    std::fill(scratch.nodeWeights, scratch.nodeWeights + nodeCount, 0.0f);
    scratch.nodeWeights[0] = 1.0f;
    float sum = 0.0f;
    uint32_t filled = 0;
    uint32_t ordinal = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        const float nodeWeight = scratch.nodeWeights[i];
        if (node->m_ClipID != kNoClip)
        {
            // Leaves without weight don't use up a place; once the set is full, further leaves are
            // dropped and don't enter the duration either.
            if (nodeWeight > 0.0f && filled < leafSet.capacity)
            {
                BlendTreeLeaf& leaf = leafSet.leaves[filled++];
                leaf.weight = nodeWeight;
                leaf.clipId = node->m_ClipID;
                // The node's duration works as a time factor: 2 plays at speed 0.5. For 0 the
                // speed is 1, which avoids the division.
                leaf.speed = node->m_Duration == 0.0f ? 1.0f : 1.0f / node->m_Duration;
                leaf.cycleOffset = node->m_CycleOffset;
                leaf.mirror = node->m_Mirror;
                leaf.inputIndex = ordinal;
                float length = 0.0f;
                // A clip outside the table or null counts as length 0; its leaf is still listed
                // with its weight.
                if (node->m_ClipID < clips.count && clips.clips[node->m_ClipID] != nullptr)
                    length = clips.clips[node->m_ClipID]->m_StopTime - clips.clips[node->m_ClipID]->m_StartTime;
                // The factor may be negative, but the duration may not, hence the absolute value.
                // A clip of 2 seconds with factor 0.5 and weight 0.5 adds 0.5.
                leafSet.duration += std::fabs(length * node->m_Duration) * nodeWeight;
                sum += nodeWeight;
            }
            // Counts every leaf node met, listed or not, so a leaf keeps its inputIndex when the
            // weights of others drop to 0.
            ++ordinal;
            continue;
        }
        const uint32_t children = std::min(node->m_ChildIndices.m_Count, scratch.capacity);
        if (children == 0)
            continue;
        const bool split = SplitNode(*node, context, children, scratch);
        if (BlendTreeReadLog* reads = context.reads)
        {
            // After a failed split the child weights are whatever the scratch held, which the log
            // can't account for, so such a result must not be kept. The largest number of children
            // split tells the memo how many child weights to copy.
            reads->complete = reads->complete && split;
            if (split)
                reads->childWeightsWritten = std::max(reads->childWeightsWritten, children);
        }
        for (uint32_t k = 0; k < children; ++k)
        {
            const uint32_t child = node->m_ChildIndices[k];
            // The share is assigned, not added, so each child should have a single parent.
            if (child < nodeCount)
                scratch.nodeWeights[child] = scratch.childWeights[k] * nodeWeight;
        }
    }
    // With less than full weight the duration is brought back to an average: 0.6 at a sum of 0.5
    // gives 1.2. A sum above 1, possible with direct blends, is not divided. With no leaf at all 1
    // is used, so the duration isn't 0.
    if (sum == 0.0f)
        leafSet.duration = 1.0f;
    else if (sum < 1.0f)
        leafSet.duration /= sum;
}

void EvaluateBlendTreeMemo(const BlendTreeConstant& tree, const BlendTreeEvalContext& context, BlendTreeLeafSet& leafSet,
                           BlendTreeScratch& scratch, const BlendTreeClipTable& clips, BlendTreeMemo& memo)
{
    // Equal capacities also guarantee that the copies in both directions stay within their
    // buffers.
    const bool fits = memo.leafCapacity == leafSet.capacity && memo.weightCapacity == scratch.capacity;
    // The identity tests must come before ReadsUnchanged, which follows pointers into the values
    // they vouch for. Tree, constant and clip table are compared by address and count only, so a
    // change made to them in place goes unnoticed.
    if (fits && memo.tree == &tree && memo.valueConstant == context.valueConstant && memo.values == context.values &&
        memo.clips.clips == clips.clips && memo.clips.count == clips.count && ReadsUnchanged(memo.reads))
    {
        // Only this memo's restores and keeps tag the sets, so a set tagged with its current keep holds
        // exactly that result.
        if (leafSet.heldMemo != &memo || leafSet.heldKeep != memo.keep)
        {
            std::copy_n(memo.leaves, memo.leafCount, leafSet.leaves);
            // The set may list more leaves from another result, so everything after the restored
            // ones is marked unused.
            for (uint32_t i = memo.leafCount; i < leafSet.capacity; ++i)
                leafSet.leaves[i].clipId = kNoLeafClip;
            leafSet.duration = memo.duration;
            leafSet.heldMemo = &memo;
            leafSet.heldKeep = memo.keep;
        }
        // The scratch is tagged apart from the leaf set, as either may have been used elsewhere
        // since. Node weights aren't restored, because every evaluation clears the ones it uses.
        if (scratch.heldMemo != &memo || scratch.heldKeep != memo.keep)
        {
            std::copy_n(memo.childWeights, memo.reads.childWeightsWritten, scratch.childWeights);
            scratch.heldMemo = &memo;
            scratch.heldKeep = memo.keep;
        }
        return;
    }
    memo.reads = BlendTreeReadLog();
    // The log is attached to a copy, so the caller's context keeps its own reads pointer.
    BlendTreeEvalContext logged = context;
    logged.reads = &memo.reads;
    EvaluateBlendTree(tree, logged, leafSet, scratch, clips);
    // A null tree matches no later call, so the next one evaluates again. The result just computed
    // is still valid for the caller.
    if (!fits || !memo.reads.complete || memo.reads.overflow)
    {
        memo.tree = nullptr;
        return;
    }
    memo.tree = &tree;
    memo.valueConstant = context.valueConstant;
    memo.values = context.values;
    memo.clips = clips;
    uint32_t listed = 0;
    // Leaves are filled from the front without gaps, so the first unused one gives the count.
    while (listed < leafSet.capacity && leafSet.leaves[listed].clipId != kNoLeafClip)
        ++listed;
    memo.leafCount = listed;
    std::copy_n(leafSet.leaves, listed, memo.leaves);
    std::copy_n(scratch.childWeights, memo.reads.childWeightsWritten, memo.childWeights);
    memo.duration = leafSet.duration;
    // A new number makes every set tagged with the earlier result out of date. The tags are set
    // after the evaluation, which has cleared them.
    ++memo.keep;
    leafSet.heldMemo = scratch.heldMemo = &memo;
    leafSet.heldKeep = scratch.heldKeep = memo.keep;
}

BlendTreeScratchSet* CreateBlendTreeScratchSet(uint32_t motionSetCount, uint32_t nodeCapacity, uint32_t leafCapacity,
                                               memory::Allocator& allocator)
{
    BlendTreeScratchSet* set = NewRecord<BlendTreeScratchSet>(allocator);
    if (set == nullptr)
        return nullptr;
    // The count is stored before the arrays are filled, because the destroy function goes by it if
    // creation stops halfway.
    set->motionSetCount = motionSetCount;
    // The zeroed pointers let destruction tell which records were reached.
    set->contexts = AllocateZeroed<BlendTreeEvalContext*>(motionSetCount, allocator);
    set->leafSets = AllocateZeroed<BlendTreeLeafSet*>(motionSetCount, allocator);
    set->scratches = AllocateZeroed<BlendTreeScratch*>(motionSetCount, allocator);
    // With no motion sets the arrays are null by design, and the empty set is still a success.
    bool complete = motionSetCount == 0 || (set->contexts != nullptr && set->leafSets != nullptr && set->scratches != nullptr);
    for (uint32_t m = 0; complete && m < motionSetCount; ++m)
    {
        set->contexts[m] = NewRecord<BlendTreeEvalContext>(allocator);
        BlendTreeLeafSet* leaves = set->leafSets[m] = NewRecord<BlendTreeLeafSet>(allocator);
        BlendTreeScratch* scratch = set->scratches[m] = NewRecord<BlendTreeScratch>(allocator);
        complete = set->contexts[m] != nullptr && leaves != nullptr && scratch != nullptr;
        if (!complete)
            break;
        if (leafCapacity != 0)
        {
            leaves->leaves = NewLeaves(leafCapacity, allocator);
            leaves->capacity = leaves->leaves != nullptr ? leafCapacity : 0;
            complete = leaves->leaves != nullptr;
        }
        if (nodeCapacity != 0)
        {
            scratch->nodeWeights = AllocateZeroed<float>(nodeCapacity, allocator);
            scratch->childWeights = AllocateZeroed<float>(nodeCapacity, allocator);
            scratch->closestChild = AllocateZeroed<int32_t>(nodeCapacity, allocator);
            scratch->childVectors = AllocateZeroed<Vector2f>(nodeCapacity, allocator);
            complete = complete && scratch->nodeWeights != nullptr && scratch->childWeights != nullptr &&
                       scratch->closestChild != nullptr && scratch->childVectors != nullptr;
            // The capacity is set only when all four buffers exist, so it never promises space
            // that isn't there.
            scratch->capacity = complete ? nodeCapacity : 0;
        }
    }
    if (!complete)
    {
        DestroyBlendTreeScratchSet(set, allocator);
        return nullptr;
    }
    return set;
}

// Also takes a partly built set: any of the three arrays, or a record in them, may be null.
// Buffers go before their records, and records before the arrays that list them.
void DestroyBlendTreeScratchSet(BlendTreeScratchSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t m = 0; m < set->motionSetCount; ++m)
    {
        if (set->contexts != nullptr)
            allocator.Deallocate(set->contexts[m]);
        if (set->leafSets != nullptr && set->leafSets[m] != nullptr)
        {
            allocator.Deallocate(set->leafSets[m]->leaves);
            allocator.Deallocate(set->leafSets[m]);
        }
        if (set->scratches != nullptr && set->scratches[m] != nullptr)
        {
            BlendTreeScratch* scratch = set->scratches[m];
            allocator.Deallocate(scratch->nodeWeights);
            allocator.Deallocate(scratch->childWeights);
            allocator.Deallocate(scratch->closestChild);
            allocator.Deallocate(scratch->childVectors);
            allocator.Deallocate(scratch);
        }
    }
    allocator.Deallocate(set->contexts);
    allocator.Deallocate(set->leafSets);
    allocator.Deallocate(set->scratches);
    allocator.Deallocate(set);
}
BlendTreeMemo* CreateBlendTreeMemos(uint32_t count, uint32_t nodeCapacity, uint32_t leafCapacity, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(count * sizeof(BlendTreeMemo), alignof(BlendTreeMemo));
    if (block == nullptr)
        return nullptr;
    auto* memos = static_cast<BlendTreeMemo*>(block);
    bool complete = true;
    // Every memo is constructed even after an allocation has failed, as the destroy function goes
    // through all count entries. After a failure only the buffers are left out.
    for (uint32_t i = 0; i < count; ++i)
    {
        BlendTreeMemo* memo = new (memos + i) BlendTreeMemo();
        if (!complete)
            continue;
        if (leafCapacity != 0)
        {
            memo->leaves = NewLeaves(leafCapacity, allocator);
            memo->leafCapacity = memo->leaves != nullptr ? leafCapacity : 0;
            complete = memo->leaves != nullptr;
        }
        if (nodeCapacity != 0 && complete)
        {
            memo->childWeights = AllocateZeroed<float>(nodeCapacity, allocator);
            memo->weightCapacity = memo->childWeights != nullptr ? nodeCapacity : 0;
            complete = memo->childWeights != nullptr;
        }
    }
    if (!complete)
    {
        DestroyBlendTreeMemos(memos, count, allocator);
        return nullptr;
    }
    return memos;
}

// count must be the one the memos were created with, since the block doesn't record it.
void DestroyBlendTreeMemos(BlendTreeMemo* memos, uint32_t count, memory::Allocator& allocator)
{
    if (memos == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        allocator.Deallocate(memos[i].leaves);
        allocator.Deallocate(memos[i].childWeights);
        // The memos were placed in one raw block, so each destructor is called by hand before the
        // block is released.
        memos[i].~BlendTreeMemo();
    }
    allocator.Deallocate(memos);
}
} // namespace gaitmor
