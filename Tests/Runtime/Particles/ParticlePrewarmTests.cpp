// Prewarm: the tail left to simulate and the cycle time it starts from, sub-emitter chains (cycles
// included), the precision failure, and a prewarmed system's first frame.
#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using ParticlePrewarmTests = ParticleSystemTest;

// Matched as a substring of captured errors, so the tests that count it depend on the runtime's
// message keeping this wording.
constexpr const char* kPrecisionError = "Precision issue while prewarming particle system";
} // namespace

TEST_F(ParticlePrewarmTests, TheTailIsTheLongestLifetimeAndTheCycleStartsThatMuchBeforeItsEnd)
{
    struct Case
    {
        const char* what;
        bool looping;
        bool prewarm;
        float lifetime;
        float speed;
        float t;
        bool prepared;
        // The tail is divided by the simulation speed, while timeInCycle is not: a 2 s lifetime at
        // speed 2 gives a tail of 1 s but still starts 2 s before the end of the 5 s cycle, at 3.
        float tail;
        float timeInCycle;
    };
    // With prewarm the start wraps around the 5 s cycle: a 7 s lifetime starts at -7, which is 3
    // two cycles later. Without it, t = 7.5 and a 3 s lifetime give a start of 4.5.
    const Case cases[] = {
        {"looping prewarm", true, true, 2.0f, 1.0f, 0.0f, true, 2.0f, 3.0f},
        {"at double speed", true, true, 2.0f, 2.0f, 0.0f, true, 1.0f, 3.0f},
        {"a lifetime past the cycle", true, true, 7.0f, 1.0f, 0.0f, true, 7.0f, 3.0f},
        // Without prewarm the start cannot go before 0 and the tail is at most t.
        {"no prewarm, t within a lifetime", false, false, 3.0f, 1.0f, 1.0f, true, 1.0f, 0.0f},
        {"no prewarm, t past a lifetime", false, false, 3.0f, 1.0f, 7.5f, true, 3.0f, 4.5f},
        // Nothing of a non-looping 5 s cycle with 3 s particles is alive at 9 s.
        {"past the last particle", false, false, 3.0f, 1.0f, 9.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own system, so the state left by one PreparePrewarm call cannot
        // affect the next case.
        ParticleSystem* system = MakeSystem();
        ParticleSystemMainSettings& settings = system->GetSettings();
        settings.lengthInSec = 5.0f;
        settings.looping = c.looping;
        settings.prewarm = c.prewarm;
        settings.simulationSpeed = c.speed;
        SetConstant(system->GetInitialModule().startLifetime, c.lifetime);
        float tail = -1.0f;
        ASSERT_EQ(system->PreparePrewarm(tail, c.t), c.prepared);
        // A false return ends the case here, so the zeros in that row's last two columns are never
        // compared.
        if (!c.prepared)
            continue;
        EXPECT_NEAR(tail, c.tail, 1e-4f);
        EXPECT_NEAR(system->GetState().time, c.timeInCycle, 1e-3f);
    }
}

TEST_F(ParticlePrewarmTests, SubEmitterChainsLengthenTheTailAndCyclesEnd)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* child = MakeSystem("Child");
    ParticleSystem* grandchild = MakeSystem("Grandchild");
    SetConstant(parent->GetInitialModule().startLifetime, 2.0f);
    SetConstant(child->GetInitialModule().startLifetime, 4.0f);
    SetConstant(grandchild->GetInitialModule().startLifetime, 1.5f);
    for (ParticleSystem* system : {parent, child, grandchild})
        system->GetSubModule().enabled = true;
    parent->GetSubModule().subEmitters.push_back({child, kSubEmitterDeath, 0});
    child->GetSubModule().subEmitters.push_back({grandchild, kSubEmitterBirth, 0});
    // The argument is the parent's own lifetime, and the chain adds to it: 2 + 4 + 1.5 = 7.5. The
    // child counts with its full lifetime whether its sub-emitter fires on birth or on death.
    EXPECT_FLOAT_EQ(parent->GetSubEmitterChainLifetime(2.0f), 7.5f);

    // The grandchild emits the parent again, and the parent lists itself: each counts once a chain.
    grandchild->GetSubModule().subEmitters.push_back({parent, kSubEmitterDeath, 0});
    // These links close a long loop and a self-loop. Following them without remembering the
    // systems already in the chain would never end, and counting the parent twice would give more
    // than 7.5.
    parent->GetSubModule().subEmitters.push_back({parent, kSubEmitterDeath, 0});
    EXPECT_FLOAT_EQ(parent->GetSubEmitterChainLifetime(2.0f), 7.5f);

    ParticleSystemMainSettings& settings = parent->GetSettings();
    settings.looping = true;
    settings.prewarm = true;
    float tail = 0.0f;
    // The tail has to cover the whole chain, not just the parent's 2 s, or the grandchild's
    // particles would be missing from the prewarmed state.
    ASSERT_TRUE(parent->PreparePrewarm(tail, 0.0f));
    EXPECT_NEAR(tail, 7.5f, 1e-4f);
}

TEST_F(ParticlePrewarmTests, TimesTooLargeForTheStepAreReportedAndLeaveTheSystemStoppedAndEmpty)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemMainSettings& settings = system->GetSettings();
    settings.looping = true;
    settings.prewarm = true;
    settings.lengthInSec = 100000.0f;
    // Near 1.0e6 neighbouring floats are 0.0625 apart, so adding a step of, say, 0.02 would leave
    // the time unchanged.
    SetConstant(system->GetInitialModule().startLifetime, 1.0e6f);
    LogCapture log;
    float tail = 0.0f;
    EXPECT_FALSE(system->PreparePrewarm(tail, 0.0f));
    EXPECT_EQ(log.CountContaining(kPrecisionError, kLogTypeError), 1u);

    // A restart goes through the same prewarm and fails again. The capture still holds the first
    // error, hence the total of 2.
    system->Simulate(kParticleUpdateUseFixedStep | kParticleSimulateRestart, 0.0f);
    EXPECT_EQ(log.CountContaining(kPrecisionError, kLogTypeError), 2u);
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
}

TEST_F(ParticlePrewarmTests, ALoopingPrewarmedSystemStartsAtItsSteadyCount)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemMainSettings& settings = system->GetSettings();
    settings.looping = true;
    settings.prewarm = true;
    settings.lengthInSec = 2.0f;
    SetConstant(system->GetEmissionModule().rateOverTime, 30.0f);
    // Cullable and unchanged since play: the prewarm takes the fast-forward path.
    system->Play();
    // Checked first because a system that is not cullable would not exercise the path this test is
    // about, even if the count came out right.
    ASSERT_TRUE(system->GetState().cullable);
    // The steady count is rate times lifetime, 30 * 1 = 30, and it must be there straight after
    // Play, before any frame has run.
    EXPECT_NEAR(system->GetStorage().Count(), 30, 2) << "one second of particles of one second";
    // Particles that expired during the skipped time must already be gone, not merely hidden in a
    // plausible count.
    for (int i = 0; i < system->GetStorage().Count(); ++i)
        EXPECT_LE(system->GetStorage().agePercent[i], kParticleMaxAgePercent);
    const int prewarmed = system->GetStorage().Count();
    // Births and deaths now have to balance: a prewarm that bunched the ages together would let
    // the count drift from its starting value.
    PlayFrames(30);
    EXPECT_NEAR(system->GetStorage().Count(), prewarmed, 2) << "and stays there";
}
