#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RenderObjectListeners.h"
#include "Runtime/Vortan/Coroutine.h"
#include "Runtime/Objects/ScriptingTypes.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/VortanScriptCache.h"

struct MessageData;
class AudioCustomFilter;
namespace AudioKit
{
class DSP;
}

// Files: VortanBehaviour.cpp (set-up, life cycle, serialization), VortanBehaviourCalls.cpp (calls with
// an argument and engine messages), VortanBehaviourCoroutines.cpp, VortanBehaviourAnimationBinding.cpp
// (the enabled-state binding), ScriptLoadOrder.cpp (the per-type load order table below).
//
// A behaviour implemented by a script: its script asset names the script class, and its script
// instance is a managed object of that class bound to it (the object's cached script object). The
// engine reaches the script only through the methods its class's cache accepted (VortanScriptCache.h):
// a class without Update, FixedUpdate or LateUpdate joins no update manager and costs nothing per frame.
//
// Any script call may destroy this behaviour or its game object: after each call the behaviour is looked
// up again by instance id before anything of it is touched. Main thread.
class VortanBehaviour : public Behaviour
{
    TAVIX_DECLARE_OBJECT(VortanBehaviour, Behaviour)
    TAVIX_DECLARE_TRANSFER(VortanBehaviour)

public:
    VortanBehaviour(MemoryLabel label, ObjectCreationMode mode);

    // --- Script set-up ---
    // Takes the script by id (0: none) when acceptable and sets up an instance of its class (existing:
    // bind that managed object instead of constructing one). The constructor may destroy this behaviour:
    // callers look it up again by id afterwards.
    void SetScript(int32_t scriptInstanceID, ScriptingObject* existing = nullptr);
    void SetScript(VortanScript* script) { SetScript(script != nullptr ? script->GetInstanceID() : 0); }
    // A script class without script asset (the asset of the class is used when one is listed).
    void SetScriptFromClass(ScriptingClass* klass, ScriptingObject* existing = nullptr);
    void SetScriptClass(ScriptingClass* klass) { SetScriptFromClass(klass); }
    void SetScriptFromOther(const VortanBehaviour& other);
    bool IsScriptAcceptable(int32_t scriptInstanceID) const;
    void CheckMissingScript() const;

    PPtr<VortanScript> GetScript() const { return m_Script; }
    ScriptingClass* GetScriptClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr; }
    ScriptingClass* GetClass() const { return GetScriptClass(); }
    VortanScriptCache* GetScriptCache() const { return m_ScriptCache; }
    int GetScriptKind() const { return m_ScriptCache != nullptr ? m_ScriptCache->GetKind() : kScriptKindNotInitialized; }
    ScriptingObject* GetInstance() const { return GetCachedScriptingObject(); }
    // Set by the destroy notification; a second immediate destroy is refused while it is set.
    bool IsBeingDestroyed() const { return m_Destroying != 0; }
    // The destroy notification: OnDestroy (after OnDisable) once.
    void WillDestroyGameObject() override { NotifyDestroy(); }
    // "Namespace.Name" of the script, else of the class; empty without either.
    core::string GetScriptFullClassName() const;
    core::string GetScriptClassName() const;

    // --- Life cycle ---
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptInstance() const override { return true; }
    void OnAfterLoad(unsigned modeFlags) override;
    void ApplyCreationDefaults() override;
    void Deactivate(int deactivateMode) override;
    unsigned QueryNotificationMask() const override;
    void Update() override;
    void FixedUpdate() override { CallUpdateMethod(kScriptMethodFixedUpdate); }
    void LateUpdate() override { CallUpdateMethod(kScriptMethodLateUpdate); }
    // OnDisable (scriptable-object scripts) and OnDestroy, once; a second call is refused with an error.
    void NotifyDestroy();
    // Before unloading an unreferenced behaviour; false when the script destroyed it (or unbound it).
    bool NotifyUnload();

    bool HasAwakeBeenCalled() const { return m_AwakeCalled != 0; }
    bool HasStartBeenCalled() const { return m_StartCalled != 0; }
    bool IsStateMachineScript() const { return m_ScriptCache != nullptr && m_ScriptCache->IsStateMachineBehaviour(); }

    // --- Calls into the script ---
    // Calls a parameterless method; false when it threw or takes parameters.
    bool CallMethod(ScriptingMethod* method);
    // The checked OnRenderImage (two render textures), or null.
    ScriptingMethod* GetRenderImageMethod() const { return Method(kScriptMethodOnRenderImage); }
    // The OnGUI method, after the script's start-up ran once; null without a script instance, without
    // OnGUI, or when the behaviour went away during its start-up.
    ScriptingMethod* PrepareOnGUI();
    // A parameterless method of the class or its bases, by name; false when there is none.
    bool CallMethodByName(const char* name);
    // An instance method of the class or its bases (empty without instance).
    ScriptMethodEntry FindMethodByName(const char* name) const;
    // Calls method with argument converted to its one parameter (or none); a refused argument goes to
    // the managed SetupCoroutine.InvokeMember. Exceptions go to *exception.
    ScriptingObject* InvokeWithOptionalArgument(ScriptingMethod* method, ScriptingObject* argument,
                                                ScriptingException** exception);
    // The call above with its exception logged; an enumerator result is handed to the coroutine starter
    // (the coroutine it started, or null, goes to *started).
    ScriptingObject* CallMethodAndStartCoroutine(ScriptingMethod* method, ScriptingObject* argument,
                                                 Coroutine** started = nullptr);

    // The message dispatch table's default handler and check of this class.
    static void HandleMessage(Tavix::Component* receiver, int messageId, MessageData* data);
    static bool HandlesMessage(Tavix::Component* receiver, int messageId, MessageData* data);
    // The delayed start call; answers true.
    static bool DelayedStartCall(Object* object, void* userData);

    // --- Coroutines (VortanBehaviourCoroutines.cpp) ---
    // Registers the enumerator's coroutine and runs its first step; out is the coroutine when it is
    // still pending, else null. False when it could not start or its first step threw.
    bool CreateCoroutine(ScriptingObject* enumerator, ScriptingMethod* startMethod, Coroutine** out);
    // StartCoroutine(enumerator): the managed Coroutine, null when it ended at once or could not start.
    ScriptingObject* StartCoroutineManaged(ScriptingObject* enumerator);
    // StartCoroutine(name, argument): the method of that name, called with the optional argument.
    Coroutine* StartCoroutineByName(const char* name, ScriptingObject* argument);
    ScriptingObject* StartCoroutineByNameManaged(const char* name, ScriptingObject* argument);
    static ScriptingObject* CreateManagedCoroutine(Coroutine* coroutine);
    // A method's result becomes a coroutine when the method is declared to return an enumerator.
    Coroutine* TryStartCoroutineFromResult(ScriptingMethod* method, ScriptingObject* result);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObject* enumerator);
    void StopCoroutineByCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();
    CoroutineList& GetCoroutines() { return m_Coroutines; }

    // --- Audio filter: a class with "OnAudioFilterRead" is an audio effect (VortanBehaviourAudioFilter.cpp) ---
    ScriptingMethod* GetAudioFilterReadMethod() const { return Method(kScriptMethodOnAudioFilterRead); }
    // The filter's unit, the filter made first (through IAudio) when the class has the method, the game
    // object is active and there is an audio module; null otherwise.
    AudioKit::DSP* GetOrCreateAudioFilterDSP();
    // The unit of an existing filter only.
    AudioKit::DSP* GetAudioFilterDSP() const;
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

    // Whether the behaviour's immediate-mode GUI runs the layout pass (on until script code turns it off).
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;
    void CleanupBeforeDestroy() override;

private:
    void RebuildScript(ScriptingClass* klass, ScriptingObject* existing);
    void SetupInstance(ScriptingClass* klass, ScriptingObject* existing, VortanScript* script);
    void ReleaseScriptCache();
    void AddToManagers();
    void RemoveFromManagers();
    void CallAwake();
    // Runs Main and Start once, before the first per-frame call; false when the behaviour is gone.
    bool StartIfNeeded();
    void CallUpdateMethod(int index);
    void HandOverPhaseCalls();
    ScriptingMethod* Method(int index) const
    {
        return m_Methods != nullptr && static_cast<size_t>(index) < m_MethodCount ? m_Methods[index].method : nullptr;
    }
    bool IsOwnerActive() const;
    template <class TransferFunction>
    void TransferScriptInstance(TransferFunction& transfer);

    // What the per-frame Update reads lies together, next to the list node the manager walks and the
    // fields of Object it reads (the cached script object): one or two cache lines per behaviour.
    PPtr<VortanScript> m_Script;
    ScriptingMethod* m_UpdateMethod = nullptr; // Method(kScriptMethodUpdate), kept with m_Methods
    ListNode m_UpdateNode;
    uint8_t m_AwakeCalled = 0;
    uint8_t m_StartCalled = 0;
    uint8_t m_Destroying = 0;
    uint8_t m_UseGUILayout = 1;
    VortanScriptCache* m_ScriptCache = nullptr; // one counted reference
    const ScriptMethodEntry* m_Methods = nullptr; // the cache's entries while an instance exists
    size_t m_MethodCount = 0;
    ListNode m_FixedUpdateNode;
    ListNode m_LateUpdateNode;
    core::string m_Name;
    CoroutineList m_Coroutines;
    AudioCustomFilter* m_AudioCustomFilter = nullptr; // made through IAudio, destroyed with the behaviour

    void ApplyAudioFilterBypass(bool bypass);
    // The render-object listener's call: "OnRenderObject" while the game object is active.
    static void InvokeRenderObject(void* owner);
    RenderObjectListener m_RenderObjectNode;
    void DestroyAudioFilter();
};

// The core script class all script behaviours derive from ("TavixEngine.VortanBehaviour" of the engine
// assembly); null before the script manager has opened the engine assembly or when it lacks the class.
ScriptingClass* GetVortanBehaviourScriptingClass();

// Answers whether the behaviour with that id still exists and is still bound to its script instance.
VortanBehaviour* FindBoundVortanBehaviour(int32_t instanceID);
// Whether a live behaviour is still bound to its script instance (one that has none is not).
bool IsBoundVortanBehaviour(const VortanBehaviour& behaviour);

// What the cameras (above this layer) do when a behaviour with OnRenderImage is enabled (add) or
// disabled (remove): its game object's camera lists it as an image filter. Either may be null.
struct RenderImageFilterHooks
{
    void (*add)(VortanBehaviour& behaviour) = nullptr;
    void (*remove)(VortanBehaviour& behaviour) = nullptr;
};
void SetRenderImageFilterHooks(const RenderImageFilterHooks& hooks);

// The classes klass requires on its game object (the script layer's attribute helper), appended in
// declaration order; nothing without the helper or when it throws.
void GetRequiredComponentsForClass(ScriptingClass* klass, dynamic_array<ScriptingClass*>& result);

// The managed object of the object with that id; null for 0. Without kTransferThreadSafeReferenceResolve
// the object is loaded when needed on the main thread; with it (the caller is a loading thread) a
// registered object is looked up under the lock, else the persistence layer's thread-safe find-or-load.
ScriptingObject* InstanceIDToScriptingObject(int32_t instanceID, TransferOptions flags);

// The per-type load order the persistence layer's awakening order reads: one (load-order class,
// default execution order) pair per numbered type, all (14, 0) at creation; 14 means the built-in class
// order. Created at engine start, freed at shutdown; main thread.
void CreateScriptLoadOrderTable();
void DestroyScriptLoadOrderTable();
// 14 for a type beyond the table or without one.
int GetScriptLoadOrderClass(const TypeRecord* type);
// A live script behaviour's execution order (0 without cache); else the type's default execution order.
int GetScriptExecutionOrderForObject(int32_t instanceID, const TypeRecord* type);
