#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/Random.h"

class ParticleSystem;

// Drives every listed particle system once a frame: the begin passes on the main thread in slot 60,
// one update job per system, the end passes at the next SyncJobs (slot 70 at the latest). Main thread.
class ParticleSystemManager
{
public:
    // Job batches of at most this many systems start the ones with most particles first.
    static constexpr int kMaxSortedJobs = 64;

    ParticleSystemManager();
    ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    void Update();
    void FinishUpdate();
    // Waits for the update jobs and runs the end passes; every reader or writer of particle data
    // outside the jobs calls it first.
    void SyncJobs(bool waitForRenderFence);
    void WaitForRenderFence();
    // Shares the quality level's collision queries among the systems that collide with the world
    // this frame: high quality takes one per particle, the others split the budget. Before the jobs.
    void DistributeCollisionBudget();

    void Add(ParticleSystem& system);
    void Remove(ParticleSystem& system);

    const dynamic_array<ParticleSystem*>& GetSystems() const { return m_Systems; }
    bool JobsInFlight() const { return m_JobsInFlight; }
    uint32_t GetRenderFence() const { return m_RenderFence; }
    void SetRenderFence(uint32_t fence) { m_RenderFence = fence; }
    RandomState& GetRandom() { return m_Random; }
    // Puts the particle lights into the light-culling callbacks once; the destructor takes them out.
    void RegisterLightsCullingCallback();
    bool LightsCullingCallbackRegistered() const { return m_LightsCallbackRegistered; }

private:
    dynamic_array<ParticleSystem*> m_Systems;
    JobTicket m_InteractingJobs;
    JobTicket m_OtherJobs;
    uint32_t m_RenderFence = 0;
    bool m_JobsInFlight = false;
    bool m_LightsCallbackRegistered = false;
    RandomState m_Random;
};

// Null before the particle system class starts and after its cleanup.
ParticleSystemManager* GetParticleSystemManagerPtr();
void CreateParticleSystemManager();
void DestroyParticleSystemManager();

// The job function of one system's update.
void ParticleSystemUpdateJob(void* system);
// Larger particle count first.
bool CompareParticleCountDescending(const ParticleSystem* a, const ParticleSystem* b);
// Update jobs of at most kMaxSortedJobs systems start with the most particles; longer lists keep their order.
void OrderUpdateJobs(JobListEntry* jobs, int count);

// Slot 60 runs the manager's Update, slot 70 its FinishUpdate; the end of a scene's integration runs
// both. The class start-up installs them, its cleanup takes them out.
void InstallParticleSystemLoopHooks();
void UninstallParticleSystemLoopHooks();
