// The pre-integration pass of 10,000 particles with gravity, velocity over lifetime (a curve per
// axis), a constant force and rotation over lifetime, against a plain structure-of-arrays loop of the
// same arithmetic: the same cached-curve evaluations and the same per-particle rotation-sign stream.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// Times one module update over a particle system against a hand-written loop on plain float
// vectors. The system side installs a physics manager, enables the modules, fills the storage and
// then calls UpdateModules repeatedly. The plain side builds its ages, seeds and curves from the
// same helpers and constants, so a change to one setup has to be made in the other too. Neither
// benchmark resets its velocities between iterations.
constexpr int kParticleCount = 10000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravityModifier = 0.5f;
constexpr float kSpin = 0.7853982f;
constexpr uint32_t kRotationDirectionStream = 0xFF2BB1A4u;
const Vector3f kForce(0.0f, 1.0f, 2.0f);

// Ages are percentages cycling through 0 to 99, so the curves are read along their whole length;
// particle 250 gets 50.
float AgePercentOf(int i)
{
    return static_cast<float>(i % 100);
}

// A curve rising linearly from `start` to `end` over the lifetime (its cached form holds it).
void SetRamp(MinMaxCurve& curve, float start, float end)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 1.0f;
    curve.maxCurve = AnimationCurve();
    Keyframe first(0.0f, start), last(1.0f, end);
    // The keys are one time unit apart, so end - start is the slope of the straight line between
    // them, and using it at both ends keeps the cubic straight. From 2 to -1 the slope is -3 and
    // the value halfway is 0.5.
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = end - start;
    curve.maxCurve.AddKey(first);
    curve.maxCurve.AddKey(last);
    // Has to follow the keys: PlainMotion::Fill copies the cached polynomial, not the keyframes.
    curve.UpdatePolynomialCache();
}

void SetUpSystem(ParticleSystem& system)
{
    ParticleSystemMainSettings& settings = system.GetSettings();
    settings.moveWithTransform = kParticleSpaceWorld;
    system.GetInitialModule().gravityModifier.SetConstant(kGravityModifier);
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.enabled = true;
    // Curves in the simulation's space: the plain loop converts nothing either.
    velocity.inWorldSpace = true;
    SetRamp(velocity.x, 0.0f, 1.0f);
    SetRamp(velocity.y, 2.0f, -1.0f);
    // Equal ends give a constant 0.5, still set up as a curve like the other two axes.
    SetRamp(velocity.z, 0.5f, 0.5f);
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    force.inWorldSpace = true;
    force.x.SetConstant(kForce.x);
    force.y.SetConstant(kForce.y);
    force.z.SetConstant(kForce.z);
    RotationModule& rotation = system.GetRotationModule();
    rotation.enabled = true;
    rotation.z.SetConstant(kSpin);

    ParticleStorage& storage = system.GetStorage();
    int requested = kParticleCount, oldCount = 0;
    const int first = storage.AddParticles(kParticleCount, requested, oldCount);
    storage.AddAngularVelocityChannel();
    // Uses the count held in requested after AddParticles, not the constant, and starts at the
    // first added index.
    for (int i = first; i < first + requested; ++i)
    {
        storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
        storage.agePercent[i] = AgePercentOf(i);
        storage.inverseLifetime[i] = 1.0f;
        // The product wraps modulo 2^32, and as the multiplier is odd, different indices get
        // different seeds: particle 2 gets 1013904226. PlainMotion::Fill repeats the expression so
        // that both sides draw the same rotation signs.
        storage.randomSeed[i] = static_cast<uint32_t>(i) * 2654435761u;
    }
    storage.CloseGap(first, oldCount, requested);
}

void BM_ParticleMotionModules(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime();
    auto* physics = NewObject<PhysicsManager>();
    SetManagerBySlot(kPhysicsManagerSlot, physics);
    auto* system = NewObject<ParticleSystem>();
    SetUpSystem(*system);
    ParticleStorage& storage = system->GetStorage();
    const float steps[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        system->UpdateModules(storage, 0, storage.Count(), steps);
        benchmark::DoNotOptimize(storage.velocityY[0]);
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
    // The system goes first, while the manager is still in its slot; the slot is then cleared
    // before the manager is freed, so it does not keep a dangling pointer.
    DestroyAndFreeObject(system);
    SetManagerBySlot(kPhysicsManagerSlot, nullptr);
    DestroyAndFreeObject(physics);
}

struct PlainMotion
{
    // Step adds to vx, vy and vz, overwrites mx, my, mz and spin, and only reads age and seed.
    std::vector<float> vx, vy, vz, mx, my, mz, spin, age;
    std::vector<uint32_t> seed;
    TwoSegmentPolynomialCurve curves[3];

    void Fill()
    {
        // Also zeroes age, which the loop below then fills.
        for (std::vector<float>* channel : {&vx, &vy, &vz, &mx, &my, &mz, &spin, &age})
            channel->assign(kParticleCount, 0.0f);
        seed.resize(kParticleCount);
        for (int i = 0; i < kParticleCount; ++i)
        {
            age[i] = AgePercentOf(i);
            seed[i] = static_cast<uint32_t>(i) * 2654435761u;
        }
        MinMaxCurve ramps[3];
        SetRamp(ramps[0], 0.0f, 1.0f);
        SetRamp(ramps[1], 2.0f, -1.0f);
        SetRamp(ramps[2], 0.5f, 0.5f);
        for (int axis = 0; axis < 3; ++axis)
            curves[axis] = ramps[axis].polynomialCaches[0];
    }

    void Step(const Vector3f& gravity, float dt)
    {
        // Scaled once per step, outside the loop. With gravity -9.81 and a step of 1/60, fall.y is
        // -0.08175 and push.y about 0.01667, so vy changes by about -0.0651 per step.
        const Vector3f fall = gravity * (kGravityModifier * dt);
        const Vector3f push = kForce * dt;
        for (int i = 0; i < kParticleCount; ++i)
        {
            vx[i] += fall.x;
            vy[i] += fall.y;
            vz[i] += fall.z;
            // Turns the percentage into the 0 to 1 range of the curve's keys: 25 becomes 0.25.
            const float t = age[i] * 0.01f;
            // A random value of exactly zero counts as negative, so the spin is kSpin one way or
            // the other and not zero.
            const float sign = ParticleRandomValue(seed[i], kRotationDirectionStream) > 0.0f ? 1.0f : -1.0f;
            spin[i] = sign * kSpin;
            mx[i] = curves[0].Evaluate(t);
            my[i] = curves[1].Evaluate(t);
            mz[i] = curves[2].Evaluate(t);
            vx[i] += push.x;
            vy[i] += push.y;
            vz[i] += push.z;
        }
    }
};

void BM_PlainMotionLoop(benchmark::State& state)
{
    PlainMotion plain;
    plain.Fill();
    const Vector3f gravity(0.0f, -9.81f, 0.0f);
    for (auto _ : state)
    {
        plain.Step(gravity, kStep);
        benchmark::DoNotOptimize(plain.vy[0]);
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
} // namespace

BENCHMARK(BM_ParticleMotionModules);
BENCHMARK(BM_PlainMotionLoop);
