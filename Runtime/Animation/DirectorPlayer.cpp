/*
 * Builds a playback graph around a playable, hands it to the manager and tears it down again. Play
 * stops the previous graph, creates a new one, binds the output and then registers it; the update
 * mode and phase must be set before registration, which reads the mode and locks the phase. Once
 * queued, a graph may be in the manager's lists, so Release leaves its freeing to the manager;
 * otherwise it is freed at once. Processing runs later, through the callback the player supplies,
 * over entries that carry their own graph and player.
 */
#include "Runtime/Animation/DirectorPlayer.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/FlatPlayableTree.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ScriptingGCHandle.h"

TAVIX_IMPLEMENT_OBJECT(DirectorPlayer, 320, .isAbstract = true)

namespace
{
constexpr float kRootWeight = 1.0f;
} // namespace

// --- DirectorGraph --------------------------------------------------------------------------------

DirectorGraph::~DirectorGraph()
{
    for (FlatPlayableTree* tree : flatTrees)
        TAVIX_DELETE(tree, MemoryLabel::Director);
}

void DirectorGraph::Free(DirectorGraph* graph)
{
    TAVIX_DELETE(graph, MemoryLabel::Director);
}

void DirectorGraph::SetUpdatePhase(int phase)
{
    // The phase is fixed once the graph is registered; an out-of-range phase leaves the current
    // one in place.
    if (registered != 0 || phase == updatePhase || phase < 0 || phase >= kDirectorPhaseCount)
        return;
    updatePhase = phase;
}

// Both null checks come before the first push, so a rejected call leaves the per-binding arrays at
// equal length: one index describes one binding in all of them.
void DirectorGraph::Bind(Playable* output, DirectorPlayer* player, int port, ScriptingObject* playerData)
{
    if (output == nullptr)
    {
        ErrorString("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        ErrorString("The player you are trying to bind is null.");
        return;
    }
    players.push_back(player);
    // A negative port selects the last output: with 3 outputs, -1 becomes 2.
    outputPorts.push_back(port < 0 ? output->GetOutputCount() - 1 : port);
    outputs.push_back(output);
    frameData.updateId = 0;
    playerDataHandle = playerData != nullptr ? ScriptingGCHandleNew(playerData) : 0;

    PlayableTreeVisitor visitor;
    visitor.function = &PrepareVisitedPlayable;
    visitor.followPlayingAtZeroWeight = 1;
    // This walk also prepares the playables it reaches with a positive weight, so binding already
    // runs a first preparation.
    VisitPlayableTree(visitor, frameData, output, nullptr, player, outputPorts.back(), nullptr, kRootWeight);
    frameData.allPlayablesThreadSafe = visitor.allThreadSafe;
    topologyHashes.push_back(visitor.topologyHash);
    flatTrees.push_back(TAVIX_NEW(FlatPlayableTree, MemoryLabel::Director));
}

void DirectorGraph::Register()
{
    if (registered != 0)
        return;
    frameData.playerData = playerDataHandle != 0 ? ScriptingGCHandleGetTarget(playerDataHandle) : nullptr;
    // A manual graph is marked registered too, but never queued.
    if (timeUpdateMode != kDirectorTimeManual)
    {
        if (DirectorManager* manager = GetDirectorManager())
            manager->QueueAddGraph(this);
    }
    registered = 1;
}

void DirectorGraph::Release()
{
    // The handle is freed here even when the graph itself has to wait in the manager's queue, so
    // the cached player data is cleared with it.
    released = 1;
    if (playerDataHandle != 0)
        ScriptingGCHandleFree(playerDataHandle);
    playerDataHandle = 0;
    frameData.playerData = nullptr;
    DirectorManager* manager = GetDirectorManager();
    // A manual graph never entered the lists: nothing can still see it.
    if (registered != 0 && timeUpdateMode != kDirectorTimeManual && manager != nullptr)
    {
        registered = 0;
        manager->QueueReleasedGraph(this);
        return;
    }
    Free(this);
}

// --- DirectorPlayer -------------------------------------------------------------------------------

void DirectorPlayer::AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>& callbacks)
{
    callbacks.push_back(DirectorUpdateCallback{&DirectorPlayer::ProcessGraphEntries, kDirectorDefaultPhase});
}

void DirectorPlayer::OnGraphTopologyChanged(DirectorFrameData&, Playable*, int)
{
}

void DirectorPlayer::SetTime(double time)
{
    if (m_Graph != nullptr)
        m_Graph->frameData.time = time;
}

double DirectorPlayer::GetTime() const
{
    return m_Graph != nullptr ? m_Graph->frameData.time : 0.0;
}

void DirectorPlayer::Play(PlayableHandle handle, ScriptingObject* playerData)
{
    Stop();
    m_Graph = TAVIX_NEW(DirectorGraph, MemoryLabel::Director);
    m_Graph->timeUpdateMode = GetTimeUpdateMode();
    ResetUpdatePhase();
    // A null handle still leaves a registered graph, with no bindings.
    m_Graph->Bind(handle.node != nullptr ? handle.node->target : nullptr, this, -1, playerData);
    m_Graph->Register();
}

void DirectorPlayer::Stop()
{
    if (m_Graph == nullptr)
        return;
    DirectorGraph* graph = m_Graph;
    // Cleared before the release, which may free the graph immediately.
    m_Graph = nullptr;
    graph->Release();
}

void DirectorPlayer::ResetUpdatePhase()
{
    if (m_Graph != nullptr && m_Graph->registered == 0 && m_Graph->updatePhase != kDirectorDefaultPhase)
        m_Graph->updatePhase = kDirectorDefaultPhase;
}

void DirectorPlayer::ProcessGraphEntries(dynamic_array<DirectorGraphEntry>& entries)
{
    for (DirectorGraphEntry& entry : entries)
    {
        PlayableTreeVisitor visitor;
        visitor.function = &ProcessVisitedPlayable;
        // Both branches start at the entry's output with weight 1; the kept order only replaces
        // the walk through the nodes.
        if (entry.flatTree != nullptr)
            entry.flatTree->Walk(visitor, entry.graph->frameData, entry.output, entry.player, entry.outputPort, nullptr, kRootWeight);
        else
            VisitPlayableTree(visitor, entry.graph->frameData, entry.output, nullptr, entry.player, entry.outputPort,
                              nullptr, kRootWeight);
    }
}

void DirectorPlayer::CleanupBeforeDestroy()
{
    // Without a manager, Stop frees the graph directly.
    if (DirectorManager* manager = GetDirectorManager())
        manager->RemovePlayer(this);
    else
        Stop();
    Behaviour::CleanupBeforeDestroy();
}
