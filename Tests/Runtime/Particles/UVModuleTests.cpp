// Texture sheet animation: the sheet coordinate each particle's age and seed give it, along the whole
// sheet or one row.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
constexpr uint32_t kRowRandomConstant = 2941263940u;
constexpr uint32_t kFrameOverTimeRandomConstant = 326370691u;

// The coordinates of particles at `agePercents` (particle n seeded with `seeds[n]`, else n).
std::vector<float> Frames(const UVModule& module, const std::vector<float>& agePercents, const std::vector<uint32_t>& seeds = {})
{
    ParticleStorage storage;
    std::vector<TestParticle> particles;
    for (float age : agePercents)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, age});
    AddTestParticles(storage, particles);
    for (size_t i = 0; i < seeds.size(); ++i)
        storage.randomSeed[i] = seeds[i];
    std::vector<float> frames(static_cast<size_t>(RoundUpToParticleGroup(storage.Count())), -1.0f);
    module.ComputeFrames(storage, frames.data());
    for (float f : frames)
        EXPECT_TRUE(f >= 0.0f && f < 1.0f) << f;
    frames.resize(agePercents.size());
    return frames;
}
} // namespace

TEST(UVModuleTests, TheWholeSheetRunsOnceOrByTheCycleCountOverTheLife)
{
    UVModule module;
    const std::vector<float> ages = {0.0f, 25.0f, 50.0f, 75.0f, 100.0f};
    const struct
    {
        float cycles;
        float expected[5];
    } cases[] = {
        // The defaults rise from 0 to just below 1 (the ramp times 0.9999).
        {1.0f, {0.0f, 0.25f * 0.9999f, 0.5f * 0.9999f, 0.75f * 0.9999f, 0.9999f}},
        {2.0f, {0.0f, 0.5f * 0.9999f, 0.9999f, 1.5f * 0.9999f - 1.0f, 0.9998f}},
    };
    for (const auto& c : cases)
    {
        module.cycles = c.cycles;
        const std::vector<float> frames = Frames(module, ages);
        for (size_t i = 0; i < ages.size(); ++i)
            EXPECT_NEAR(frames[i], c.expected[i], 1e-4f) << "cycles " << c.cycles << ", age " << ages[i];
    }

    // A constant start on a constant zero progress: every particle in the middle of the sheet.
    module.cycles = 1.0f;
    module.frameOverTime.SetConstant(0.0f);
    module.startFrame.SetConstant(0.5f);
    for (float f : Frames(module, ages))
        EXPECT_FLOAT_EQ(f, 0.5f);

    // A progress scalar of 1 (set without the value check) wraps to 0 at the end of the life.
    module = UVModule();
    module.frameOverTime.scalar = 1.0f;
    module.frameOverTime.UpdatePolynomialCache();
    EXPECT_NEAR(Frames(module, {100.0f})[0], 0.0f, 1e-5f);
}

TEST(UVModuleTests, RandomProgressBlendsTheTwoConstantsByTheParticlesSeed)
{
    UVModule module;
    module.frameOverTime.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    module.frameOverTime.scalar = 1.0f;
    module.frameOverTime.minCurve = AnimationCurve();
    module.frameOverTime.minCurve.AddKey(Keyframe(0.0f, 0.1f));
    module.frameOverTime.maxCurve = AnimationCurve();
    module.frameOverTime.maxCurve.AddKey(Keyframe(0.0f, 0.5f));
    module.frameOverTime.UpdatePolynomialCache();
    const std::vector<float> frames = Frames(module, {10.0f, 60.0f, 90.0f});
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const float r = ParticleRandomValue(static_cast<uint32_t>(i), kFrameOverTimeRandomConstant);
        EXPECT_NEAR(frames[i], 0.1f + 0.4f * r, 1e-5f) << i;
    }
}

TEST(UVModuleTests, SingleRowRunsAlongAFixedOrARandomRow)
{
    UVModule module;
    module.animationType = UVModule::kAnimationSingleRow;
    module.tilesX = 3;
    module.tilesY = 4;
    module.randomRow = false;
    module.rowIndex = 2;
    std::vector<float> frames = Frames(module, {0.0f, 50.0f});
    EXPECT_NEAR(frames[0], 0.5f, 1e-6f);
    EXPECT_NEAR(frames[1], 0.5f + 0.25f * 0.5f * 0.9999f, 1e-5f);

    // Random rows: each particle keeps the row its seed picks for its whole life.
    module.randomRow = true;
    std::vector<uint32_t> seeds;
    std::vector<float> ages;
    for (uint32_t s = 0; s < 40; ++s)
    {
        seeds.push_back(s);
        ages.push_back(0.0f);
    }
    const std::vector<float> young = Frames(module, ages, seeds);
    std::fill(ages.begin(), ages.end(), 80.0f);
    const std::vector<float> old = Frames(module, ages, seeds);
    std::set<float> starts;
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const float start = std::floor(4.0f * ParticleRandomValue(seeds[i], kRowRandomConstant)) * 0.25f;
        EXPECT_NEAR(young[i], start, 1e-6f) << i;
        EXPECT_NEAR(old[i], start + 0.25f * 0.8f * 0.9999f, 1e-5f) << i;
        starts.insert(start);
    }
    EXPECT_EQ(starts.size(), 4u);
}

TEST(UVModuleTests, ASheetOfNoTilesCountsAsOneTile)
{
    // An animation may write 0 (or less) before the next value check: no division by zero, and the
    // coordinate is that of a 1 x 1 sheet.
    UVModule module;
    module.animationType = UVModule::kAnimationSingleRow;
    module.randomRow = false;
    for (int tiles : {0, -3, 1})
    {
        module.tilesX = tiles;
        module.tilesY = tiles;
        const std::vector<float> frames = Frames(module, {0.0f, 50.0f});
        EXPECT_NEAR(frames[1], 0.5f * 0.9999f, 1e-5f) << tiles;
        module.randomRow = !module.randomRow;
    }
}
