#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class FlatPlayableTree;
class LockFreeStack;

// The single owner of all registered graphs: it advances their clocks once per frame (or fixed step)
// and runs the graphs of each of its seven phases placed in the player loop. In a phase the graphs
// whose playables have no script methods are prepared as one parallel-for batch while the main thread
// prepares the others (in a batch of their own when none of their playables runs a script in its
// preparation); then the players' phase callbacks run on the main thread. Registration during
// a phase, graph release and playable destruction are queued and applied at the next phase start, so
// no list changes while a batch runs. Created by its init callback (order 0), destroyed by its cleanup.

// One binding in a phase list.
struct DirectorGraphEntry
{
    DirectorGraph* graph;
    DirectorPlayer* player;
    int outputPort;
    Playable* output;
    uint64_t lastTopologyHash;
    // The binding's kept walk order (owned by the graph); null: the walks go through the nodes.
    FlatPlayableTree* flatTree = nullptr;
};

// A class's five script callbacks, in this slot order.
enum PlayableScriptCallbackSlot : int
{
    kPlayableCallbackPrepareFrame = 0,
    kPlayableCallbackProcessFrame,
    kPlayableCallbackOnSetTime,
    kPlayableCallbackOnSetPlayState,
    kPlayableCallbackOnDestroy,
    kPlayableCallbackCount
};

struct PlayableScriptCallbacks
{
    struct Slot
    {
        ScriptingMethod* method;
        uint8_t isInstance;
    };
    Slot slots[kPlayableCallbackCount];
};

// The weighted pre-order walk used by binding, preparation and processing. The function is called for
// every playable reached with a positive weight; the hash and the thread-safety test cover every
// playable walked.
using PlayableVisitFunction = void (*)(const DirectorFrameData& frameData, Playable* playable, Playable* parent,
                                       DirectorPlayer* player, int port, void* extra);

struct PlayableTreeVisitor
{
    PlayableVisitFunction function = nullptr;
    uint8_t allThreadSafe = 1;
    uint64_t topologyHash = 0;
    // Playing inputs are walked whatever their weight (weight 0: hashed, not called).
    uint8_t followPlayingAtZeroWeight = 0;
};

// The two visit functions: PrepareFrame, and ProcessFrame with the walk's port and player.
void PrepareVisitedPlayable(const DirectorFrameData& frameData, Playable* playable, Playable* parent,
                            DirectorPlayer* player, int port, void* extra);
void ProcessVisitedPlayable(const DirectorFrameData& frameData, Playable* playable, Playable* parent,
                            DirectorPlayer* player, int port, void* extra);

constexpr uint64_t kPlayableTopologyHashMultiplier = 0x106689d45497fdb5ull;

void VisitPlayableTree(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, Playable* playable,
                       Playable* parent, DirectorPlayer* player, int port, void* extra, float weight);
// The part of the walk after playable was visited with weight: its inputs from firstInput on.
void VisitPlayableInputs(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, Playable* playable,
                         DirectorPlayer* player, int port, void* extra, float weight, int firstInput);

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    // Run by the player-loop hooks, main thread.
    void PrepareFrames();
    void FixedPass();
    void ProcessPhase(int phase);

    void AddGraph(DirectorGraph* graph);
    // AddGraph, or queued for the next phase start while a phase runs.
    void QueueAddGraph(DirectorGraph* graph);
    void RemoveGraph(DirectorGraph* graph);
    // The clean-up of a player about to be destroyed.
    void RemovePlayer(DirectorPlayer* player);
    // Queues a released graph for removal and freeing at the next phase start.
    void QueueReleasedGraph(DirectorGraph* graph);

    // Requests destruction of the playable and of its whole input subtree; the deletion happens at the
    // next phase start, on the main thread. A second request has no effect. Raises the version of
    // every handle node in the subtree and leaves the playable's consumer without it.
    void DestroyPlayable(Playable* playable);
    // The class's callback index: -1 when it has none of the five methods, else 1 + its entry.
    int16_t ResolveScriptCallbacks(ScriptingClass* klass);
    // Null for 0, -1 and indexes the table does not hold.
    const PlayableScriptCallbacks* GetScriptCallbacks(int16_t index) const;
    // Counts ResetScriptState calls: an index resolved in an older generation is stale.
    uint32_t GetScriptCallbackGeneration() const { return m_CallbackGeneration; }
    // Registered in the engine's script-method-cache reset list: applies the pending releases and
    // deletions and empties the class cache and the callback table.
    void ResetScriptState();

    // A main-thread entry prepared in a job (its list's trees run no script in their preparation):
    // whether it met a playable that does after all, and its walk's topology hash.
    struct DeferredPreparation
    {
        uint8_t skippedScripts;
        uint64_t topologyHash;
    };

    bool IsInPhase() const { return m_InPhase != 0; }
    const dynamic_array<DirectorGraph*>& GetNormalTimeGraphs() const { return m_NormalTimeGraphs; }
    const dynamic_array<DirectorGraph*>& GetFixedTimeGraphs() const { return m_FixedTimeGraphs; }
    const dynamic_array<DirectorGraphEntry>& GetJobEntries(int phase) const { return m_JobEntries[phase]; }
    const dynamic_array<DirectorGraphEntry>& GetMainThreadEntries(int phase) const { return m_MainThreadEntries[phase]; }

private:
    struct PhaseCallback
    {
        DirectorPhaseCallback function;
        dynamic_array<DirectorGraphEntry> entries{MemoryLabel::DynamicArray};
    };

    void RegisterQueuedGraphs();
    void FlushReleasedGraphs();
    void DeletePendingPlayables();
    // A playable about to be deleted must not stay the output of a listed graph.
    void DetachGraphsFromOutput(Playable* playable);
    void AdvanceGraphs(dynamic_array<DirectorGraph*>& graphs, bool fixedStep);

    dynamic_array<DirectorGraphEntry> m_JobEntries[kDirectorPhaseCount];
    dynamic_array<DirectorGraphEntry> m_MainThreadEntries[kDirectorPhaseCount];
    std::vector<PhaseCallback> m_PhaseCallbacks[kDirectorPhaseCount];
    dynamic_array<DirectorGraph*> m_NormalTimeGraphs{MemoryLabel::DynamicArray};
    dynamic_array<DirectorGraph*> m_FixedTimeGraphs{MemoryLabel::DynamicArray};
    std::map<ScriptingClass*, int16_t> m_ClassCache;
    dynamic_array<PlayableScriptCallbacks> m_ScriptCallbacks{MemoryLabel::DynamicArray};
    // Per job entry of the running phase: the batch skipped playables with script methods.
    dynamic_array<uint8_t> m_SkippedInJob{MemoryLabel::DynamicArray};
    // Per main-thread entry of the running phase when its list is prepared in jobs, else empty.
    dynamic_array<DeferredPreparation> m_DeferredPreparations{MemoryLabel::DynamicArray};
    dynamic_array<const Playable*> m_PreparedRoots{MemoryLabel::DynamicArray};
    uint32_t m_CallbackGeneration = 1;
    uint8_t m_InPhase = 0;
};

// Null outside the manager's life (its init callback to its cleanup).
DirectorManager* GetDirectorManager();
