#pragma once

#include <cstdint>

#include "Runtime/Animation/PlayableNodePool.h"
#include "Runtime/Foundation/Threads/TaggedPointer.h"
#include "Runtime/Objects/ScriptingTypes.h"

// A playable and its handles. The graph that evaluates playables, the callback table and the deferred
// destruction live in DirectorManager.h; the connection storage in PlayableNodePool.h.

class DirectorPlayer;
class Playable;

enum PlayState : int
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
};

// The per-graph frame record handed to PrepareFrame and ProcessFrame (owned by the graph).
struct DirectorFrameData
{
    static constexpr int kTopologyChangedFlag = 1;

    int updateId = 0;       // clock advances since the graph was bound
    double time = 0.0;
    double lastTime = 0.0;
    float timeScale = 0.0f; // the time manager's time scale at the last advance
    uint8_t allPlayablesThreadSafe = 1;
    int flags = 0;          // kTopologyChangedFlag: the tree changed in this frame's update
    ScriptingObject* playerData = nullptr; // kept alive by the graph's GC handle
};

// The frame record as script methods receive it (the script side's value type).
struct DirectorScriptFrameData
{
    int32_t updateId;
    int32_t padding;
    double time;
    double lastTime;
    float timeScale;
};
static_assert(sizeof(DirectorScriptFrameData) == 32, "the script frame record is 32 bytes");

// What a handle points at. Never freed while the engine runs, so testing a stale handle stays safe.
struct alignas(16) PlayableHandleNode : LockFreeNode
{
    static constexpr int kStartupVersion = 11;
    static constexpr int kFirstVersion = 10;
    static constexpr int kStartupNodeCount = 128;

    int version = kFirstVersion;
    Playable* target = nullptr;

    // A node from the free list, or a new one with the first version and no target. Main thread.
    static PlayableHandleNode* Acquire();
    // Start-up: kStartupNodeCount nodes with the start-up version on the free list. Shutdown: frees the
    // nodes still on it.
    static void MakeStartupNodes();
    static void FreeUnusedNodes();
};

struct PlayableHandle
{
    PlayableHandleNode* node = nullptr;
    int version = PlayableHandleNode::kFirstVersion;

    // {null, 10}; 0 is never a version, so a zero-filled handle is told from it.
    static PlayableHandle Null() { return PlayableHandle{}; }
    bool IsValid() const { return node != nullptr && node->version == version; }
    // The playable of a valid handle, else null.
    Playable* GetTarget() const { return IsValid() ? node->target : nullptr; }
};

// One node of a directed tree of time-driven producers: input ports with weights, one output port.
// Created on the main thread; the operations a graph walk uses (CanRunInJob, PrepareFrame,
// ProcessFrame and the input lists) may run on a job thread for trees without script methods.
// Destroy through DirectorManager::DestroyPlayable, which defers the deletion to the next phase start.
class Playable
{
public:
    static constexpr int kKindAnimation = 0;
    static constexpr int kKindGenericMixer = 3;

    // lockFlags bits.
    static constexpr int kLockInputs = 1;
    static constexpr int kLockInputWeights = 2;
    static constexpr int kLockDestroy = 4;
    // stateFlags bits.
    static constexpr uint16_t kDestructionRequested = 1;
    // What reading the weight of a missing input gives.
    static constexpr float kMissingWeight = -1.0f;

    // With a wrapper, the playable keeps it alive; with a class and no wrapper it makes one (no
    // constructor runs); either way the class's script callbacks are resolved.
    Playable(ScriptingClass* klass, ScriptingObject* wrapper, int kind);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // The virtual operations in their fixed slot order (0 and 1 are the destructor pair).
    // Returns the node to the pool; the handle node stays, its handles no longer valid.
    virtual ~Playable();
    virtual bool CanRunInJob() const;
    virtual void PrepareFrame(const DirectorFrameData& frameData);
    virtual void SetDuration(double duration);
    virtual double GetDuration() const;
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void SetPlayState(PlayState state);
    virtual PlayState GetPlayState() const;
    virtual void NotifyInputs(void* first, void* second);
    virtual void ProcessFrame(int outputPort, const DirectorFrameData& frameData, DirectorPlayer* player);
    virtual ScriptingClass* GetScriptClass() const;
    virtual bool IsScriptClass(ScriptingClass* klass) const;
    // Calls "OnDestroy" when the class has it, then lets the wrapper go.
    virtual void ReleaseScriptObject();
    // index -1 appends with weight 1; 0..count-1 replaces the playable (the weight stays); else false.
    virtual bool ConnectInput(Playable* input, int index);
    // port -1 means 0. A missing or occupied port logs an error and answers false.
    virtual bool SetOutput(Playable* output, int port);
    // Whether PrepareFrame never runs script code, whatever happens to the playable: the engine's
    // animation playables, which never hold a wrapper. The answer stays for the playable's life.
    virtual bool NeverRunsScripts() const { return false; }
    // Whether PrepareFrame runs no script code now, so that a job may run it even where CanRunInJob
    // says no.
    bool PreparesWithoutScripts() const { return NeverRunsScripts() || CanRunInJob(); }

    // Makes source an input of target. A null target changes nothing (true); a connection that would
    // close a cycle is refused with an error, since every tree walk would never end.
    static bool Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort);
    static void DisconnectInput(Playable* playable, int index);
    // Negative weights and indexes out of range are ignored; reading one out of range gives -1.
    // Inline: the graph walks, the mixers and the state machines read and write them per input per frame.
    static void SetInputWeight(Playable* playable, int index, float weight)
    {
        if (playable != nullptr && weight >= 0.0f && index >= 0 && index < playable->GetInputCount())
            playable->m_Node->inputs[index].weight = weight;
    }
    static float GetInputWeight(const Playable* playable, int index)
    {
        return playable != nullptr && index >= 0 && index < playable->GetInputCount() ? playable->m_Node->inputs[index].weight : kMissingWeight;
    }
    static PlayableHandle GetHandle(Playable* playable);
    // A new object of the class on every call, its handle set; null when the playable does not answer
    // to the class.
    static ScriptingObject* CastTo(Playable* playable, ScriptingClass* klass);
    // Gives the wrapper the handle (node and version straight after a value type's object header,
    // else "SetHandle"), then runs its parameterless constructor.
    static ScriptingObject* SetScriptHandle(ScriptingObject* wrapper, PlayableHandle handle);

    int GetInputCount() const { return static_cast<int>(m_Node->inputs.size()); }
    int GetOutputCount() const { return static_cast<int>(m_Node->outputs.size()); }
    // Null for an empty port or an index out of range.
    Playable* GetInput(int index) const { return index >= 0 && index < GetInputCount() ? m_Node->inputs[index].playable : nullptr; }
    Playable* GetOutput(int index) const;
    const PlayableNode& GetNode() const { return *m_Node; }
    // The input entries in index order (GetInputCount of them), for walks that read and write many
    // weights of one playable in a row. Valid until the next connection change.
    PlayableConnection* GetInputConnections() { return m_Node->inputs.data(); }
    const PlayableConnection* GetInputConnections() const { return m_Node->inputs.data(); }

    int GetKind() const { return m_Kind; }
    ScriptingObject* GetWrapper() const { return m_Wrapper; }
    int16_t GetCallbackIndex() const { return m_CallbackIndex; }
    int GetLockFlags() const { return m_LockFlags; }
    void SetLockFlags(int flags) { m_LockFlags = flags; }
    bool IsDestructionRequested() const { return (m_StateFlags & kDestructionRequested) != 0; }
    void MarkDestructionRequested() { m_StateFlags |= kDestructionRequested; }
    PlayableHandleNode* GetHandleNode() const { return m_HandleNode; }

protected:
    // The script method of the role (a PlayableScriptCallbacks slot), or null. Resolves again when the
    // callback table was emptied since this playable last resolved.
    ScriptingMethod* GetScriptCallback(int slot);
    // The state alone: no script callback, no input visited.
    void StorePlayState(PlayState state) { m_PlayState = state; }

private:
    ScriptingObject* m_Wrapper = nullptr;
    PlayableNode* m_Node = nullptr;
    int m_PlayState = kPlayStatePlaying;
    int m_Kind = kKindAnimation;
    PlayableHandleNode* m_HandleNode = nullptr;
    int16_t m_CallbackIndex = 0;
    uint64_t m_GCHandle = 0;
    double m_Duration = 0.0;
    int m_LockFlags = 0;
    uint16_t m_StateFlags = 0;
    // The callback table's generation when m_CallbackIndex was resolved.
    uint32_t m_CallbackGeneration = 0;

    void ResolveCallbacks(ScriptingClass* klass);
};
