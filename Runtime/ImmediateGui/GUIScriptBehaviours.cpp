// Script behaviours with an OnGUI method as GUI behaviours: the module keeps one node per behaviour,
// linked while the behaviour is enabled. A node that leaves during a dispatch stays allocated (the
// dispatch may still hold it) and is freed at the next purge outside any dispatch.
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
// The display mask when the class states none (or the script side cannot say).
constexpr int kDefaultGUITargetDisplays = 1;
constexpr int kNoGUITarget = -1;

// Looks the object up by id on each use, so a node holds no behaviour pointer that could dangle,
// and checks the type before the cast.
VortanBehaviour* BehaviourFor(int32_t behaviourID)
{
    Object* object = InstanceIDToObject(behaviourID);
    return object != nullptr && object->Is<VortanBehaviour>() ? static_cast<VortanBehaviour*>(object) : nullptr;
}

// The displays the class's "OnGUI" targets, asked of the script side's GUI target attribute once.
int QueryGUITargetDisplays(VortanBehaviour& behaviour)
{
    ScriptingMethod* query = VortanApiIsInitialized() ? GetIMGUIScriptingClasses().guiTargetAttributeGetValue : nullptr;
    ScriptingClass* klass = behaviour.GetScriptClass();
    if (query == nullptr || klass == nullptr)
        return kDefaultGUITargetDisplays;
    ScriptingInvocation invocation(query);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    invocation.AddString("OnGUI");
    // An exception goes no further than this function and counts as no answer.
    ScriptingException* exception = nullptr;
    const int32_t mask = invocation.InvokeInt(&exception);
    return exception != nullptr || mask == kNoGUITarget ? kDefaultGUITargetDisplays : mask;
}

// Keeps a behaviour's id and GUI state between calls. DoGUI refreshes the method and instance,
// then hands the node to the module as a plain pointer; the module's callback, RunOnGUI, reads
// both from there.
class ScriptGUIBehaviour final : public GUIBehaviourNode
{
public:
    explicit ScriptGUIBehaviour(int32_t behaviourID) : m_BehaviourID(behaviourID) {}

    bool DoGUI(int layoutType, int skinMode, int displayIndex) override
    {
        VortanBehaviour* behaviour = BehaviourFor(m_BehaviourID);
        m_Method = behaviour != nullptr ? behaviour->PrepareOnGUI() : nullptr;
        m_Instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (m_Method == nullptr || m_Instance == nullptr)
            return false;
        return IMGUIModule::DoGUI(displayIndex, &m_State, layoutType, skinMode, &RunOnGUI, this, m_BehaviourID);
    }
    BehaviourGUIState* GetBehaviourGUIState() override { return &m_State; }
    int GetGUITargetDisplays() const override { return targetDisplays; }
    bool UsesGUILayout() const override
    {
        const VortanBehaviour* behaviour = BehaviourFor(m_BehaviourID);
        // A missing behaviour counts as using layout.
        return behaviour == nullptr || behaviour->GetUseGUILayout();
    }
    int32_t GetInstanceID() const override { return m_BehaviourID; }

    // Set while the node is unlinked and waits for a purge; AddScriptGUIBehaviour clears it to
    // revive the node.
    bool removed = false;
    int targetDisplays = kDefaultGUITargetDisplays;

private:
    static ScriptingException* RunOnGUI(void* target)
    {
        ScriptGUIBehaviour& self = *static_cast<ScriptGUIBehaviour*>(target);
        ScriptingInvocation invocation(self.m_Instance, self.m_Method);
        invocation.objectInstanceIDContextForException = self.m_BehaviourID;
        // The module decides whether the exception is logged.
        invocation.logException = false;
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
        return exception;
    }

    int32_t m_BehaviourID;
    BehaviourGUIState m_State;
    ScriptingMethod* m_Method = nullptr;
    ScriptingObject* m_Instance = nullptr;
};

// Holds pointers, so a node's address, and that of the m_State it passes out, stays the same when
// the array grows. Order carries no meaning, as the purge moves entries.
dynamic_array<ScriptGUIBehaviour*>& Nodes()
{
    static dynamic_array<ScriptGUIBehaviour*> s_Nodes(MemoryLabel::EditorGui);
    return s_Nodes;
}

// Also finds nodes marked removed, which lets a behaviour disabled and enabled again within one
// dispatch get its old node back.
ScriptGUIBehaviour* FindNode(int32_t behaviourID)
{
    for (ScriptGUIBehaviour* node : Nodes())
    {
        if (node->GetInstanceID() == behaviourID)
            return node;
    }
    return nullptr;
}
} // namespace

void IMGUIModule::AddScriptGUIBehaviour(VortanBehaviour* behaviour)
{
    if (behaviour == nullptr)
        return;
    ScriptGUIBehaviour* node = FindNode(behaviour->GetInstanceID());
    if (node == nullptr)
    {
        node = TAVIX_NEW(ScriptGUIBehaviour, MemoryLabel::EditorGui, behaviour->GetInstanceID());
        Nodes().push_back(node);
        // Asked only when the node is made; a revived node keeps its mask and its GUI state.
        node->targetDisplays = QueryGUITargetDisplays(*behaviour);
    }
    node->removed = false;
    RegisterGUIObject(*node);
}

void IMGUIModule::RemoveScriptGUIBehaviour(VortanBehaviour* behaviour)
{
    if (behaviour == nullptr)
        return;
    if (ScriptGUIBehaviour* node = FindNode(behaviour->GetInstanceID()))
    {
        // Unlinked first, so the list no longer holds the node when the purge below frees it.
        // During a dispatch the purge returns at once and the node just stays marked.
        node->RemoveFromList();
        node->removed = true;
    }
    PurgeRemovedScriptGUIBehaviours();
}

void IMGUIModule::PurgeRemovedScriptGUIBehaviours()
{
    if (GetCurrentDisplayDepth() > 0)
        return;
    dynamic_array<ScriptGUIBehaviour*>& nodes = Nodes();
    // Walking from the back makes the swap with the last entry work: the entry moved into slot i
    // has been checked already. With A, B, C and B removed, C moves to slot 1 and the walk goes on
    // at slot 0.
    for (size_t i = nodes.size(); i-- > 0;)
    {
        if (!nodes[i]->removed)
            continue;
        TAVIX_DELETE(nodes[i], MemoryLabel::EditorGui);
        nodes[i] = nodes.back();
        nodes.pop_back();
    }
}

int IMGUIModule::GetScriptGUIBehaviourCount()
{
    // Includes removed nodes that still wait for a purge.
    return int(Nodes().size());
}

IMGUIModule::~IMGUIModule()
{
    // Frees marked and linked nodes alike, without the depth check. The array is a static that
    // outlives the module, so it is cleared to leave no freed pointers behind.
    for (ScriptGUIBehaviour* node : Nodes())
    {
        node->RemoveFromList();
        TAVIX_DELETE(node, MemoryLabel::EditorGui);
    }
    Nodes().clear();
}
