// The avatar's frame: bound values onto the skeleton pose and its global affine pose for 1,000
// generic avatars of 30 nodes against a plain scalar loop that copies the same values into
// transforms and composes their matrices; one clip's 200 sampled values into a value array against a
// plain copy of the same floats (and without Euler curves); the whole humanoid frame (feet pivot to the human skeleton on the
// avatar) for 500 humanoids, with the time per avatar as a counter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Animation/gaitmor/AvatarFrameSteps.h"
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Tests/Runtime/Animation/AvatarTestConstants.h"

using namespace gaitmor;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;

namespace
{
constexpr int kAvatars = 1000;
constexpr uint32_t kNodes = 30;
// Fewer avatars than in the generic runs, since each one goes through the whole humanoid step
// sequence.
constexpr int kHumanoids = 500;
constexpr uint32_t kClipVectors = 40; // positions, rotations and scales each; then the floats
constexpr uint32_t kClipFloats = 80;
// Counts bound values, not floats: 3 * 40 + 80 = 200. The sample buffer behind them is longer,
// because a position or scale takes three floats and a rotation three or four.
constexpr uint32_t kClipValues = 3 * kClipVectors + kClipFloats; // 200

// Depends on the node alone, so all avatars share one pose and both the skeleton and the scalar
// benchmark start from identical numbers. Node 10, for example, gets translation (1, 1, -0.5) and
// scale (1, 1.01, 1).
xform LocalOf(uint32_t node)
{
    const float f = float(node);
    xform x;
    x.t = {0.1f * f, 1.0f, -0.05f * f, 0.0f};
    // The raw components are longer than unit length, so they are normalized before being used as
    // a rotation.
    x.q = math::QuatNormalize(float4{0.01f * f, 0.2f, -0.1f, 1.0f});
    x.s = {1.0f, 1.0f + 0.001f * f, 1.0f, 1.0f};
    return x;
}

// Every node's translation, rotation and scale bound to its own values.
struct BoundAvatars
{
    // Declared first because the initializer of constant already allocates from it, and members
    // are initialized in declaration order. It is also destroyed last, after the vectors of
    // pointers into it.
    memory::ChainedAllocator allocator{1 << 20};
    AvatarConstant* constant = avatar_test::MakeGenericConstant(allocator, kNodes);
    std::vector<ValueConstant> entries;
    ValueArrayConstant layout;
    std::vector<BoneValueIndices> bindings;
    std::vector<ValueArray*> values;
    std::vector<SkeletonPose*> poses;
    std::vector<AffinePose*> local, global;

    BoundAvatars()
    {
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            // Slots are numbered per type, not across types: node 7 uses slot 7 of the position,
            // the quaternion and the scale array. That makes three entries per node, 90 in all,
            // and lets the binding below repeat i three times.
            for (uint32_t type : {uint32_t(kPositionType), uint32_t(kQuaternionType), uint32_t(kScaleType)})
                entries.push_back(ValueConstant{i, type, i});
            bindings.push_back(BoneValueIndices{int32_t(i), int32_t(i), int32_t(i)});
        }
        // Done only once entries is complete, because a later push_back could move the buffer that
        // m_Data refers to.
        layout.m_ValueArray.m_Count = uint32_t(entries.size());
        layout.m_ValueArray.m_Data.Set(entries.data());
        for (int a = 0; a < kAvatars; ++a)
        {
            values.push_back(CreateValueArray(layout, allocator));
            for (uint32_t i = 0; i < kNodes; ++i)
            {
                const xform x = LocalOf(i);
                values.back()->m_PositionValues[i] = x.t;
                values.back()->m_QuaternionValues[i] = x.q;
                values.back()->m_ScaleValues[i] = x.s;
            }
            poses.push_back(CreateSkeletonPose(kNodes, allocator));
            local.push_back(CreateAffinePose(kNodes, allocator));
            global.push_back(CreateAffinePose(kNodes, allocator));
        }
    }
};

void BM_AvatarValuesToGlobalAffinePose(benchmark::State& state)
{
    // Built outside the timed loop, so allocation and filling are not measured.
    BoundAvatars avatars;
    const Skeleton& skeleton = *avatars.constant->m_AvatarSkeleton;
    for (auto _ : state)
    {
        for (int a = 0; a < kAvatars; ++a)
        {
            // The three calls form a chain: values go into the avatar's own pose, that pose into
            // local affine transforms, and those into global ones. Each call reads what the one
            // before wrote, so the order is fixed. Skeleton, default pose and bindings are shared
            // by all avatars.
            ValuesToSkeletonPose(skeleton, *avatars.constant->m_DefaultPose, *avatars.values[a], avatars.bindings.data(), *avatars.poses[a],
                                 nullptr, 1);
            SkeletonPoseToAffine(*avatars.poses[a], *avatars.local[a]);
            ComputeGlobalAffinePose(skeleton, *avatars.local[a], *avatars.global[a]);
        }
        benchmark::DoNotOptimize(avatars.global.back()->m_X[kNodes - 1].t.x);
    }
    // Items are nodes, 1,000 * 30 = 30,000 per iteration. The scalar loop counts the same way, so
    // the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kAvatars * kNodes);
}
BENCHMARK(BM_AvatarValuesToGlobalAffinePose);

void BM_ScalarValuesToGlobalMatrices(benchmark::State& state)
{
    // All avatars lie in flat arrays, with node i of avatar a at a * kNodes + i. Avatar 2's node 5
    // is element 65, and 65 % 30 gives back node 5 when the arrays are filled.
    const size_t count = size_t(kAvatars) * kNodes;
    std::vector<Vector3f> positions(count), scales(count);
    std::vector<Quaternionf> rotations(count);
    for (size_t k = 0; k < count; ++k)
    {
        const xform x = LocalOf(uint32_t(k % kNodes));
        positions[k] = Vector3f(x.t.x, x.t.y, x.t.z);
        rotations[k] = Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w);
        scales[k] = Vector3f(x.s.x, x.s.y, x.s.z);
    }
    std::vector<Matrix4x4f> local(count), global(count);
    for (auto _ : state)
    {
        for (int a = 0; a < kAvatars; ++a)
        {
            const size_t base = size_t(a) * kNodes;
            for (uint32_t i = 0; i < kNodes; ++i)
                local[base + i].SetTRS(positions[base + i], rotations[base + i], scales[base + i]);
            // The first node has no parent, so its global matrix is its local one.
            global[base] = local[base];
            // Each node is the child of the node before it, a single chain. Starting at 1 keeps
            // base + i - 1 inside the current avatar, and ascending order ensures the parent's
            // global matrix is ready.
            for (uint32_t i = 1; i < kNodes; ++i)
                MultiplyMatrices3x4(global[base + i - 1], local[base + i], global[base + i]);
        }
        benchmark::DoNotOptimize(global.back().m_Data[12]);
    }
    state.SetItemsProcessed(state.iterations() * kAvatars * kNodes);
}
BENCHMARK(BM_ScalarValuesToGlobalMatrices);

// A clip's 200 values: 40 positions, 40 rotations (half quaternion, half Euler curves), 40 scales,
// 80 floats, laid out as the binding set lays them.
struct ClipValues
{
    memory::ChainedAllocator allocator{1 << 16};
    std::vector<ValueConstant> entries;
    ValueArrayConstant layout;
    std::vector<float> sampled;
    std::vector<uint16_t> position, quaternion, euler, order, scale, floats;
    AnimationSetClip clip;
    ValueArray* defaults = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;

    explicit ClipValues(bool eulerCurves = true)
    {
        // Running offset into sampled. With Euler curves, vector 0 puts its position at 0,
        // quaternion at 3 and scale at 7; vector 1 puts its position at 10, Euler triple at 13 and
        // scale at 16. Each such pair takes 19 floats, so the 80 plain floats start at 380 and the
        // total is 460.
        uint16_t next = 0;
        for (uint32_t i = 0; i < kClipVectors; ++i)
        {
            entries.push_back(ValueConstant{i, kPositionType, i});
            entries.push_back(ValueConstant{i, kQuaternionType, i});
            entries.push_back(ValueConstant{i, kScaleType, i});
            position.push_back(next);
            next += 3;
            // Odd vectors become Euler curves. Exactly one of the two rotation offsets is real,
            // and the other is kNotAnimated.
            const bool isEuler = eulerCurves && i % 2 == 1;
            quaternion.push_back(isEuler ? kNotAnimated : next);
            euler.push_back(isEuler ? next : kNotAnimated);
            order.push_back(uint16_t(i % 6));
            next += isEuler ? 3 : 4;
            scale.push_back(next);
            next += 3;
        }
        for (uint32_t i = 0; i < kClipFloats; ++i)
        {
            entries.push_back(ValueConstant{i, kFloatType, i});
            floats.push_back(next++);
        }
        sampled.resize(next);
        for (size_t k = 0; k < sampled.size(); ++k)
            sampled[k] = 0.01f * float(k);
        layout.m_ValueArray.m_Count = uint32_t(entries.size());
        layout.m_ValueArray.m_Data.Set(entries.data());
        // The clip holds bare pointers into these vectors, so they are taken after the last
        // push_back and the vectors must not grow afterwards.
        clip.positionIndex = position.data();
        clip.quaternionIndex = quaternion.data();
        clip.eulerIndex = euler.data();
        clip.rotationOrder = order.data();
        clip.scaleIndex = scale.data();
        clip.floatIndex = floats.data();
        defaults = CreateValueArray(layout, allocator);
        values = CreateValueArray(layout, allocator);
        mask = CreateValueArrayMask(layout, allocator);
    }
};

void BM_ClipValuesToValueArray(benchmark::State& state)
{
    ClipValues c;
    for (auto _ : state)
    {
        ClipValuesToValueArray(*c.defaults, c.sampled.data(), uint32_t(c.sampled.size()), c.clip, *c.values, *c.mask, 0);
        benchmark::DoNotOptimize(c.values->m_FloatValues[kClipFloats - 1]);
    }
    // Counts 200 values rather than the 460 floats read, which keeps the rate comparable with the
    // quaternion-only run, whose buffer has 480.
    state.SetItemsProcessed(state.iterations() * kClipValues);
}
BENCHMARK(BM_ClipValuesToValueArray);

// The same without Euler curves: the transfer's own cost apart from the angle conversions.
void BM_ClipValuesToValueArrayQuaternionsOnly(benchmark::State& state)
{
    ClipValues c(false);
    for (auto _ : state)
    {
        ClipValuesToValueArray(*c.defaults, c.sampled.data(), uint32_t(c.sampled.size()), c.clip, *c.values, *c.mask, 0);
        benchmark::DoNotOptimize(c.values->m_FloatValues[kClipFloats - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kClipValues);
}
BENCHMARK(BM_ClipValuesToValueArrayQuaternionsOnly);

// The same floats copied straight into the same arrays (Euler triples copied, not converted).
void BM_PlainClipValueCopy(benchmark::State& state)
{
    ClipValues c;
    ValueArray& v = *c.values;
    const float* s = c.sampled.data();
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kClipVectors; ++i)
        {
            // Takes whichever rotation offset is set, so quaternion and Euler curves go through
            // the same copy.
            const uint16_t p = c.position[i], r = c.quaternion[i] != kNotAnimated ? c.quaternion[i] : c.euler[i], k = c.scale[i];
            v.m_PositionValues[i] = float3{s[p], s[p + 1], s[p + 2], 0.0f};
            // Four floats are read even for an Euler triple. The fourth is then the first float of
            // the scale that follows: vector 1 reads 13 to 16, and its scale starts at 16. The
            // read stays in bounds, but the result is no real rotation, only copying work.
            v.m_QuaternionValues[i] = float4{s[r], s[r + 1], s[r + 2], s[r + 3]};
            v.m_ScaleValues[i] = float3{s[k], s[k + 1], s[k + 2], 0.0f};
        }
        for (uint32_t i = 0; i < kClipFloats; ++i)
            v.m_FloatValues[i] = s[c.floats[i]];
        benchmark::DoNotOptimize(v.m_FloatValues[kClipFloats - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kClipValues);
}
BENCHMARK(BM_PlainClipValueCopy);

// One humanoid animator's records, its pose asking for IK on every goal.
struct HumanoidAnimator
{
    // The records below are built from the allocator and from *avatar, so this declaration order
    // must be kept.
    memory::ChainedAllocator allocator{1 << 16};
    AvatarConstant* avatar = avatar_test::MakeHumanoidConstant(allocator);
    AvatarStepInput* input = CreateAvatarStepInput(allocator);
    AvatarMemory* memory = CreateAvatarMemory(*avatar, allocator);
    AvatarScratch* scratch = CreateAvatarScratch(*avatar, allocator);
    AvatarEvalOutput* output = CreateAvatarEvalOutput(*avatar, true, allocator);
    ValueArrayConstant* values = CreateUniformValueArrayConstant(kFloatType, 1, allocator);
    human::HumanPose graphPose;

    explicit HumanoidAnimator(int seed)
    {
        CreateAvatarOutputValues(*output, true, *values, allocator);
        // Cleared before any frame runs, so the first timed frame does not present itself as a
        // first evaluation.
        memory->m_FirstEval = false;
        input->deltaTime = output->motionOutput->deltaTime = 1.0f / 30.0f;
        input->stabilizeFeet = input->ikPassRequested = 1;
        output->motionOutput->velocity = float4{0.5f, 0, 0, 0};
        output->motionOutput->leftFootDeltaX.t = float3{0.02f, 0, 0, 0};
        output->motionOutput->rootXZWeight = 1.0f;
        // The seed shifts the phase of the sine, so neighbouring animators hold different poses,
        // with every value within 0.4 of zero. Seed 5 gives entry 0 the value 0.4 * sin(1.5),
        // about 0.399.
        for (int i = 0; i < human::kBodyDoFCount; ++i)
            graphPose.m_DoFArray[i] = 0.4f * std::sin(0.3f * float(i + seed));
        graphPose.m_RootX.t = float3{0, 1, 0, 0};
    }

    // Starts by overwriting the output pose with graphPose, so whatever the previous frame left
    // there does not build up. The memory record is not reset and carries over from frame to
    // frame.
    void Frame()
    {
        *output->humanPose = graphPose;
        EvaluateFeetPivot(*avatar, *input, *memory, *scratch, *output);
        ApplyRootMotion(*avatar, *input, *output, *memory);
        RetargetHumanPose(*avatar, *input, *output, *memory, *scratch, true);
        // Must be repeated every frame, since the copy at the start brings back graphPose's own
        // goals, and must come before the IK solve that is meant to see full weights.
        for (human::HumanGoal& goal : output->humanPose->m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = 1.0f;
        SolveAvatarIK(*avatar, *input, *output, *memory, *scratch, false);
        FinishHumanSkeleton(*avatar, *input, *output, *memory, *scratch);
    }
};

void BM_HumanoidAvatarFrame(benchmark::State& state)
{
    // Held by pointer, so growing the vector moves no animator along with its allocator and the
    // records that came from it.
    std::vector<std::unique_ptr<HumanoidAnimator>> animators;
    for (int h = 0; h < kHumanoids; ++h)
        animators.push_back(std::make_unique<HumanoidAnimator>(h));
    for (auto _ : state)
    {
        for (auto& animator : animators)
            animator->Frame();
        benchmark::DoNotOptimize(animators.back()->output->skeletonPose->m_X[3].t.x);
    }
    state.SetItemsProcessed(state.iterations() * kHumanoids);
    // A rate divides the count by the elapsed time, and inverting it gives seconds per avatar. If
    // one iteration took 1 ms, 500 avatars would come out as 2 microseconds each.
    state.counters["per_avatar"] =
        benchmark::Counter(double(state.iterations() * kHumanoids), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HumanoidAvatarFrame)->Unit(benchmark::kMicrosecond);
} // namespace
