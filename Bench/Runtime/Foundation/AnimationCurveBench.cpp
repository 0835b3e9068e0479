// Curve sampling as animation and particle updates do it: many times advancing slowly through the
// keys. The cached evaluation is measured against a plain binary search plus Hermite per sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Curves/AnimationCurve.h"

namespace
{
constexpr int kKeyCount = 64;
constexpr int kSamplesPerIteration = 1024;
// About 60 samples per segment, as a curve of one key per second sampled every frame.
constexpr float kTimeStep = 1.0f / 60.0f;

std::vector<Keyframe> MakeKeys()
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe key(static_cast<float>(i), std::sin(static_cast<float>(i) * 0.7f));
        key.inSlope = key.outSlope = std::cos(static_cast<float>(i) * 0.7f);
        keys.push_back(key);
    }
    return keys;
}

AnimationCurve MakeCurve(const std::vector<Keyframe>& keys)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.m_PostInfinity = kCurveWrapRepeat;
    return curve;
}

// The floor: find the segment by binary search, then the cubic Hermite of its two keys.
float EvaluateByBinarySearch(const std::vector<Keyframe>& keys, float t)
{
    const auto upper = std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Keyframe& key) { return time < key.time; });
    if (upper == keys.begin())
        return keys.front().value;
    if (upper == keys.end())
        return keys.back().value;
    const Keyframe& left = *(upper - 1);
    const Keyframe& right = *upper;
    const float dx = right.time - left.time;
    const float s = (t - left.time) / dx;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return left.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + left.outSlope * dx * (s3 - 2.0f * s2 + s) +
           right.inSlope * dx * (s3 - s2) + right.value * (3.0f * s2 - 2.0f * s3);
}

// Times advancing by kTimeStep from 0, wrapped into the key range; the same for every variant.
std::vector<float> MakeSampleTimes()
{
    const float length = static_cast<float>(kKeyCount - 1);
    std::vector<float> times(kSamplesPerIteration * 8);
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = std::fmod(static_cast<float>(i) * kTimeStep, length);
    return times;
}

template <class Evaluate>
void RunSamples(benchmark::State& state, Evaluate evaluate)
{
    const std::vector<float> times = MakeSampleTimes();
    size_t next = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kSamplesPerIteration; ++i)
        {
            benchmark::DoNotOptimize(evaluate(times[next]));
            next = next + 1 == times.size() ? 0 : next + 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerIteration);
}

void BM_CurveEvaluateWarmCache(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve(MakeKeys());
    AnimationCurve::Cache cache;
    RunSamples(state, [&](float t) { return curve.Evaluate(t, &cache); });
}

void BM_CurveEvaluateWithoutCache(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve(MakeKeys());
    RunSamples(state, [&](float t) { return curve.EvaluateWithoutCache(t); });
}

void BM_CurveBinarySearch(benchmark::State& state)
{
    const std::vector<Keyframe> keys = MakeKeys();
    RunSamples(state, [&](float t) { return EvaluateByBinarySearch(keys, t); });
}
}

BENCHMARK(BM_CurveEvaluateWarmCache);
BENCHMARK(BM_CurveEvaluateWithoutCache);
BENCHMARK(BM_CurveBinarySearch);
