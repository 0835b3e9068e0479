// The four-lane piecewise integral of an eight-segment curve at 10,000 times, against a scalar loop
// over the same segments (search, then the same multiply-add chain).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Particles/CurveIntegrals.h"

namespace
{
// Must stay a multiple of four: the four-lane loop starts its last step at 9,996 and reaches up to
// index 9,999.
constexpr int kTimes = 10000;

struct IntegralFixture
{
    IntegralFixture() : times(kTimes), out(kTimes)
    {
        AnimationCurve curve;
        // One key more than there are segments, evenly spaced from 0 to 1, with values cycling
        // through -1, 0 and 1.
        for (int k = 0; k <= PiecewisePolynomialCurve::kMaxSegments; ++k)
        {
            Keyframe key(static_cast<float>(k) / PiecewisePolynomialCurve::kMaxSegments, static_cast<float>(k % 3) - 1.0f);
            key.inSlope = key.outSlope = 0.5f * static_cast<float>(k);
            curve.AddKey(key);
        }
        PiecewisePolynomialCurve::BuildFromCurve(form, curve, 1.0f);
        form.PrepareIntegral();
        // Fresh times in particle order: unsorted, as ages are.
        uint32_t x = 12345u;
        for (float& t : times)
        {
            // Unsigned overflow wraps, and the fixed start gives both benchmarks the same times.
            // The upper 24 bits divided by 2^24 fit a float exactly and stay below 1.
            x = x * 1664525u + 1013904223u;
            t = static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
        }
    }
    PiecewisePolynomialCurve form;
    std::vector<float> times, out;
};

void BM_PiecewiseIntegral4(benchmark::State& state)
{
    IntegralFixture f;
    for (auto _ : state)
    {
        for (int i = 0; i < kTimes; i += 4)
            f.form.EvaluateIntegral4(&f.times[static_cast<size_t>(i)], &f.out[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_PiecewiseIntegral4)->Unit(benchmark::kMicrosecond);

void BM_PiecewiseIntegralScalarLoop(benchmark::State& state)
{
    IntegralFixture f;
    const PiecewisePolynomialCurve& c = f.form;
    for (auto _ : state)
    {
        for (int i = 0; i < kTimes; ++i)
        {
            const float t = f.times[static_cast<size_t>(i)];
            int s = 0;
            // Stops at the last segment even for a time past its end. With segments an eighth
            // long, 0.3 passes the ends 0.125 and 0.25 and stops at s = 2, leaving x = 0.05.
            while (s + 1 < c.count && c.endTimes[s] < t)
                ++s;
            const float x = t - (s == 0 ? 0.0f : c.endTimes[s - 1]);
            const TwoSegmentPolynomialCurve::Segment& g = c.segments[s];
            // The final factor x makes the added part zero at a segment's start, where the result
            // is just integralStarts[s].
            f.out[static_cast<size_t>(i)] = c.integralStarts[s] + x * (((g.a * x + g.b) * x + g.c) * x + g.d);
        }
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_PiecewiseIntegralScalarLoop)->Unit(benchmark::kMicrosecond);
} // namespace
