// A firework's whole frame (the manager's update and end passes) against one system holding the same
// number of particles without sub-emitters. The firework keeps 100 rockets alive; each leaves sparks
// through a birth child and bursts through a death child, so the frame runs the birth pass over every
// rocket, queues and emits the sub-emissions and updates both children.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Tests/Common/ManualFrameClock.h"

namespace
{
constexpr double kFrame = 1.0 / 60.0;
constexpr float kRocketLifetime = 1.0f;
constexpr int kRockets = 100;
constexpr float kSparksPerSecond = 30.0f;
constexpr float kSparkLifetime = 0.5f;
constexpr int kBurstSparks = 20;
constexpr float kBurstLifetime = 1.0f;
// Frames for the counts to settle: a rocket's and a burst's life, and some.
constexpr int kWarmUpFrames = 180;

// The manager, the job system and a manual clock, as a player frame has them.
class FrameRig
{
public:
    FrameRig()
    {
        BehaviourBench::StartBenchScriptRuntime();
        m_OwnsJobs = !JobSystemExists();
        if (m_OwnsJobs)
            CreateJobSystem(2);
        m_Clock.Install(kFrame);
    }
    ~FrameRig()
    {
        GetParticleSystemManagerPtr()->SyncJobs(false);
        for (GameObject* gameObject : m_Objects)
            DestroyObjectChecked(gameObject, true);
        m_Clock.Remove();
        if (m_OwnsJobs)
            DestroyJobSystem();
    }
    // A looping world-space system of `lifetime` emitting `rate` a second from its origin, still.
    ParticleSystem* MakeSystem(const char* name, float lifetime, float rate)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform", "ParticleSystem"});
        m_Objects.push_back(gameObject);
        auto* system = gameObject->GetComponent<ParticleSystem>();
        system->Stop(false);
        ParticleSystemMainSettings& settings = system->GetSettings();
        settings.playOnAwake = false;
        settings.autoRandomSeed = false;
        settings.looping = true;
        settings.moveWithTransform = kParticleSpaceWorld;
        InitialModule& initial = system->GetInitialModule();
        initial.maxNumParticles = 100000;
        initial.startLifetime.SetConstant(lifetime);
        initial.startSpeed.SetConstant(2.0f);
        initial.gravityModifier.SetConstant(0.0f);
        system->GetEmissionModule().rateOverTime.SetConstant(rate);
        return system;
    }
    void Frame()
    {
        m_Clock.Advance(kFrame);
        ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
        manager.Update();
        manager.FinishUpdate();
    }

private:
    ManualFrameClock m_Clock;
    std::vector<GameObject*> m_Objects;
    bool m_OwnsJobs = false;
};

int TotalCount(std::initializer_list<const ParticleSystem*> systems)
{
    int total = 0;
    for (const ParticleSystem* system : systems)
        total += system->GetStorage().Count();
    return total;
}

void BM_FireworkFrame100Rockets(benchmark::State& state)
{
    FrameRig rig;
    ParticleSystem* rockets = rig.MakeSystem("Rockets", kRocketLifetime, kRockets / kRocketLifetime);
    ParticleSystem* sparks = rig.MakeSystem("Sparks", kSparkLifetime, kSparksPerSecond);
    ParticleSystem* burst = rig.MakeSystem("Burst", kBurstLifetime, 0.0f);
    EmissionModule& emission = burst->GetEmissionModule();
    emission.burstCount = 1;
    emission.burstMinCount[0] = emission.burstMaxCount[0] = kBurstSparks;
    SubModule& sub = rockets->GetSubModule();
    sub.enabled = true;
    sub.subEmitters[0] = {sparks, kSubEmitterBirth, kSubEmitterInheritColor};
    sub.subEmitters.push_back({burst, kSubEmitterDeath, kSubEmitterInheritColor});
    rockets->Play();
    for (int i = 0; i < kWarmUpFrames; ++i)
        rig.Frame();
    for (auto _ : state)
        rig.Frame();
    state.counters["rockets"] = rockets->GetStorage().Count();
    state.counters["particles"] = TotalCount({rockets, sparks, burst});
}
BENCHMARK(BM_FireworkFrame100Rockets)->Unit(benchmark::kMicrosecond);

// The firework's settled particle count (rockets, sparks and bursts) in one system.
void BM_OneSystemFrameSameCount(benchmark::State& state)
{
    constexpr float kLifetime = 1.0f;
    const float sparks = kRockets * kSparksPerSecond * kSparkLifetime;
    const float bursts = kRockets / kRocketLifetime * kBurstSparks * kBurstLifetime;
    FrameRig rig;
    ParticleSystem* system = rig.MakeSystem("Plain", kLifetime, (kRockets + sparks + bursts) / kLifetime);
    system->Play();
    for (int i = 0; i < kWarmUpFrames; ++i)
        rig.Frame();
    for (auto _ : state)
        rig.Frame();
    state.counters["particles"] = system->GetStorage().Count();
}
BENCHMARK(BM_OneSystemFrameSameCount)->Unit(benchmark::kMicrosecond);
} // namespace
