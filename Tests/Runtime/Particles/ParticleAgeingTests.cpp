#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Particles i = 0 .. ages.size() - 1 with position x = i, velocity x 1, module velocity x 0.5 and a
// one-second lifetime.
void Fill(ParticleStorage& storage, const std::vector<float>& ages)
{
    int requested = static_cast<int>(ages.size());
    int oldCount = 0;
    const int first = storage.AddParticles(1000, requested, oldCount);
    for (int i = 0; i < requested; ++i)
    {
        const size_t slot = static_cast<size_t>(first + i);
        storage.positionX[slot] = static_cast<float>(i);
        storage.positionY[slot] = storage.positionZ[slot] = 0.0f;
        storage.velocityX[slot] = 1.0f;
        storage.velocityY[slot] = storage.velocityZ[slot] = 0.0f;
        storage.moduleVelocityX[slot] = 0.5f;
        storage.moduleVelocityY[slot] = storage.moduleVelocityZ[slot] = 0.0f;
        storage.agePercent[slot] = ages[static_cast<size_t>(i)];
        storage.inverseLifetime[slot] = 1.0f;
        storage.rotationZ[slot] = 0.0f;
    }
    storage.CloseGap(first, oldCount, requested);
}
} // namespace

TEST(ParticleAgeingTests, TimeStepCutsLongFramesIntoEqualSteps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        bool useFixed;
        float dt;
        float step;
    } cases[] = {
        {false, 0.016f, 0.016f}, {false, 0.03f, 0.03f},     {false, 0.05f, 0.025f}, {false, 0.1f, 0.025f},
        {false, 0.0f, 0.0f},     {true, 0.1f, 0.02f},       {false, nan, 0.0f},     {false, inf, 0.0f},
        {true, nan, 0.0f},       {false, -inf, 0.0f},
        // 0.2 s under a 0.03 s maximum: ceil(6.67) = 7 equal steps.
        {false, 0.2f, 0.2f / 7.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ParticleSystem::ComputeParticleTimeStep(c.useFixed, c.dt, 0.02f, 0.03f), c.step)
            << c.useFixed << " " << c.dt;
    // No maximum: the frame is one step.
    EXPECT_EQ(ParticleSystem::ComputeParticleTimeStep(false, 0.5f, 0.02f, 0.0f), 0.5f);
}

TEST(ParticleAgeingTests, AgeingIntegratesAndKillsBySwappingWithTheLast)
{
    ParticleStorage storage;
    // Lifetimes of one second: 99 % and 95 % die in a 0.1 s step, the rest survive.
    Fill(storage, {10.0f, 99.0f, 20.0f, 95.0f, 30.0f, 40.0f});
    int counter = 6;
    ParticleSystem::AgeParticles(storage, 0, 0.1f, &counter);
    ASSERT_EQ(storage.Count(), 4);
    EXPECT_EQ(counter, 4);
    std::vector<float> ages(storage.agePercent.begin(), storage.agePercent.end());
    std::vector<float> positions(storage.positionX.begin(), storage.positionX.end());
    // The group is handled from its last lane: slot 3 takes the last particle (5), then slot 1 takes 4.
    EXPECT_EQ(positions, (std::vector<float>{0.15f, 4.15f, 2.15f, 5.15f}));
    const std::vector<float> expectedAges = {20.0f, 40.0f, 30.0f, 50.0f};
    for (size_t i = 0; i < ages.size(); ++i)
        EXPECT_NEAR(ages[i], expectedAges[i], 1e-4f);
}

TEST(ParticleAgeingTests, KillPassReexaminesTheParticleMovedIn)
{
    ParticleStorage storage;
    // Every particle past the first dies; each kill moves in another dead one.
    Fill(storage, {0.0f, 101.0f, 101.0f, 101.0f, 101.0f, 101.0f, 101.0f, 101.0f, 101.0f});
    int counter = 0;
    ParticleSystem::KillExpiredParticles(storage, 0, &counter);
    EXPECT_EQ(storage.Count(), 1);
    EXPECT_EQ(storage.positionX[0], 0.0f);
    EXPECT_EQ(counter, 0);

    ParticleStorage all;
    Fill(all, {101.0f, 101.0f, 101.0f});
    ParticleSystem::KillExpiredParticles(all, 0, nullptr);
    EXPECT_EQ(all.Count(), 0);
}

TEST(ParticleAgeingTests, AgesStopJustAboveTheEndAndRotationsTurn)
{
    ParticleStorage storage;
    storage.hasAngularVelocity = true;
    storage.rotation3D = true;
    Fill(storage, {0.0f, 60.0f});
    std::fill(storage.angularVelocityX.begin(), storage.angularVelocityX.end(), 2.0f);
    std::fill(storage.angularVelocityZ.begin(), storage.angularVelocityZ.end(), -1.0f);
    std::fill(storage.rotationX.begin(), storage.rotationX.end(), 0.0f);
    storage.inverseLifetime[0] = 0.25f;
    ParticleSystem::AgeParticles(storage, 0, 0.5f, nullptr);
    ASSERT_EQ(storage.Count(), 1);
    EXPECT_FLOAT_EQ(storage.agePercent[0], 12.5f);
    EXPECT_FLOAT_EQ(storage.rotationX[0], 1.0f);
    EXPECT_FLOAT_EQ(storage.rotationZ[0], -0.5f);

    // Particles before `first` (already stepped, as after a birth) are left alone.
    ParticleStorage mixed;
    Fill(mixed, {10.0f, 10.0f});
    ParticleSystem::AgeParticles(mixed, 1, 0.1f, nullptr);
    EXPECT_EQ(mixed.agePercent[0], 10.0f);
    EXPECT_FLOAT_EQ(mixed.agePercent[1], 20.0f);
    EXPECT_FLOAT_EQ(mixed.positionX[1], 1.15f);
}
