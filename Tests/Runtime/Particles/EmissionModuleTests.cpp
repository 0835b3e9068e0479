// How many particles the emission module asks for: the rate over time with its carried fraction
// and cycle wrap, the bursts and their windows, the rate over distance, and the draws each takes.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr uint32_t kSeed = 42;

ParticleEmissionState FreshState()
{
    ParticleEmissionState state;
    state.Reset(kSeed);
    return state;
}

// How far the state's generator has moved from a fresh one.
int DrawsTaken(const ParticleEmissionState& state)
{
    RandomState reference;
    RandomState::Seed(reference, kSeed);
    for (int n = 0; n < 64; ++n)
    {
        if (reference.x == state.random.x && reference.w == state.random.w)
            return n;
        reference.Get();
    }
    return -1;
}

EmissionModule RateModule(float rate)
{
    EmissionModule module;
    SetCurveScalar(module.rateOverTime, rate);
    return module;
}
} // namespace

TEST(EmissionModuleTests, RateOverTimeCarriesTheFractionFromStepToStep)
{
    struct Case
    {
        const char* what;
        float rate;
        float duration;
        // Cycle windows [t0, t1] of consecutive steps and the rate's counts they give.
        std::vector<std::pair<float, float>> windows;
        std::vector<int> counts;
        float fractionAfter;
    };
    const Case cases[] = {
        {"0.4 a step", 4.0f, 5.0f, {{0.0f, 0.1f}, {0.1f, 0.2f}, {0.2f, 0.3f}}, {0, 0, 1}, 0.2f},
        {"2.5 a step", 25.0f, 5.0f, {{0.0f, 0.1f}, {0.1f, 0.2f}}, {2, 3}, 0.0f},
        // The wrap counts both parts: 0.05 s before the end and 0.05 s after the start.
        {"wrapped", 10.0f, 1.0f, {{0.95f, 0.05f}}, {1}, 0.0f},
        {"negative rate", -10.0f, 1.0f, {{0.0f, 0.5f}}, {0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const EmissionModule module = RateModule(c.rate);
        ParticleEmissionState state = FreshState();
        for (size_t i = 0; i < c.windows.size(); ++i)
        {
            int rateCount = -1;
            const int total = module.CountRateOverTime(state, rateCount, c.windows[i].first, c.windows[i].second, c.duration);
            EXPECT_EQ(rateCount, c.counts[i]) << "step " << i;
            EXPECT_EQ(total, c.counts[i]) << "no bursts";
        }
        EXPECT_NEAR(state.fraction, c.fractionAfter, 1e-4f);
        EXPECT_EQ(DrawsTaken(state), static_cast<int>(c.windows.size())) << "one draw a call, whatever the rate";
    }
}

TEST(EmissionModuleTests, TheSpacingFollowsTheRateAmountOfTheStep)
{
    ParticleEmissionState state = FreshState();
    int rateCount = 0;
    RateModule(25.0f).CountRateOverTime(state, rateCount, 0.0f, 0.1f, 5.0f);
    EXPECT_NEAR(state.spacingFactor, 1.0f / 2.5f, 1e-5f);
    RateModule(0.0f).CountRateOverTime(state, rateCount, 0.1f, 0.2f, 5.0f);
    EXPECT_EQ(state.spacingFactor, 1.0f) << "a step with next to nothing spaces as one";
}

TEST(EmissionModuleTests, BurstCountsFollowTheirThreeCases)
{
    struct Case
    {
        int minCount;
        int maxCount;
        std::set<int> seen;
        int drawsPerBurst;
    };
    const Case cases[] = {
        {5, 5, {5}, 1},
        {2, 4, {2, 3, 4}, 1},
        // Counts a script wrote the wrong way round: min 10, max 5 gives 7 to 10; min 6, max 5 gives 6.
        {10, 5, {7, 8, 9, 10}, 1},
        {6, 5, {6}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minCount << ".." << c.maxCount);
        EmissionModule module = RateModule(0.0f);
        module.burstCount = 1;
        module.burstTime[0] = 0.0f;
        module.burstMinCount[0] = c.minCount;
        module.burstMaxCount[0] = c.maxCount;
        ParticleEmissionState state = FreshState();
        std::set<int> seen;
        constexpr int kTries = 40;
        for (int n = 0; n < kTries; ++n)
            seen.insert(module.CountBursts(state, 0.0f, 0.1f));
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(DrawsTaken(state), c.drawsPerBurst * kTries);
    }
}

TEST(EmissionModuleTests, BurstsFireOnceInTheWindowOfTheirTime)
{
    EmissionModule module = RateModule(0.0f);
    module.burstCount = 2;
    module.burstTime[0] = 0.0f;
    module.burstTime[1] = 1.0f;
    for (int i = 0; i < 2; ++i)
        module.burstMinCount[i] = module.burstMaxCount[i] = 10 * (i + 1);
    ParticleEmissionState state = FreshState();
    int rateCount = 0;
    // A burst at 0 fires in the cycle's first step, not in the next.
    EXPECT_EQ(module.CountRateOverTime(state, rateCount, 0.0f, 0.1f, 1.0f), 10);
    EXPECT_EQ(module.CountRateOverTime(state, rateCount, 0.1f, 0.2f, 1.0f), 0);
    EXPECT_EQ(module.CountRateOverTime(state, rateCount, 0.8f, 0.9f, 1.0f), 0);
    // The one at exactly the cycle's end fires in the wrapping step, with the one at 0 of the next cycle.
    EXPECT_EQ(module.CountRateOverTime(state, rateCount, 0.95f, 0.05f, 1.0f), 30);

    // A stored burst count past the four slots reads only the four.
    module.burstCount = 9;
    for (int i = 0; i < kMaxParticleBursts; ++i)
    {
        module.burstTime[i] = 0.0f;
        module.burstMinCount[i] = module.burstMaxCount[i] = 1;
    }
    EXPECT_EQ(module.CountBursts(state, 0.0f, 0.1f), kMaxParticleBursts);
}

TEST(EmissionModuleTests, RateOverDistanceCountsTheTravelAndSharesTheFraction)
{
    EmissionModule module = RateModule(0.0f);
    ParticleEmissionState state = FreshState();
    const Vector3f velocity(3.0f, 4.0f, 0.0f); // 5 units a second
    EXPECT_EQ(module.CountRateOverDistance(state, velocity, 0.0f, 0.1f, 5.0f), 0);
    EXPECT_EQ(DrawsTaken(state), 0) << "a zero rate takes no draw";

    SetCurveScalar(module.rateOverDistance, 3.0f); // 1.5 particles over 0.5 units
    EXPECT_EQ(module.CountRateOverDistance(state, velocity, 0.0f, 0.1f, 5.0f), 1);
    EXPECT_NEAR(state.fraction, 0.5f, 1e-5f);
    // The time rate picks the fraction up where the distance left it (0.7 + 0.5), and back.
    int rateCount = 0;
    RateModule(7.0f).CountRateOverTime(state, rateCount, 0.0f, 0.1f, 5.0f);
    EXPECT_EQ(rateCount, 1);
    EXPECT_EQ(module.CountRateOverDistance(state, velocity, 0.1f, 0.1f, 5.0f), 1);
    EXPECT_NEAR(state.fraction, 0.7f, 1e-5f);
    EXPECT_EQ(DrawsTaken(state), 3);
}
