/*
 * Drives whole particle frames through the manager and checks how far particles have moved. Update
 * starts jobs for the listed systems, and FinishUpdate or the particle interface's wait brings
 * them to an end; positions are read after that, except for an interacting system, which is done
 * when Update returns. The fixture's particle moves at 1 unit a second, so its x is the simulated
 * time in seconds. The manager's list is shared state: deactivation, or losing the last particle
 * after a stop, takes a system out and may reorder the rest.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
class ParticleSystemManagerTests : public ParticleSystemTest
{
protected:
    // A playing system with one particle at x 0 moving along x at 1 unit a second.
    ParticleSystem* MakeMovingSystem(const char* name, float lifetime = 100.0f)
    {
        ParticleSystem* system = MakeSystem(name);
        // The module gets the same lifetime as the hand-made particle, so both agree on how long
        // the system can live.
        SetConstant(system->GetInitialModule().startLifetime, lifetime);
        system->Play();
        AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), lifetime}});
        return system;
    }
    float FrameDelta() const { return clock.time->GetDeltaTime(); }
};
} // namespace

TEST_F(ParticleSystemManagerTests, SlotsSixtyAndSeventyRunAFrameOfEveryListedSystem)
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    ASSERT_NE(loop.entries[kLoopParticleUpdate], nullptr);
    ASSERT_NE(loop.entries[kLoopParticleLateUpdate], nullptr);
    ParticleSystem* a = MakeMovingSystem("A");
    ParticleSystem* b = MakeMovingSystem("B");
    const float dt = FrameDelta();
    // A zero delta would start no jobs, and the checks below would fail for the wrong reason.
    ASSERT_GT(dt, 0.0f);

    loop.entries[kLoopParticleUpdate]();
    EXPECT_TRUE(manager->JobsInFlight());
    // The first slot leaves jobs running; positions are read after the second has waited for them.
    loop.entries[kLoopParticleLateUpdate]();
    EXPECT_FALSE(manager->JobsInFlight());
    EXPECT_NEAR(a->GetStorage().positionX[0], dt, 1e-6f);
    EXPECT_NEAR(b->GetStorage().positionX[0], dt, 1e-6f);
    EXPECT_EQ(a->GetFrameDelta(), dt);

    // The end of a scene's integration runs both passes; the particle interface's wait finishes jobs.
    EngineCallbackTable::Instance().afterSceneLoad().Invoke();
    EXPECT_FALSE(manager->JobsInFlight());
    // The clock has not advanced, so the same dt is applied again: x goes from dt to 2 dt.
    EXPECT_NEAR(a->GetStorage().positionX[0], 2.0f * dt, 1e-6f);
    if (IParticleSystem* particles = GetIParticleSystem())
    {
        manager->Update();
        particles->WaitForParticleJobs();
        EXPECT_FALSE(manager->JobsInFlight());
        EXPECT_NEAR(a->GetStorage().positionX[0], 3.0f * dt, 1e-6f);
    }
}

TEST_F(ParticleSystemManagerTests, NothingRunsWithoutAFrameDelta)
{
    ParticleSystem* system = MakeMovingSystem("Still");
    // A time scale of 0 gives the frame no delta.
    clock.time->SetTimeScale(0.0f);
    clock.Advance(kFrame);
    ASSERT_EQ(FrameDelta(), 0.0f);
    manager->Update();
    EXPECT_FALSE(manager->JobsInFlight());
    manager->FinishUpdate();
    EXPECT_EQ(system->GetStorage().positionX[0], 0.0f);
    // Skipping the frame must not drop the system from the list.
    EXPECT_NE(system->GetManagerIndex(), -1);
    clock.time->SetTimeScale(1.0f);
}

// The frame after a level load only counts: its delta keeps the last frame's value, yet no time
// passes, and neither does any particle move; the frame after it moves them by its nominal step.
TEST_F(ParticleSystemManagerTests, AFrameThatOnlyCountsMovesNoParticle)
{
    ParticleSystem* system = MakeMovingSystem("Loaded");
    clock.time->DidLoadLevel();
    clock.Advance(kFrame);
    // With a positive delta, the manager must skip this frame for another reason than a zero
    // delta.
    ASSERT_GT(FrameDelta(), 0.0f);
    manager->Update();
    manager->FinishUpdate();
    EXPECT_EQ(system->GetStorage().positionX[0], 0.0f);
    clock.Advance(kFrame);
    manager->Update();
    manager->FinishUpdate();
    EXPECT_NEAR(system->GetStorage().positionX[0], FrameDelta(), 1e-6f);
}

TEST_F(ParticleSystemManagerTests, InteractingSystemsFinishBeforeUpdateReturns)
{
    ParticleSystem* colliding = MakeMovingSystem("Colliding");
    // An enabled collision module is what makes the system interacting, so Update waits for its
    // job.
    colliding->GetCollisionModule().enabled = true;
    manager->Update();
    // Its job is done while the others may still run; its end pass waits for the sync like all.
    EXPECT_NEAR(colliding->GetStorage().positionX[0], FrameDelta(), 1e-6f);
    EXPECT_TRUE(manager->JobsInFlight());
    manager->FinishUpdate();
}

// Removal fills the gap with the last entry: First, Middle, Last at 0, 1, 2 become Last, Middle at
// 0, 1. The moved system must learn its new index, or a later removal would hit the wrong entry.
TEST_F(ParticleSystemManagerTests, DeactivatedSystemsLeaveAndTheOneMovedInIsStillUpdated)
{
    ParticleSystem* first = MakeMovingSystem("First");
    ParticleSystem* middle = MakeMovingSystem("Middle");
    ParticleSystem* last = MakeMovingSystem("Last");
    first->GetGameObjectPtr()->Deactivate(0);
    ASSERT_EQ(first->GetManagerIndex(), -1);
    EXPECT_EQ(last->GetManagerIndex(), 0);
    EXPECT_EQ(middle->GetManagerIndex(), 1);
    manager->Update();
    manager->FinishUpdate();
    EXPECT_NEAR(last->GetStorage().positionX[0], FrameDelta(), 1e-6f);
    EXPECT_NEAR(middle->GetStorage().positionX[0], FrameDelta(), 1e-6f);
    EXPECT_EQ(manager->GetSystems().size(), 2u);
}

TEST_F(ParticleSystemManagerTests, StoppedSystemsRunUntilTheirLastParticleDies)
{
    ParticleSystem* system = MakeMovingSystem("Fading", 0.025f);
    system->Stop(true);
    ASSERT_NE(system->GetManagerIndex(), -1);
    manager->Update();
    manager->FinishUpdate();
    // One frame of 1/60 s ages the 0.025 s particle to two thirds: still listed, still playing.
    EXPECT_EQ(system->GetStorage().Count(), 1);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
    // The second frame brings the age to 1/30 s, about 0.033, past the lifetime of 0.025. The
    // particle dies, and with emission stopped nothing is left to keep the system playing or
    // listed.
    clock.Advance(kFrame);
    manager->Update();
    manager->FinishUpdate();
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    EXPECT_EQ(system->GetManagerIndex(), -1);
}

// The two sizes lie on either side of kMaxSortedJobs. Up to the limit the jobs are ordered by
// falling particle count; with one more the order stays as it was built.
TEST_F(ParticleSystemManagerTests, AtMostSixtyFourJobsStartWithTheMostParticles)
{
    for (int systemCount : {64, 65})
    {
        std::vector<ParticleSystem*> systems;
        std::vector<JobListEntry> jobs;
        for (int i = 0; i < systemCount; ++i)
        {
            auto* system = NewObject<ParticleSystem>();
            // Counts run from 0 to 6 and repeat, so neighbours may tie and the check allows equal
            // counts.
            std::vector<TestParticle> particles(static_cast<size_t>(i % 7), TestParticle{});
            AddTestParticles(system->GetStorage(), particles);
            systems.push_back(system);
            jobs.push_back(JobListEntry{&ParticleSystemUpdateJob, system});
        }
        OrderUpdateJobs(jobs.data(), systemCount);
        for (int i = 0; i + 1 < systemCount; ++i)
        {
            const int here = static_cast<ParticleSystem*>(jobs[i].userData)->GetStorage().Count();
            const int next = static_cast<ParticleSystem*>(jobs[i + 1].userData)->GetStorage().Count();
            if (systemCount <= ParticleSystemManager::kMaxSortedJobs)
                EXPECT_GE(here, next) << i;
            else
                EXPECT_EQ(jobs[i].userData, systems[static_cast<size_t>(i)]) << i;
        }
        // Made with NewObject rather than the fixture's MakeSystem, so the test frees them itself.
        for (ParticleSystem* system : systems)
            DestroyAndFreeObject(system);
    }
}

// With no jobs, passing false leaves the fence at 5 and passing true brings it to 0. The first
// sync simulates nothing, so x stays 0 although the system is playing.
TEST_F(ParticleSystemManagerTests, SyncWithoutJobsOnlyWaitsOnTheRenderFenceWhenAsked)
{
    ParticleSystem* system = MakeMovingSystem("Idle");
    manager->SetRenderFence(5);
    manager->SyncJobs(false);
    EXPECT_EQ(manager->GetRenderFence(), 5u);
    EXPECT_EQ(system->GetStorage().positionX[0], 0.0f);
    manager->SyncJobs(true);
    EXPECT_EQ(manager->GetRenderFence(), 0u);
}
