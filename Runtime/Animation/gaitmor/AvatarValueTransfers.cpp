/*
 * Copies transforms and single values between flat value arrays, skeleton poses and the float
 * buffer sampled from a clip. Pose-side functions find a node's values through its three indices,
 * where -1 leaves that component out. Clip-side functions go the other way round: for each value
 * slot a table of the clip names the first float of its curve, and HasCurve tests that entry
 * against the buffer's length before anything is read. ClipValuesToValueArray writes a mask beside
 * the values; ClipDeltasToValueArrays reads such a mask and fills only the slots it flags. The
 * root-motion pair walks one parent chain instead of a whole skeleton.
 */
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"

#include <cstring>

#include "Runtime/Animation/gaitmor/EulerRotation.h"

namespace gaitmor
{
namespace
{
using math::float3;
using math::float4;
using math::xform;

// Each component falls back on its own: a node with only a rotation index takes its rotation from
// the values and keeps the fallback's translation and scale.
xform BoundTransform(const ValueArray& values, const BoneValueIndices& b, const xform& fallback)
{
    xform x = fallback;
    if (b.position != -1)
        x.t = values.m_PositionValues[b.position];
    if (b.quaternion != -1)
        x.q = values.m_QuaternionValues[b.quaternion];
    if (b.scale != -1)
        x.s = values.m_ScaleValues[b.scale];
    return x;
}

// The reverse of BoundTransform. A component with index -1 is dropped, and the value array is left
// as it was there.
void StoreTransform(const xform& x, const BoneValueIndices& b, ValueArray& values)
{
    if (b.position != -1)
        values.m_PositionValues[b.position] = x.t;
    if (b.quaternion != -1)
        values.m_QuaternionValues[b.quaternion] = x.q;
    if (b.scale != -1)
        values.m_ScaleValues[b.scale] = x.s;
}

// The curve's first float, when lanes floats from it lie within count.
bool HasCurve(const uint16_t* table, uint32_t slot, uint32_t lanes, uint32_t count)
{
    // The sum is made in 32 bits, so an entry near the top of the 16-bit range can't wrap past the
    // test. An entry of 10 with 3 lanes reads floats 10 to 12 and so needs a count of at least 13.
    // A null table means that no slot has such a curve.
    return table != nullptr && table[slot] != kNotAnimated && uint32_t(table[slot]) + lanes <= count;
}

// One value's lanes from a float source read(i).
template <class Read>
float3 Vector(Read&& read, uint32_t first)
{
    // The fourth lane is padding and is set to 0, so no stray value travels with the vector.
    return float3{read(first), read(first + 1), read(first + 2), 0.0f};
}

// A rotation slot: its quaternion curve, else its Euler curve through its order, else none.
template <class Read>
bool Rotation(Read&& read, const AnimationSetClip& clip, uint32_t slot, uint32_t count, float4& out)
{
    // A slot with both kinds of curve uses the quaternion one. Its four floats are taken as they
    // are, without normalising.
    if (HasCurve(clip.quaternionIndex, slot, 4, count))
    {
        const uint32_t first = clip.quaternionIndex[slot];
        out = float4{read(first), read(first + 1), read(first + 2), read(first + 3)};
        return true;
    }
    if (HasCurve(clip.eulerIndex, slot, 3, count))
    {
        const uint32_t first = clip.eulerIndex[slot];
        const uint32_t order = clip.rotationOrder != nullptr ? clip.rotationOrder[slot] : 0;
        // An order outside the known ones is read as order 0, the same as a clip without an order
        // table.
        out = math::EulerDegreesToQuaternion(read(first), read(first + 1), read(first + 2),
                                             order < uint32_t(math::kEulerOrderCount) ? int(order) : 0);
        return true;
    }
    // out is untouched here, so callers must look at the result before using it.
    return false;
}

// For each node of the chain from node up to stop, parents first.
template <class Each>
void ForEachChainNode(const Skeleton& skeleton, int32_t node, int32_t stop, Each&& each)
{
    // Nodes link only to their parents, so the chain is measured first and then climbed again from
    // the bottom for every level, which needs no storage. With parents 5 -> 3 -> 1 -> 0 and stop 0
    // the depth is 3, and the nodes come as 1, 3, 5. If stop isn't on the chain the walk ends
    // after the root, which is then visited too; node equal to stop visits nothing.
    int32_t depth = 0;
    for (int32_t n = node; n >= 0 && n != stop; n = skeleton.m_Node[n].m_ParentId)
        ++depth;
    for (int32_t level = depth - 1; level >= 0; --level)
    {
        int32_t n = node;
        for (int32_t up = 0; up < level; ++up)
            n = skeleton.m_Node[n].m_ParentId;
        each(n);
    }
}
} // namespace

void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& reference, const ValueArray& values, const BoneValueIndices* bindings,
                          SkeletonPose& pose, const int32_t* humanReverseIndex, uint32_t firstNode)
{
    for (uint32_t i = firstNode; i < skeleton.m_NodeCount; ++i)
    {
        // The skipped node keeps what the pose already holds, so human and generic results can
        // share one pose.
        if (humanReverseIndex != nullptr && humanReverseIndex[i] != -1)
            continue;
        pose.m_X[i] = BoundTransform(values, bindings[i], reference.m_X[i]);
    }
}

void SkeletonPoseToValues(const SkeletonPose& pose, const BoneValueIndices* bindings, ValueArray& values)
{
    // The pose's own count sets the range, so bindings needs an entry for each of its nodes.
    for (uint32_t i = 0; i < pose.m_Count; ++i)
        StoreTransform(pose.m_X[i], bindings[i], values);
}

void ClipValuesToValueArray(const ValueArray& defaults, const float* clipValues, uint32_t count, const AnimationSetClip& clip, ValueArray& values,
                            ValueArrayMask& mask, uint8_t defaultMask)
{
    // With a count of 0 HasCurve fails for every slot, so the null buffer is never read and all
    // values take their defaults.
    if (clipValues == nullptr)
        count = 0;
    const auto read = [clipValues](uint32_t i) { return clipValues[i]; };
    // Raw pointers once: the flag bytes may alias anything, so the offsets would be read again per value.
    const auto vectors = [&](uint32_t n, const uint16_t* table, const float3* fallback, float3* out, uint8_t* flags) {
        // The lengths come from values; defaults and mask must be laid out alike and be at least
        // as long.
        for (uint32_t i = 0; i < n; ++i)
        {
            const bool curve = HasCurve(table, i, 3, count);
            out[i] = curve ? Vector(read, table[i]) : fallback[i];
            flags[i] = curve ? 1 : defaultMask;
        }
    };
    vectors(values.m_PositionCount, clip.positionIndex, defaults.m_PositionValues.Get(), values.m_PositionValues.Get(),
            mask.m_PositionValues.begin());
    vectors(values.m_ScaleCount, clip.scaleIndex, defaults.m_ScaleValues.Get(), values.m_ScaleValues.Get(), mask.m_ScaleValues.begin());

    float4* rotations = values.m_QuaternionValues.Get();
    const float4* defaultRotations = defaults.m_QuaternionValues.Get();
    uint8_t* rotationFlags = mask.m_QuaternionValues.begin();
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
    {
        // q has no value unless Rotation succeeds, and it is read only in that case.
        float4 q;
        const bool curve = Rotation(read, clip, i, count, q);
        rotations[i] = curve ? q : defaultRotations[i];
        rotationFlags[i] = curve ? 1 : defaultMask;
    }

    float* floats = values.m_FloatValues.Get();
    const float* defaultFloats = defaults.m_FloatValues.Get();
    uint8_t* floatFlags = mask.m_FloatValues.begin();
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        const bool curve = HasCurve(clip.floatIndex, i, 1, count);
        floats[i] = curve ? clipValues[clip.floatIndex[i]] : defaultFloats[i];
        floatFlags[i] = curve ? 1 : defaultMask;
    }

    // An object-reference curve's value is the position of the reference in the clip's table.
    constexpr size_t kStride = sizeof(PPtr<Object>);
    int32_t* ints = values.m_IntValues.Get();
    const int32_t* defaultInts = defaults.m_IntValues.Get();
    uint8_t* intFlags = mask.m_IntValues.begin();
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        bool curve = HasCurve(clip.objectReferenceIndex, i, 1, count) && clip.objectReferenceMapping != nullptr;
        uint32_t entry = 0;
        if (curve)
        {
            const float stored = clipValues[clip.objectReferenceIndex[i]];
            // The range is tested while the number is still a float, because converting a negative
            // or too large float to unsigned is undefined. NaN fails the test as well and leaves
            // the default. A fraction is cut off: 2.9 picks entry 2.
            curve = stored >= 0.0f && stored < float(clip.objectReferenceMappingCount);
            entry = curve ? uint32_t(stored) : 0;
        }
        int32_t value = defaultInts[i];
        // Only the leading four bytes of the table entry are taken, as the integer value; memcpy
        // reads them without treating the entry as an int32_t object.
        if (curve)
            std::memcpy(&value, reinterpret_cast<const uint8_t*>(clip.objectReferenceMapping) + entry * kStride, sizeof(value));
        ints[i] = value;
        intFlags[i] = curve ? 1 : defaultMask;
    }
}

void ClipDeltasToValueArrays(const ClipMuscleConstant& clip, const AnimationSetClip& bindings, const ValueArrayMask& mask, ValueArray& start,
                             ValueArray& stop, ValueArray& reference)
{
    const uint32_t count = clip.m_ValueArrayDelta.size();
    const uint32_t referenceCount = clip.m_ValueArrayReferencePose.size();
    const auto starts = [&](uint32_t i) { return clip.m_ValueArrayDelta[i].m_Start; };
    const auto stops = [&](uint32_t i) { return clip.m_ValueArrayDelta[i].m_Stop; };
    // The length is tested for each float, so a reference pose shorter than the deltas is used as
    // far as it goes and the start value fills in after it.
    const auto references = [&](uint32_t i) { return i < referenceCount ? clip.m_ValueArrayReferencePose[i] : clip.m_ValueArrayDelta[i].m_Start; };
    // Positions and scales alike: three values from the curve's first one.
    const auto vectors = [&](uint32_t n, const uint8_t* flags, const uint16_t* table, float3* a, float3* b, float3* c) {
        for (uint32_t i = 0; i < n; ++i)
        {
            // A slot passed over here keeps whatever the three arrays held before the call.
            if (flags[i] == 0 || !HasCurve(table, i, 3, count))
                continue;
            a[i] = Vector(starts, table[i]);
            b[i] = Vector(stops, table[i]);
            c[i] = Vector(references, table[i]);
        }
    };
    // All loops take their length from start, so stop, reference and mask must share its layout.
    vectors(start.m_PositionCount, mask.m_PositionValues.begin(), bindings.positionIndex, start.m_PositionValues.Get(), stop.m_PositionValues.Get(),
            reference.m_PositionValues.Get());
    vectors(start.m_ScaleCount, mask.m_ScaleValues.begin(), bindings.scaleIndex, start.m_ScaleValues.Get(), stop.m_ScaleValues.Get(),
            reference.m_ScaleValues.Get());
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        if (mask.m_QuaternionValues[i] == 0)
            continue;
        float4 q;
        // The three calls use the same tables, slot and count, so once the first finds a curve the
        // other two do as well, and their results needn't be tested.
        if (Rotation(starts, bindings, i, count, q))
        {
            start.m_QuaternionValues[i] = q;
            Rotation(stops, bindings, i, count, stop.m_QuaternionValues[i]);
            Rotation(references, bindings, i, count, reference.m_QuaternionValues[i]);
        }
    }
    // Floats are the last kind handled; the integer values, which hold object references, have no
    // start or stop and are not touched.
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
    {
        if (mask.m_FloatValues[i] == 0 || !HasCurve(bindings.floatIndex, i, 1, count))
            continue;
        const uint32_t first = bindings.floatIndex[i];
        start.m_FloatValues[i] = starts(first);
        stop.m_FloatValues[i] = stops(first);
        reference.m_FloatValues[i] = references(first);
    }
}

void RootMotionChainFromValues(const Skeleton& skeleton, const SkeletonPose& reference, const ValueArray& values,
                               const BoneValueIndices* bindings, const int32_t* index, SkeletonPose& pose, int32_t node, int32_t stop)
{
    ForEachChainNode(skeleton, node, stop, [&](int32_t n) {
        const int32_t avatarNode = index[n];
        // index leads from this skeleton's node to the avatar's node, whose bindings are then
        // used; the reference is addressed by this skeleton's own node number.
        pose.m_X[n] = avatarNode >= 0 ? BoundTransform(values, bindings[avatarNode], reference.m_X[n]) : reference.m_X[n];
    });
}

void RootMotionChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const BoneValueIndices* bindings, const int32_t* index,
                             ValueArray& values, int32_t node, int32_t stop)
{
    ForEachChainNode(skeleton, node, stop, [&](int32_t n) {
        // A node without an avatar counterpart has no values to receive its transform and is
        // passed over.
        if (index[n] >= 0)
            StoreTransform(pose.m_X[n], bindings[index[n]], values);
    });
}
} // namespace gaitmor
