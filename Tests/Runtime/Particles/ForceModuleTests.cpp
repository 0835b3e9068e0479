// The Force module: the per-step push by its three curves, the per-frame generator, the space
// conversion, and the closed forms of the procedural path against fine stepping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Particles/Modules/ForceModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// A quarter of a second is exact in binary, so the repeated velocity sums in these tests carry no
// rounding.
constexpr float kStep = 0.25f;
// Offset added to a particle's seed to open its force stream. It has to equal the offset the
// module uses, or the weights predicted by ForceWeights belong to another stream.
constexpr uint32_t kForceStream = 0x12460F3Bu;

// Sets only age and lifetime. The tests read the resulting velocity as the whole push, so they
// rely on a default TestParticle starting with no velocity.
void RestingParticles(ParticleStorage& storage, int count, float agePercent = 50.0f, float lifetime = 2.0f)
{
    std::vector<TestParticle> particles(static_cast<size_t>(count));
    for (TestParticle& p : particles)
    {
        p.agePercent = agePercent;
        p.lifetime = lifetime;
    }
    AddTestParticles(storage, particles);
}

// Three successive draws of the particle's force stream.
void ForceWeights(uint32_t seed, float r[3])
{
    RandomState stream;
    RandomState::Seed(stream, seed + kForceStream);
    // The draws are taken in axis order, so r[0] is the weight for x, r[1] for y and r[2] for z;
    // swapping them would pair an axis with the wrong weight.
    for (int axis = 0; axis < 3; ++axis)
        r[axis] = stream.GetFloat();
}
} // namespace

// Velocities accumulate over two calls of 0.25 s each, so x ends at 0.5, y at -1 and z at 2. Six
// particles fill one group of four and half of a second, which covers the partly filled group as
// well.
TEST(ForceModule, ConstantCurvesPushEveryParticleAlikeEachStep)
{
    ForceModule force;
    ResetToConstant(force.x, 1.0f);
    ResetToConstant(force.y, -2.0f);
    ResetToConstant(force.z, 4.0f);
    ParticleStorage storage;
    RestingParticles(storage, 6);
    // One step length per lane of a group; all four are equal, so the lane a particle falls in
    // makes no difference.
    const float steps[4] = {kStep, kStep, kStep, kStep};
    for (int frame = 0; frame < 2; ++frame)
        force.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
    for (int i = 0; i < storage.Count(); ++i)
    {
        EXPECT_FLOAT_EQ(storage.velocityX[i], 2 * kStep * 1.0f);
        EXPECT_FLOAT_EQ(storage.velocityY[i], 2 * kStep * -2.0f);
        EXPECT_FLOAT_EQ(storage.velocityZ[i], 2 * kStep * 4.0f);
    }
}

// Seven particles make two groups, and each group takes one draw per axis, so the generator has to
// advance 2 * 3 = 6 times although no axis needs a random weight.
TEST(ForceModule, PerFrameRandomnessStepsTheGeneratorThreeTimesPerGroupEvenForConstants)
{
    ForceModule force;
    force.randomizePerFrame = true;
    ResetToConstant(force.x, 3.0f);
    RandomState4::Seed(force.random, 11);
    // Copied before the update, because Update advances force.random itself.
    RandomState4 expected = force.random;
    ParticleStorage storage;
    RestingParticles(storage, 7); // two groups
    const float steps[4] = {kStep, kStep, kStep, kStep};
    force.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
    uint32_t draws[4];
    for (int n = 0; n < 2 * 3; ++n)
        expected.Get(draws);
    // Comparing the complete state catches one draw too many or too few, which the velocities of a
    // constant curve could not show.
    EXPECT_EQ(0, std::memcmp(&expected, &force.random, sizeof(expected)));
    for (int i = 0; i < storage.Count(); ++i)
        EXPECT_FLOAT_EQ(storage.velocityX[i], 3.0f * kStep);
}

// Each axis follows its own mode, whatever the others hold: a random axis among single curves
// still blends by its weight.
TEST(ForceModule, EachAxisIsEvaluatedByItsOwnModeWithItsOwnStreamWeight)
{
    ForceModule force;
    SetRandomConstants(force.x, 0.0f, 4.0f);
    // The ramp runs from 0 at birth to 2 at death, so at 50 percent age it gives 1.
    SetRampCurve(force.y, 0.0f, 2.0f);
    // Flat at 1 but still a curve, so z goes through curve evaluation and not through the constant
    // path.
    SetRampCurve(force.z, 1.0f, 1.0f);
    ParticleStorage storage;
    // Nine particles leave a last group with a single particle in it.
    RestingParticles(storage, 9, 50.0f);
    // With a step of one second the velocity gained equals the force itself.
    const float steps[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    force.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
    for (int i = 0; i < storage.Count(); ++i)
    {
        float r[3];
        ForceWeights(storage.randomSeed[i], r);
        // Random between 0 and 4 is 0 + 4 * r[0]; a weight of 0.25 would give 1. The weights r[1]
        // and r[2] stay unused, since y and z hold single curves.
        EXPECT_NEAR(storage.velocityX[i], 4.0f * r[0], 1e-5f);
        EXPECT_NEAR(storage.velocityY[i], 1.0f, 1e-5f);
        EXPECT_NEAR(storage.velocityZ[i], 1.0f, 1e-5f);
    }
}

// The settings stay at their defaults and the emitter is turned at scale 1, so the push changes
// direction but keeps its length.
TEST(ForceModule, AWorldSpaceForceIsTurnedIntoALocalSimulation)
{
    ForceModule force;
    force.inWorldSpace = true;
    ResetToConstant(force.y, 1.0f);
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;
    SetTurnedEmitter(state, 1.0f);
    ParticleStorage storage;
    RestingParticles(storage, 4);
    const float steps[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    force.Update(settings, state, storage, 0, storage.Count(), steps);
    // World up is local +x under the turn.
    EXPECT_NEAR(storage.velocityX[0], 1.0f, 1e-6f);
    // Nothing may be left on y: the force is rotated as a whole, not added once in each space.
    EXPECT_NEAR(storage.velocityY[0], 0.0f, 1e-6f);
}

// The closed form against stepping the same curve finely from birth.
TEST(ForceModule, TheProceduralFormMatchesFineStepping)
{
    ForceModule force;
    SetRampCurve(force.x, 0.0f, 3.0f);
    SetRandomConstants(force.y, -1.0f, 1.0f);
    ResetToConstant(force.z, 2.0f);
    const float lifetime = 2.0f;
    for (const float agePercent : {0.0f, 30.0f, 75.0f})
    {
        SCOPED_TRACE(agePercent);
        ParticleStorage closed;
    RestingParticles(closed, 4, agePercent, lifetime);
        // Takes no step: velocity and position follow directly from each particle's age, measured
        // from birth.
        force.IntegrateProcedural(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), closed);

        ParticleStorage stepped;
    RestingParticles(stepped, 4, 0.0f, lifetime);
        const int steps = 4000;
        // The stepped run covers exactly the time the closed form has aged: 75 percent of 2 s is
        // 1.5 s, or 0.000375 s a step. At age 0 the step is 0 and both runs stay at rest.
        const float dt = agePercent * 0.01f * lifetime / steps;
        const float lanes[4] = {dt, dt, dt, dt};
        for (int n = 0; n < steps; ++n)
        {
            // Midpoint ages, positions after the velocity change.
            for (int i = 0; i < 4; ++i)
                stepped.agePercent[i] = (static_cast<float>(n) + 0.5f) * dt / lifetime * 100.0f;
            // The random y axis can agree only if particle i has the same seed in both storages,
            // as its weight comes from the seed.
            force.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), stepped, 0, 4, lanes);
            for (int i = 0; i < 4; ++i)
            {
                stepped.positionX[i] += stepped.velocityX[i] * dt;
                stepped.positionY[i] += stepped.velocityY[i] * dt;
                stepped.positionZ[i] += stepped.velocityZ[i] * dt;
            }
        }
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(closed.velocityX[i], stepped.velocityX[i], 1e-3f);
            EXPECT_NEAR(closed.velocityY[i], stepped.velocityY[i], 1e-3f);
            EXPECT_NEAR(closed.velocityZ[i], stepped.velocityZ[i], 1e-3f);
            // Positions get the wider tolerance because moving after the velocity change
            // overshoots by c * T * dt / 2. For z at 75 percent that is 2 * 1.5 * 0.000375 / 2,
            // about 0.0006.
            EXPECT_NEAR(closed.positionX[i], stepped.positionX[i], 2e-3f);
            EXPECT_NEAR(closed.positionY[i], stepped.positionY[i], 2e-3f);
            EXPECT_NEAR(closed.positionZ[i], stepped.positionZ[i], 2e-3f);
        }
    }
}

// With a lifetime of 3 s a constant 2 gives 2 * 9 / 2 = 9 and -4 gives -18. The other side of each
// interval stays at 0, the displacement at birth.
TEST(ForceModule, ProceduralBoundsHoldTheDoubleIntegralOverTheLifetime)
{
    ForceModule force;
    ResetToConstant(force.x, 2.0f);
    ResetToConstant(force.y, -4.0f);
    Vector3f lo, hi;
    force.CalculateProceduralBounds(lo, hi, Matrix4x4f::identity, 3.0f);
    // A constant c moves c T^2 / 2 in T seconds.
    EXPECT_NEAR(hi.x, 9.0f, 1e-4f);
    EXPECT_NEAR(lo.x, 0.0f, 1e-6f);
    EXPECT_NEAR(lo.y, -18.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 0.0f, 1e-6f);

    force.inWorldSpace = true;
    ParticleSystemRuntimeState state;
    SetTurnedEmitter(state, 1.0f);
    // lo and hi still hold the first result. hi.x has to fall from 9 to 0, so the call must
    // overwrite the bounds and not extend them.
    force.CalculateProceduralBounds(lo, hi, state.worldToEmitter, 3.0f);
    // World x is local -y, world -y local -x.
    EXPECT_NEAR(lo.y, -9.0f, 1e-4f);
    EXPECT_NEAR(lo.x, -18.0f, 1e-4f);
    EXPECT_NEAR(hi.x, 0.0f, 1e-4f);
}
