// Trail recording of 1,000 moving particles over 60 frames (the module's pass), against a plain loop
// over fixed rings doing the same moves, expiry and distance tests. Both start each run from empty
// rings of the capacity they already have, as a running system's reborn particles do; the module's
// ring growth from a new history is measured beside it, without a goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/TrailModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr int kRecordParticles = 1000;
constexpr int kRecordFrames = 60;
constexpr float kFrameStep = 1.0f / 60.0f;
constexpr float kMinDistance = 0.2f;
// Of a one-second life: half a second of points, about 15 of them at these speeds.
constexpr float kLifetimeFraction = 0.5f;
// The plain loop's ring: more than the points one particle ever holds here.
constexpr uint32_t kPlainRing = 32;

// 3 to 9 units a second, each particle its own direction in the xy plane.
Vector3f VelocityOf(int i)
{
    const float speed = 3.0f + 6.0f * static_cast<float>(i % 13) / 12.0f;
    const float turn = 0.1f * static_cast<float>(i % 31);
    return Vector3f(speed * (1.0f - 0.5f * turn * turn), speed * turn, 0.0f);
}

Vector3f StartOf(int i)
{
    return Vector3f(static_cast<float>(i % 40), static_cast<float>(i / 40), 0.0f);
}

// The module recording 60 frames; `freshHistory` starts each run from a new history of rings of
// four (growth included), otherwise from the grown rings emptied.
void RecordTrails(benchmark::State& state, bool freshHistory)
{
    ParticleStorage storage;
    AddStillBenchParticles(storage, kRecordParticles, StartOf, [](int) { return 0.0f; });
    storage.trailData.Resize(storage.Capacity(), ParticleTrailData::kKeepRingSize);
    storage.hasTrailData = true;
    std::vector<Vector3f> velocities;
    for (int i = 0; i < kRecordParticles; ++i)
        velocities.push_back(VelocityOf(i));
    TrailModule trail;
    trail.enabled = true;
    trail.minVertexDistance = kMinDistance;
    SetCurveScalar(trail.lifetime, kLifetimeFraction);
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState runtime;
    const float steps[4] = {kFrameStep, kFrameStep, kFrameStep, kFrameStep};
    for (auto _ : state)
    {
        if (freshHistory)
        {
            storage.trailData = ParticleTrailData();
            storage.trailData.Resize(storage.Capacity(), ParticleTrailData::kKeepRingSize);
        }
        else
        {
            storage.trailData.ResetRings();
        }
        trail.trailTime = 0.0f;
        for (int i = 0; i < kRecordParticles; ++i)
        {
            const Vector3f p = StartOf(i);
            storage.positionX[i] = p.x;
            storage.positionY[i] = p.y;
            storage.positionZ[i] = p.z;
        }
        for (int frame = 0; frame < kRecordFrames; ++frame)
        {
            for (int i = 0; i < kRecordParticles; ++i)
            {
                storage.positionX[i] += velocities[i].x * kFrameStep;
                storage.positionY[i] += velocities[i].y * kFrameStep;
                storage.positionZ[i] += velocities[i].z * kFrameStep;
            }
            trail.RecordHistory(settings, runtime, storage, 0, steps);
        }
        benchmark::DoNotOptimize(storage.trailData.PointCount(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecordParticles * kRecordFrames);
}

void BM_ParticleTrailRecording(benchmark::State& state)
{
    RecordTrails(state, false);
}
BENCHMARK(BM_ParticleTrailRecording)->Unit(benchmark::kMicrosecond);

void BM_ParticleTrailRecordingNewHistory(benchmark::State& state)
{
    RecordTrails(state, true);
}
BENCHMARK(BM_ParticleTrailRecordingNewHistory)->Unit(benchmark::kMicrosecond);

void BM_PlainTrailRingLoop(benchmark::State& state)
{
    std::vector<Vector3f> velocities;
    // The bench particles' one-second lives, read each step as the module reads them.
    std::vector<float> inverseLifetime(kRecordParticles, 1.0f);
    for (int i = 0; i < kRecordParticles; ++i)
        velocities.push_back(VelocityOf(i));
    const float minSquared = kMinDistance * kMinDistance;
    std::vector<float> px(kRecordParticles), py(kRecordParticles), pz(kRecordParticles);
    std::vector<float> rx(size_t(kRecordParticles) * kPlainRing), ry(rx.size()), rz(rx.size()), rt(rx.size());
    std::vector<uint32_t> head(kRecordParticles), tail(kRecordParticles), count(kRecordParticles);
    for (auto _ : state)
    {
        std::fill(head.begin(), head.end(), kPlainRing - 1);
        std::fill(tail.begin(), tail.end(), 0u);
        std::fill(count.begin(), count.end(), 0u);
        for (int i = 0; i < kRecordParticles; ++i)
        {
            const Vector3f p = StartOf(i);
            px[i] = p.x;
            py[i] = p.y;
            pz[i] = p.z;
        }
        float time = 0.0f;
        for (int frame = 0; frame < kRecordFrames; ++frame)
        {
            for (int i = 0; i < kRecordParticles; ++i)
            {
                px[i] += velocities[i].x * kFrameStep;
                py[i] += velocities[i].y * kFrameStep;
                pz[i] += velocities[i].z * kFrameStep;
            }
            time += kFrameStep;
            for (int i = 0; i < kRecordParticles; ++i)
            {
                const size_t base = size_t(i) * kPlainRing;
                const float vertexLifetime = kLifetimeFraction / inverseLifetime[i];
                while (count[i] != 0 && rt[base + tail[i]] + vertexLifetime < time)
                {
                    tail[i] = (tail[i] + 1) % kPlainRing;
                    --count[i];
                }
                if (count[i] != 0)
                {
                    const size_t n = base + head[i];
                    const float dx = px[i] - rx[n], dy = py[i] - ry[n], dz = pz[i] - rz[n];
                    if (!(dx * dx + dy * dy + dz * dz > minSquared))
                        continue;
                }
                head[i] = (head[i] + 1) % kPlainRing;
                const size_t at = base + head[i];
                rx[at] = px[i];
                ry[at] = py[i];
                rz[at] = pz[i];
                rt[at] = time;
                ++count[i];
            }
        }
        benchmark::DoNotOptimize(count.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecordParticles * kRecordFrames);
}
BENCHMARK(BM_PlainTrailRingLoop)->Unit(benchmark::kMicrosecond);
} // namespace
