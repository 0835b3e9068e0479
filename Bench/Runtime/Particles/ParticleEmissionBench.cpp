// Emission against plain code: placing 10,000 new particles on a cone base and in a sphere volume
// (the shape's draws and finishing step) against a plain loop with the same draws and std::sin,
// std::cos and std::cbrt; and a 10 s fast-forward of a 1,000-particle system built in closed form
// against stepping the same 10 s sub-step by sub-step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Holds two separate comparisons. The shape pair repeatedly places and aims a fixed batch of
// particles, once through the shape module and once with scalar library calls, with the shape
// chosen by the benchmark argument. The time pair resets one system and runs ten seconds through
// the same loop, with or without the fast-forward flag, and a fast-forward run must flush its
// deferred emissions before its particles can be counted.
constexpr int kShapeParticles = 10000;
constexpr float kTwoPi = 6.28318530717958647692f;
// The smallest share of the area or volume that is used, which keeps points off the exact centre.
constexpr float kMinimumFraction = 0.005f;
constexpr float kFastForwardSeconds = 10.0f;
constexpr float kFastForwardStep = 0.02f;

// Expects an empty storage, since it writes from index 0. Velocity is a unit vector along z, the
// same start as the plain loop's arrays.
void FillUnitForward(ParticleStorage& storage)
{
    int requested = kShapeParticles;
    int oldCount = 0;
    storage.AddParticles(kShapeParticles, requested, oldCount);
    for (int i = 0; i < kShapeParticles; ++i)
    {
        storage.positionX[size_t(i)] = storage.positionY[size_t(i)] = storage.positionZ[size_t(i)] = 0.0f;
        storage.velocityX[size_t(i)] = storage.velocityY[size_t(i)] = 0.0f;
        storage.velocityZ[size_t(i)] = 1.0f;
    }
}

void BM_ShapeEmitBatch(benchmark::State& state)
{
    ShapeModule shape;
    shape.type = static_cast<int>(state.range(0));
    ParticleSystemRuntimeState runtime;
    ParticleStorage storage;
    // Filled once: later iterations carry on from what the last one left, as the plain loop's
    // arrays do.
    FillUnitForward(storage);
    for (auto _ : state)
    {
        shape.EmitBatch(runtime, storage, Matrix4x4f::identity, 0, false);
        benchmark::DoNotOptimize(storage.positionX.data());
    }
}

// The same draws per group, points placed and directions normalised with the library functions.
void BM_PlainShapeLoop(benchmark::State& state)
{
    const bool sphere = state.range(0) == kParticleShapeSphereVolume;
    RandomState4 random;
    RandomState4::Seed(random, 0);
    const float radius = 1.0f;
    const float sinA = std::sin(25.0f * kTwoPi / 360.0f), cosA = std::cos(25.0f * kTwoPi / 360.0f);
    std::vector<float> px(kShapeParticles), py(kShapeParticles), pz(kShapeParticles);
    std::vector<float> vx(kShapeParticles), vy(kShapeParticles), vz(kShapeParticles, 1.0f);
    for (auto _ : state)
    {
        // Works in whole groups of four, so kShapeParticles must be a multiple of 4 or the last
        // group would index past the arrays.
        for (int group = 0; group < kShapeParticles; group += 4)
        {
            float r1[4], r2[4], r3[4];
            random.GetFloat(r1);
            random.GetFloat(r2);
            // Drawn only for the sphere, so the cone consumes two draws a group and the sphere
            // three.
            if (sphere)
                random.GetFloat(r3);
            for (int lane = 0; lane < 4; ++lane)
            {
                const size_t i = size_t(group + lane);
                float x, y, z, dx, dy, dz;
                if (sphere)
                {
                    // An even spread of heights covers a sphere's surface evenly. r1 = 0.25 gives
                    // u = 0.5 and a ring radius of 0.866.
                    const float u = 1.0f - 2.0f * r1[lane];
                    const float phi = kTwoPi * (1.0f - r2[lane]);
                    const float ring = std::sqrt(1.0f - u * u);
                    // The cube root spreads points evenly through the volume: r3 = 0 gives the
                    // full radius, 0.5 gives 0.795, and values near 1 approach 0.171. As c never
                    // reaches 0, the direction always has a length to divide by.
                    const float c = radius * std::cbrt(1.0f + (kMinimumFraction - 1.0f) * r3[lane]);
                    x = dx = c * ring * std::cos(phi);
                    y = dy = c * ring * std::sin(phi);
                    z = dz = c * u;
                }
                else
                {
                    const float phi = kTwoPi * (1.0f - r1[lane]);
                    // The square root does the same for a disc's area; q stays above 0.07.
                    const float q = std::sqrt(1.0f + (kMinimumFraction - 1.0f) * r2[lane]);
                    x = radius * q * std::cos(phi);
                    y = radius * q * std::sin(phi);
                    z = 0.0f;
                    // The tilt grows with the distance from the centre, up to 25 degrees at the
                    // rim. Inside the rim the vector is shorter than 1, hence the normalising
                    // below.
                    dx = sinA * q * std::cos(phi);
                    dy = sinA * q * std::sin(phi);
                    dz = cosA;
                }
                const float speed = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
                // Replaces the direction but keeps the speed, so it stays at about 1 however many
                // iterations run.
                const float inverse = speed / std::sqrt(dx * dx + dy * dy + dz * dz);
                px[i] += x;
                py[i] += y;
                pz[i] += z;
                vx[i] = dx * inverse;
                vy[i] = dy * inverse;
                vz[i] = dz * inverse;
            }
        }
        benchmark::DoNotOptimize(px.data());
    }
}

// A looping system of 1,000 particles: 100 a second living 10 s.
void PrepareFastForwardSystem(ParticleSystem* system)
{
    ParticleSystemMainSettings& settings = system->GetSettings();
    settings.looping = true;
    settings.lengthInSec = kFastForwardSeconds;
    InitialModule& initial = system->GetInitialModule();
    // 100 a second for 10 s fills this limit exactly.
    initial.maxNumParticles = 1000;
    initial.startLifetime.scalar = kFastForwardSeconds;
    initial.startLifetime.UpdatePolynomialCache();
    system->GetEmissionModule().rateOverTime.scalar = 100.0f;
    system->GetEmissionModule().rateOverTime.UpdatePolynomialCache();
    // With no shape to place particles, the timing is about emission and stepping.
    system->GetShapeModule().enabled = false;
    system->GetState().playState = kParticlePlayStatePlaying;
}

// Puts the system back to time zero before queuing ten seconds, so that each iteration does the
// same work. At 0.02 s a sub-step, that is 500 sub-steps when stepped.
void RunTenSeconds(ParticleSystem& system, int flags)
{
    ParticleSystemRuntimeState& runtime = system.GetState();
    system.ClearParticles();
    runtime.time = 0.0f;
    runtime.emissionState.Reset(1);
    runtime.pendingTime = kFastForwardSeconds;
    system.RunTimeLoop(system.GetStorage(), flags, kFastForwardStep);
    // Inside the timed call, so building the deferred particles counts towards the fast-forward's
    // cost.
    if ((flags & kParticleUpdateFastForward) != 0)
        system.FlushDeferredEmissions(system.GetStorage());
}

void BM_FastForwardFlush(benchmark::State& state)
{
    ParticleSystem owner(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    ParticleSystem* system = &owner;
    PrepareFastForwardSystem(system);
    for (auto _ : state)
    {
        RunTenSeconds(*system, kParticleUpdateFastForward);
        benchmark::DoNotOptimize(system->GetStorage().Count());
    }
    // Reported by both runs, so their final counts can be checked against each other.
    state.counters["particles"] = system->GetStorage().Count();
}

void BM_SteppedTenSeconds(benchmark::State& state)
{
    ParticleSystem owner(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    ParticleSystem* system = &owner;
    PrepareFastForwardSystem(system);
    for (auto _ : state)
    {
        RunTenSeconds(*system, 0);
        benchmark::DoNotOptimize(system->GetStorage().Count());
    }
    state.counters["particles"] = system->GetStorage().Count();
}
} // namespace

// The argument is the shape type that each benchmark reads through state.range(0); both sides are
// registered with the same two shapes.
BENCHMARK(BM_ShapeEmitBatch)->Arg(kParticleShapeConeBase)->Arg(kParticleShapeSphereVolume);
BENCHMARK(BM_PlainShapeLoop)->Arg(kParticleShapeConeBase)->Arg(kParticleShapeSphereVolume);
BENCHMARK(BM_FastForwardFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteppedTenSeconds)->Unit(benchmark::kMillisecond);
