// The noise field: the three-dimensional kernel over 10,000 particles with two octaves against a
// plain per-particle loop of the same gradient noise, derivatives, sample points and curl-like sum;
// and the whole noise update (its jobs and the wait) on four workers against one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Runtime/Particles/Modules/NoiseField.h"
#include "Runtime/Particles/Modules/NoiseModule.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Times the noise kernel, an equivalent scalar loop and the module's complete update. The kernel
// is called directly on the benchmark's thread through a job record covering all particles, while
// the complete update goes through the global job system, which that benchmark replaces for its
// duration. The scalar loop takes frequency, strength, scroll and octave settings from the module
// itself, and is timed only after one pass of it has matched one pass of the kernel. All passes
// add to the module velocities, so these grow from iteration to iteration.
constexpr int kParticleCount = 10000;
constexpr int kOctaves = 2;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kOffsets[3] = {0.25f, 0.5f, 0.75f};

Vector3f SpreadPosition(int i)
{
    // A widening spiral: x swings within a radius growing from 1 to about 11, y climbs to about 20
    // and z stays within 3 of zero, so the samples fall in many noise cells.
    const float a = 0.37f * static_cast<float>(i);
    return Vector3f(std::cos(a) * (1.0f + 0.001f * i), 0.002f * i, std::sin(a) * 3.0f);
}

void FillParticles(ParticleStorage& storage)
{
    AddStillBenchParticles(storage, kParticleCount, SpreadPosition, [](int) { return 0.0f; });
}

void SetUpModule(NoiseModule& module)
{
    module.enabled = true;
    module.quality = NoiseModule::kQuality3D;
    module.octaves = kOctaves;
    module.frequency = 0.7f;
}

// The plain loop's noise: the trilinear blend of the eight corners' values, differentiated by the
// product rule, one particle at a time.
float Fade(float w)
{
    // Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join smoothly; 0.5
    // gives 0.5.
    return w * w * w * (w * (6.0f * w - 15.0f) + 10.0f);
}
float FadeSlope(float w)
{
    // The derivative of Fade, 30 w^2 (1 - w)^2: zero at 0 and 1, and 1.875 at 0.5.
    return 30.0f * w * w * (w * w - 2.0f * w + 1.0f);
}
float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// Returns the noise's slope along its first argument in a and along its second in b. The slope
// along z is not computed, so callers choose the two they need by permuting the coordinates.
void PlainDerivatives3D(float x, float y, float z, float f, float& a, float& b)
{
    const int32_t* P = NoisePermutation.entries;
    x *= f;
    y *= f;
    z *= f;
    // Floor, not truncation, keeps the fraction in the cell for negative input: -0.3 gives floor
    // -1, cell 255 and fraction 0.7.
    const float floorX = std::floor(x), floorY = std::floor(y), floorZ = std::floor(z);
    const int ix = static_cast<int>(floorX) & 255, iy = static_cast<int>(floorY) & 255, iz = static_cast<int>(floorZ) & 255;
    const float fx = x - floorX, fy = y - floorY, fz = z - floorZ;
    float value[2][2][2], gx[2][2][2], gy[2][2][2];
    for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy)
            for (int dz = 0; dz < 2; ++dz)
            {
                // ix + dx can reach 256 and the nested sums go higher, so the permutation table
                // has to extend past one period of 256.
                const float* g = NoiseGradients3D[P[P[P[ix + dx] + iy + dy] + iz + dz] & 15];
                // The corner's value is its gradient dotted with the offset from corner to point,
                // so its slopes along x and y are simply g[0] and g[1].
                value[dx][dy][dz] = g[0] * (fx - dx) + g[1] * (fy - dy) + g[2] * (fz - dz);
                gx[dx][dy][dz] = g[0];
                gy[dx][dy][dz] = g[1];
            }
    const float u = Fade(fx), v = Fade(fy), w = Fade(fz);
    // Blends over y and z on the face at dx; blendXZ does the same over x and z on the face at dy.
    // The difference of two opposite faces is what the fade's slope multiplies below.
    auto blendYZ = [&](const float c[2][2][2], int dx) { return Lerp(w, Lerp(v, c[dx][0][0], c[dx][1][0]), Lerp(v, c[dx][0][1], c[dx][1][1])); };
    auto blendXZ = [&](const float c[2][2][2], int dy) { return Lerp(w, Lerp(u, c[0][dy][0], c[1][dy][0]), Lerp(u, c[0][dy][1], c[1][dy][1])); };
    auto blend = [&](const float c[2][2][2]) { return Lerp(u, blendYZ(c, 0), blendYZ(c, 1)); };
    // Product rule: the blended corner slopes, plus the slope of the fade times the difference
    // between the faces. The factor f is the chain rule for the coordinates scaled above.
    a = f * (blend(gx) + FadeSlope(fx) * (blendYZ(value, 1) - blendYZ(value, 0)));
    b = f * (blend(gy) + FadeSlope(fy) * (blendXZ(value, 1) - blendXZ(value, 0)));
}

void PlainOctaves(float x, float y, float z, float f, float scale, float multiplier, float& a, float& b)
{
    PlainDerivatives3D(x, y, z, f, a, b);
    float weight = 1.0f, total = 1.0f;
    for (int octave = 1; octave < kOctaves; ++octave)
    {
        f *= scale;
        weight *= multiplier;
        total += weight;
        float oa, ob;
        PlainDerivatives3D(x, y, z, f, oa, ob);
        a += weight * oa;
        b += weight * ob;
    }
    // Dividing by the summed weights makes this a weighted mean: with a multiplier of 0.5 and two
    // octaves it is (first + 0.5 * second) / 1.5.
    a /= total;
    b /= total;
}

void BM_NoiseKernel3DTwoOctaves(benchmark::State& state)
{
    NoiseModule module;
    SetUpModule(module);
    ParticleStorage storage;
    FillParticles(storage);
    NoiseJobData job{&module, &storage, 0, kParticleCount, kOffsets[0], kOffsets[1], kOffsets[2]};
    const JobFunc kernel = NoiseKernelFor(3, false);
    for (auto _ : state)
    {
        kernel(&job);
        benchmark::DoNotOptimize(storage.moduleVelocityX.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_NoiseKernel3DTwoOctaves)->Unit(benchmark::kMicrosecond);

void PlainNoisePass(const NoiseModule& module, ParticleStorage& storage)
{
    const float f = module.frequency;
    // The derivatives carry a factor f, so dividing by it here keeps the frequency from also
    // scaling the speed.
    const float strength = module.strength.scalar / f;
    const float sc = module.scrollOffset;
    for (int i = 0; i < kParticleCount; ++i)
    {
        const float x = storage.positionX[i] + 100.0f * kOffsets[0];
        const float y = storage.positionY[i] + 100.0f * kOffsets[1];
        const float z = storage.positionZ[i] + 100.0f * kOffsets[2];
        float a1, b1, a2, b2, a3, b3;
        // With the three noises called N1, N2 and N3, a1 and b1 are N1's slopes along z and y, a2
        // and b2 are N2's along x and z, and a3 and b3 are N3's along y and x. The sums below are
        // therefore the curl of (N1, N2, N3); swapping arguments in one call breaks that.
        PlainOctaves(z, y, sc + x, f, module.octaveScale, module.octaveMultiplier, a1, b1);
        PlainOctaves(x + 100.0f, z, sc + y, f, module.octaveScale, module.octaveMultiplier, a2, b2);
        PlainOctaves(y, x + 100.0f, sc + z, f, module.octaveScale, module.octaveMultiplier, a3, b3);
        storage.moduleVelocityX[i] += (a3 - b2) * strength;
        storage.moduleVelocityY[i] += (a1 - b3) * strength;
        storage.moduleVelocityZ[i] += (a2 - b1) * strength;
    }
}

// One pass of each on fresh particles gives the same velocities.
bool SameWorkAsTheKernel(const NoiseModule& module)
{
    // Separate, freshly filled storages, because both passes add to what is already there.
    ParticleStorage kernelSide, plainSide;
    FillParticles(kernelSide);
    FillParticles(plainSide);
    NoiseJobData job{&module, &kernelSide, 0, kParticleCount, kOffsets[0], kOffsets[1], kOffsets[2]};
    NoiseKernelFor(3, false)(&job);
    PlainNoisePass(module, plainSide);
    for (int i = 0; i < kParticleCount; ++i)
        if (std::fabs(kernelSide.moduleVelocityX[i] - plainSide.moduleVelocityX[i]) > 1e-3f ||
            std::fabs(kernelSide.moduleVelocityY[i] - plainSide.moduleVelocityY[i]) > 1e-3f ||
            std::fabs(kernelSide.moduleVelocityZ[i] - plainSide.moduleVelocityZ[i]) > 1e-3f)
            return false;
    return true;
}

void BM_PlainNoiseLoop3DTwoOctaves(benchmark::State& state)
{
    NoiseModule module;
    SetUpModule(module);
    if (!SameWorkAsTheKernel(module))
    {
        state.SkipWithError("the plain loop's velocities are not the kernel's");
        return;
    }
    ParticleStorage storage;
    FillParticles(storage);
    for (auto _ : state)
    {
        PlainNoisePass(module, storage);
        benchmark::DoNotOptimize(storage.moduleVelocityX.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_PlainNoiseLoop3DTwoOctaves)->Unit(benchmark::kMicrosecond);

// The module's whole update (split, offsets, one batch, the helping wait) on `workers` workers.
void BM_NoiseUpdate(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const bool hadJobs = JobSystemExists();
    // Read before the system is destroyed, so that the same number of workers can be recreated at
    // the end.
    const int previousWorkers = hadJobs ? GetJobWorkerCount() : 0;
    if (hadJobs)
        DestroyJobSystem();
    CreateJobSystem(workers);
    NoiseModule module;
    SetUpModule(module);
    ParticleSystemMainSettings settings;
    settings.randomSeed = 5;
    ParticleStorage storage;
    FillParticles(storage);
    const float steps[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        module.Update(settings, storage, 0, storage.Count(), steps, 1.0f);
        benchmark::ClobberMemory();
    }
    state.counters["cores"] = GetProcessorCount();
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kParticleCount);
    DestroyJobSystem();
    if (hadJobs)
        CreateJobSystem(previousWorkers);
}
// Wall-clock time, because part of the work runs on worker threads that the calling thread's CPU
// time would not include.
BENCHMARK(BM_NoiseUpdate)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
