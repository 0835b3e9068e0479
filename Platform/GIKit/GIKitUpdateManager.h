#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/GIKit/GIKitCommands.h"
#include "Platform/GIKit/GIKitSystems.h"
#include "Platform/GIKit/GIKitThreadGroup.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace GIKit
{
struct LightSet
{
    std::map<GeoGuid, DirectionalLight> directional;
    std::map<GeoGuid, PointLight> point;
    std::map<GeoGuid, Spotlight> spot;
};

// The worker's state: everything the solve reads. Only the thread that runs the commands (the
// update thread, or the caller without one) touches it.
class Worker
{
public:
    explicit Worker(IThreadGroup* threadGroup) : m_ThreadGroup(threadGroup) {}
    ~Worker();

    BaseSystem* FindSystem(GeoGuid guid) const;
    BaseProbeSet* FindProbeSet(GeoGuid guid) const;
    template <class Target>
    Target* Find(GeoGuid guid) const;

    void AddSystem(BaseSystem* system);
    void RemoveSystem(GeoGuid guid);
    void AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(GeoGuid guid);
    void UpdateLight(GeoGuid guid, const DirectionalLight& light);
    void UpdateLight(GeoGuid guid, const PointLight& light);
    void UpdateLight(GeoGuid guid, const Spotlight& light);
    void RemoveLight(GeoGuid guid);
    void SetEnvironment(const EnvironmentState& environment) { m_Environment = environment; }
    // Systems solved per update, taken in turn (0 or less: all).
    void SetSystemsPerUpdate(int count) { m_SystemsPerUpdate = count; }
    // The next update solves count systems whatever the limit (-1: every system).
    void ForceNextUpdate(int count) { m_ForcedCount = count; }
    void SetSettings(const SolveSettings& settings) { m_Settings = settings; }

    // One radiosity update of every system and probe set, spread over the thread group.
    void RunUpdate();
    // One item of the current phase; false when none is left.
    bool ThreadStep(int threadIndex);

    size_t GetSystemCount() const { return m_Systems.size(); }
    const LightSet& GetLights() const { return m_Lights; }
    const EnvironmentState& GetEnvironment() const { return m_Environment; }

    // Handed to every task of a parallel step; none unless the application sets one.
    ILimiter* m_Limiter = nullptr;

private:
    enum class Phase
    {
        kClusters,
        kOutput,
    };
    void RunPhase(Phase phase);

    IThreadGroup* m_ThreadGroup;
    std::vector<BaseSystem*> m_Systems;
    // The systems of the update in progress.
    std::vector<BaseSystem*> m_Batch;
    size_t m_NextSystem = 0;
    int m_SystemsPerUpdate = 0;
    int m_ForcedCount = 0;
    std::vector<BaseProbeSet*> m_ProbeSets;
    LightSet m_Lights;
    EnvironmentState m_Environment;
    SolveSettings m_Settings;
    Phase m_Phase = Phase::kClusters;
    std::atomic<size_t> m_NextItem{0};
};

template <>
inline BaseSystem* Worker::Find<BaseSystem>(GeoGuid guid) const
{
    return FindSystem(guid);
}

template <>
inline BaseProbeSet* Worker::Find<BaseProbeSet>(GeoGuid guid) const
{
    return FindProbeSet(guid);
}

template <class Target, class Value>
void SetParameterCommand<Target, Value>::Execute(Worker& worker) const
{
    if (Target* target = worker.Find<Target>(m_Guid))
        (target->*m_Setter)(m_Value);
}

template <class Light>
void UpdateLightCommandGeneric<Light>::Execute(Worker& worker) const
{
    worker.UpdateLight(m_Guid, m_Light);
}

struct UpdateManagerProperties
{
    int m_IrradianceOutputFormat = 6;
    int m_CubemapOutputFormat = 6;
    int m_OutputFormatByteOrder = 1;
    int m_SolveType = 1;
    int m_MaxSystemsPerUpdate = 4;
    IThreadGroup* m_ThreadGroup = nullptr; // not owned; started here and stopped at destruction
    int m_WorkerThreadAffinity = -1;
    // Without a worker thread every command runs at once on the caller's thread.
    bool m_UseWorkerThread = true;
};

// The CPU update manager: one worker thread that runs posted commands in order, and the updates.
class MultithreadCpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    virtual void Release();
    virtual ~MultithreadCpuUpdateManager();
    // The system factory: the kit's own makes a CpuSystem.
    virtual BaseSystem* CreateCpuSystem(const InputWorkspace* workspace, const VisibilityData* visibility);

    // Posting rule: copied into the command buffer and the worker signalled, or run at once.
    void EnqueueCommand(const Command& command);
    // Returns when every command posted so far has run.
    void FlushCommands();

    // Made here, added on the worker; null when the factory fails or the workspace is missing.
    BaseSystem* AllocateSystem(const InputWorkspace* workspace, const VisibilityData* visibility, int flags);
    void RemoveSystem(GeoGuid guid, int flags);
    // Binds the core's system (by GUID) to output textures. Texture 0 is required; every texture's
    // updater must serve the system output kind. Null when refused.
    SolutionSpace* AllocateSystemSolutionSpace(RadSystemCore* core, IGpuTexture* const* textures, int outputFormat);
    // Flushes, then releases the textures and the spaces.
    void ReleaseSystemSolutionSpaces(SolutionSpace* const* spaces, int count);

    // output: kShFloatsPerProbe floats per probe, kept by the caller while the set exists.
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, float* output);
    void RemoveProbeSet(GeoGuid guid);

    template <class Light>
    void UpdateLight(GeoGuid guid, const Light& light)
    {
        EnqueueCommand(UpdateLightCommandGeneric<Light>(guid, light));
    }
    void RemoveLight(GeoGuid guid);
    // resolution x resolution float4 texels per face, six faces one after the other.
    void SetEnvironment(GeoGuid guid, int resolution, const Float4* faces);
    void SetEnvironmentNoData(GeoGuid guid);
    void SetSolveSettings(const SolveSettings& settings);

    // The next update solves count systems (-1: all) instead of m_MaxSystemsPerUpdate; 0 forces nothing.
    void UpdateAllSystems(int count);
    // Posts one update unless one is still in flight; answers whether it posted.
    bool Update();
    bool IsUpdateBusy() const { return m_UpdateInFlight.load(std::memory_order_acquire); }

    // Whether the system's output changed since the last commit; commit acknowledges it.
    bool IsNewOutputAvailable(const SolutionSpace* space) const;
    void CommitOutput(SolutionSpace* space);
    // Whether an update has written the space's output at least once.
    bool IsSolutionAvailable(const SolutionSpace* space) const;
    // Whether the probe set's output changed since last asked (asking clears it).
    bool TakeNewProbeOutput(BaseProbeSet* probeSet);

    bool HasWorkerThread() const { return m_ThreadRunning; }
    Worker& GetWorker() { return m_Worker; }

private:
    static void* WorkerThreadMain(void* self);
    void RunCommands();

    UpdateManagerProperties m_Properties;
    Worker m_Worker;
    Thread m_Thread;
    bool m_ThreadRunning = false;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Drained;
    std::deque<Command*> m_Commands;
    bool m_Executing = false;
    bool m_Quit = false;
    std::atomic<bool> m_UpdateInFlight{false};
};
} // namespace GIKit
