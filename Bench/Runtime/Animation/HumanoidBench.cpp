// The humanoid path of the evaluation core: retargeting a muscle pose onto 500 humanoids of 24 bones
// and solving their IK with four active goals and look-at (time per humanoid in the counter);
// root motion of 1,000 clip pairs against a plain scalar loop over Quaternionf/Vector3f computing the
// same delta (position difference and relative rotation); the accumulation of four human poses and
// its finish against a plain loop over the same floats.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Animation/gaitmor/HumanIK.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Tests/Runtime/Animation/HumanoidTestRig.h"

using namespace gaitmor;
using namespace gaitmor::human;
using gaitmor::human::rigtest::Rig;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;

namespace
{
// Measures the humanoid routines on prepared data: retargeting with IK, root motion, and weighted
// pose accumulation. BenchPose supplies the poses for the retargeting and accumulation rows, while
// MotionSample supplies both root motion rows, so the engine and the plain loop see the same
// numbers. Each benchmark builds its inputs first and then only overwrites results inside the
// timed loop. The root motion rows report clip pairs per second, and the retargeting row adds a
// time per humanoid.
constexpr int kHumanoids = 500;
constexpr int kClipPairs = 1000;
constexpr int kAccumulatedPoses = 4;
constexpr int kMotionValues = 28;

// Keeps everything one humanoid needs, so that none of the 500 share state. The scratch pose is
// allocated from the struct's own allocator once the rig exists, because its size comes from the
// rig's node count.
struct Humanoid
{
    Rig rig;
    SkeletonPose* scratch = nullptr;
    memory::ChainedAllocator allocator{4096};
    HumanPose pose;
    HumanPose work;
};

// Builds a repeatable pose in which the seed shifts the phase of a sine, keeping the muscle values
// between -0.4 and 0.4. Neighbouring humanoids therefore get different but similar work.
HumanPose BenchPose(int seed)
{
    HumanPose pose;
    for (int i = 0; i < kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = 0.4f * std::sin(0.3f * float(i + seed));
    pose.m_LookAtPosition = float3{0.5f, 1.6f, 2.0f, 0};
    pose.m_LookAtWeight = float4{0.5f, 0.3f, 1.0f, 1.0f};
    const float3 goals[kGoalCount] = {{-0.15f, 0.1f, 0.2f, 0}, {0.15f, 0.1f, -0.1f, 0}, {-0.4f, 1.2f, 0.3f, 0}, {0.4f, 1.3f, 0.2f, 0}};
    for (int g = 0; g < kGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = goals[g];
        pose.m_GoalArray[g].m_X.q = math::QuatNormalize(float4{0.1f, 0.2f * float(g), 0.0f, 1.0f});
        // Full position and rotation weights on each goal, and a non-zero hint weight, keep the
        // solver from being handed goals that ask for nothing.
        pose.m_GoalArray[g].m_WeightT = 1.0f;
        pose.m_GoalArray[g].m_WeightR = 1.0f;
        pose.m_GoalArray[g].m_HintWeightT = 0.5f;
        // The hint lies 0.3 above the goal and 0.5 further along z: the last goal at (0.4, 1.3,
        // 0.2) gets its hint at (0.4, 1.6, 0.7).
        pose.m_GoalArray[g].m_HintT = float3{goals[g].x, goals[g].y + 0.3f, goals[g].z + 0.5f, 0};
    }
    return pose;
}

void RetargetAndSolve(benchmark::State& state)
{
    std::vector<std::unique_ptr<Humanoid>> humanoids;
    for (int i = 0; i < kHumanoids; ++i)
    {
        // Each humanoid has its own heap block, so growth of the vector moves only the pointers
        // and the humanoids keep their addresses.
        auto h = std::make_unique<Humanoid>();
        h->scratch = CreateSkeletonPose(h->rig.local->m_Count, h->allocator);
        h->pose = BenchPose(i);
        humanoids.push_back(std::move(h));
    }
    for (auto _ : state)
    {
        for (auto& h : humanoids)
        {
            Rig& rig = h->rig;
            RetargetToSkeleton(rig.human, h->pose, nullptr, xform{}, h->work, *rig.local, *rig.global);
            // The solver takes local and global poses together, so the globals are computed from
            // the freshly retargeted locals before it runs. The work pose passes from the
            // retargeting call to the solver, while h->pose stays the input of every iteration.
            ComputeGlobalPose(*rig.skeleton, *rig.local, *rig.global);
            SolveHumanIK(rig.human, h->work, *rig.local, *rig.global, *h->scratch);
            benchmark::DoNotOptimize(rig.local->m_X[1].q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kHumanoids);
    // A rate that is inverted gives seconds per humanoid: 100 iterations are 50,000 humanoids, and
    // if they take 2 seconds the counter shows 40 microseconds.
    state.counters["per_humanoid"] = benchmark::Counter(double(state.iterations() * kHumanoids),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RetargetAndSolve)->Unit(benchmark::kMicrosecond);

// One clip with motion curves, looping: values 0..27 are the motion, body and foot channels.
struct MotionClip
{
    // Links the members to one another: constant refers to clip, and both refer to the storage of
    // the vectors. Each vector gets its final size before its data() is taken, and the object must
    // not be copied or moved after this.
    MotionClip()
    {
        constants.assign(kMotionValues, 0.0f);
        clip.m_ConstantClip.data.m_Count = kMotionValues;
        clip.m_ConstantClip.data.m_Data.Set(constants.data());
        constant.m_Clip.Set(&clip);
        // An identity mapping, so channel e is read from value e and the arrays of MotionSample
        // can be laid out directly in channel order.
        for (int e = 0; e < kMotionValues; ++e)
            constant.m_IndexArray[e] = e;
        deltas.resize(kMotionValues);
        // Value 0 runs from 0 to 2 over the loop, in step with MotionSample, which writes 2 * f
        // there.
        deltas[0] = ValueDelta{0.0f, 2.0f};
        deltas[6] = ValueDelta{1.0f, 0.96f};
        deltas[4] = ValueDelta{0.0f, 0.25f};
        constant.m_ValueArrayDelta.m_Count = kMotionValues;
        constant.m_ValueArrayDelta.m_Data.Set(deltas.data());
        constant.m_LoopTime = true;
    }
    Clip clip;
    ClipMuscleConstant constant;
    std::vector<float> constants;
    std::vector<ValueDelta> deltas;
};

// Makes the clip values at time f for pair i: position in 0 to 2, quaternion in 3 to 6. For i = 10
// and f = 0.3 the position is (0.6, 0.03, 0.15). The small term in i gives each pair a slightly
// different rotation.
std::vector<float> MotionSample(int i, float f)
{
    std::vector<float> v(kMotionValues, 0.0f);
    const float4 q = math::QuatNormalize(float4{0.0f, 0.1f * f + 0.001f * float(i), 0.0f, 1.0f});
    const float values[7] = {2.0f * f, 0.01f * float(i % 7), 0.5f * f, q.x, q.y, q.z, q.w};
    for (int k = 0; k < 7; ++k)
        v[size_t(k)] = values[k];
    // These are the w components of the three later groups of seven, which turns their otherwise
    // zero rotations into identity quaternions.
    v[13] = v[20] = v[27] = 1.0f;
    return v;
}

void RootMotionEvaluate(benchmark::State& state)
{
    MotionClip clip;
    std::vector<std::vector<float>> previous, current;
    for (int i = 0; i < kClipPairs; ++i)
    {
        previous.push_back(MotionSample(i, 0.3f));
        current.push_back(MotionSample(i, 0.35f));
    }
    // The two times repeat the ones used for sampling above, 0.35 for current and 0.3 for
    // previous; all of them have to change together.
    const ClipMotionInput input{0.35f, 0.3f, 1.0f};
    MotionOutput out;
    for (auto _ : state)
    {
        for (int i = 0; i < kClipPairs; ++i)
        {
            // These only point into the sample vectors, so building them in the loop copies no
            // values.
            const ClipOutput p{previous[size_t(i)].data()}, c{current[size_t(i)].data()};
            EvaluateRootMotion(clip.constant, input, p, c, out, false);
            benchmark::DoNotOptimize(out.velocity);
        }
    }
    state.SetItemsProcessed(state.iterations() * kClipPairs);
}
BENCHMARK(RootMotionEvaluate)->Unit(benchmark::kMicrosecond);

void RootMotionPlainDelta(benchmark::State& state)
{
    std::vector<std::vector<float>> previous, current;
    for (int i = 0; i < kClipPairs; ++i)
    {
        previous.push_back(MotionSample(i, 0.3f));
        current.push_back(MotionSample(i, 0.35f));
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kClipPairs; ++i)
        {
            const float* p = previous[size_t(i)].data();
            const float* c = current[size_t(i)].data();
            // Normalising matters because the conjugate equals the inverse only for a unit
            // quaternion.
            const Quaternionf q0 = Normalize(Quaternionf(p[3], p[4], p[5], p[6]));
            const Quaternionf q1 = Normalize(Quaternionf(c[3], c[4], c[5], c[6]));
            // Turns the difference into the previous frame's space. Before the rotation it is
            // (0.1, 0, 0.025) for each pair, as y depends only on i.
            const Vector3f t = RotateVectorByQuat(Conjugate(q0), Vector3f(c[0] - p[0], c[1] - p[1], c[2] - p[2]));
            const Quaternionf q = Conjugate(q0) * q1;
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kClipPairs);
}
BENCHMARK(RootMotionPlainDelta)->Unit(benchmark::kMicrosecond);

void PoseAccumulate(benchmark::State& state)
{
    HumanPose poses[kAccumulatedPoses];
    for (int i = 0; i < kAccumulatedPoses; ++i)
        poses[i] = BenchPose(i);
    const float weights[kAccumulatedPoses] = {0.1f, 0.2f, 0.3f, 0.4f};
    HumanPose acc;
    for (auto _ : state)
    {
        // The accumulator is reused across iterations, so without this the previous result would
        // leak into the next sum. Finishing comes last, after all four weights, which add up to 1,
        // have gone in.
        ClearHumanPoseAccumulator(acc);
        for (int i = 0; i < kAccumulatedPoses; ++i)
            AccumulateHumanPose(acc, poses[i], weights[i]);
        FinishHumanPoseAccumulation(acc, 1.0f);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(PoseAccumulate);

// The same floats as plain arrays: 5 transforms of translation and rotation, 52 + 40 values, 7 TDoF.
constexpr int kPlainFloats = 5 * 8 + kBodyDoFCount + 2 * kHandDoFCount + kTranslationDoFCount * 4;

// Does the weighted sum on one flat array per pose, with pose p starting at p * kPlainFloats. It
// skips everything but the arithmetic, which makes it the floor for PoseAccumulate.
void PoseAccumulatePlain(benchmark::State& state)
{
    std::vector<float> poses(size_t(kAccumulatedPoses * kPlainFloats));
    for (size_t i = 0; i < poses.size(); ++i)
        poses[i] = 0.001f * float(i);
    const float weights[kAccumulatedPoses] = {0.1f, 0.2f, 0.3f, 0.4f};
    float acc[kPlainFloats];
    for (auto _ : state)
    {
        for (float& a : acc)
            a = 0.0f;
        for (int p = 0; p < kAccumulatedPoses; ++p)
            for (int i = 0; i < kPlainFloats; ++i)
                acc[i] += weights[p] * poses[size_t(p * kPlainFloats + i)];
        // The five rotations normalised.
        for (int x = 0; x < 5; ++x)
        {
            // Each transform takes eight floats, four of translation and then four of rotation, so
            // the rotation of transform 2 starts at 2 * 8 + 4 = 20. The inputs there are positive,
            // so the length is never zero.
            float* q = acc + x * 8 + 4;
            const float n = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (int k = 0; k < 4; ++k)
                q[k] *= n;
        }
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(PoseAccumulatePlain);
} // namespace
