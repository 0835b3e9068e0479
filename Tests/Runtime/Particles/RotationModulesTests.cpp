// Rotation over lifetime and by speed: angular velocities with the sign shared with the start
// rotation, separate axes, speed mapped through the range, and the procedural rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/RotationBySpeedModule.h"
#include "Runtime/Particles/Modules/RotationModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Radians per second: 0.7853982 is pi / 4, or 45 degrees each second. The first test expects this
// size from a RotationModule whose curves nobody has touched.
constexpr float kQuarterTurnPerSecond = 0.7853982f;

// Adds one particle per entry in speeds, at the origin and moving along X, so its speed is the
// size of that entry. The angular velocity channel is added every time because
// RotationModule::Update does nothing without it; threeD also adds the channels that X and Y
// rotation need. agePercent runs from 0 to 100, so 50 with a lifetime of 4 means two seconds old.
void SpinningParticles(ParticleStorage& storage, const std::vector<float>& speeds, bool threeD = false, float agePercent = 0.0f,
                       float lifetime = 1.0f)
{
    std::vector<TestParticle> particles;
    for (float s : speeds)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(s, 0, 0), lifetime, agePercent});
    AddTestParticles(storage, particles);
    storage.AddAngularVelocityChannel();
    if (threeD)
        storage.AddRotation3DChannels();
}

// Recomputes the sign a module should have picked for a particle. The constant has to match the
// one the modules mix with the seed, or the expected signs would be unrelated to the real ones.
// The comparison is strict, so a random value equal to the threshold gives -1.
float Sign(uint32_t seed, float threshold)
{
    return ParticleRandomValue(seed, 0xFF2BB1A4u) > threshold ? 1.0f : -1.0f;
}

// The modules take the flip threshold as four floats. Filling all four with one value makes the
// outcome independent of which lane a particle falls into.
void Lanes(float value, float out[4])
{
    for (int k = 0; k < 4; ++k)
        out[k] = value;
}
} // namespace

TEST(RotationModules, TheDefaultTurnsAQuarterPerSecondAndTheThresholdFlipsTheSign)
{
    for (const float threshold : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(threshold);
        RotationModule rotation;
        ParticleStorage storage;
    SpinningParticles(storage, std::vector<float>(16, 0.0f));
        float lanes[4];
        Lanes(threshold, lanes);
        rotation.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, lanes, 0, storage.Count());
        int flipped = 0;
        for (int i = 0; i < storage.Count(); ++i)
        {
            EXPECT_FLOAT_EQ(storage.angularVelocityZ[i], Sign(storage.randomSeed[i], threshold) * kQuarterTurnPerSecond);
            flipped += storage.angularVelocityZ[i] < 0.0f ? 1 : 0;
        }
        if (threshold == 1.0f)
        {
            // No random value exceeds 1, so every particle turns the negative way.
            EXPECT_EQ(flipped, storage.Count());
        }
        else if (threshold == 0.0f)
        {
            // At threshold 0 only a random value of exactly 0 fails the strict comparison, so one
            // flip among the 16 particles is tolerated.
            EXPECT_LE(flipped, 1);
        }
    }
}

TEST(RotationModules, SeparateAxesDriveXAndYOnlyWith3DRotation)
{
    RotationModule rotation;
    rotation.separateAxes = true;
    ResetToConstant(rotation.x, 1.0f);
    ResetToConstant(rotation.y, 2.0f);
    ResetToConstant(rotation.z, 3.0f);
    float lanes[4];
    Lanes(0.0f, lanes);
    ParticleStorage storage;
    SpinningParticles(storage, {0.0f, 0.0f}, true);
    rotation.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, lanes, 0, storage.Count());
    for (int i = 0; i < storage.Count(); ++i)
    {
        // One sign is drawn per particle and shared by the three axes, so a flipped particle would
        // get -1, -2 and -3 rather than a mix.
        const float g = Sign(storage.randomSeed[i], 0.0f);
        EXPECT_FLOAT_EQ(storage.angularVelocityX[i], g * 1.0f);
        EXPECT_FLOAT_EQ(storage.angularVelocityY[i], g * 2.0f);
        EXPECT_FLOAT_EQ(storage.angularVelocityZ[i], g * 3.0f);
    }
    // Without the angular velocity channel the module leaves the storage alone.
    ParticleStorage still;
    // These particles skip SpinningParticles, so their storage has no angular velocity channel.
    // The update must neither write to it nor create it.
    AddTestParticles(still, std::vector<TestParticle>(3));
    rotation.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), still, lanes, 0, still.Count());
    EXPECT_FALSE(still.hasAngularVelocity);
}

// Both updates run on the same storage, and each adds to the angular velocity instead of replacing
// it. With a shared sign the sizes add up to 1.5 + 0.25 = 1.75; opposite signs would leave 1.25.
// The curves are constant, so the speed of 3 has no influence.
TEST(RotationModules, BothModulesAddTheirValuesWithTheSameSign)
{
    RotationModule rotation;
    ResetToConstant(rotation.z, 1.5f);
    RotationBySpeedModule bySpeed;
    ResetToConstant(bySpeed.z, 0.25f);
    float lanes[4];
    Lanes(0.5f, lanes);
    ParticleStorage storage;
    SpinningParticles(storage, std::vector<float>(8, 3.0f));
    rotation.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, lanes, 0, storage.Count());
    bySpeed.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, lanes, 0, storage.Count());
    for (int i = 0; i < storage.Count(); ++i)
        EXPECT_FLOAT_EQ(storage.angularVelocityZ[i], Sign(storage.randomSeed[i], 0.5f) * 1.75f);
}

TEST(RotationModules, SpeedMapsThroughTheRangeOntoTheCurveAndAnEmptyRangeStaysFinite)
{
    struct Case
    {
        const char* what;
        Vector2f range;
        float speed;
        float expected; // curve rising 0 to 1 over the mapped time
    };
    // The time on the curve is (speed - low) / (high - low), held within 0 to 1. Speed 5 in (0,
    // 10) gives 0.5, speed 1 in (2, 4) gives -0.5 and is raised to 0, and speed 9 gives 3.5 and is
    // cut to 1.
    const Case cases[] = {
        {"half way through (0, 10)", {0.0f, 10.0f}, 5.0f, 0.5f},
        {"below the range", {2.0f, 4.0f}, 1.0f, 0.0f},
        {"above the range", {2.0f, 4.0f}, 9.0f, 1.0f},
        // An animated range may hold equal ends: at or below them time 0, above them time 1.
        {"empty range, at its ends", {2.0f, 2.0f}, 2.0f, 0.0f},
        {"empty range, above", {2.0f, 2.0f}, 2.5f, 1.0f},
        {"empty range at 0, at rest", {0.0f, 0.0f}, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RotationBySpeedModule bySpeed;
        SetRampCurve(bySpeed.z, 0.0f, 1.0f);
        bySpeed.range = c.range;
        float lanes[4];
        Lanes(0.0f, lanes);
        ParticleStorage storage;
    SpinningParticles(storage, {c.speed});
        bySpeed.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, lanes, 0, storage.Count());
        // Multiplying by the same sign again cancels it, which leaves the plain curve value to
        // compare.
        const float turn = storage.angularVelocityZ[0] * Sign(storage.randomSeed[0], 0.0f);
        // With equal ends the plain division would be 0 / 0 at the end itself, which is NaN.
        EXPECT_TRUE(std::isfinite(turn));
        EXPECT_NEAR(turn, c.expected, 1e-5f);
    }
}

// UpdateProcedural works out the turn from a particle's age in one go and adds it to rotationZ,
// without stepping through angular velocity. The turn is the curve's integral over the normalized
// age, multiplied by the lifetime and the particle's sign.
TEST(RotationModules, TheProceduralFormAddsTheIntegralOverTheAge)
{
    // A constant c at half a 4-second life: 2 c g.
    RotationModule rotation;
    ResetToConstant(rotation.z, 0.5f);
    float lanes[4];
    Lanes(0.5f, lanes);
    ParticleStorage storage;
    // Half of a 4-second life is 2 seconds, so 0.5 rad/s gives a turn of 1 radian.
    SpinningParticles(storage, std::vector<float>(6, 0.0f), false, 50.0f, 4.0f);
    rotation.UpdateProcedural(ParticleSystemRuntimeState(), storage, lanes);
    for (int i = 0; i < storage.Count(); ++i)
        EXPECT_NEAR(storage.rotationZ[i], 2.0f * 0.5f * Sign(storage.randomSeed[i], 0.5f), 1e-5f);

    // A ramp 0 to 2 rad/s over a 2-second life, at 75%: the integral of 2u over [0, 0.75] times 2.
    SetRampCurve(rotation.z, 0.0f, 2.0f);
    // A fresh storage is needed because the first one already holds the turn from the constant
    // curve, and the procedural form adds to what is there.
    ParticleStorage ramped;
    SpinningParticles(ramped, {0.0f}, false, 75.0f, 2.0f);
    Lanes(0.0f, lanes);
    rotation.UpdateProcedural(ParticleSystemRuntimeState(), ramped, lanes);
    // The integral of 2u up to 0.75 is 0.5625, and the 2-second life doubles it to 1.125 radians.
    EXPECT_NEAR(ramped.rotationZ[0] * Sign(ramped.randomSeed[0], 0.0f), 2.0f * 0.75f * 0.75f, 1e-4f);
}
