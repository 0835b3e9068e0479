/*
 * Advances the clocks of playable graphs and runs their per-phase work from player-loop hooks.
 * PrepareFrames and FixedPass move time forward in jobs; ProcessPhase then prepares the trees of
 * one phase, reports changed topologies to their players and calls the players' callbacks with the
 * gathered entries. The lists must not change while a phase walks them, so new graphs, released
 * graphs and doomed playables wait on lock-free stacks. The next ProcessPhase applies these in a
 * fixed order: registration, release, deletion. Script methods are looked up per class and handed
 * out as small indices until ResetScriptState clears them.
 */
#include "Runtime/Animation/DirectorManager.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/Animation/FlatPlayableTree.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLookup.h"

namespace
{
constexpr float kRootWeight = 1.0f;
constexpr float kPoolGrowthFactor = 1.0f;
constexpr int kDirectorInitOrder = 0;

// The position of a name is its slot in PlayableScriptCallbacks, so the order has to agree with
// the code that reads the slots.
const char* const kCallbackNames[kPlayableCallbackCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                            "OnSetPlayState", "OnDestroy"};

DirectorManager* g_Manager = nullptr;

// The queues beside the manager: each record carries one graph or playable.
struct PendingRecord : LockFreeNode
{
    void* payload;
};
LockFreeStack g_ReleasedGraphs;
LockFreeStack g_GraphsToRegister;
LockFreeStack g_PlayablesToDelete;

// Written by the main thread before each batch, only read by the jobs.
float g_DeltaTime = 0.0f;
float g_UnscaledDeltaTime = 0.0f;
float g_FixedTimestep = 0.0f;
float g_TimeScale = 1.0f;

// Wraps the pointer in a heap record that PopPending deletes. The payload itself is not owned by
// the stack, and it must not be null, because the draining loops take a null result to mean that
// the stack is empty.
void PushPending(LockFreeStack& stack, void* payload)
{
    PendingRecord* record = TAVIX_NEW(PendingRecord, MemoryLabel::Director);
    record->next = nullptr;
    record->payload = payload;
    stack.Push(record);
}

void* PopPending(LockFreeStack& stack)
{
    PendingRecord* record = static_cast<PendingRecord*>(stack.Pop());
    if (record == nullptr)
        return nullptr;
    void* payload = record->payload;
    TAVIX_DELETE(record, MemoryLabel::Director);
    return payload;
}

// Every entry of the graph leaves the list; the last entry moves into each hole.
void RemoveEntriesOfGraph(dynamic_array<DirectorGraphEntry>& entries, const DirectorGraph* graph)
{
    // Walking backward means that the entry moved into a hole has already been checked. With
    // entries A, B, A and graph A, the last is popped, B is kept, then B moves to the front and
    // one entry remains. The order of the list is not preserved.
    for (size_t i = entries.size(); i-- > 0;)
    {
        if (entries[i].graph != graph)
            continue;
        entries[i] = entries.back();
        entries.pop_back();
    }
}

// Removes the first match and says whether there was one, which RemoveGraph uses to tell a
// registered graph from one that never entered the lists.
bool RemoveGraphFromList(dynamic_array<DirectorGraph*>& graphs, const DirectorGraph* graph)
{
    for (size_t i = 0; i < graphs.size(); ++i)
    {
        if (graphs[i] != graph)
            continue;
        graphs[i] = graphs.back();
        graphs.pop_back();
        return true;
    }
    return false;
}

float DeltaForMode(int timeUpdateMode)
{
    switch (timeUpdateMode)
    {
    case kDirectorTimeGame:
    case kDirectorTimeScaled:
        return g_DeltaTime;
    case kDirectorTimeUnscaled:
        return g_UnscaledDeltaTime;
    // Any other mode gets a zero delta: the graph's time stands still, though its updateId still
    // goes up.
    default:
        return 0.0f;
    }
}

void AdvanceGraphTime(DirectorGraph& graph, float delta)
{
    DirectorFrameData& frame = graph.frameData;
    // Clearing the flags here lets a topology change reported during a phase stay visible until
    // the graph's next clock advance.
    frame.flags = 0;
    frame.timeScale = g_TimeScale;
    frame.updateId += 1;
    // The old time has to be saved before the new one is stored. From time 2.0 with a delta of
    // 0.5, lastTime becomes 2.0 and time 2.5.
    frame.lastTime = frame.time;
    frame.time = frame.time + static_cast<double>(delta);
}

// The batches hand the jobs ranges of graphs: the job system's cost per job would otherwise outweigh
// the clock advance or the preparation of a small tree many times over.
constexpr int kMinimumGraphsPerJob = 8;
// A clock advance is three stores: a job that takes fewer graphs costs more to hand out than it does,
// and each job woke a worker that then spun idle through the main thread's walk that follows.
constexpr int kMinimumGraphsPerClockJob = 512;

// A type-erased parallel loop. The function casts items back to what it expects, either an array
// of graph pointers or one of the job data structs below, so the two must be set as a matching
// pair.
struct RangedBatch
{
    using ItemFunction = void (*)(void* items, size_t index);

    ItemFunction function;
    void* items;
    JobRange ranges[kMaxJobsPerSplit];
};

// Handles one contiguous range: with start 8 and count 8 it calls the function for indices 8 to
// 15. Ranges let many small items share the cost of one job.
void RunRangeJob(void* userData, unsigned job)
{
    RangedBatch& batch = *static_cast<RangedBatch*>(userData);
    const JobRange& range = batch.ranges[job];
    for (size_t i = range.start; i < range.start + range.count; ++i)
        batch.function(batch.items, i);
}

// The batch must stay alive until the ticket is waited for.
void ScheduleRangedBatch(JobTicket& ticket, RangedBatch& batch, size_t count, int minimumGraphsPerJob = kMinimumGraphsPerJob)
{
    const int jobs = SplitRangeForJobs(batch.ranges, static_cast<int>(count), minimumGraphsPerJob);
    ScheduleParallelFor(ticket, &RunRangeJob, &batch, jobs);
}

void AdvanceNormalGraph(void* items, size_t index)
{
    DirectorGraph& graph = *static_cast<DirectorGraph**>(items)[index];
    AdvanceGraphTime(graph, DeltaForMode(graph.timeUpdateMode));
}

// Ignores the graph's timeUpdateMode; graphs of the fixed phase move by the fixed timestep.
void AdvanceFixedGraph(void* items, size_t index)
{
    AdvanceGraphTime(*static_cast<DirectorGraph**>(items)[index], g_FixedTimestep);
}

// A job may only prepare playables that Allowed says it may (no script methods; for the main-thread list,
// no script run by the preparation). A playable that fails it (joined after the list was chosen) is
// skipped here and flagged (extra), and the main thread prepares it after the batch.
template <bool (Playable::*Allowed)() const>
void PrepareVisitedPlayableInJob(const DirectorFrameData& frameData, Playable* playable, Playable*, DirectorPlayer*, int,
                                 void* extra)
{
    if ((playable->*Allowed)())
        playable->PrepareFrame(frameData);
    else
        *static_cast<uint8_t*>(extra) = 1;
}

// The complement of the function above: it prepares exactly the playables that fail Allowed, so
// running it after a batch does not prepare again those the job has handled.
template <bool (Playable::*Allowed)() const>
void PrepareSkippedPlayable(const DirectorFrameData& frameData, Playable* playable, Playable*, DirectorPlayer*, int, void*)
{
    if (!(playable->*Allowed)())
        playable->PrepareFrame(frameData);
}

// The binding's tree walked with the function; its topology hash.
uint64_t WalkGraphEntry(DirectorGraphEntry& entry, PlayableVisitFunction function, void* extra)
{
    DirectorFrameData& frame = entry.graph->frameData;
    PlayableTreeVisitor visitor;
    visitor.function = function;
    // Lets the walk follow inputs that are playing at weight 0. Their playables are not visited,
    // but they still count in the topology hash.
    visitor.followPlayingAtZeroWeight = 1;
    if (entry.flatTree != nullptr)
        entry.flatTree->Walk(visitor, frame, entry.output, entry.player, entry.outputPort, extra, kRootWeight);
    else
        VisitPlayableTree(visitor, frame, entry.output, nullptr, entry.player, entry.outputPort, extra, kRootWeight);
    return visitor.topologyHash;
}

// Compares against the hash last reported for this binding, so a player is told once for each
// change and not on every phase. The flag is raised before the call so that the player finds it in
// the frame data it receives.
void ReportTopology(DirectorGraphEntry& entry, uint64_t topologyHash)
{
    if (topologyHash == entry.lastTopologyHash)
        return;
    DirectorFrameData& frame = entry.graph->frameData;
    frame.flags |= DirectorFrameData::kTopologyChangedFlag;
    entry.player->OnGraphTopologyChanged(frame, entry.output, entry.outputPort);
    entry.lastTopologyHash = topologyHash;
}

// One binding prepared: the tree walked with the function, a changed topology reported to its player.
void PrepareGraphEntry(DirectorGraphEntry& entry, PlayableVisitFunction function, void* extra)
{
    ReportTopology(entry, WalkGraphEntry(entry, function, extra));
}

// Whether every tree of the list holds only playables whose preparation runs no script, and no two
// trees share a playable. Then no script observes the order in which the trees are prepared, and they
// may be prepared side by side.
bool PreparesWithoutScripts(const dynamic_array<DirectorGraphEntry>& entries, dynamic_array<const Playable*>& roots)
{
    roots.resize_uninitialized(0);
    for (const DirectorGraphEntry& entry : entries)
    {
        // A binding without an output has nothing to prepare and cannot stand in the way of the
        // jobs.
        if (entry.output == nullptr)
            continue;
        if (entry.flatTree == nullptr || !entry.flatTree->PreparesWithoutScripts(entry.output))
            return false;
        roots.push_back(entry.output);
    }
    // Two bindings of one tree would prepare its playables at once.
    std::sort(roots.begin(), roots.end());
    return std::adjacent_find(roots.begin(), roots.end()) == roots.end();
}

struct MainThreadListJobData
{
    DirectorGraphEntry* entries;
    DirectorManager::DeferredPreparation* results;
};

// A main-thread entry walked in a job: its player hears of a changed topology on the main thread.
void PrepareMainThreadEntryInJob(void* items, size_t index)
{
    MainThreadListJobData& data = *static_cast<MainThreadListJobData*>(items);
    DirectorManager::DeferredPreparation& result = data.results[index];
    // The results array was resized without initialization, so both fields have to be written for
    // each entry.
    result.skippedScripts = 0;
    result.topologyHash =
        WalkGraphEntry(data.entries[index], &PrepareVisitedPlayableInJob<&Playable::PreparesWithoutScripts>, &result.skippedScripts);
}

struct PhaseJobData
{
    DirectorGraphEntry* entries;
    uint8_t* skipped;
};

// Each entry has its own byte in skipped, so jobs can raise their flags without sharing one.
void PrepareJobEntry(void* items, size_t index)
{
    PhaseJobData& data = *static_cast<PhaseJobData*>(items);
    PrepareGraphEntry(data.entries[index], &PrepareVisitedPlayableInJob<&Playable::CanRunInJob>, &data.skipped[index]);
}

// --- Player-loop hooks ----------------------------------------------------------------------------

void DirectorPrepareFrameHook()
{
    if (g_Manager != nullptr)
        g_Manager->PrepareFrames();
}

void DirectorFixedUpdateHook()
{
    if (g_Manager != nullptr && GetPlayStateAtFrameStart())
        g_Manager->FixedPass();
}

enum class PhaseCondition
{
    Playing,
    Always,
    RenderingWithValidDevice,
};

// The loop's table holds callbacks without arguments, so the phase number and its condition are
// template parameters and each table entry gets a function of its own.
template <int Phase, PhaseCondition Condition>
void DirectorPhaseHook()
{
    if (g_Manager == nullptr)
        return;
    if constexpr (Condition == PhaseCondition::Playing)
    {
        if (!GetPlayStateAtFrameStart())
            return;
    }
    else if constexpr (Condition == PhaseCondition::RenderingWithValidDevice)
    {
        if (!IsRenderingFrame() || !IsGfxDevicePresent() || !GetGfxDevice().IsValidState())
            return;
    }
    g_Manager->ProcessPhase(Phase);
}

void InstallDirectorHooks()
{
    PlayerLoopCallback* entries = GetPlayerLoopCallbacks().entries;
    entries[kLoopDirectorPrepareFrame] = &DirectorPrepareFrameHook;
    entries[kLoopDirectorFixedUpdate] = &DirectorFixedUpdateHook;
    // Phases 2 and 5 run even when the player is not playing, phase 6 asks for a rendering frame
    // with a usable device, and the others need the play state taken at the start of the frame.
    entries[kLoopDirectorPhase0] = &DirectorPhaseHook<0, PhaseCondition::Playing>;
    entries[kLoopDirectorPhase1] = &DirectorPhaseHook<1, PhaseCondition::Playing>;
    entries[kLoopDirectorPhase2] = &DirectorPhaseHook<2, PhaseCondition::Always>;
    entries[kLoopDirectorPhase3] = &DirectorPhaseHook<3, PhaseCondition::Playing>;
    entries[kLoopDirectorPhase4] = &DirectorPhaseHook<4, PhaseCondition::Playing>;
    entries[kLoopDirectorPhase5] = &DirectorPhaseHook<5, PhaseCondition::Always>;
    entries[kLoopDirectorPhase6] = &DirectorPhaseHook<6, PhaseCondition::RenderingWithValidDevice>;
}

void ResetDirectorScriptState()
{
    if (g_Manager != nullptr)
        g_Manager->ResetScriptState();
}

void InitDirectorManager(void*)
{
    // A repeated call keeps the existing manager, with its lists and caches.
    if (g_Manager == nullptr)
        g_Manager = TAVIX_NEW(DirectorManager, MemoryLabel::Director);
}

void CleanupDirectorManager(void*)
{
    if (g_Manager == nullptr)
        return;
    DirectorManager* manager = g_Manager;
    // The global is cleared before the destructor runs, so a hook or a script reset that arrives
    // during teardown finds no manager and does nothing.
    g_Manager = nullptr;
    TAVIX_DELETE(manager, MemoryLabel::Director);
}

// A static instance of this runs its constructor during static initialization, which only
// registers callbacks; the manager itself is made later, when InitDirectorManager is called.
struct DirectorStaticSetup
{
    DirectorStaticSetup()
    {
        GetPlayableNodePool().SetGrowthFactor(kPoolGrowthFactor);
        AddInitCleanupCallbacks(&InitDirectorManager, &CleanupDirectorManager, kDirectorInitOrder, nullptr);
    }
};
const DirectorStaticSetup s_DirectorStaticSetup;
} // namespace

DirectorManager* GetDirectorManager()
{
    return g_Manager;
}

void PrepareVisitedPlayable(const DirectorFrameData& frameData, Playable* playable, Playable*, DirectorPlayer*, int,
                            void*)
{
    playable->PrepareFrame(frameData);
}

void ProcessVisitedPlayable(const DirectorFrameData& frameData, Playable* playable, Playable*, DirectorPlayer* player,
                            int port, void*)
{
    playable->ProcessFrame(port, frameData, player);
}

// --- The tree walk --------------------------------------------------------------------------------

void VisitPlayableTree(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, Playable* playable,
                       Playable* parent, DirectorPlayer* player, int port, void* extra, float weight)
{
    if (playable == nullptr)
        return;
    // A null parent marks the root of a walk, which is where the visitor's results start afresh.
    // Passing null for an inner playable would discard what had been gathered so far.
    if (parent == nullptr)
    {
        visitor.topologyHash = 0;
        visitor.allThreadSafe = 1;
    }
    // Once one playable cannot run in a job the value stays 0 for the rest of the walk.
    if (visitor.allThreadSafe == 1)
        visitor.allThreadSafe = playable->CanRunInJob() ? 1 : 0;
    // Weights multiply on the way down: a root at 1, an input at 0.5 and its own input at 0.4 give
    // 0.2. Below a zero weight the product stays 0, so the function is not called there, though
    // hashing and the thread check go on.
    if (weight > 0.0f && visitor.function != nullptr)
        visitor.function(frameData, playable, parent, player, port, extra);
    VisitPlayableInputs(visitor, frameData, playable, player, port, extra, weight, 0);
}

void VisitPlayableInputs(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, Playable* playable,
                         DirectorPlayer* player, int port, void* extra, float weight, int firstInput)
{
    // The visited function may reconnect: read the inputs through the playable each time.
    for (int i = firstInput; i < playable->GetInputCount(); ++i)
    {
        Playable* input = playable->GetInput(i);
        // hash ^= rotl(input * k, i + 1); an empty port hashes 0.
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(input));
        // Rotating by the port number makes the order of the inputs count: the same two playables
        // on swapped ports give different hashes in general. Weights take no part, so fading an
        // input does not by itself alter this term.
        visitor.topologyHash ^= std::rotl(bits * kPlayableTopologyHashMultiplier, i + 1);
        if (input == nullptr)
            continue;
        const float inputWeight = Playable::GetInputWeight(playable, i);
        // A weighted input is walked whatever its play state: the state is asked only at weight 0.
        if (inputWeight > 0.0f || (visitor.followPlayingAtZeroWeight == 1 && input->GetPlayState() == kPlayStatePlaying))
            VisitPlayableTree(visitor, frameData, input, playable, player, port, extra, inputWeight * weight);
    }
}

// --- The manager ----------------------------------------------------------------------------------

DirectorManager::DirectorManager()
{
    InstallDirectorHooks();
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Register(&ResetDirectorScriptState, nullptr,
                                                                               nullptr);
    PlayableHandleNode::MakeStartupNodes();
    m_InPhase = 0;
}

DirectorManager::~DirectorManager()
{
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Unregister(&ResetDirectorScriptState, nullptr);
    FlushReleasedGraphs();
    // The script runtime is gone by now: pending playables are freed without their script callbacks.
    while (Playable* playable = static_cast<Playable*>(PopPending(g_PlayablesToDelete)))
        TAVIX_DELETE(playable, MemoryLabel::Director);
    // Graphs still waiting to be registered are not added any more; popping them just frees their
    // queue records.
    while (PopPending(g_GraphsToRegister) != nullptr)
    {
    }
    GetPlayableNodePool().FreeUnusedNodes();
    PlayableHandleNode::FreeUnusedNodes();
}

// The batch and the ticket live on this stack frame, so the wait has to finish before the function
// returns. It also ensures that the new times are in place before any phase reads them.
void DirectorManager::AdvanceGraphs(dynamic_array<DirectorGraph*>& graphs, bool fixedStep)
{
    RangedBatch batch{fixedStep ? &AdvanceFixedGraph : &AdvanceNormalGraph, graphs.data(), {}};
    JobTicket ticket;
    ScheduleRangedBatch(ticket, batch, graphs.size(), kMinimumGraphsPerClockJob);
    WaitForJobs(ticket);
}

void DirectorManager::PrepareFrames()
{
    // The pool is refilled even when there are no graphs to advance, hence its place before the
    // early return.
    GetPlayableNodePool().Refill();
    if (m_NormalTimeGraphs.empty())
        return;
    const TimeManager* time = GetTimeManager();
    // The globals are set before the jobs start, since the jobs read them without locks. Without a
    // time manager the deltas are 0 and the scale is 1, so graphs stay at their current time.
    g_DeltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    g_UnscaledDeltaTime = time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
    g_TimeScale = time != nullptr ? time->GetTimeScale() : 1.0f;
    AdvanceGraphs(m_NormalTimeGraphs, false);
}

void DirectorManager::FixedPass()
{
    if (m_FixedTimeGraphs.empty())
        return;
    const TimeManager* time = GetTimeManager();
    g_FixedTimestep = time != nullptr ? time->GetFixedTimestep() : 0.0f;
    g_TimeScale = time != nullptr ? time->GetTimeScale() : 1.0f;
    AdvanceGraphs(m_FixedTimeGraphs, true);
}

void DirectorManager::ProcessPhase(int phase)
{
    if (phase < 0 || phase >= kDirectorPhaseCount)
        return;
    // Registration comes first: a graph that was queued and then released must be in the lists
    // before the flush takes it out and may free it. The other way round, a freed graph would be
    // added. Playables are deleted last, when the remaining graphs are registered and can be
    // detached from them.
    RegisterQueuedGraphs();
    FlushReleasedGraphs();
    DeletePendingPlayables();
    // From here until the end of the phase QueueAddGraph defers its graphs, because adding entries
    // could move the arrays that the jobs and loops below are using.
    m_InPhase = 1;

    // Read before any batch runs: a job's preparation may reshape its own tree.
    dynamic_array<DirectorGraphEntry>& mainEntries = m_MainThreadEntries[phase];
    const bool mainInJobs = !mainEntries.empty() && PreparesWithoutScripts(mainEntries, m_PreparedRoots);
    m_DeferredPreparations.resize_uninitialized(mainInJobs ? mainEntries.size() : 0);
    dynamic_array<DirectorGraphEntry>& jobEntries = m_JobEntries[phase];
    m_SkippedInJob.resize_initialized(jobEntries.size(), 0);
    // The array is reused between phases, so elements that were already there may hold old flags.
    // A stale 1 would cause a needless second walk of that entry.
    if (!m_SkippedInJob.empty())
        std::memset(m_SkippedInJob.data(), 0, m_SkippedInJob.size());
    PhaseJobData jobData{jobEntries.data(), m_SkippedInJob.data()};
    RangedBatch batch{&PrepareJobEntry, &jobData, {}};
    JobTicket ticket;
    if (!jobEntries.empty())
        ScheduleRangedBatch(ticket, batch, jobEntries.size());
    MainThreadListJobData mainData{mainEntries.data(), m_DeferredPreparations.data()};
    RangedBatch mainBatch{&PrepareMainThreadEntryInJob, &mainData, {}};
    JobTicket mainTicket;
    // Both lists may be in flight at once. If the main list does not qualify for jobs, it is
    // prepared here while the job list runs beside it.
    if (mainInJobs)
        ScheduleRangedBatch(mainTicket, mainBatch, mainEntries.size());
    else
    {
        for (DirectorGraphEntry& entry : mainEntries)
            PrepareGraphEntry(entry, &PrepareVisitedPlayable, nullptr);
    }
    // Both waits must come before the results are read. The jobs also hold pointers to the local
    // batches and data structs, which have to outlive them.
    WaitForJobs(mainTicket);
    WaitForJobs(ticket);
    // In list order, as the main thread would have reported them; a script playable that joined
    // during the batch (none can from a preparation without scripts) is prepared here.
    for (size_t i = 0; i < m_DeferredPreparations.size(); ++i)
    {
        const DeferredPreparation& result = m_DeferredPreparations[i];
        const uint64_t hash = result.skippedScripts != 0
                                  ? WalkGraphEntry(mainEntries[i], &PrepareSkippedPlayable<&Playable::PreparesWithoutScripts>, nullptr)
                                  : result.topologyHash;
        ReportTopology(mainEntries[i], hash);
    }
    for (size_t i = 0; i < jobEntries.size(); ++i)
    {
        // The job has already reported its own topology, so this second walk informs the player
        // again only if the hash has changed since then.
        if (m_SkippedInJob[i] != 0)
            PrepareGraphEntry(jobEntries[i], &PrepareSkippedPlayable<&Playable::CanRunInJob>, nullptr);
    }

    // The callbacks run on prepared trees, after both batches are done and the skipped playables
    // have been caught up.
    for (PhaseCallback& callback : m_PhaseCallbacks[phase])
        callback.function(callback.entries);
    m_InPhase = 0;
}

void DirectorManager::AddGraph(DirectorGraph* graph)
{
    const int phase = graph->updatePhase;
    (phase == kDirectorFixedPhase ? m_FixedTimeGraphs : m_NormalTimeGraphs).push_back(graph);
    dynamic_array<DirectorUpdateCallback> callbacks(MemoryLabel::TempAlloc);
    for (size_t j = 0; j < graph->players.size(); ++j)
    {
        // The entry copies the output pointer and the last topology hash, so later changes to
        // graph->outputs do not reach the lists. The flat tree array may be shorter than the
        // player array; the missing ones become null and are walked recursively.
        const DirectorGraphEntry entry{graph, graph->players[j], graph->outputPorts[j], graph->outputs[j],
                                       graph->topologyHashes[j], j < graph->flatTrees.size() ? graph->flatTrees[j] : nullptr};
        (graph->frameData.allPlayablesThreadSafe == 1 ? m_JobEntries : m_MainThreadEntries)[phase].push_back(entry);

        callbacks.clear();
        graph->players[j]->AppendUpdateCallbacks(callbacks);
        for (const DirectorUpdateCallback& wanted : callbacks)
        {
            if (wanted.phase < 0 || wanted.phase >= kDirectorPhaseCount || wanted.function == nullptr)
                continue;
            std::vector<PhaseCallback>& list = m_PhaseCallbacks[wanted.phase];
            PhaseCallback* target = nullptr;
            // Entries are grouped by function, so two players that ask for the same function in
            // one phase share a single call that receives both entries.
            for (PhaseCallback& existing : list)
            {
                if (existing.function == wanted.function)
                    target = &existing;
            }
            if (target == nullptr)
            {
                list.push_back(PhaseCallback{wanted.function});
                // push_back may move the vector's elements, so the pointer is taken after it and
                // used before the next one.
                target = &list.back();
            }
            target->entries.push_back(entry);
        }
    }
}

void DirectorManager::QueueAddGraph(DirectorGraph* graph)
{
    if (m_InPhase == 1)
        PushPending(g_GraphsToRegister, graph);
    else
        AddGraph(graph);
}

void DirectorManager::QueueReleasedGraph(DirectorGraph* graph)
{
    PushPending(g_ReleasedGraphs, graph);
}

void DirectorManager::RemoveGraph(DirectorGraph* graph)
{
    const bool inNormal = RemoveGraphFromList(m_NormalTimeGraphs, graph);
    const bool inFixed = RemoveGraphFromList(m_FixedTimeGraphs, graph);
    if (!inNormal && !inFixed)
        return;
    RemoveEntriesOfGraph(m_JobEntries[graph->updatePhase], graph);
    RemoveEntriesOfGraph(m_MainThreadEntries[graph->updatePhase], graph);
    // Callbacks may have been asked for in any phase, not just the graph's own, so the lists of
    // all phases are searched. A group left empty stays, and its function is then called with no
    // entries.
    for (std::vector<PhaseCallback>& list : m_PhaseCallbacks)
    {
        for (PhaseCallback& callback : list)
            RemoveEntriesOfGraph(callback.entries, graph);
    }
}

void DirectorManager::RemovePlayer(DirectorPlayer* player)
{
    // While a phase runs its lists are being walked: the release below defers the removal.
    if (m_InPhase == 0)
    {
        // RemoveGraph fills the hole with the last graph, so the walk runs backward to avoid
        // passing over one. A graph that has other players as well keeps its place here.
        for (size_t i = m_NormalTimeGraphs.size(); i-- > 0;)
        {
            DirectorGraph* graph = m_NormalTimeGraphs[i];
            if (graph->players.size() == 1 && graph->players[0] == player)
                RemoveGraph(graph);
        }
    }
    player->Stop();
}

void DirectorManager::RegisterQueuedGraphs()
{
    dynamic_array<DirectorGraph*> queued(MemoryLabel::TempAlloc);
    while (void* graph = PopPending(g_GraphsToRegister))
        queued.push_back(static_cast<DirectorGraph*>(graph));
    // The stack gives them back newest first; register in the order they were queued.
    for (size_t i = queued.size(); i-- > 0;)
        AddGraph(queued[i]);
}

void DirectorManager::FlushReleasedGraphs()
{
    while (DirectorGraph* graph = static_cast<DirectorGraph*>(PopPending(g_ReleasedGraphs)))
    {
        // Unregistering comes before freeing, since the lists hold plain pointers to the graph. A
        // graph whose released field is 0 just leaves the lists and stays allocated.
        RemoveGraph(graph);
        if (graph->released != 0)
            DirectorGraph::Free(graph);
    }
}

void DirectorManager::DetachGraphsFromOutput(Playable* playable)
{
    for (dynamic_array<DirectorGraph*>* graphs : {&m_NormalTimeGraphs, &m_FixedTimeGraphs})
    {
        for (size_t i = graphs->size(); i-- > 0;)
        {
            DirectorGraph* graph = (*graphs)[i];
            bool outputsPlayable = false;
            for (Playable*& output : graph->outputs)
            {
                if (output != playable)
                    continue;
                // Clearing the graph's own pointer is not enough, because the registered entries
                // hold copies of it. The whole graph therefore leaves the lists, even if just one
                // of several outputs matched, but it is not freed.
                output = nullptr;
                outputsPlayable = true;
            }
            if (outputsPlayable)
                RemoveGraph(graph);
        }
    }
}

void DirectorManager::DeletePendingPlayables()
{
    // A graph still queued must be in the lists before its output can be detached from it.
    if (m_InPhase == 0)
        RegisterQueuedGraphs();
    while (Playable* playable = static_cast<Playable*>(PopPending(g_PlayablesToDelete)))
    {
        // The graphs let go of the playable before its memory goes, and the script object is
        // released while the playable still exists.
        DetachGraphsFromOutput(playable);
        playable->ReleaseScriptObject();
        TAVIX_DELETE(playable, MemoryLabel::Director);
    }
}

// Takes a playable and the subtree below it out of use at once but leaves the deletion to
// DeletePendingPlayables. Inputs are queued before their consumer, so with R above C the stack
// hands back R first and then C. The destruction mark keeps a playable reached twice from being
// queued twice.
void DirectorManager::DestroyPlayable(Playable* playable)
{
    if (playable == nullptr || playable->IsDestructionRequested())
        return;
    playable->MarkDestructionRequested();
    // Every copy of its handles goes invalid now, the subtree's included, so no script reaches it again.
    if (PlayableHandleNode* node = playable->GetHandleNode())
        ++node->version;
    // The consumer would otherwise keep walking into the deleted playable.
    if (Playable* output = playable->GetOutput(0))
    {
        // One playable may be connected to several ports of its consumer, so the loop goes on
        // after a match.
        for (int i = 0; i < output->GetInputCount(); ++i)
        {
            if (output->GetInput(i) == playable)
                Playable::DisconnectInput(output, i);
        }
    }
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        Playable* input = playable->GetInput(i);
        if (input == nullptr)
            continue;
        Playable::DisconnectInput(playable, i);
        DestroyPlayable(input);
    }
    PushPending(g_PlayablesToDelete, playable);
}

// Returns a position in m_ScriptCallbacks counted from 1, or -1 for a null class or one without
// any of the callbacks. Both outcomes are cached, so a class without callbacks is not searched
// again.
int16_t DirectorManager::ResolveScriptCallbacks(ScriptingClass* klass)
{
    if (klass == nullptr)
        return -1;
    if (auto found = m_ClassCache.find(klass); found != m_ClassCache.end())
        return found->second;
    ScriptingClass* root = klass;
    while (ScriptingClass* parent = ScriptingClassGetParent(root))
        root = parent;
    ScriptingClass* lookup = SkipGenericDefinitions(klass, root);
    // The cache is keyed by the class left after SkipGenericDefinitions, so a class that resolves
    // to a different one misses above and is found here.
    if (auto found = m_ClassCache.find(lookup); found != m_ClassCache.end())
        return found->second;

    PlayableScriptCallbacks callbacks{};
    bool any = false;
    for (int slot = 0; slot < kPlayableCallbackCount; ++slot)
    {
        // The topmost base class is passed as the limit of the search, and a class that is itself
        // the root is given no methods.
        ScriptingMethod* method = lookup != root ? FindMethodBelowClass(kCallbackNames[slot], lookup, root) : nullptr;
        callbacks.slots[slot].method = method;
        callbacks.slots[slot].isInstance = method != nullptr && ScriptingMethodIsInstance(method) ? 1 : 0;
        any = any || method != nullptr;
    }
    if (!any)
    {
        m_ClassCache[lookup] = -1;
        return -1;
    }
    m_ScriptCallbacks.push_back(callbacks);
    // Taken after push_back, so the first class stored gets 1 and its callbacks sit in element 0.
    const int16_t index = static_cast<int16_t>(m_ScriptCallbacks.size());
    m_ClassCache[lookup] = index;
    return index;
}

const PlayableScriptCallbacks* DirectorManager::GetScriptCallbacks(int16_t index) const
{
    // Both 0 and the -1 of a class without callbacks give null, so callers can pass on the stored
    // index unchecked. The pointer refers into the array and may become invalid when another class
    // is resolved or the state is reset.
    if (index < 1 || static_cast<size_t>(index) > m_ScriptCallbacks.size())
        return nullptr;
    return &m_ScriptCallbacks[index - 1];
}

void DirectorManager::ResetScriptState()
{
    FlushReleasedGraphs();
    DeletePendingPlayables();
    m_ClassCache.clear();
    m_ScriptCallbacks.clear_dealloc();
    // Indices given out earlier no longer match the emptied table; the new generation number marks
    // that change.
    ++m_CallbackGeneration;
}
