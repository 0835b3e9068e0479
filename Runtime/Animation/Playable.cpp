/*
 * Builds and edits a tree of playables and carries frame, time and play state calls to script
 * callbacks where the wrapper's class has them. Connect is the checked way to link two playables:
 * it writes the source's output, then the target's input, both kept in pooled connection nodes.
 * Callbacks are found through an index into a table held by the DirectorManager, resolved again
 * when the table's generation changes. Scripts reach a playable through a handle of node and
 * version, so raising the version makes earlier handles stale.
 */
#include "Runtime/Animation/Playable.h"

#include <cstddef>

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/PlayableGraphEdits.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingLookup.h"

namespace
{
constexpr float kAppendedInputWeight = 1.0f;

// The list is a function static, built on first use, so callers need no set-up order.
LockFreeStack& HandleNodeFreeList()
{
    static LockFreeStack s_FreeList;
    return s_FreeList;
}

DirectorScriptFrameData ToScriptFrameData(const DirectorFrameData& frameData)
{
    // Value-initialised, so a field that is not copied below reaches the script as zero.
    DirectorScriptFrameData data{};
    data.updateId = frameData.updateId;
    data.time = frameData.time;
    data.lastTime = frameData.lastTime;
    data.timeScale = frameData.timeScale;
    return data;
}

// Exceptions are logged by the invocation; the native operation goes on either way.
void InvokeScriptCallback(ScriptingInvocation& invocation)
{
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

// Whether target is playable itself or lies anywhere in its input subtree.
bool IsInInputSubtree(Playable* playable, Playable* target)
{
    // Depth-first walk with its own stack, so a deep tree cannot exhaust the call stack. It keeps
    // no visited set and relies on the tree having no cycle, which is what Connect checks for.
    dynamic_array<Playable*> pending(MemoryLabel::TempAlloc);
    pending.push_back(playable);
    while (!pending.empty())
    {
        Playable* current = pending.back();
        pending.pop_back();
        if (current == target)
            return true;
        for (int i = 0; i < current->GetInputCount(); ++i)
        {
            if (Playable* input = current->GetInput(i))
                pending.push_back(input);
        }
    }
    return false;
}
} // namespace

// --- Handle nodes ---------------------------------------------------------------------------------

PlayableHandleNode* PlayableHandleNode::Acquire()
{
    // A recycled node comes back with its version untouched; restarting the count could make an
    // old handle match again.
    if (LockFreeNode* node = HandleNodeFreeList().Pop())
        return static_cast<PlayableHandleNode*>(node);
    return TAVIX_NEW(PlayableHandleNode, MemoryLabel::Director);
}

void PlayableHandleNode::MakeStartupNodes()
{
    for (int i = 0; i < kStartupNodeCount; ++i)
    {
        PlayableHandleNode* node = TAVIX_NEW(PlayableHandleNode, MemoryLabel::Director);
        node->version = kStartupVersion;
        HandleNodeFreeList().Push(node);
    }
}

// Frees just the nodes waiting in the free list; one still held by a playable is not in it and
// stays allocated.
void PlayableHandleNode::FreeUnusedNodes()
{
    while (LockFreeNode* node = HandleNodeFreeList().Pop())
        TAVIX_DELETE(static_cast<PlayableHandleNode*>(node), MemoryLabel::Director);
}

// --- Construction ---------------------------------------------------------------------------------

Playable::Playable(ScriptingClass* klass, ScriptingObject* wrapper, int kind) : m_Kind(kind)
{
    m_Node = GetPlayableNodePool().Acquire(0);
    // One unconnected output exists from the start, so port 0 passes the range check in SetOutput
    // before anything is linked.
    m_Node->outputs.push_back(PlayableConnection{0.0f, nullptr});
    // A wrapper passed in wins over klass; with neither, the playable has no script object and no
    // callbacks are resolved.
    if (wrapper == nullptr && klass != nullptr)
        wrapper = ScriptingObjectNew(klass);
    if (wrapper != nullptr)
    {
        m_Wrapper = wrapper;
        m_GCHandle = ScriptingGCHandleNew(wrapper);
        // Resolved from the wrapper's actual class, which may differ from the klass argument.
        ResolveCallbacks(ScriptingObjectGetClass(wrapper));
    }
}

Playable::~Playable()
{
    // Deleted without a destruction request (by an owner that allocates its own playables): its
    // handles must not keep pointing at it.
    if (m_HandleNode != nullptr && !IsDestructionRequested())
        ++m_HandleNode->version;
    GetPlayableNodePool().Release(m_Node);
    m_Node = nullptr;
    NotePlayableGraphEdit();
}

void Playable::ResolveCallbacks(ScriptingClass* klass)
{
    // Without a manager the index and generation stay as they were, so an unresolved playable
    // keeps index 0 and can be resolved later.
    DirectorManager* manager = GetDirectorManager();
    if (manager == nullptr || klass == nullptr)
        return;
    m_CallbackIndex = manager->ResolveScriptCallbacks(klass);
    m_CallbackGeneration = manager->GetScriptCallbackGeneration();
}

ScriptingMethod* Playable::GetScriptCallback(int slot)
{
    // Only a resolved index names an entry: 0 (not resolved) and -1 (none) answer at once.
    if (m_CallbackIndex <= 0)
        return nullptr;
    DirectorManager* manager = GetDirectorManager();
    if (manager == nullptr)
        return nullptr;
    // The table was emptied since this index was resolved: it names nothing any more.
    if (m_CallbackGeneration != manager->GetScriptCallbackGeneration())
    {
        // Reset first, so that a playable without a wrapper is left unresolved rather than holding
        // an index into the old table.
        m_CallbackIndex = 0;
        if (m_Wrapper != nullptr)
            ResolveCallbacks(ScriptingObjectGetClass(m_Wrapper));
    }
    // After resolving again the index may be 0 or -1, hence the null check before a slot is read.
    const PlayableScriptCallbacks* callbacks = manager->GetScriptCallbacks(m_CallbackIndex);
    return callbacks != nullptr ? callbacks->slots[slot].method : nullptr;
}

// --- Virtual operations ---------------------------------------------------------------------------

bool Playable::CanRunInJob() const
{
    // Just -1 will do, since it says the class was resolved and has no callbacks. With 0 that is
    // still unknown, so the answer is no.
    return m_CallbackIndex == -1;
}

void Playable::PrepareFrame(const DirectorFrameData& frameData)
{
    if (ScriptingMethod* method = GetScriptCallback(kPlayableCallbackPrepareFrame))
    {
        // The invocation is given the address of this local, so it has to stay in scope until the
        // call is done.
        DirectorScriptFrameData data = ToScriptFrameData(frameData);
        ScriptingInvocation invocation(m_Wrapper, method);
        invocation.AddStruct(&data);
        InvokeScriptCallback(invocation);
    }
}

void Playable::SetDuration(double duration)
{
    m_Duration = duration;
}

double Playable::GetDuration() const
{
    return m_Duration;
}

// Nothing is stored here: the time goes to the script, then down to the inputs. The script
// receives it narrowed to float, while the inputs get the full double.
void Playable::SetTime(double time)
{
    if (ScriptingMethod* method = GetScriptCallback(kPlayableCallbackOnSetTime))
    {
        ScriptingInvocation invocation(m_Wrapper, method);
        invocation.AddFloat(static_cast<float>(time));
        InvokeScriptCallback(invocation);
    }
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = GetInput(i))
            input->SetTime(time);
    }
}

double Playable::GetTime() const
{
    return 0.0;
}

void Playable::SetPlayState(PlayState state)
{
    // Stored before the callback runs, so a script that asks for the play state inside it already
    // sees the new one. The inputs follow after the callback.
    m_PlayState = state;
    if (ScriptingMethod* method = GetScriptCallback(kPlayableCallbackOnSetPlayState))
    {
        ScriptingInvocation invocation(m_Wrapper, method);
        invocation.AddEnum(state);
        InvokeScriptCallback(invocation);
    }
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = GetInput(i))
            input->SetPlayState(state);
    }
}

PlayState Playable::GetPlayState() const
{
    return static_cast<PlayState>(m_PlayState);
}

// The base version does nothing with the two pointers but hand them down; empty input slots are
// skipped.
void Playable::NotifyInputs(void* first, void* second)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = GetInput(i))
            input->NotifyInputs(first, second);
    }
}

void Playable::ProcessFrame(int /*outputPort*/, const DirectorFrameData& frameData, DirectorPlayer* /*player*/)
{
    // Index 0 can remain when the playable was built before a manager existed. GetScriptCallback
    // answers null for 0 without resolving, so the retry has to happen here.
    if (m_CallbackIndex == 0 && m_Wrapper != nullptr)
        ResolveCallbacks(ScriptingObjectGetClass(m_Wrapper));
    if (ScriptingMethod* method = GetScriptCallback(kPlayableCallbackProcessFrame))
    {
        DirectorScriptFrameData data = ToScriptFrameData(frameData);
        ScriptingInvocation invocation(m_Wrapper, method);
        invocation.AddStruct(&data);
        // The arguments are positional: frame data first, then the player data object.
        invocation.AddObject(frameData.playerData);
        InvokeScriptCallback(invocation);
    }
}

ScriptingClass* Playable::GetScriptClass() const
{
    if (m_Wrapper != nullptr)
        return ScriptingObjectGetClass(m_Wrapper);
    // Without a wrapper the playable counts as the core playable class, so CastTo to that class
    // still works.
    return GetCoreScriptingClasses().playable;
}

bool Playable::IsScriptClass(ScriptingClass* klass) const
{
    return GetScriptClass() == klass;
}

void Playable::ReleaseScriptObject()
{
    // The callback needs the wrapper, so it runs before the GC handle is freed and the pointer
    // cleared.
    if (ScriptingMethod* method = GetScriptCallback(kPlayableCallbackOnDestroy))
    {
        ScriptingInvocation invocation(m_Wrapper, method);
        InvokeScriptCallback(invocation);
    }
    if (m_GCHandle != 0)
        ScriptingGCHandleFree(static_cast<uint32_t>(m_GCHandle));
    // Zero means no handle, which keeps a later call from freeing the same one twice.
    m_GCHandle = 0;
    m_Wrapper = nullptr;
}

// Sets the input side of a link; the new input's own output is left to the caller. Index -1
// appends a slot, an existing index overwrites it, and any other index changes nothing and returns
// false. A null input leaves the slot empty.
bool Playable::ConnectInput(Playable* input, int index)
{
    if (index == -1)
    {
        // Grows one slot early: with capacity 4 and 3 inputs, 3 + 1 >= 4 already grows. Grow
        // returns the node to use from then on, so m_Node must take its result.
        if (m_Node->inputs.size() + 1 >= m_Node->inputs.capacity())
            m_Node = GetPlayableNodePool().Grow(m_Node);
        m_Node->inputs.push_back(PlayableConnection{kAppendedInputWeight, input});
        NotePlayableGraphEdit();
        return true;
    }
    if (index >= 0 && index < GetInputCount())
    {
        // The playable overwritten no longer feeds this one: it must not keep pointing here.
        Playable* replaced = m_Node->inputs[index].playable;
        // The replaced playable's output is cleared only if it still points here; it may have been
        // linked elsewhere since. Setting the same input again must not cut its link.
        if (replaced != nullptr && replaced != input && replaced->GetOutput(0) == this)
            replaced->m_Node->outputs[0].playable = nullptr;
        // Only the pointer changes, so the slot keeps its weight.
        m_Node->inputs[index].playable = input;
        NotePlayableGraphEdit();
        return true;
    }
    return false;
}

bool Playable::SetOutput(Playable* output, int port)
{
    // Port -1 stands for the first output.
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    // A taken port refuses a new target, even the same one, until it is cleared with null.
    PlayableConnection& entry = m_Node->outputs[port];
    // Clearing a port is always allowed: it is how a refused connection is undone.
    if (entry.playable == nullptr || output == nullptr)
    {
        entry.playable = output;
        NotePlayableGraphEdit();
        return true;
    }
    ErrorString(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. "
                       "Disconnect it first",
                       port));
    return false;
}

// --- Connections ----------------------------------------------------------------------------------

bool Playable::Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort)
{
    // No target means nothing to link, and that counts as success. A null source is allowed too
    // and gives the target an empty input.
    if (target == nullptr)
        return true;
    // A playable waiting for deletion takes no new connections: they would outlive it.
    if (target->IsDestructionRequested() || (source != nullptr && source->IsDestructionRequested()))
        return false;
    // target among source's inputs (or source itself) would feed itself through source.
    if (source != nullptr && IsInInputSubtree(source, target))
    {
        ErrorString("Cannot connect the playables: the connection would close a cycle in the tree");
        return false;
    }
    // The output goes first because it can refuse a taken port before the target has been changed.
    if (source != nullptr && !source->SetOutput(target, sourceOutputPort))
        return false;
    if (target->ConnectInput(source, targetInputPort))
        return true;
    // Undoes the output when the input is refused. With two inputs and targetInputPort 5, the
    // source would otherwise point at a target that does not list it.
    if (source != nullptr)
        source->SetOutput(nullptr, sourceOutputPort);
    return false;
}

void Playable::DisconnectInput(Playable* playable, int index)
{
    if (playable == nullptr)
        return;
    // The unsigned compare covers negative indices as well: -1 becomes 4294967295, which is beyond
    // the input count.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(playable->GetInputCount()))
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", index));
        return;
    }
    PlayableConnection& entry = playable->m_Node->inputs[index];
    if (entry.playable != nullptr && entry.playable->GetOutputCount() > 0)
        entry.playable->m_Node->outputs[0].playable = nullptr;
    // The slot is emptied but not removed, so the other inputs keep their indices. Code that walks
    // the inputs must therefore expect null.
    entry.playable = nullptr;
    NotePlayableGraphEdit();
}

Playable* Playable::GetOutput(int index) const
{
    return index >= 0 && index < GetOutputCount() ? m_Node->outputs[index].playable : nullptr;
}

// --- Handles and script objects -------------------------------------------------------------------

PlayableHandle Playable::GetHandle(Playable* playable)
{
    if (playable == nullptr)
        return PlayableHandle::Null();
    // The node is acquired on the first request and then reused, so the handles of one playable
    // share it. If they hold version 7, raising the node to 8 makes them all stale at once.
    if (playable->m_HandleNode == nullptr)
        playable->m_HandleNode = PlayableHandleNode::Acquire();
    PlayableHandleNode* node = playable->m_HandleNode;
    node->target = playable;
    return PlayableHandle{node, node->version};
}

ScriptingObject* Playable::CastTo(Playable* playable, ScriptingClass* klass)
{
    // The base IsScriptClass compares for equality, so a class merely derived from klass does not
    // match and gives null.
    if (playable == nullptr || klass == nullptr || !playable->IsScriptClass(klass))
        return nullptr;
    ScriptingObject* object = ScriptingObjectNew(klass);
    return SetScriptHandle(object, GetHandle(playable));
}

ScriptingObject* Playable::SetScriptHandle(ScriptingObject* wrapper, PlayableHandle handle)
{
    if (wrapper == nullptr)
        return nullptr;
    ScriptingClass* klass = ScriptingObjectGetClass(wrapper);
    if (ScriptingClassIsValueType(klass))
    {
        // Every value-type playable starts with the handle, its own two fields or a nested handle
        // value: node and version go straight after the object header.
        auto* bytes = static_cast<unsigned char*>(ScriptingObjectUnbox(wrapper));
        *reinterpret_cast<PlayableHandleNode**>(bytes) = handle.node;
        *reinterpret_cast<int32_t*>(bytes + offsetof(PlayableHandle, version)) = handle.version;
    }
    else if (ScriptingMethod* setHandle = FindMethodInHierarchy(klass, "SetHandle", 0))
    {
        // SetHandle takes the version before the node, the reverse of the order in memory.
        ScriptingInvocation invocation(wrapper, setHandle);
        invocation.AddInt(handle.version);
        invocation.AddIntPtr(reinterpret_cast<intptr_t>(handle.node));
        InvokeScriptCallback(invocation);
    }
    ScriptingObjectInitAndLog(wrapper);
    return wrapper;
}
