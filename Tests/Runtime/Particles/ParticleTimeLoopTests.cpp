// The time loop: its sub-steps for a backlog, the start delay, rate and burst emission per sub-step,
// a bad backlog, and the fast-forward's queue and flush.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Starts a looping, shapeless system with both emission rates at zero, so whatever a test counts
// comes from what that test switches on. The tests below mostly bypass the frame update: they
// write pendingTime themselves and call RunTimeLoop, which makes the backlog and the step size
// exact inputs.
class ParticleTimeLoopTests : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first, since it sets up the job system, the clock and the
        // manager that a playing system works with.
        ParticleSystemTest::SetUp();
        system = MakeSystem();
        system->Play();
        ASSERT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
    }

    // The sub-steps a loop took: each takes one emission draw while the module is on.
    int SubStepsOf(float pending, float step)
    {
        ParticleSystemRuntimeState& state = system->GetState();
        // Puts the emission generator in a known state, so the reference generator below, seeded
        // alike, can be stepped until it catches up.
        state.emissionState.Reset(kDrawSeed);
        state.pendingTime = pending;
        system->RunTimeLoop(system->GetStorage(), 0, step);
        RandomState reference;
        RandomState::Seed(reference, kDrawSeed);
        // Counts draws by replay: n is compared before the reference advances, so no draw gives 0
        // and three draws give 3. A generator that matches none of the first 1000 states gives -1,
        // which no expectation accepts.
        for (int n = 0; n < 1000; ++n, reference.Get())
            if (reference.x == state.emissionState.random.x && reference.w == state.emissionState.random.w)
                return n;
        return -1;
    }

    static constexpr uint32_t kDrawSeed = 5;
    ParticleSystem* system = nullptr;
};
} // namespace

TEST_F(ParticleTimeLoopTests, ABacklogIsConsumedInCoarseSubStepsFirst)
{
    struct Case
    {
        float pending;
        float step;
        float length;
        int subSteps;
        float left;
    };
    // The coarse phase ends once the backlog is no longer above 5 s. Row one: eight 1 s steps take
    // 12.5 to 4.5, then 36 of 0.125 finish it. Row two: thirteen 0.2 s steps reach 4.9, and 39
    // fine ones leave 0.025. Row three: fifteen 0.5 s steps land on 5.0 exactly, so 40 fine ones
    // follow. The last row is shorter than one step and stays queued for a later frame.
    const Case cases[] = {
        // Above 10 s steps of min(length, 1), kept below 10 s since they exceed 0.2, then the step.
        {12.5f, 0.125f, 5.0f, 8 + 36, 0.0f},
        // Above 5 s steps of min(length, 0.2).
        {7.5f, 0.125f, 5.0f, 13 + 39, 0.025f},
        // A short cycle bounds the coarse step.
        {12.5f, 0.125f, 0.5f, 15 + 40, 0.0f},
        {0.1f, 0.125f, 5.0f, 0, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pending << " s in steps of " << c.step << ", cycle " << c.length);
        system->GetSettings().lengthInSec = c.length;
        EXPECT_EQ(SubStepsOf(c.pending, c.step), c.subSteps);
        // The tolerance is for the 0.2 s steps, which have no exact float value and build up
        // rounding; 0.125, 0.5 and 1 subtract exactly.
        EXPECT_NEAR(system->GetState().pendingTime, c.left, 1e-3f);
    }
}

TEST_F(ParticleTimeLoopTests, ANonFiniteBacklogIsDroppedAndTheNextFrameRuns)
{
    // Neither value can be worked off by subtracting steps, so the loop must discard the backlog
    // rather than iterate on it.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(SubStepsOf(bad, 0.02f), 0);
        EXPECT_EQ(system->GetState().pendingTime, 0.0f);
        // A normal backlog straight afterwards shows that nothing non-finite stayed behind in the
        // state. 0.04f is exactly twice 0.02f, so two sub-steps use it up without a rounding
        // remainder.
        EXPECT_EQ(SubStepsOf(0.04f, 0.02f), 2);
    }
}

TEST_F(ParticleTimeLoopTests, TheRateEmitsEverySubStepAndSettlesAfterOneLifetime)
{
    SetConstant(system->GetEmissionModule().rateOverTime, 120.0f);
    // 60 frames a second, one sub-step each: two particles every frame, across two wraps of the
    // five-second cycle, however the cycle times round.
    constexpr float kStep = 1.0f / 60.0f;
    // The 660 frames cover 11 s, so a 100 s lifetime keeps particles from dying and the count
    // grows by births alone. The limit of 2000 stays clear of the 1320 expected.
    SetConstant(system->GetInitialModule().startLifetime, 100.0f);
    system->GetInitialModule().maxNumParticles = 2000;
    // The wraps at 5 s and 10 s fall inside the 11 s run only with this cycle length, so the
    // default is checked instead of assumed.
    ASSERT_EQ(system->GetSettings().lengthInSec, 5.0f);
    int previous = 0;
    std::vector<int> uneven;
    for (int frame = 0; frame < 660; ++frame)
    {
        system->UpdateImmediate(0, 0, kStep);
        const int count = system->GetStorage().Count();
        // Frames that miss are collected rather than reported one by one, so a drift in the
        // emission remainder gives one message with its first frame.
        if (count - previous != 2)
            uneven.push_back(frame);
        previous = count;
    }
    // The streamed operands are evaluated only when the expectation fails, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(uneven.empty()) << uneven.size() << " frames counted other than 2, the first " << uneven.front();
    EXPECT_EQ(previous, 1320);

    system->Clear();
    SetConstant(system->GetInitialModule().startLifetime, 1.0f);
    // Two seconds, twice the lifetime, lets births and deaths balance: 120 per second times 1 s is
    // 120. The tolerance of 2 is one frame's worth of births.
    for (int frame = 0; frame < 120; ++frame)
        system->UpdateImmediate(0, 0, kStep);
    EXPECT_NEAR(system->GetStorage().Count(), 120, 2) << "a one-second lifetime holds one second of particles";
}

TEST_F(ParticleTimeLoopTests, NothingIsEmittedWhileTheStartDelayRuns)
{
    SetConstant(system->GetEmissionModule().rateOverTime, 100.0f);
    SetConstant(system->GetSettings().startDelay, 0.5f);
    // The system from SetUp is already playing, so it is restarted with the delay in place. The
    // remaining delay is then written out as well, which fixes the starting value for the
    // arithmetic below.
    system->Stop(false);
    system->Play();
    ParticleSystemRuntimeState& state = system->GetState();
    state.startDelayLeft = 0.5f;
    // The first 0.3 s leaves 0.2 s of delay and the second uses that up. The 0.1 s left over from
    // the second is not passed on to the cycle, so time is still exactly 0 after both.
    for (int n = 0; n < 2; ++n)
    {
        state.pendingTime = 0.3f;
        system->RunTimeLoop(system->GetStorage(), 0, 0.3f);
        EXPECT_EQ(system->GetStorage().Count(), 0) << "sub-step " << n;
        EXPECT_EQ(state.time, 0.0f);
    }
    // With the delay spent, a whole sub-step counts: time becomes 0.3 and 100 per second yields
    // about 30 particles.
    state.pendingTime = 0.3f;
    system->RunTimeLoop(system->GetStorage(), 0, 0.3f);
    EXPECT_NEAR(state.time, 0.3f, 1e-6f);
    EXPECT_NEAR(system->GetStorage().Count(), 30, 1);
}

TEST_F(ParticleTimeLoopTests, ANonLoopingSystemSkipsTheBurstOfItsLastSubStep)
{
    ParticleSystemMainSettings& settings = system->GetSettings();
    settings.looping = false;
    settings.lengthInSec = 1.0f;
    EmissionModule& emission = system->GetEmissionModule();
    emission.burstCount = 2;
    emission.burstTime[0] = 0.0f;
    emission.burstTime[1] = 0.95f;
    // Equal minimum and maximum counts take chance out of the bursts, and the different sizes 5
    // and 7 tell which one fired. The 10 s lifetime set below keeps the first burst alive to be
    // counted.
    emission.burstMinCount[0] = emission.burstMaxCount[0] = 5;
    emission.burstMinCount[1] = emission.burstMaxCount[1] = 7;
    SetConstant(system->GetInitialModule().startLifetime, 10.0f);
    ParticleSystemRuntimeState& state = system->GetState();
    state.pendingTime = 0.125f;
    system->RunTimeLoop(system->GetStorage(), 0, 0.125f);
    EXPECT_EQ(system->GetStorage().Count(), 5) << "the burst at 0 fires in the first sub-step";
    // Seven sub-steps of 0.125 bring the time from 0.125 to exactly 1.0. The last one covers 0.875
    // to 1.0, which contains the burst at 0.95, yet reaching the end of the cycle stops emission
    // before that burst is looked at.
    state.pendingTime = 0.875f;
    system->RunTimeLoop(system->GetStorage(), 0, 0.125f);
    EXPECT_EQ(system->GetStorage().Count(), 5) << "the sub-step reaching the end stops before it emits";
    EXPECT_TRUE(state.emissionStopped);
}

TEST_F(ParticleTimeLoopTests, TheFastForwardQueueStaysUnderTheLimitAndFlushesInClosedForm)
{
    system->GetInitialModule().maxNumParticles = 10;
    // The first request is cut from 25 to the limit of 10. The second then finds no room left and
    // adds no record, not even one with a count of zero.
    system->QueueDeferredEmission(0, 25, 0.0f, 0.1f);
    system->QueueDeferredEmission(0, 4, 0.0f, 0.1f);
    // Held by reference, so the later checks on size see what each flush did to the live queue.
    const dynamic_array<TimedEmissionRecord>& queue = system->GetState().deferredEmissions;
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].count, 10u);

    // Ten particles at speed 2 along the emitter's z, 0.5 s old.
    SetConstant(system->GetInitialModule().startSpeed, 2.0f);
    SetConstant(system->GetInitialModule().startLifetime, 1.0f);
    // Ageing touches the queued record, and the flush then computes the particles directly from
    // that age: 2 x 0.5 s gives z = 1, and 0.5 s of a 1 s life gives 50 percent.
    system->AgeDeferredEmissions(0.5f);
    ParticleStorage& storage = system->GetStorage();
    system->FlushDeferredEmissions(storage);
    ASSERT_EQ(storage.Count(), 10);
    for (int i = 0; i < storage.Count(); ++i)
    {
        EXPECT_NEAR(storage.positionZ[i], 1.0f, 1e-5f);
        EXPECT_NEAR(storage.velocityZ[i], 2.0f, 1e-5f);
        EXPECT_NEAR(storage.agePercent[i], 50.0f, 1e-3f);
    }
    EXPECT_EQ(queue.size(), 1u) << "a record that made particles stays until they are cleared";

    // Past their lifetime they are gone, and so is the record.
    system->AgeDeferredEmissions(1.0f);
    // The record is now 1.5 s old against a 1 s lifetime. The storage is emptied first so that a
    // count of 0 afterwards comes from the flush making nothing.
    storage.Resize(0);
    system->FlushDeferredEmissions(storage);
    EXPECT_EQ(storage.Count(), 0);
    EXPECT_TRUE(queue.empty());
}

TEST_F(ParticleTimeLoopTests, EachQueuedRecordAgesOnlyFromWhenItWasQueued)
{
    SetConstant(system->GetInitialModule().startLifetime, 4.0f);
    system->QueueDeferredEmission(0, 4, 0.0f, 0.1f);
    // This time passes before the second record exists, so only the first may take it: 0.5 + 0.25
    // = 0.75 s against 0.25 s, or 18.75 and 6.25 percent of the 4 s lifetime.
    system->AgeDeferredEmissions(0.5f);
    system->QueueDeferredEmission(0, 4, 0.5f, 0.1f);
    system->AgeDeferredEmissions(0.25f);
    ParticleStorage& storage = system->GetStorage();
    system->FlushDeferredEmissions(storage);
    ASSERT_EQ(storage.Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(storage.agePercent[i], (i < 4 ? 0.75f : 0.25f) / 4.0f * 100.0f, 1e-3f) << i;
    // A second flush of the same records after more time rebuilds them older, not twice aged.
    system->AgeDeferredEmissions(1.0f);
    // The count stays at 8 because a repeated flush replaces what the records made before instead
    // of appending. Ages are 1.75 s and 1.25 s, giving 43.75 and 31.25 percent.
    system->FlushDeferredEmissions(storage);
    ASSERT_EQ(storage.Count(), 8);
    EXPECT_NEAR(storage.agePercent[0], 1.75f / 4.0f * 100.0f, 1e-3f);
    EXPECT_NEAR(storage.agePercent[7], 1.25f / 4.0f * 100.0f, 1e-3f);
}

TEST(ParticleCycleTimeTests, TheCycleWrapsOnceWhenLoopingAndStopsAtItsEndOtherwise)
{
    struct Case
    {
        bool looping;
        float time;
        float step;
        float expected;
        int loops;
    };
    // Looping subtracts one length at most, and only when the time is above it: 4.9 + 0.2 = 5.1
    // becomes 0.1, while 4.9 + 12 = 16.9 becomes 11.9 with one loop counted. Without looping the
    // time is clamped to the length and no loop is counted.
    const Case cases[] = {
        {true, 4.9f, 0.2f, 0.1f, 1},
        // A step longer than a cycle wraps once and stays above the length until the next.
        {true, 4.9f, 12.0f, 11.9f, 1},
        {true, 4.8f, 0.2f, 5.0f, 0}, // at the length exactly: no wrap
        {false, 4.9f, 12.0f, 5.0f, 0},
        {false, 5.0f, 0.2f, 5.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.looping ? "looping " : "once ") << c.time << " + " << c.step);
        ParticleSystemRuntimeState state;
        state.time = c.time;
        state.AdvanceCycleTime(c.step, 5.0f, c.looping);
        EXPECT_NEAR(state.time, c.expected, 1e-5f);
        EXPECT_EQ(state.loopCount, c.loops);
    }
}

TEST_F(ParticleTimeLoopTests, AWorldSpaceSystemsNewParticlesInheritTheEmittersVelocity)
{
    system->GetSettings().moveWithTransform = kParticleSpaceWorld;
    SetConstant(system->GetInitialModule().startSpeed, 1.0f);
    InheritVelocityModule& inherit = system->GetInheritVelocityModule();
    inherit.EnableConstant(0.5f);
    // The velocity is written straight into the state, so the test needs neither a moving
    // transform nor a frame. Half of 4 along x gives 2, while the start speed of 1 goes along z
    // because the system has no shape.
    system->GetState().emitterVelocity = Vector3f(4.0f, 0.0f, 0.0f);
    system->Emit(3);
    const ParticleStorage& storage = system->GetStorage();
    ASSERT_EQ(storage.Count(), 3);
    for (int i = 0; i < storage.Count(); ++i)
    {
        EXPECT_NEAR(storage.velocityX[i], 2.0f, 1e-5f) << "half the emitter's velocity";
        EXPECT_NEAR(storage.velocityZ[i], 1.0f, 1e-5f) << "on top of the start speed";
    }
    // A local-space system inherits nothing.
    system->GetStorage().Resize(0);
    // The module stays enabled and the emitter velocity stays at 4, so the simulation space is the
    // one thing that can bring the inherited part to zero.
    system->GetSettings().moveWithTransform = kParticleSpaceLocal;
    system->Emit(1);
    EXPECT_EQ(system->GetStorage().velocityX[0], 0.0f);
}
