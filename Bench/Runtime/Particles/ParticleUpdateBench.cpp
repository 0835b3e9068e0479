// The particle kernels against plain loops doing the same arithmetic: ageing, integration and kill by
// swap-with-last over 10,000 particles (the bare pass and a system's whole update job), and
// four-particle batch evaluation of a three-key cached curve.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Measures the simulation step and curve evaluation, each beside a plain loop. The ageing
// benchmarks share starting values, step length and refill threshold, so they go through
// comparable populations as particles die. Storage benchmarks refill through RefillWhenHalfGone,
// while PlainParticles refills itself in its benchmark. The curve pair samples one curve at one
// shuffled list of times, so only the way of evaluating differs.
constexpr int kParticleCount = 10000;
constexpr int kCurveSamples = 10000;
constexpr float kStep = 1.0f / 60.0f;
// Lifetimes spread so that a steady share of particles dies every step.
constexpr float kInverseLifetimeBase = 0.2f;

// Returns an inverse lifetime, in lives per second. The values run from 0.2 to 1.16, which means
// lives from 5 seconds down to about 0.86.
float LifetimeOf(int i)
{
    return kInverseLifetimeBase + static_cast<float>(i % 97) * 0.01f;
}

void FillStorage(ParticleStorage& storage)
{
    int requested = kParticleCount;
    int oldCount = 0;
    const int first = storage.AddParticles(kParticleCount, requested, oldCount);
    for (int i = first; i < first + requested; ++i)
    {
        storage.positionX[i] = storage.positionY[i] = storage.positionZ[i] = 0.0f;
        storage.velocityX[i] = 1.0f;
        storage.velocityY[i] = 2.0f;
        storage.velocityZ[i] = 3.0f;
        storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.5f;
        // Starting ages cover 0 to 99 percent, so deaths begin within the first steps and do not
        // arrive in one burst.
        storage.agePercent[i] = static_cast<float>(i % 100);
        storage.inverseLifetime[i] = LifetimeOf(i);
        storage.rotationZ[i] = 0.0f;
    }
    storage.CloseGap(first, oldCount, requested);
}

// Once half the particles have died the storage is filled again, outside the timing.
void RefillWhenHalfGone(benchmark::State& state, ParticleStorage& storage)
{
    // An empty storage also falls below the limit, so the first iteration does the initial fill
    // and the callers need none of their own.
    if (storage.Count() >= kParticleCount / 2)
        return;
    state.PauseTiming();
    // Drops the survivors first; otherwise 4,999 of them would stay and the fill would add 10,000
    // more.
    storage.Resize(0);
    FillStorage(storage);
    state.ResumeTiming();
}

void BM_ParticleAgeing(benchmark::State& state)
{
    ParticleStorage storage;
    for (auto _ : state)
    {
        RefillWhenHalfGone(state, storage);
        ParticleSystem::AgeParticles(storage, 0, kStep, nullptr);
    }
    // Counts the full 10,000 a run although some have died by then. The plain loop counts the same
    // way, so the rates can be compared.
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}

// The job body of a playing system: time loop, StepParticles, bounds.
void BM_ParticleSystemUpdate(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime(); // the engine's classes, for the component
    auto* system = NewObject<ParticleSystem>();
    system->GetState().playState = kParticlePlayStatePlaying;
    // Refers to the system's own storage, so the refill acts on what Update steps, and the
    // reference ends with the object destroyed below.
    ParticleStorage& storage = system->GetStorage();
    for (auto _ : state)
    {
        RefillWhenHalfGone(state, storage);
        system->Update(storage, 0, 0, kStep);
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
    DestroyAndFreeObject(system);
}

// One vector per channel, with index i meaning the same particle in each. `count` marks the live
// front part; the vectors keep their full length when particles die.
struct PlainParticles
{
    std::vector<float> px, py, pz, vx, vy, vz, mx, my, mz, age, inverseLifetime;
    int count = 0;

    void Fill()
    {
        for (std::vector<float>* channel : {&px, &py, &pz, &vx, &vy, &vz, &mx, &my, &mz, &age, &inverseLifetime})
            channel->assign(kParticleCount, 0.0f);
        for (int i = 0; i < kParticleCount; ++i)
        {
            vx[i] = 1.0f;
            vy[i] = 2.0f;
            vz[i] = 3.0f;
            mx[i] = my[i] = mz[i] = 0.5f;
            age[i] = static_cast<float>(i % 100);
            inverseLifetime[i] = LifetimeOf(i);
        }
        count = kParticleCount;
    }

    void Step(float dt)
    {
        for (int i = 0; i < count; ++i)
        {
            // Adds a percentage: at 1/60 second and an inverse lifetime of 0.2 that is about 0.33
            // a step. The cap lies just above 100 so that a finished particle still passes the `>
            // 100` test below; a cap of exactly 100 would keep it alive.
            age[i] = std::min(age[i] + dt * 100.0f * inverseLifetime[i], 100.00001f);
            px[i] += (vx[i] + mx[i]) * dt;
            py[i] += (vy[i] + my[i]) * dt;
            pz[i] += (vz[i] + mz[i]) * dt;
        }
        // `i` advances only past a survivor. After a swap the particle moved into slot i has not
        // been tested yet and may be dead as well.
        for (int i = 0; i < count;)
        {
            if (age[i] > 100.0f)
            {
                // When the dead particle is itself the last one, it is copied onto itself and the
                // lowered count ends the loop.
                const int last = --count;
                // A new channel must join this list and the one in Fill, or its values would stay
                // behind when a particle moves.
                for (std::vector<float>* channel : {&px, &py, &pz, &vx, &vy, &vz, &mx, &my, &mz, &age, &inverseLifetime})
                    (*channel)[i] = (*channel)[last];
            }
            else
                ++i;
        }
    }
};

void BM_PlainAgeing(benchmark::State& state)
{
    PlainParticles particles;
    particles.Fill();
    for (auto _ : state)
    {
        if (particles.count < kParticleCount / 2)
        {
            state.PauseTiming();
            particles.Fill();
            state.ResumeTiming();
        }
        particles.Step(kStep);
        benchmark::DoNotOptimize(particles.px.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}

MinMaxCurve MakeThreeKeyCurve()
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxCurveCurve;
    // Three keys give two cubic segments, which is what the two-segment form can hold; they meet
    // at 0.4.
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.2f)};
    keys[0].outSlope = 2.0f;
    keys[2].inSlope = -1.0f;
    curve.maxCurve.Assign(keys, keys + 3);
    curve.UpdatePolynomialCache();
    return curve;
}

std::vector<float> SampleTimes()
{
    std::vector<float> times(kCurveSamples);
    // 37 shares no factor with 10,000, so each time from 0 to 0.9999 occurs exactly once but out
    // of order: i = 270 gives 0.9990 and i = 271 gives 0.0027. Both segments are therefore visited
    // throughout the run.
    for (int i = 0; i < kCurveSamples; ++i)
        times[i] = static_cast<float>((i * 37) % kCurveSamples) / kCurveSamples;
    return times;
}

void BM_MinMaxCurveEvaluateBatch(benchmark::State& state)
{
    const MinMaxCurve curve = MakeThreeKeyCurve();
    const std::vector<float> times = SampleTimes();
    std::vector<float> out(kCurveSamples);
    const std::vector<float> random(kCurveSamples, 0.5f);
    for (auto _ : state)
    {
        curve.EvaluateBatch(times.data(), random.data(), out.data(), kCurveSamples);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCurveSamples);
}

void BM_PlainCubicEvaluate(benchmark::State& state)
{
    // Copied by value because the curve it comes from is a temporary that ends with this
    // statement.
    const TwoSegmentPolynomialCurve form = MakeThreeKeyCurve().polynomialCaches[0];
    const std::vector<float> times = SampleTimes();
    std::vector<float> out(kCurveSamples);
    for (auto _ : state)
    {
        for (int i = 0; i < kCurveSamples; ++i)
        {
            const float t = times[i];
            const bool first = t <= form.splitTime;
            const TwoSegmentPolynomialCurve::Segment& s = form.segments[first ? 0 : 1];
            // The second segment's cubic starts from zero at the split, so t = 0.7 with a split at
            // 0.4 is evaluated at x = 0.3. A time equal to the split belongs to the first segment.
            const float x = first ? t : t - form.splitTime;
            // Horner's form: three multiplications and three additions, without computing powers
            // of x.
            out[i] = ((s.a * x + s.b) * x + s.c) * x + s.d;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCurveSamples);
}
} // namespace

BENCHMARK(BM_ParticleAgeing);
BENCHMARK(BM_ParticleSystemUpdate);
BENCHMARK(BM_PlainAgeing);
BENCHMARK(BM_MinMaxCurveEvaluateBatch);
BENCHMARK(BM_PlainCubicEvaluate);
