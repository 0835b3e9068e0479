/*
 * Carries calls from the application to a worker that owns the systems, probe sets and lights, and
 * runs the solve there. The manager's methods wrap their work in a command; a worker thread takes
 * the commands in order, or they run on the caller's thread if there is no worker thread. An
 * update solves a batch of systems in two parallel phases, clusters and then output, with the
 * exitance swap between them. Results travel back through atomic flags on the solution spaces and
 * probe sets. Because changes are queued, FlushCommands is needed before memory the worker may
 * still use is freed.
 */
#include "Platform/GIKit/GIKitUpdateManager.h"

#include <algorithm>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Foundation/Logging/LogMessage.h"

namespace GIKit
{
namespace
{
// The function is copied into the queue and may run after the caller has returned, so it should
// capture by value, and whatever its pointers refer to must live until then.
template <class Function>
void Post(MultithreadCpuUpdateManager& manager, Function function)
{
    manager.EnqueueCommand(FunctionCommand<Function>(function));
}
} // namespace

bool StepTask(const TaskProcessor& task)
{
    // A task record without a worker reports no work, so a loop calling this ends at once.
    return task.worker != nullptr && task.worker->ThreadStep(task.threadIndex);
}

// --- worker ---------------------------------------------------------------------------------

Worker::~Worker()
{
    // The worker owns what is in its two lists. Solution spaces are not freed here; they go
    // through ReleaseSystemSolutionSpaces.
    for (BaseSystem* system : m_Systems)
        system->Release();
    for (BaseProbeSet* probeSet : m_ProbeSets)
        probeSet->Release();
}

BaseSystem* Worker::FindSystem(GeoGuid guid) const
{
    for (BaseSystem* system : m_Systems)
    {
        if (system->GetGuid() == guid)
            return system;
    }
    return nullptr;
}

BaseProbeSet* Worker::FindProbeSet(GeoGuid guid) const
{
    for (BaseProbeSet* probeSet : m_ProbeSets)
    {
        if (probeSet->GetGuid() == guid)
            return probeSet;
    }
    return nullptr;
}

// Takes ownership. A system with the same GUID is released first, so the one passed in must not be
// in the list already. The newcomer has no solution space until one is bound to it.
void Worker::AddSystem(BaseSystem* system)
{
    RemoveSystem(system->GetGuid());
    m_Systems.push_back(system);
}

void Worker::RemoveSystem(GeoGuid guid)
{
    auto found = std::find_if(m_Systems.begin(), m_Systems.end(), [guid](BaseSystem* s) { return s->GetGuid() == guid; });
    if (found == m_Systems.end())
        return;
    (*found)->Release();
    m_Systems.erase(found);
}

void Worker::AddProbeSet(BaseProbeSet* probeSet)
{
    RemoveProbeSet(probeSet->GetGuid());
    m_ProbeSets.push_back(probeSet);
}

void Worker::RemoveProbeSet(GeoGuid guid)
{
    auto found = std::find_if(m_ProbeSets.begin(), m_ProbeSets.end(), [guid](BaseProbeSet* p) { return p->GetGuid() == guid; });
    if (found == m_ProbeSets.end())
        return;
    (*found)->Release();
    m_ProbeSets.erase(found);
}

void Worker::UpdateLight(GeoGuid guid, const DirectionalLight& light)
{
    // A GUID may come back as another kind of light; clearing it from the three maps first keeps
    // it from shining twice.
    RemoveLight(guid);
    m_Lights.directional[guid] = light;
}

void Worker::UpdateLight(GeoGuid guid, const PointLight& light)
{
    RemoveLight(guid);
    m_Lights.point[guid] = light;
}

void Worker::UpdateLight(GeoGuid guid, const Spotlight& light)
{
    RemoveLight(guid);
    m_Lights.spot[guid] = light;
}

void Worker::RemoveLight(GeoGuid guid)
{
    m_Lights.directional.erase(guid);
    m_Lights.point.erase(guid);
    m_Lights.spot.erase(guid);
}

void Worker::RunPhase(Phase phase)
{
    // Phase and counter are set before the threads are started on the tasks, since ThreadStep
    // reads both to choose its work.
    m_Phase = phase;
    m_NextItem.store(0);
    const int threads = m_ThreadGroup != nullptr ? m_ThreadGroup->GetNumThreads() : 0;
    // Without threads the caller works through the items alone.
    if (threads <= 0)
    {
        while (ThreadStep(0))
        {
        }
        return;
    }
    std::vector<TaskProcessor> tasks(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i)
        tasks[static_cast<size_t>(i)] = TaskProcessor{this, m_Limiter, i};
    m_ThreadGroup->Execute(tasks.data());
    // A limiter or a short thread group may leave items: the update still finishes them here.
    while (ThreadStep(0))
    {
    }
}

void Worker::RunUpdate()
{
    // A positive forced count solves that many systems, a negative one solves them all, and zero
    // falls back to the limit per update, where zero or less again means all.
    const size_t total = m_Systems.size();
    size_t count = total;
    if (m_ForcedCount > 0)
        count = std::min(total, static_cast<size_t>(m_ForcedCount));
    else if (m_ForcedCount == 0 && m_SystemsPerUpdate > 0)
        count = std::min(total, static_cast<size_t>(m_SystemsPerUpdate));
    // The forced count holds for one update.
    m_ForcedCount = 0;
    m_Batch.clear();
    // Goes round the list so that each system gets its turn: with 5 systems, a count of 2 and
    // m_NextSystem at 4, the batch is systems 4 and 0 and the next update starts at 1. An empty
    // list gives a count of 0, so the modulo by zero is not reached.
    for (size_t i = 0; i < count; ++i)
        m_Batch.push_back(m_Systems[(m_NextSystem + i) % total]);
    m_NextSystem = total == 0 ? 0 : (m_NextSystem + count) % total;

    RunPhase(Phase::kClusters);
    // Swapped on this thread once the whole phase is over, when no solve is reading m_Exitance.
    // The old exitance becomes the buffer that the next solve overwrites.
    for (BaseSystem* system : m_Batch)
        std::swap(system->m_Exitance, system->m_Next);
    // Has to follow the swap, as the textures and probes are made from the new exitance.
    RunPhase(Phase::kOutput);
}

bool Worker::ThreadStep(int)
{
    // The atomic increment gives every item to exactly one thread. Numbers past the end are handed
    // out too, and they are what ends the loops.
    const size_t item = m_NextItem.fetch_add(1);
    if (m_Phase == Phase::kClusters)
    {
        if (item >= m_Batch.size())
            return false;
        SolveClusters(*m_Batch[item], m_Lights, m_Environment, m_Settings);
        return true;
    }
    // In the output phase the batch comes first, then the probe sets: with 3 systems and 2 probe
    // sets, items 0 to 2 are systems, 3 and 4 are probe sets, and 5 finds nothing.
    if (item < m_Batch.size())
    {
        WriteSystemOutput(*m_Batch[item], m_Settings);
        if (SolutionSpace* space = m_Batch[item]->GetSolutionSpace())
        {
            // Stored after the texels are written; the release pairs with the acquire in
            // IsNewOutputAvailable and IsSolutionAvailable, so a reader that sees the flag also
            // sees the texels.
            space->hasSolution.store(true, std::memory_order_release);
            space->newOutput.store(true, std::memory_order_release);
        }
        return true;
    }
    if (item - m_Batch.size() >= m_ProbeSets.size())
        return false;
    BaseProbeSet& probeSet = *m_ProbeSets[item - m_Batch.size()];
    // Gets the full system list, not the batch: probes are refreshed in every update, using the
    // last exitance of systems whose turn it was not.
    SolveProbeSet(probeSet, m_Systems, m_Environment);
    probeSet.NewOutputFlag().store(true, std::memory_order_release);
    return true;
}

// --- update manager -------------------------------------------------------------------------

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties), m_Worker(properties.m_ThreadGroup)
{
    m_Worker.SetSystemsPerUpdate(properties.m_MaxSystemsPerUpdate);
    // The group's threads start before the worker thread, whose first command may already need
    // them.
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->StartThreads();
    if (m_Properties.m_UseWorkerThread)
    {
        m_Thread.SetName("GIKitUpdate");
        // If the thread does not start, the flag stays false and commands run on the caller's
        // thread.
        m_ThreadRunning = m_Thread.Run(&MultithreadCpuUpdateManager::WorkerThreadMain, this);
    }
}

void MultithreadCpuUpdateManager::Release()
{
    KitDelete(this);
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    if (m_ThreadRunning)
    {
        // Commands still queued own what they carry (a system to add, a space to bind): run them.
        FlushCommands();
        {
            // Set under the lock so the worker cannot miss it between testing its condition and
            // going to sleep. RunCommands leaves at once on m_Quit, which is why the queue is
            // flushed first.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        m_Thread.Join(true);
        m_ThreadRunning = false;
    }
    // Stopped after the join, when no update can be handing them tasks any more.
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->StopThreads();
}

BaseSystem* MultithreadCpuUpdateManager::CreateCpuSystem(const InputWorkspace* workspace, const VisibilityData* visibility)
{
    return KitNew<CpuSystem>("CpuSystem", workspace, visibility, 0);
}

void* MultithreadCpuUpdateManager::WorkerThreadMain(void* self)
{
    static_cast<MultithreadCpuUpdateManager*>(self)->RunCommands();
    return nullptr;
}

void MultithreadCpuUpdateManager::RunCommands()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Quit || !m_Commands.empty(); });
        if (m_Quit)
            return;
        Command* command = m_Commands.front();
        m_Commands.pop_front();
        // Raised under the same lock as the pop; otherwise FlushCommands could find the queue
        // empty while the last command is still running.
        m_Executing = true;
        // Unlocked during the run, so callers can queue more commands while a long update is in
        // progress.
        lock.unlock();
        command->Execute(m_Worker);
        // The copy was built in kit memory by CopyTo, so it is destroyed by hand before that
        // memory is freed.
        command->~Command();
        KitFree(command);
        lock.lock();
        m_Executing = false;
        if (m_Commands.empty())
            m_Drained.notify_all();
    }
}

void MultithreadCpuUpdateManager::EnqueueCommand(const Command& command)
{
    if (!m_ThreadRunning)
    {
        // No worker thread: the command runs against the worker right here.
        command.Execute(m_Worker);
        return;
    }
    void* memory = KitAllocate(command.GetSize(), kKitAlignment, "GIKit command");
    if (memory == nullptr)
        return;
    Command* copy = command.CopyTo(memory);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Commands.push_back(copy);
    }
    // Notified after the lock is gone, so the woken thread need not wait for it.
    m_Wake.notify_one();
}

// Waits for commands queued by other threads as well. It must not be called from inside a command:
// m_Executing would stay true and the wait would not end.
void MultithreadCpuUpdateManager::FlushCommands()
{
    if (!m_ThreadRunning)
        return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Drained.wait(lock, [this] { return m_Commands.empty() && !m_Executing; });
}

// The worker owns the returned system, which stays valid until its GUID is removed or replaced or
// the manager is destroyed. The workspace and visibility data are kept by pointer and must outlive
// it.
BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace, const VisibilityData* visibility, int)
{
    if (workspace == nullptr)
        return nullptr;
    BaseSystem* system = CreateCpuSystem(workspace, visibility);
    if (system == nullptr)
        return nullptr;
    Post(*this, [system](Worker& worker) { worker.AddSystem(system); });
    return system;
}

void MultithreadCpuUpdateManager::RemoveSystem(GeoGuid guid, int)
{
    Post(*this, [guid](Worker& worker) { worker.RemoveSystem(guid); });
}

SolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(RadSystemCore* core, IGpuTexture* const* textures, int)
{
    // The first texture is required, the second may be null. When null is returned the textures
    // are still the caller's to release; on success ReleaseSystemSolutionSpaces does it.
    if (core == nullptr || textures == nullptr || textures[0] == nullptr)
        return nullptr;
    for (int i = 0; i < 2; ++i)
    {
        IGpuTextureUpdater* updater = textures[i] != nullptr ? textures[i]->GetUpdater() : nullptr;
        if (textures[i] != nullptr && (updater == nullptr || !updater->IsKind(kOutputKindSystem)))
        {
            ErrorString("SetGpuTexture: incompatible texture format");
            return nullptr;
        }
    }
    SolutionSpace* space = KitNew<SolutionSpace>("SolutionSpace");
    if (space == nullptr)
        return nullptr;
    space->core = core;
    space->textures[0] = textures[0];
    space->textures[1] = textures[1];
    const GeoGuid guid = core->guid;
    // Binds by GUID when the command runs, so the system must have been queued earlier; otherwise
    // the space stays unbound and receives no output.
    Post(*this, [guid, space](Worker& worker) {
        if (BaseSystem* system = worker.FindSystem(guid))
            system->SetSolutionSpace(space);
    });
    return space;
}

void MultithreadCpuUpdateManager::ReleaseSystemSolutionSpaces(SolutionSpace* const* spaces, int count)
{
    if (spaces == nullptr || count <= 0)
        return;
    // The command may run after the caller's array is gone, so it carries its own copy. A space
    // may be listed once only, since each entry is deleted below.
    std::vector<SolutionSpace*> list(spaces, spaces + count);
    Post(*this, [list](Worker& worker) {
        for (SolutionSpace* space : list)
        {
            if (space == nullptr || space->core == nullptr)
                continue;
            BaseSystem* system = worker.FindSystem(space->core->guid);
            // A newer space may have been bound to the system since; that one is left in place.
            if (system != nullptr && system->GetSolutionSpace() == space)
                system->SetSolutionSpace(nullptr);
        }
    });
    // After this no update can be writing to the textures, so they and the spaces can be freed on
    // this thread.
    FlushCommands();
    for (SolutionSpace* space : list)
    {
        if (space == nullptr)
            continue;
        for (IGpuTexture* texture : space->textures)
        {
            if (texture != nullptr)
                texture->Release();
        }
        KitDelete(space);
    }
}

// The worker writes to output during updates, so that memory must stay valid until the removal has
// run. With a null output SolveProbeSet does nothing.
BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, float* output)
{
    if (core == nullptr)
        return nullptr;
    BaseProbeSet* probeSet = KitNew<BaseProbeSet>("BaseProbeSet", core, output);
    if (probeSet == nullptr)
        return nullptr;
    Post(*this, [probeSet](Worker& worker) { worker.AddProbeSet(probeSet); });
    return probeSet;
}

// Merely queues the removal; call FlushCommands before freeing the probe set's output memory.
void MultithreadCpuUpdateManager::RemoveProbeSet(GeoGuid guid)
{
    Post(*this, [guid](Worker& worker) { worker.RemoveProbeSet(guid); });
}

void MultithreadCpuUpdateManager::RemoveLight(GeoGuid guid)
{
    Post(*this, [guid](Worker& worker) { worker.RemoveLight(guid); });
}

void MultithreadCpuUpdateManager::SetEnvironment(GeoGuid guid, int resolution, const Float4* faces)
{
    if (resolution <= 0 || faces == nullptr)
    {
        SetEnvironmentNoData(guid);
        return;
    }
    // Reduced here, on the caller's thread: the caller's buffer is not the worker's to read.
    EnvironmentState environment;
    environment.guid = guid;
    environment.hasData = true;
    const size_t texels = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
    for (int f = 0; f < kEnvironmentFaceCount; ++f)
    {
        Float4 sum;
        for (size_t t = 0; t < texels; ++t)
        {
            // The faces follow one another without gaps: at resolution 2 a face has 4 texels and
            // face 3 covers texels 12 to 15.
            const Float4& texel = faces[static_cast<size_t>(f) * texels + t];
            sum = Float4{sum.x + texel.x, sum.y + texel.y, sum.z + texel.z, sum.w + texel.w};
        }
        const float scale = 1.0f / static_cast<float>(texels);
        environment.faces[f] = Float4{sum.x * scale, sum.y * scale, sum.z * scale, sum.w * scale};
    }
    Post(*this, [environment](Worker& worker) { worker.SetEnvironment(environment); });
}

void MultithreadCpuUpdateManager::SetEnvironmentNoData(GeoGuid guid)
{
    // hasData stays false, which drops the sky term from clusters and probes alike.
    EnvironmentState environment;
    environment.guid = guid;
    Post(*this, [environment](Worker& worker) { worker.SetEnvironment(environment); });
}

void MultithreadCpuUpdateManager::SetSolveSettings(const SolveSettings& settings)
{
    Post(*this, [settings](Worker& worker) { worker.SetSettings(settings); });
}

void MultithreadCpuUpdateManager::UpdateAllSystems(int count)
{
    Post(*this, [count](Worker& worker) { worker.ForceNextUpdate(count); });
}

bool MultithreadCpuUpdateManager::Update()
{
    bool expected = false;
    // Lets one update be queued or running at a time. False means the previous one has not
    // finished and nothing was queued, so a caller that ticks faster than the solve builds no
    // backlog.
    if (!m_UpdateInFlight.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return false;
    // Points into the manager, which outlives the command because the destructor flushes the queue
    // first.
    std::atomic<bool>* inFlight = &m_UpdateInFlight;
    Post(*this, [inFlight](Worker& worker) {
        worker.RunUpdate();
        inFlight->store(false, std::memory_order_release);
    });
    return true;
}

bool MultithreadCpuUpdateManager::IsNewOutputAvailable(const SolutionSpace* space) const
{
    return space != nullptr && space->newOutput.load(std::memory_order_acquire);
}

void MultithreadCpuUpdateManager::CommitOutput(SolutionSpace* space)
{
    // Clears newOutput alone; hasSolution stays set, so IsSolutionAvailable goes on answering
    // true.
    if (space != nullptr)
        space->newOutput.store(false, std::memory_order_release);
}

bool MultithreadCpuUpdateManager::IsSolutionAvailable(const SolutionSpace* space) const
{
    return space != nullptr && space->hasSolution.load(std::memory_order_acquire);
}

bool MultithreadCpuUpdateManager::TakeNewProbeOutput(BaseProbeSet* probeSet)
{
    // Reads and clears in one atomic step, so a flag raised by the worker at that moment is either
    // returned now or kept for the next call. Two updates between calls yield a single true.
    return probeSet != nullptr && probeSet->NewOutputFlag().exchange(false, std::memory_order_acq_rel);
}
} // namespace GIKit
