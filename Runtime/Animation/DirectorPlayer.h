#pragma once

#include <cstdint>

#include "Runtime/Animation/Playable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"

// A component that plays one tree of playables through a DirectorGraph, and the graph record. The
// manager that advances and evaluates graphs is in DirectorManager.h.

class DirectorPlayer;
class FlatPlayableTree;
struct DirectorGraphEntry;

// How a graph's clock advances.
enum DirectorTimeUpdateMode : int
{
    kDirectorTimeGame = 0,       // 0 and 1: the time manager's delta time (time scale included)
    kDirectorTimeScaled = 1,
    kDirectorTimeUnscaled = 2,   // the unscaled real-time delta
    kDirectorTimeManual = 3,     // never registered, never advanced
};

constexpr int kDirectorPhaseCount = 7;
constexpr int kDirectorFixedPhase = 0;   // inside each fixed step, after the scripts' FixedUpdate
constexpr int kDirectorDefaultPhase = 2; // after the scripts' Update
constexpr int kDirectorPhysicsPhase = 0;
constexpr int kDirectorAnimationPhase = 3;

// Called on the main thread with the entries of every graph that registered it for a phase.
using DirectorPhaseCallback = void (*)(dynamic_array<DirectorGraphEntry>& entries);

struct DirectorUpdateCallback
{
    DirectorPhaseCallback function;
    int phase;
};

// One player's binding of a tree (label "Director"). Lives from DirectorPlayer::Play until the manager
// frees it after its release.
struct alignas(16) DirectorGraph
{
    int timeUpdateMode = kDirectorTimeScaled;
    dynamic_array<DirectorPlayer*> players{MemoryLabel::DynamicArray};
    dynamic_array<Playable*> outputs{MemoryLabel::DynamicArray};
    dynamic_array<uint64_t> topologyHashes{MemoryLabel::DynamicArray};
    dynamic_array<int> outputPorts{MemoryLabel::DynamicArray};
    DirectorFrameData frameData;
    int updatePhase = kDirectorDefaultPhase;
    uint8_t registered = 0;
    uint8_t released = 0;
    uint32_t playerDataHandle = 0;
    // Per binding, its kept walk order (owned).
    dynamic_array<FlatPlayableTree*> flatTrees{MemoryLabel::DynamicArray};

    DirectorGraph() = default;
    DirectorGraph(const DirectorGraph&) = delete;
    DirectorGraph& operator=(const DirectorGraph&) = delete;
    ~DirectorGraph();

    // Ignored once registered: a registered graph keeps its phase until the next Play.
    void SetUpdatePhase(int phase);
    // Binds the tree below output: a null playable or player logs an error and binds nothing. The
    // tree is prepared once (update id 0) and its hash and thread safety recorded.
    void Bind(Playable* output, DirectorPlayer* player, int port, ScriptingObject* playerData);
    // Hands the graph to the manager (queued while a phase runs), except in manual mode.
    void Register();
    // The owner lets go: freed at once when never registered, else at the next phase start.
    void Release();
    static void Free(DirectorGraph* graph);
};

// Plays one tree of playables. Abstract: the concrete player overrides the hooks below. Its stored
// form is exactly the Behaviour's. Players are updated through the director manager only, never
// through the behaviour update managers.
class DirectorPlayer : public Behaviour
{
    TAVIX_DECLARE_OBJECT(DirectorPlayer, Behaviour)

public:
    DirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The virtual operations beyond Behaviour, in their slot order.
    // Appends {ProcessGraphEntries, phase 2}.
    virtual void AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>& callbacks);
    // A binding's topology hash changed; called while the graph is prepared, possibly on a job thread.
    virtual void OnGraphTopologyChanged(DirectorFrameData& frameData, Playable* output, int outputPort);
    // Kept for its slot: no player acts on it yet.
    virtual void OnGraphHook() {}
    virtual int GetTimeUpdateMode() const { return kDirectorTimeScaled; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    // Stops, then binds the handle's playable in a new graph and registers it. The handle's version is
    // the caller's to check.
    virtual void Play(PlayableHandle handle, ScriptingObject* playerData);
    virtual void Stop();
    // Sets the phase of a graph not registered yet back to the default phase.
    virtual void ResetUpdatePhase();

    // The phase-2 callback: every entry's tree walked with ProcessFrame over inputs of positive weight.
    static void ProcessGraphEntries(dynamic_array<DirectorGraphEntry>& entries);

    DirectorGraph* GetGraph() const { return m_Graph; }
    // The graph's release leaves the player without one; the manager calls this.
    void ForgetGraph() { m_Graph = nullptr; }

protected:
    // Leaves the manager's lists and releases the graph, then the Behaviour's clean-up.
    void CleanupBeforeDestroy() override;

private:
    DirectorGraph* m_Graph = nullptr;
};
