/*
 * Copies, adds, subtracts, weights, mirrors, masks and blends human poses. Most operations hand a
 * lambda to small walkers over the five transforms, the muscle and finger runs, and the TDoF, and
 * the one- and two-pose walkers also pass the mask bit that governs each element. A weighted
 * average of several poses takes three calls in order: ClearHumanPoseAccumulator,
 * AccumulateHumanPose once per pose, then FinishHumanPoseAccumulation with the sum of the weights.
 * Until that last call the accumulator's rotations are plain sums, not unit quaternions, so it
 * cannot be used as a pose. Nothing is kept between calls; all state is in the poses passed in.
 */
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Runtime/Animation/gaitmor/XformKernels.h"

namespace gaitmor::human
{
namespace
{
using math::float3;
using math::float4;
using math::xform;
using P = Float4Native;
using V = P::V;

constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr uint32_t kFullWord2 = 3; // bits 64 and 65: TDoF 5 and 6

// Single-precision value of sqrt(1/2) as the offsets have always been stored (0.70710677 exactly).
constexpr float kStoredHalfSqrt2 = 0.70710701f;
constexpr float4 kGoalRotationOffsets[kGoalCount] = {
    {0.5f, -0.5f, 0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f, 0.5f},
    {kStoredHalfSqrt2, 0.0f, kStoredHalfSqrt2, 0.0f},
    {0.0f, kStoredHalfSqrt2, 0.0f, kStoredHalfSqrt2},
};

// Muscle factors of the mirror: body 0..5 and head 6..17 change sign about the sagittal plane.
constexpr int kMirroredSignCount = 18;
constexpr float kMirrorMuscleSigns[kMirroredSignCount] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
// The limb ranges tile the rest of the muscles without a gap: 18 + 8 = 26, 26 + 8 = 34, 34 + 9 =
// 43, 43 + 9 = 52. With the 18 signed muscles before them, the mirror treats each muscle exactly
// once, and the sign step and the swaps never touch the same value.
constexpr int kFirstLeftLegMuscle = 18;
constexpr int kFirstRightLegMuscle = 26;
constexpr int kLegMuscleCount = 8;
constexpr int kFirstLeftArmMuscle = 34;
constexpr int kFirstRightArmMuscle = 43;
constexpr int kArmMuscleCount = 9;
static_assert(kFirstRightArmMuscle + kArmMuscleCount == kBodyDoFCount, "the right arm ends the muscles");

// TDoF pairs swapped by the mirror: (3, 4) and (5, 6).
constexpr int kMirroredTDoFPairs[2][2] = {{3, 4}, {5, 6}};

// Goal rotations are turned half a turn about y (feet) or z (hands) after mirroring.
constexpr float4 kFootMirrorTurn{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float4 kHandMirrorTurn{0.0f, 0.0f, 1.0f, 0.0f};

V Load(const float4& v) { return P::Load(&v.x); }
// Reads four lanes, so the pad comes along as the fourth; the 16-byte slot keeps that read inside
// the struct.
V Load(const float3& v) { return P::Load(&v.x); }
void Store(float4& r, const V& v) { P::Store(&r.x, v); }
// Writes the pad too, so whatever the fourth lane computed ends up there.
void Store(float3& r, const V& v) { P::Store(&r.x, v); }

float Dot4(const V& a, const V& b) { return P::Lane<0>(math::detail::Dot4<P>(a, b)); }

// Normalises a weighted rotation; a rotation weighted down to nothing (a half turn at weight 0)
// is the identity rather than a zero quaternion.
V NormalizeWeighted(const V& q)
{
    // The test is for exact zero: a short but non-zero quaternion is still normalised, unless its
    // squares underflow to 0.
    if (Dot4(q, q) == 0.0f)
        return P::Set(0.0f, 0.0f, 0.0f, 1.0f);
    return math::detail::QuatNormalize<P>(q);
}

// (w·x, w·y, w·z, q.w) normalised: the rotation scaled towards the identity.
V WeightRotation(const float4& q, float weight)
{
    // This scales the tangent of the half angle, not the angle: a 90 degree turn about y, (0,
    // 0.707, 0, 0.707), at weight 0.5 becomes (0, 0.354, 0, 0.707), which normalises to about 53
    // degrees. A half turn has w = 0, so any positive weight leaves it a full half turn.
    return NormalizeWeighted(P::Mul(Load(q), P::Set(weight, weight, weight, 1.0f)));
}

// The rotation to add to one near q: negated when it lies on the far half of the sphere.
V NearerSign(const V& q, const V& reference)
{
    // q and -q are the same rotation, but summing opposite signs would cancel: (0, 0, 0, -1) added
    // to (0, 0, 0, 1) gives nothing. A dot product of 0, as against a freshly cleared accumulator,
    // keeps q as it is.
    return Dot4(q, reference) < 0.0f ? P::Sub(P::Splat(0.0f), q) : q;
}

// acc += w·p over a run of values, four lanes at a time (every run is a multiple of four long).
constexpr int kLanes = 4;
static_assert(kBodyDoFCount % kLanes == 0 && kHandDoFCount % kLanes == 0, "value runs fill whole vectors");

// There is no scalar tail: 52 muscles take 13 steps and 20 finger values take 5. A count that is
// not a multiple of four would read and write past the end of the run.
void AccumulateValues(float* acc, const float* p, int count, const V& w)
{
    for (int i = 0; i < count; i += kLanes)
        P::Store(acc + i, P::MulAdd(w, P::Load(p + i), P::Load(acc + i)));
}

template <class Fn>
void ForEachTransform(HumanPose& pose, Fn&& fn)
{
    fn(pose.m_RootX, kMaskRootBit);
    for (int i = 0; i < kGoalCount; ++i)
        fn(pose.m_GoalArray[i].m_X, kMaskFirstGoalBit + i);
}

template <class Fn>
void ForEachTransform(HumanPose& d, const HumanPose& a, Fn&& fn)
{
    fn(d.m_RootX, a.m_RootX, kMaskRootBit);
    for (int i = 0; i < kGoalCount; ++i)
        fn(d.m_GoalArray[i].m_X, a.m_GoalArray[i].m_X, kMaskFirstGoalBit + i);
}

// Passes no mask bit, unlike the other two overloads, so the operations built on it cover the
// whole pose.
template <class Fn>
void ForEachTransform(HumanPose& d, const HumanPose& a, const HumanPose& b, Fn&& fn)
{
    fn(d.m_RootX, a.m_RootX, b.m_RootX);
    for (int i = 0; i < kGoalCount; ++i)
        fn(d.m_GoalArray[i].m_X, a.m_GoalArray[i].m_X, b.m_GoalArray[i].m_X);
}

// fn(destination values, source values, count, mask bit of the first value, one bit for all).
template <class Fn>
void ForEachValueRun(HumanPose& d, const HumanPose& a, Fn&& fn)
{
    fn(d.m_DoFArray, a.m_DoFArray, kBodyDoFCount, kMaskFirstMuscleBit, false);
    fn(d.m_LeftHandPose.m_DoFArray, a.m_LeftHandPose.m_DoFArray, kHandDoFCount, kMaskLeftHandBit, true);
    fn(d.m_RightHandPose.m_DoFArray, a.m_RightHandPose.m_DoFArray, kHandDoFCount, kMaskRightHandBit, true);
}

template <class Fn>
void ForEachTDoF(HumanPose& d, const HumanPose& a, Fn&& fn)
{
    for (int i = 0; i < kTranslationDoFCount; ++i)
        fn(d.m_TDoFArray[i], a.m_TDoFArray[i], kMaskFirstTDoFBit + i);
}

// Each muscle has a bit of its own, while the 20 finger values of a hand share one: muscle 10
// tests bit 1 + 10 = 11, but left finger value 7 tests bit 57 like its neighbours.
bool ValueMasked(const HumanPoseMask& mask, int firstBit, bool oneBit, int index)
{
    return MaskHasBit(mask, oneBit ? firstBit : firstBit + index);
}

// memcpy needs source and destination to be different poses, which the element-wise operations
// here do not.
void CopyValues(HumanPose& destination, const HumanPose& source)
{
    std::memcpy(destination.m_DoFArray, source.m_DoFArray, sizeof(destination.m_DoFArray));
    std::memcpy(destination.m_LeftHandPose.m_DoFArray, source.m_LeftHandPose.m_DoFArray, sizeof(source.m_LeftHandPose.m_DoFArray));
    std::memcpy(destination.m_RightHandPose.m_DoFArray, source.m_RightHandPose.m_DoFArray, sizeof(source.m_RightHandPose.m_DoFArray));
    std::memcpy(destination.m_TDoFArray, source.m_TDoFArray, sizeof(destination.m_TDoFArray));
}

void SwapXform(xform& a, xform& b) { std::swap(a, b); }
} // namespace

// Scale is kept and the pad is cleared. A turn about x survives the reflection, while a turn of 30
// degrees about y becomes -30; applying it twice restores the translation and rotation.
void MirrorXform(xform& x)
{
    x.t = float3{-x.t.x, x.t.y, x.t.z, 0.0f};
    x.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
}

HumanPoseMask FullHumanPoseMask() { return HumanPoseMask{kAllBits, kAllBits, kFullWord2}; }

// The bit is not range-checked and must lie in 0..95 to stay inside the three words. Bit 53, the
// first goal, is word 1 at 21; bit 64, TDoF 5, is word 2 at 0.
bool MaskHasBit(const HumanPoseMask& mask, int bit)
{
    const uint32_t words[3] = {mask.word0, mask.word1, mask.word2};
    return (words[bit / 32] >> (bit % 32) & 1u) != 0;
}

void SetMaskBit(HumanPoseMask& mask, int bit, bool value)
{
    // Addresses rather than copies, so the assignment reaches the mask itself; the other 31 bits
    // of the word are kept.
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    const uint32_t flag = 1u << (bit % 32);
    *words[bit / 32] = value ? (*words[bit / 32] | flag) : (*words[bit / 32] & ~flag);
}

// word2 must be exactly 3. A mask with further bits set there still selects the whole pose, but it
// is not reported as full and takes the per-element path in CopyHumanPoseMasked, with the same
// result.
bool IsFullHumanPoseMask(const HumanPoseMask& mask)
{
    return mask.word0 == kAllBits && mask.word1 == kAllBits && mask.word2 == kFullWord2;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask) { return MaskHasBit(mask, kMaskFirstGoalBit + kLeftFootGoal); }
bool MaskHasRightFootGoal(const HumanPoseMask& mask) { return MaskHasBit(mask, kMaskFirstGoalBit + kRightFootGoal); }

// An index out of range takes the nearest goal's offset: -1 gives the left foot's, 7 the right
// hand's.
math::float4 GetGoalRotationOffset(int goalIndex)
{
    return kGoalRotationOffsets[std::clamp(goalIndex, 0, kGoalCount - 1)];
}

void InitHumanPose(HumanPose& pose) { pose = HumanPose{}; }

// An empty mask selects nothing, so every transform becomes identity and every value 0, while
// fields without a mask bit stay as they were.
void ResetHumanPose(HumanPose& pose) { ApplyHumanPoseMask(pose, HumanPoseMask{}); }

void CopyHumanPose(HumanPose& destination, const HumanPose& source, int flag)
{
    if ((flag & kCopyValuesOnly) == 0)
        ForEachTransform(destination, source, [](xform& d, const xform& s, int) { d = s; });
    CopyValues(destination, source);
}

// What the mask leaves out is reset to identity or 0, not left alone as in BlendHumanPoseMasked,
// so the destination's earlier transforms and values never show through.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (IsFullHumanPoseMask(mask))
    {
        CopyHumanPose(destination, source, 0);
        return;
    }
    ForEachTransform(destination, source, [&](xform& d, const xform& s, int bit) { d = MaskHasBit(mask, bit) ? s : xform{}; });
    ForEachValueRun(destination, source, [&](float* d, const float* s, int count, int bit, bool oneBit) {
        for (int i = 0; i < count; ++i)
            d[i] = ValueMasked(mask, bit, oneBit, i) ? s[i] : 0.0f;
    });
    ForEachTDoF(destination, source, [&](float3& d, const float3& s, int bit) { d = MaskHasBit(mask, bit) ? s : float3{}; });
}

// Transforms are composed, not summed, so swapping a and b changes the root and goals although the
// muscles, fingers and TDoF come out the same.
void AddHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(destination, a, b, [](xform& d, const xform& x, const xform& y) { d = math::ComposeXform(x, y); });
    for (int i = 0; i < kBodyDoFCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < kTranslationDoFCount; ++i)
        Store(destination.m_TDoFArray[i], P::Add(Load(a.m_TDoFArray[i]), Load(b.m_TDoFArray[i])));
}

// Yields the offset that leads from b to a, expressed in b's frame: with a.t = (3, 0, 0), b.t =
// (1, 0, 0) and b turned 90 degrees about z, the translation is (0, -2, 0). For unit scales,
// AddHumanPoseMasked of the result onto b at weight 1 gives a back. The inverse is taken before d
// is written, so destination may be a or b.
void SubtractHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(destination, a, b, [](xform& d, const xform& x, const xform& y) {
        // t = conj(b.q)·(a.t - b.t), q = conj(b.q)·a.q; scale is not divided.
        const V inverse = math::detail::QuatConj<P>(Load(y.q));
        Store(d.t, math::detail::QuatRotate<P>(inverse, P::Sub(Load(x.t), Load(y.t))));
        Store(d.q, math::detail::QuatMul<P>(inverse, Load(x.q)));
        d.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    });
    for (int i = 0; i < kBodyDoFCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < kTranslationDoFCount; ++i)
        Store(destination.m_TDoFArray[i], P::Sub(Load(a.m_TDoFArray[i]), Load(b.m_TDoFArray[i])));
}

// The weight is not clamped: 0 gives identity transforms and zero values, above 1 extrapolates.
// The source's scale is dropped in favour of 1.
void WeightHumanPose(HumanPose& destination, const HumanPose& source, float weight)
{
    const V w = P::Splat(weight);
    ForEachTransform(destination, source, [&](xform& d, const xform& s, int) {
        Store(d.t, P::Mul(w, Load(s.t)));
        Store(d.q, WeightRotation(s.q, weight));
        d.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    });
    ForEachValueRun(destination, source, [&](float* d, const float* s, int count, int, bool) {
        for (int i = 0; i < count; ++i)
            d[i] = weight * s[i];
    });
    ForEachTDoF(destination, source, [&](float3& d, const float3& s, int) { Store(d, P::Mul(w, Load(s))); });
}

// 1 body and head muscles change sign, 2 arms and legs trade sides, 3 goals trade sides and are
// reflected, then turned back into their side's frame, 4 the root is reflected, 5 the fingers trade
// hands, 6 the TDoF are reflected and trade sides.
void MirrorHumanPose(HumanPose& pose)
{
    for (int i = 0; i < kMirroredSignCount; ++i)
        pose.m_DoFArray[i] *= kMirrorMuscleSigns[i];

    // Partners trade index by index, 34 with 43 up to 42 with 51, and no limb muscle changes sign.
    std::swap_ranges(pose.m_DoFArray + kFirstLeftArmMuscle, pose.m_DoFArray + kFirstLeftArmMuscle + kArmMuscleCount,
                     pose.m_DoFArray + kFirstRightArmMuscle);
    std::swap_ranges(pose.m_DoFArray + kFirstLeftLegMuscle, pose.m_DoFArray + kFirstLeftLegMuscle + kLegMuscleCount,
                     pose.m_DoFArray + kFirstRightLegMuscle);

    HumanGoal* goals = pose.m_GoalArray;
    SwapXform(goals[kLeftFootGoal].m_X, goals[kRightFootGoal].m_X);
    SwapXform(goals[kLeftHandGoal].m_X, goals[kRightHandGoal].m_X);
    for (int i = 0; i < kGoalCount; ++i)
    {
        MirrorXform(goals[i].m_X);
        const float4& turn = i < kLeftHandGoal ? kFootMirrorTurn : kHandMirrorTurn;
        // The turn is multiplied on the right, so it acts in the goal's own frame and leaves the
        // translation alone. Mirroring a pose twice restores it: MirrorXform negates the y or z of
        // the first turn, so the second cancels it.
        goals[i].m_X.q = math::QuatNormalize(math::QuatMul(goals[i].m_X.q, turn));
    }

    MirrorXform(pose.m_RootX);

    std::swap_ranges(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + kHandDoFCount,
                     pose.m_RightHandPose.m_DoFArray);

    // The zero in the fourth lane clears the pad. TDoF 0..2 have no partner below and are only
    // reflected.
    const V reflect = P::Set(-1.0f, 1.0f, 1.0f, 0.0f);
    for (float3& tdof : pose.m_TDoFArray)
        Store(tdof, P::Mul(Load(tdof), reflect));
    for (const auto& pair : kMirroredTDoFPairs)
        std::swap(pose.m_TDoFArray[pair[0]], pose.m_TDoFArray[pair[1]]);
}

void ClearHumanPoseAccumulator(HumanPose& pose)
{
    // Rotations are summed, so they start at 0 rather than at the identity.
    ForEachTransform(pose, [](xform& x, int) {
        x.t = float3{};
        // Has to be spelled out, because a default xform holds the identity, w = 1, which would
        // act as an extra pose of weight 1 in the sum.
        x.q = float4{};
        // Accumulation never touches scale, so the finished pose has scale 1 whatever the poses
        // held.
        x.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    });
    std::memset(pose.m_DoFArray, 0, sizeof(pose.m_DoFArray));
    std::memset(pose.m_LeftHandPose.m_DoFArray, 0, sizeof(pose.m_LeftHandPose.m_DoFArray));
    std::memset(pose.m_RightHandPose.m_DoFArray, 0, sizeof(pose.m_RightHandPose.m_DoFArray));
    std::fill(std::begin(pose.m_TDoFArray), std::end(pose.m_TDoFArray), float3{});
}

void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& pose, float weight)
{
    const V w = P::Splat(weight);
    ForEachTransform(accumulator, pose, [&](xform& acc, const xform& p, int) {
        // The sign is chosen against the sum so far, so with rotations far apart the order in
        // which poses are added can affect the result.
        const V q = NearerSign(Load(p.q), Load(acc.q));
        Store(acc.t, P::MulAdd(w, Load(p.t), Load(acc.t)));
        Store(acc.q, P::MulAdd(w, q, Load(acc.q)));
    });
    ForEachValueRun(accumulator, pose, [&](float* acc, const float* p, int count, int, bool) { AccumulateValues(acc, p, count, w); });
    ForEachTDoF(accumulator, pose, [&](float3& acc, const float3& p, int) { Store(acc, P::MulAdd(w, Load(p), Load(acc))); });
}

// One pose turned 90 degrees about y at weight 0.5 has summed to (0, 0.354, 0, 0.354); the missing
// 0.5 makes w 0.854, which normalises to a 45 degree turn. With no pose at all the result is the
// identity. Translations and values are not divided by the total, so a caller that wants an
// average passes weights adding up to 1.
void FinishHumanPoseAccumulation(HumanPose& accumulator, float totalWeight)
{
    // The weight no pose gave is the identity rotation's; translations and values blend with zero.
    const float missing = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    const V identityPart = P::Set(0.0f, 0.0f, 0.0f, missing);
    ForEachTransform(accumulator, [&](xform& x, int) { Store(x.q, NormalizeWeighted(P::Add(Load(x.q), identityPart))); });
}

void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachTransform(pose, [&](xform& x, int bit) {
        if (!MaskHasBit(mask, bit))
            x = xform{};
    });
    // The walker wants a source, so the pose is passed twice and the second argument ignored.
    ForEachValueRun(pose, pose, [&](float* d, const float*, int count, int bit, bool oneBit) {
        for (int i = 0; i < count; ++i)
            if (!ValueMasked(mask, bit, oneBit, i))
                d[i] = 0.0f;
    });
    ForEachTDoF(pose, pose, [&](float3& d, const float3&, int bit) {
        if (!MaskHasBit(mask, bit))
            d = float3{};
    });
}

void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    // Written as a negated comparison so that a NaN weight also leaves the destination untouched.
    if (!(weight > 0.0f))
        return;
    // Full weight copies instead of interpolating, so the selected parts equal the source exactly,
    // without rounding or renormalising.
    if (weight >= 1.0f)
    {
        ForEachTransform(destination, source, [&](xform& d, const xform& s, int bit) {
            if (MaskHasBit(mask, bit))
                d = s;
        });
        ForEachValueRun(destination, source, [&](float* d, const float* s, int count, int bit, bool oneBit) {
            for (int i = 0; i < count; ++i)
                if (ValueMasked(mask, bit, oneBit, i))
                    d[i] = s[i];
        });
        ForEachTDoF(destination, source, [&](float3& d, const float3& s, int bit) {
            if (MaskHasBit(mask, bit))
                d = s;
        });
        return;
    }
    const V w = P::Splat(weight);
    const V keep = P::Splat(1.0f - weight);
    const auto lerp = [&](const V& a, const V& b) { return P::Add(P::Mul(keep, a), P::Mul(w, b)); };
    ForEachTransform(destination, source, [&](xform& d, const xform& s, int bit) {
        if (!MaskHasBit(mask, bit))
            return;
        const V dq = Load(d.q);
        const V sq = NearerSign(Load(s.q), dq);
        Store(d.t, lerp(Load(d.t), Load(s.t)));
        // Scale is interpolated here, whereas weighting and accumulating set it to 1.
        Store(d.s, lerp(Load(d.s), Load(s.s)));
        // A normalised straight-line blend: from identity to 90 degrees, weight 0.5 gives 45
        // degrees but 0.25 gives about 21.6, not 22.5.
        Store(d.q, NormalizeWeighted(P::MulAdd(w, P::Sub(sq, dq), dq)));
    });
    ForEachValueRun(destination, source, [&](float* d, const float* s, int count, int bit, bool oneBit) {
        for (int i = 0; i < count; ++i)
            if (ValueMasked(mask, bit, oneBit, i))
                d[i] = (1.0f - weight) * d[i] + weight * s[i];
    });
    ForEachTDoF(destination, source, [&](float3& d, const float3& s, int bit) {
        if (MaskHasBit(mask, bit))
            Store(d, lerp(Load(d), Load(s)));
    });
}

// Layers an offset pose on top of the destination. Unlike the blend there is no cap at weight 1,
// so larger weights exaggerate the offset; a weight of 0, below 0 or NaN does nothing.
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.0f))
        return;
    const V w = P::Splat(weight);
    ForEachTransform(destination, source, [&](xform& d, const xform& s, int bit) {
        if (!MaskHasBit(mask, bit))
            return;
        // The weighted offset is applied in the destination's own frame.
        const V dq = Load(d.q);
        // Scale comes first, then rotation: weight 0.5 and s.t = (2, 0, 0), on a unit-scale
        // destination turned 90 degrees about z, adds (0, 1, 0). The destination keeps its own
        // scale and the source's is ignored.
        const V offset = math::detail::QuatRotate<P>(dq, P::Mul(P::Mul(w, Load(s.t)), Load(d.s)));
        Store(d.t, P::Add(Load(d.t), offset));
        Store(d.q, math::detail::QuatMul<P>(dq, WeightRotation(s.q, weight)));
    });
    ForEachValueRun(destination, source, [&](float* d, const float* s, int count, int bit, bool oneBit) {
        for (int i = 0; i < count; ++i)
            if (ValueMasked(mask, bit, oneBit, i))
                d[i] += weight * s[i];
    });
    ForEachTDoF(destination, source, [&](float3& d, const float3& s, int bit) {
        if (MaskHasBit(mask, bit))
            Store(d, P::MulAdd(w, Load(s), Load(d)));
    });
}
} // namespace gaitmor::human
