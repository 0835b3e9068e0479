// The render values of 10,000 particles with colour over lifetime (a three-key gradient), size over
// lifetime (a curve) and a 4 x 4 texture sheet, into a fresh scratch as each geometry job makes one,
// against a plain loop of the same evaluations (the gradient's four-time blend, the curves' cubic
// forms) into fresh arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/SizeModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/ParticleRenderValues.h"

namespace
{
// Times the product's render-value pass and a hand-written equivalent over identical input. Each
// benchmark builds its own fixture before the timed loop, and the fixed generator seed gives both
// the same ages. The loops leave the fixture's storage and modules as they are, so runs repeat the
// same work. Output buffers are created inside the loop, which puts their allocation and release
// in both timings. The results go through DoNotOptimize and ClobberMemory so that the compiler
// keeps the writes.
constexpr int kRenderParticles = 10000;

struct RenderValuesFixture
{
    ParticleStorage storage;
    ColorModule color;
    SizeModule size;
    UVModule uv;
    ParticleRenderModules modules;

    RenderValuesFixture()
    {
        AddStillBenchParticles(
            storage, kRenderParticles, [](int) { return Vector3f(0.0f, 0.0f, 0.0f); }, [](int) { return 0.0f; });
        // Ages spread over the life, in particle order as births leave them.
        std::mt19937 generator(9);
        // Ages are percentages of life, from 0 up to 100, and not seconds.
        std::uniform_real_distribution<float> age(0.0f, 100.0f);
        for (int i = 0; i < kRenderParticles; ++i)
            storage.agePercent[static_cast<size_t>(i)] = age(generator);
        storage.FillGroupPadding();

        color.enabled = true;
        const GradientColorKey keys[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 0, 1), 0.4f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
        color.gradient.maxGradient.SetColorKeys(keys, 3);
        size.enabled = true;
        Keyframe first(0.0f, 1.0f), last(1.0f, 0.0f);
        // With both slopes at -1 the cubic between the keys is a straight line from 1 to 0: at t =
        // 0.25 the size factor is 0.75.
        first.outSlope = last.inSlope = -1.0f;
        size.x.maxCurve = AnimationCurve();
        size.x.maxCurve.AddKey(first);
        size.x.maxCurve.AddKey(last);
        // Has to follow the key changes, because the plain loop reads the cached polynomial
        // directly and not the keys.
        size.x.UpdatePolynomialCache();
        uv.enabled = true;
        uv.tilesX = uv.tilesY = 4;
        // These point into the fixture itself, so a copied or moved fixture would still refer to
        // the first one's modules.
        modules.color = &color;
        modules.size = &size;
        modules.uv = &uv;
    }
};

void BM_EvaluateParticleRenderValues(benchmark::State& state)
{
    RenderValuesFixture f;
    for (auto _ : state)
    {
        ParticleRenderScratch scratch(MemoryLabel::TempJobAlloc);
        scratch.wantsSheetFrames = true;
        EvaluateParticleRenderValues(f.modules, f.storage, scratch);
        benchmark::DoNotOptimize(scratch.colors.data());
        benchmark::DoNotOptimize(scratch.sizeX.data());
        benchmark::DoNotOptimize(scratch.sheetFrames.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRenderParticles);
}
BENCHMARK(BM_EvaluateParticleRenderValues)->Unit(benchmark::kMicrosecond);

void BM_PlainRenderValuesLoop(benchmark::State& state)
{
    RenderValuesFixture f;
    const Gradient& gradient = f.color.gradient.maxGradient;
    // Index 0 is the form built from `maxCurve`, the curve the fixture filled in.
    const TwoSegmentPolynomialCurve& sizeForm = f.size.x.polynomialCaches[0];
    const TwoSegmentPolynomialCurve& frameForm = f.uv.frameOverTime.polynomialCaches[0];
    // Read once as a plain number, which matches the module as long as the start frame is a
    // constant and not a curve.
    const float startFrame = f.uv.startFrame.scalar;
    const float cycles = f.uv.cycles;
    const size_t padded = static_cast<size_t>(RoundUpToParticleGroup(kRenderParticles));
    for (auto _ : state)
    {
        std::vector<ColorRGBA32> colors(padded);
        std::vector<float> sizes(padded), frames(padded);
        for (size_t i = 0; i < padded; i += 4)
        {
            float t[4];
            // Turns percent into the 0 to 1 time the curves take: an age of 40 gives 0.4, where
            // the gradient's middle key sits.
            for (size_t k = 0; k < 4; ++k)
                t[k] = f.storage.agePercent[i + k] * 0.01f;
            ColorRGBA32 tint[4];
            gradient.EvaluateBlend4(t, tint);
            for (size_t k = 0; k < 4; ++k)
            {
                colors[i + k] = MultiplyColorsRounded(f.storage.color[i + k], tint[k]);
                // The clamp matters for cubics that dip below zero: a factor of -0.1 gives size 0
                // and not a negative size.
                sizes[i + k] = f.storage.sizeX[i + k] * std::max(sizeForm.Evaluate(t[k]), 0.0f);
                const float c = startFrame + cycles * frameForm.Evaluate(t[k]);
                // Keeps the fractional part, so frames wrap round after a full cycle: 2.25 becomes
                // 0.25 and -0.25 becomes 0.75.
                frames[i + k] = c - std::floor(c);
            }
        }
        benchmark::DoNotOptimize(colors.data());
        benchmark::DoNotOptimize(sizes.data());
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRenderParticles);
}
BENCHMARK(BM_PlainRenderValuesLoop)->Unit(benchmark::kMicrosecond);
} // namespace
