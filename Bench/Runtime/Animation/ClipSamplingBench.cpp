// The clips-into-values road: EvaluateClip of a baked clip of 200 streamed curves played forward at
// 60 frames a second against the same 200 curves evaluated one by one with their own clamped
// evaluation; the four-lane streamed pass against the scalar one over the same cache; accumulating
// and completing 1,000 slots of mixed kinds against a plain loop doing the same arithmetic; and
// building the clip binding set of 20 clips of 100 bindings (reported).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Bench/Runtime/Animation/BakedClipSupport.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/ClipSampling.h"
#include "Runtime/Animation/gaitmor/ValueArrayBlend.h"

using namespace gaitmor;

namespace
{
constexpr uint32_t kCurves = 200;
// Over the two seconds of a baked clip this makes about 120 samples in each pass.
constexpr float kFrameStep = 1.0f / 60.0f;
constexpr uint32_t kSlotsPerKind = 250; // positions, quaternions, scales, floats: 1,000 slots
constexpr int kBindingClips = 20;
constexpr uint32_t kBindingsPerClip = 100;

// One iteration is a whole playback from 0 to the end of the clip, not a single sample.
// BM_EvaluateCurvesForward counts the same way, so their times compare directly.
void BM_EvaluateClipForward(benchmark::State& state)
{
    const std::unique_ptr<AnimationClip> clip = MakeBakedClip(kCurves, 0);
    // Refers into the clip, which therefore has to live until the loop and the clean-up are over.
    const Clip& data = *clip->GetMuscleClip()->m_Clip;
    memory::GaitmorAllocator allocator(MemoryLabel::TempAlloc);
    ClipOutput* output = CreateClipOutput(data, allocator);
    for (auto _ : state)
    {
        // New memory for each playback, so that t = 0 starts afresh instead of stepping back from
        // the end of the previous pass. Creating and destroying it is timed, spread over all
        // samples of the pass.
        ClipMemory* memory = CreateClipMemory(data, GetClipCurveCount(data), allocator);
        for (float t = 0.0f; t < kBakedClipLength; t += kFrameStep)
        {
            EvaluateClip(data, t, *memory, *output);
            benchmark::DoNotOptimize(output->values[kCurves - 1]);
        }
        DestroyClipMemory(memory, allocator);
    }
    DestroyClipOutput(output, allocator);
}
BENCHMARK(BM_EvaluateClipForward);

// Reads the clip's editable float curves, not the baked data, and evaluates each with a call of
// its own at every time step.
void BM_EvaluateCurvesForward(benchmark::State& state)
{
    const std::unique_ptr<AnimationClip> clip = MakeBakedClip(kCurves, 0);
    std::vector<float> values(kCurves);
    for (auto _ : state)
    {
        for (float t = 0.0f; t < kBakedClipLength; t += kFrameStep)
        {
            for (uint32_t c = 0; c < kCurves; ++c)
                values[c] = clip->GetFloatCurves()[c].curve.EvaluateClamp(t);
            benchmark::DoNotOptimize(values[kCurves - 1]);
        }
    }
}
BENCHMARK(BM_EvaluateCurvesForward);

// Fixed, finite values between -1 and 1 in place of cached curve data, the same on each call, so
// the four-lane and the scalar pass work on equal input.
std::vector<float> Cache()
{
    std::vector<float> cache(kCurves * ClipMemory::kCacheFloatsPerCurve);
    for (size_t i = 0; i < cache.size(); ++i)
        cache[i] = std::sin(float(i));
    return cache;
}

// 200 curves fill 50 groups of four exactly, so no leftover curves weigh on the result. The time
// argument must match the one in BM_StreamedScalar.
void BM_StreamedFourLanes(benchmark::State& state)
{
    const std::vector<float> cache = Cache();
    std::vector<float> values(kCurves);
    for (auto _ : state)
    {
        EvaluateStreamedCurves(cache.data(), kCurves, 0.37f, values.data());
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_StreamedFourLanes);

void BM_StreamedScalar(benchmark::State& state)
{
    const std::vector<float> cache = Cache();
    std::vector<float> values(kCurves);
    for (auto _ : state)
    {
        EvaluateStreamedCurvesScalar(cache.data(), kCurves, 0.37f, values.data());
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_StreamedScalar);

// 250 slots of each kind in one layout, from which all arrays, masks and weights of the bench are
// created. The constant points into entries, so an instance must stay where it is and its entries
// must not grow.
struct MixedSlots
{
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;
    memory::ChainedAllocator allocator{1 << 20};
    MixedSlots()
    {
        // Indices start again at 0 for each kind: entry 600 is the scale with index 100, as 500
        // entries of positions and quaternions come before it.
        for (const uint32_t type : {kPositionType, kQuaternionType, kScaleType, kFloatType})
            for (uint32_t i = 0; i < kSlotsPerKind; ++i)
                entries.push_back({i, type, i});
        constant.m_ValueArray.m_Count = uint32_t(entries.size());
        constant.m_ValueArray.m_Data.Set(entries.data());
    }
};

// Blends two inputs with weights 0.25 and 0.5. They add up to 0.75, so completing has a quarter
// left to take from the defaults in every slot.
void BM_AccumulateAndComplete(benchmark::State& state)
{
    MixedSlots slots;
    ValueArray* inputs[2] = {CreateValueArray(slots.constant, slots.allocator), CreateValueArray(slots.constant, slots.allocator)};
    ValueArray* defaults = CreateValueArray(slots.constant, slots.allocator);
    ValueArray* output = CreateValueArray(slots.constant, slots.allocator);
    ValueArrayMask* inputMask = CreateValueArrayMask(slots.constant, slots.allocator);
    // Switches every input slot on, so the accumulation has no slot to leave out.
    FillValueArrayMask(*inputMask, 1);
    ValueArrayMask* outputMask = CreateValueArrayMask(slots.constant, slots.allocator);
    ValueArrayWeight* weights = CreateValueArrayWeight(slots.constant, slots.allocator);
    for (auto _ : state)
    {
        // Only the mask is reset between passes; the output and the weights still hold the
        // previous result when the first accumulation begins. The clearing has to come before it.
        ClearValueArrayMask(*outputMask);
        AccumulateValues(*output, *weights, *outputMask, *inputs[0], *inputMask, 0.25f);
        AccumulateValues(*output, *weights, *outputMask, *inputs[1], *inputMask, 0.5f);
        CompleteValues(*output, *outputMask, *weights, defaults);
        benchmark::DoNotOptimize(output->m_FloatValues[0]);
    }
}
BENCHMARK(BM_AccumulateAndComplete);

// The same arithmetic over plain arrays: no masks, no kinds.
void BM_AccumulateAndCompletePlainLoop(benchmark::State& state)
{
    struct V4
    {
        float x, y, z, w;
    };
    // Three kinds share one array: positions at 0 to 249, quaternions at 250 to 499, scales at 500
    // to 749. That is why i / kSlotsPerKind == 1 picks out the quaternions below.
    std::vector<V4> inputs[2] = {std::vector<V4>(3 * kSlotsPerKind, V4{0, 0, 0, 1}), std::vector<V4>(3 * kSlotsPerKind, V4{0, 0, 0, 1})};
    std::vector<float> floatInputs[2] = {std::vector<float>(kSlotsPerKind, 1.0f), std::vector<float>(kSlotsPerKind, 2.0f)};
    std::vector<V4> defaults(3 * kSlotsPerKind, V4{0, 0, 0, 1}), output(3 * kSlotsPerKind);
    std::vector<float> floatDefaults(kSlotsPerKind), floatOutput(kSlotsPerKind), weights(4 * kSlotsPerKind);
    const float w[2] = {0.25f, 0.5f};
    for (auto _ : state)
    {
        // Starting from zero makes the first dot product 0, which is not negative, so the first
        // input keeps its sign.
        for (size_t i = 0; i < output.size(); ++i)
        {
            output[i] = V4{0, 0, 0, 0};
            weights[i] = 0.0f;
        }
        for (int n = 0; n < 2; ++n)
        {
            for (size_t i = 0; i < output.size(); ++i)
            {
                const V4& in = inputs[n][i];
                // q and -q are the same rotation, so a quaternion pointing away from the sum so
                // far is added negated; otherwise the two would cancel. With a sum of (0, 0, 0,
                // 0.25) and an input of (0, 0, 0, -1) the dot product is -0.25, s becomes -0.5 and
                // w grows to 0.75.
                const float s = (i / kSlotsPerKind == 1 && output[i].x * in.x + output[i].y * in.y + output[i].z * in.z + output[i].w * in.w < 0) ? -w[n] : w[n];
                // Adds the plain weight even when the sign was flipped, since the share of the
                // input is the same.
                weights[i] += w[n];
                output[i] = V4{output[i].x + s * in.x, output[i].y + s * in.y, output[i].z + s * in.z, output[i].w + s * in.w};
            }
            for (size_t i = 0; i < floatOutput.size(); ++i)
                floatOutput[i] += w[n] * floatInputs[n][i];
        }
        for (size_t i = 0; i < output.size(); ++i)
        {
            // 1 - 0.75 = 0.25 here, so an identity quaternion ends at w = 0.75 + 0.25 * 1 = 1.
            const float rest = 1.0f - weights[i];
            output[i] = V4{output[i].x + rest * defaults[i].x, output[i].y + rest * defaults[i].y, output[i].z + rest * defaults[i].z,
                           output[i].w + rest * defaults[i].w};
            if (i / kSlotsPerKind == 1)
            {
                // A weighted sum of quaternions is in general shorter than 1, so it is scaled back
                // to unit length; positions and scales must keep theirs.
                const V4& q = output[i];
                const float inverse = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                output[i] = V4{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
            }
        }
        for (size_t i = 0; i < floatOutput.size(); ++i)
            floatOutput[i] += 0.25f * floatDefaults[i];
        benchmark::DoNotOptimize(floatOutput.data());
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_AccumulateAndCompletePlainLoop);

void BM_BuildClipBindingSet(benchmark::State& state)
{
    // Owns the clips that the raw pointers in clips refer to, so it must outlive the loop.
    std::vector<std::unique_ptr<AnimationClip>> owned;
    std::vector<AnimationClip*> clips;
    for (int c = 0; c < kBindingClips; ++c)
    {
        // Clip c starts at attribute 50 * c: clip 0 has 0 to 99, clip 1 has 50 to 149, the last
        // 950 to 1049. The 2,000 curves thus name 1,050 distinct attributes, and the set has
        // duplicates to merge.
        owned.push_back(MakeBakedClip(kBindingsPerClip, uint32_t(c) * kBindingsPerClip / 2)); // half shared with the next clip
        clips.push_back(owned.back().get());
    }
    for (auto _ : state)
    {
        // A new allocator for each pass, which takes the set with it at the end of the scope. Its
        // set-up and release are part of the measured time.
        memory::ChainedAllocator allocator(1 << 16);
        ClipBindingSet* set = BuildClipBindingSet(clips.data(), clips.size(), 1, nullptr, allocator);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_BuildClipBindingSet);
} // namespace
