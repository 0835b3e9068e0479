/*
 * Ties a native component to its script instance: it binds the class, moves the script's fields
 * and calls its methods. SetScript and SetScriptFromClass lead through RebuildScript to
 * SetupInstance, which retains the class's cache and takes from it the method table that later
 * calls look in. Registration then lists the behaviour for its phases and runs Awake and OnEnable;
 * Start follows from a delayed call or the first phase call. Script code may destroy the
 * behaviour, so methods save its id before a call and compare it afterwards, before touching a
 * member again.
 */
#include "Runtime/Vortan/VortanBehaviour.h"

#include <atomic>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ScriptComponentIdentity.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ScriptComponentQueries.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Runtime/Vortan/Serialization/ScriptReferenceFixups.h"
#include "Runtime/Vortan/VortanBehaviourAnimationBinding.h"
#include "Runtime/Vortan/VortanBehaviourCalls.h"

namespace
{
// Set through SetRenderImageFilterHooks; a hook may be null, so each is tested before it is
// called.
RenderImageFilterHooks s_RenderImageFilterHooks;
}

namespace
{
// The attribute helper's answers per class, kept: a class's attributes and bases are fixed once it is
// registered, so an answer holds while no class or attribute is registered since and the helper is the
// same method. An answer the helper raised for is not kept: each ask logs its exception again.
class HelperAnswers
{
public:
    // The kept classes of klass from this helper; null when there are none to trust.
    const std::vector<ScriptingClass*>* Find(ScriptingClass* klass, ScriptingMethod* helper) const
    {
        // An outdated entry is left in the map and overwritten by the next Keep for its class. The
        // returned list belongs to the map, so a caller must finish with it before that class is
        // kept again.
        const auto found = m_Answers.find(klass);
        if (found == m_Answers.end() || found->second.helper != helper ||
            found->second.generation != ScriptingMetadataGeneration())
            return nullptr;
        return &found->second.classes;
    }

    // Read after the helper ran: its first ask completes the registration, which counts as a change.
    void Keep(ScriptingClass* klass, ScriptingMethod* helper, std::vector<ScriptingClass*> classes)
    {
        m_Answers[klass] = Answer{helper, ScriptingMetadataGeneration(), std::move(classes)};
    }

private:
    struct Answer
    {
        ScriptingMethod* helper = nullptr;
        uint64_t generation = 0;
        // For the single-inclusion helper this holds exactly one entry, null when no type forbids
        // it; for the required-components helper it holds any number, none included.
        std::vector<ScriptingClass*> classes;
    };
    std::unordered_map<ScriptingClass*, Answer> m_Answers;
};

// Main thread, as adding components; never destroyed (asked until the process ends).
HelperAnswers& SingleInclusionAnswers()
{
    static HelperAnswers* const s_Answers = new HelperAnswers;
    return *s_Answers;
}

HelperAnswers& RequiredComponentAnswers()
{
    static HelperAnswers* const s_Answers = new HelperAnswers;
    return *s_Answers;
}

// What the script layer's attribute helper says about a class, for adding components.
ScriptingClass* ParentTypeDisallowingMultipleInclusion(ScriptingClass* klass)
{
    ScriptingMethod* method = GetCoreScriptingClasses().attributeHelperEngineGetParentTypeDisallowingMultipleInclusion;
    if (method == nullptr || klass == nullptr)
        return nullptr;
    // front() needs no empty test, because the call to Keep below stores exactly one entry. A kept
    // null is an answer too and spares the helper another call.
    if (const std::vector<ScriptingClass*>* kept = SingleInclusionAnswers().Find(klass, method))
        return kept->front();
    ScriptingInvocation invocation(method);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    ScriptingException* exception = nullptr;
    ScriptingObject* type = invocation.Invoke(&exception);
    if (exception != nullptr)
        return nullptr;
    ScriptingClass* single = ScriptingClassFromSystemType(reinterpret_cast<ScriptingSystemType*>(type));
    SingleInclusionAnswers().Keep(klass, method, {single});
    return single;
}

// A scene's objects are all read when it becomes ready: references waiting for a script instance are
// written before anything of the scene runs.
void ResolveReferencesBeforeSceneAwake(int, void*, int)
{
    ResolveDeferredScriptReferences();
}

// What the object model's destruction asks of a script behaviour.
class VortanBehaviourIdentity final : public ScriptComponentIdentity
{
public:
    bool IsScript(const Tavix::Component& component) const override
    {
        return DynamicObjectCast<VortanBehaviour>(&component) != nullptr;
    }
    VortanClass* GetScriptClass(const Tavix::Component& script) const override
    {
        // The static cast requires that the component is a script behaviour, which IsScript tells;
        // the same holds for IsScriptBeingDestroyed.
        return static_cast<const VortanBehaviour&>(script).GetScriptClass();
    }
    const char* GetScriptClassName(const Tavix::Component& script) const override
    {
        ScriptingClass* klass = GetScriptClass(script);
        return klass != nullptr ? ScriptingClassGetName(klass) : "";
    }
    bool IsScriptBeingDestroyed(const Tavix::Component& script) const override
    {
        return static_cast<const VortanBehaviour&>(script).IsBeingDestroyed();
    }
};

const VortanBehaviourIdentity kVortanBehaviourIdentity;

const ScriptComponentQueries kScriptComponentQueries = {&ParentTypeDisallowingMultipleInclusion,
                                                        &GetRequiredComponentsForClass};

void InitializeVortanBehaviourClass()
{
    CreateScriptLoadOrderTable();
    // The default for messages sent to script behaviours: HandlesMessage and HandleMessage serve
    // them all, since the methods depend on the script class and not on the native type.
    GetMessageDispatchTable().SetDefaultCallback(TypeOf<VortanBehaviour>(), &VortanBehaviour::HandleMessage,
                                                 &VortanBehaviour::HandlesMessage);
    RegisterFieldRename("VortanBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterVortanBehaviourAnimationBinding();
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Register(&ClearLazyScriptCache, nullptr, nullptr);
    EngineCallbackTable::Instance().sceneObjectsReadyCallbacks().Register(&ResolveReferencesBeforeSceneAwake, nullptr, nullptr);
    SetScriptComponentQueries(&kScriptComponentQueries);
}

void CleanupVortanBehaviourClass()
{
    // Undoes the registrations of InitializeVortanBehaviourClass in reverse order, so the
    // load-order table, made first, goes last.
    SetScriptComponentQueries(nullptr);
    EngineCallbackTable::Instance().sceneObjectsReadyCallbacks().Unregister(&ResolveReferencesBeforeSceneAwake, nullptr);
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Unregister(&ClearLazyScriptCache, nullptr);
    UnregisterVortanBehaviourAnimationBinding();
    DestroyScriptLoadOrderTable();
}

// Start may fire in the early pass of the next frame, the fixed-step pass or the pass after Update.
constexpr int kDelayedStartMode = FixedStepPass | FramePass | FrameStartPass;

VortanScript* ResolveScript(int32_t instanceID)
{
    // Null for id 0 and when the id leads to no script, so callers must test the result.
    return instanceID != 0 ? static_cast<VortanScript*>(PPtr<VortanScript>(instanceID)) : nullptr;
}

} // namespace

TAVIX_IMPLEMENT_OBJECT(VortanBehaviour, 114, .initialize = &InitializeVortanBehaviourClass,
                       .cleanup = &CleanupVortanBehaviourClass)

VortanBehaviour::VortanBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
    // A component can be a script only once one is made: from then on the object model may ask.
    SetScriptComponentIdentity(&kVortanBehaviourIdentity);
    InstallVortanComponentAdding();
}

void GetRequiredComponentsForClass(ScriptingClass* klass, dynamic_array<ScriptingClass*>& result)
{
    // Appends to result and does not clear it. Without the helper, without a class or after an
    // exception, result stays as the caller passed it.
    ScriptingMethod* method = GetCoreScriptingClasses().attributeHelperEngineGetRequiredComponents;
    if (method == nullptr || klass == nullptr)
        return;
    if (const std::vector<ScriptingClass*>* kept = RequiredComponentAnswers().Find(klass, method))
    {
        for (ScriptingClass* required : *kept)
            result.push_back(required);
        return;
    }
    ScriptingInvocation invocation(method);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    ScriptingException* exception = nullptr;
    auto* types = reinterpret_cast<ScriptingArray*>(invocation.Invoke(&exception));
    if (exception != nullptr)
        return;
    // Collected apart from result, which may already hold classes of the caller; keeping result
    // itself would store those as this class's requirements.
    std::vector<ScriptingClass*> found;
    const uint32_t count = ScriptingArrayLengthSafe(types);
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* type = reinterpret_cast<ScriptingSystemType*>(ScriptingArrayGetRef(types, i));
        if (ScriptingClass* required = ScriptingClassFromSystemType(type))
        {
            found.push_back(required);
            result.push_back(required);
        }
    }
    RequiredComponentAnswers().Keep(klass, method, std::move(found));
}

ScriptingObject* InstanceIDToScriptingObject(int32_t instanceID, TransferOptions flags)
{
    // Without the thread-safe flag the ordinary lookup is used. With it, an object already known
    // by its id is taken first, and only a miss goes to the persistent manager, which may load it.
    if ((flags & kTransferThreadSafeReferenceResolve) == 0)
        return ScriptingObjectForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectThreadSafe(instanceID, true);
    if (object == nullptr)
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        object = manager != nullptr ? manager->FindOrLoadObjectThreadSafe(instanceID) : nullptr;
    }
    return GetScriptingObjectForNative(object);
}

VortanBehaviour* FindBoundVortanBehaviour(int32_t instanceID)
{
    // After a script call this tells whether the behaviour survived: callers compare the result
    // with this, which reads no member of a possibly destroyed object. A behaviour that lost its
    // instance counts as gone as well.
    auto* behaviour = static_cast<VortanBehaviour*>(FindRegisteredObject(instanceID));
    if (behaviour == nullptr || !behaviour->Is<VortanBehaviour>())
        return nullptr;
    return IsBoundVortanBehaviour(*behaviour) ? behaviour : nullptr;
}

bool IsBoundVortanBehaviour(const VortanBehaviour& behaviour)
{
    ScriptingObject* instance = behaviour.GetInstance();
    // The link must hold in both directions: the behaviour has an instance, and that instance
    // names this behaviour as its native object.
    return instance != nullptr && ScriptingObjectToNative(instance) == &behaviour;
}

// --- Serialization ----------------------------------------------------------------------------------

template <class TransferFunction>
void VortanBehaviour::TransferScriptInstance(TransferFunction& transfer)
{
    ScriptingObject* instance = GetInstance();
    // Without an instance there is no object to read from or write to, so the transfer ends after
    // the native fields.
    if (instance == nullptr)
        return;
    // The byte-swapping reader is called without the script cache; the other back-ends pass it, so
    // that the class's compiled field lists are reused.
    if constexpr (std::is_same_v<TransferFunction, SwappingStreamReader>)
        TransferScriptFields(transfer, instance, GetScriptClass());
    else
        TransferScriptFields(transfer, instance, GetScriptClass(), m_ScriptCache);
}

template <class TransferFunction>
void VortanBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    int32_t scriptID = m_Script.GetInstanceID();
    // Transferred through a local, so that m_Script still holds the old id when SetScript
    // compares. Read straight into m_Script, the ids would be equal and SetScript would return
    // without making an instance.
    PPtr<VortanScript> script(scriptID);
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", 1);
    TransferAlign(transfer);
    if constexpr (kIsReadTransfer<TransferFunction> || std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // A remapper sets the script only when the id changed. A reader calls SetScript in either
        // case; with an unchanged id that only checks for a missing script. Writers do not compile
        // this branch.
        if (script.GetInstanceID() != scriptID || !std::is_same_v<TransferFunction, PPtrRemapper>)
        {
            // The script's constructor may destroy this behaviour: nothing of it is touched afterwards.
            // An object being loaded is not registered yet (and no script can reach it by id).
            const int32_t selfID = GetInstanceID();
            // Taken before SetScript: an object still being loaded is not registered, and without
            // this flag the test below would take it for destroyed and skip its script fields.
            const bool registered = FindRegisteredObject(selfID) == this;
            SetScript(script.GetInstanceID(), nullptr);
            if (registered && FindRegisteredObject(selfID) != this)
                return;
        }
    }
    // Comes after the script is set, because the fields are read into the instance that SetScript
    // makes.
    TransferScriptInstance(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(VortanBehaviour)
TAVIX_IMPLEMENT_JSON_TRANSFER(VortanBehaviour)

// --- Script set-up ----------------------------------------------------------------------------------

bool VortanBehaviour::IsScriptAcceptable(int32_t scriptInstanceID) const
{
    VortanScript* script = ResolveScript(scriptInstanceID);
    // An id that leads to no script is accepted, so the behaviour keeps the reference instead of
    // losing it.
    if (script == nullptr)
        return true;
    const int kind = script->GetScriptKind();
    if (GetGameObjectPtr() == nullptr)
    {
        // Without a game object the current script decides. With none set, every kind is accepted;
        // with a scriptable one, everything but a behaviour. So an object holding a
        // kScriptKindScriptableObject script may change to kScriptKindOther, but not to
        // kScriptKindBehaviour.
        if (ResolveScript(m_Script.GetInstanceID()) == nullptr)
            return true;
        const int current = GetScriptKind();
        if (m_ScriptCache != nullptr && (current == kScriptKindScriptableObject || current == kScriptKindOther))
            return kind != kScriptKindBehaviour;
    }
    // With a game object, or a current script of another kind, the scriptable kinds are refused,
    // since SetupInstance gives them no instance on a game object.
    return kind != kScriptKindScriptableObject && kind != kScriptKindOther;
}

void VortanBehaviour::SetScript(int32_t scriptInstanceID, ScriptingObject* existing)
{
    // An unchanged id rebuilds nothing: the present instance stays, and existing is not bound.
    if (scriptInstanceID == m_Script.GetInstanceID())
    {
        CheckMissingScript();
        return;
    }
    if (IsScriptAcceptable(scriptInstanceID))
        m_Script = PPtr<VortanScript>(scriptInstanceID);
    else
    {
        // A refused script leaves the reference null, and the cache obtained for asking its kind
        // is released again.
        m_Script = PPtr<VortanScript>();
        if (VortanScript* refused = ResolveScript(scriptInstanceID))
            refused->ReleaseScriptCache();
    }
    // Resolved from m_Script and not from the argument, so a refused script gives null here.
    // RebuildScript then still runs, which drops the previous instance and cache.
    VortanScript* script = ResolveScript(m_Script.GetInstanceID());
    RebuildScript(script != nullptr ? script->GetScriptClass() : nullptr, existing);
}

void VortanBehaviour::SetScriptFromClass(ScriptingClass* klass, ScriptingObject* existing)
{
    if (klass == nullptr)
    {
        CheckMissingScript();
        return;
    }
    const ScriptingManager* manager = GetScriptingManager();
    // A class that belongs to a script asset is set through the asset's id, so that m_Script
    // refers to it. Without an asset, and after either error, RebuildScript gets the class and
    // m_Script keeps its value.
    VortanScript* script = manager != nullptr ? FindVortanScriptForClass(manager->GetScriptList(), klass) : nullptr;
    const char* className = TextOrEmpty(ScriptingClassGetName(klass));
    if (script != nullptr && !IsValidScriptKind(script->GetScriptKind()))
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           className));
    else if (script != nullptr)
    {
        if (script->GetScriptClass() != nullptr)
        {
            SetScript(script->GetInstanceID(), existing);
            return;
        }
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                           className));
    }
    RebuildScript(klass, existing);
}

void VortanBehaviour::SetScriptFromOther(const VortanBehaviour& other)
{
    // When the other behaviour's script asset cannot be resolved, its class is the only thing left
    // to copy.
    if (ResolveScript(other.m_Script.GetInstanceID()) == nullptr)
        SetScriptFromClass(other.GetScriptClass(), nullptr);
    else
        SetScript(other.m_Script.GetInstanceID(), nullptr);
}

void VortanBehaviour::RebuildScript(ScriptingClass* klass, ScriptingObject* existing)
{
    // A listed behaviour is taken out and registered again, because the lists it belongs in depend
    // on the methods of its class. Leaving runs the old instance's OnDisable and SetupInstance may
    // run a constructor; either may destroy this behaviour, so its registration is checked after
    // both.
    const bool wasAdded = IsAddedToManager();
    const int32_t selfID = GetInstanceID();
    if (wasAdded)
    {
        UnregisterFromUpdateManager();
        if (FindRegisteredObject(selfID) != this)
            return;
    }
    SetupInstance(klass, existing, ResolveScript(m_Script.GetInstanceID()));
    if (wasAdded && FindRegisteredObject(selfID) == this)
        RegisterWithUpdateManager();
}

void VortanBehaviour::ReleaseScriptCache()
{
    // m_Methods points into the cache's table, so all members taken from the cache are cleared
    // before the reference is released; that release may be the last one.
    VortanScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    m_Methods = nullptr;
    m_MethodCount = 0;
    m_UpdateMethod = nullptr;
    if (cache != nullptr)
        cache->Release();
}

void VortanBehaviour::SetupInstance(ScriptingClass* klass, ScriptingObject* existing, VortanScript* script)
{
    // The old instance is detached before its class's cache goes and before a new one is bound.
    if (GetInstance() != nullptr)
        AttachScriptWrapper(nullptr);
    // A new script never keeps the previous class's cache, instance or not.
    ReleaseScriptCache();

    // A script asset wins over klass and brings its execution order; a bare class runs at order 0.
    VortanScriptCache* cache = script != nullptr
                                   ? GetOrCreateScriptCache(script->GetScriptClass(), this, script->GetExecutionOrder())
                                   : GetOrCreateScriptCache(klass, this, 0);
    // This reference is given back by ReleaseScriptCache or, at the end of the behaviour's life,
    // by CleanupBeforeDestroy.
    cache->Retain();
    m_ScriptCache = cache;

    const int kind = cache->GetKind();
    const int32_t instanceID = GetInstanceID();
    if (GetGlobalPlayStateFlag() && !IsValidScriptKind(kind))
        WarningStringObject(GetScriptKindMessage(kind, GetScriptFullClassName().c_str()), instanceID);
    // The cache stays for queries about the class, but without a method table and instance no
    // script method is called. This meets invalid kinds as well as scriptable ones on a game
    // object; a behaviour kind without a game object still passes.
    if (!IsValidScriptKind(kind) || (kind != kScriptKindBehaviour && GetGameObjectPtr() != nullptr))
        return;

    // Set before the instance is made: its constructor may destroy this behaviour, and no member
    // may be written after that.
    m_Methods = cache->GetMethods();
    m_MethodCount = cache->GetMethodCount();
    // Left null for a state machine script, which sends Update to CallUpdateMethod, where such
    // scripts are turned away.
    m_UpdateMethod = cache->IsStateMachineBehaviour() ? nullptr : Method(kScriptMethodUpdate);
    // An instance made by the caller is only bound to this behaviour; no second one is
    // constructed.
    if (existing != nullptr)
    {
        BindScriptingWrapper(existing, this);
        return;
    }
    ScriptingException* exception = nullptr;
    ScriptingObject* instance = ScriptingWrapperNewForNativeWithInit(cache->GetClass(), this, &exception);
    // The constructor may have destroyed this behaviour: only the saved id is used from here on.
    if (instance != nullptr && exception != nullptr)
        ScriptingLogException(exception, instanceID, nullptr);
    else if (instance == nullptr && GetGlobalPlayStateFlag() && FindRegisteredObject(instanceID) == this)
        WarningStringObject(
            Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
            instanceID);
}

void VortanBehaviour::CheckMissingScript() const
{
    // Silent outside play, and when the cache has a class: the script's code is then present.
    if ((m_ScriptCache != nullptr && m_ScriptCache->GetClass() != nullptr) || !GetGlobalPlayStateFlag())
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    WarningStringObject(Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                               gameObject != nullptr ? gameObject->GetName() : "<null>"),
                        GetInstanceID());
}

core::string VortanBehaviour::GetScriptFullClassName() const
{
    if (const VortanScript* script = ResolveScript(m_Script.GetInstanceID()))
        return script->GetScriptFullClassName();
    ScriptingClass* klass = GetScriptClass();
    if (klass == nullptr)
        return core::string();
    const char* namespaze = ScriptingClassGetNamespace(klass);
    // A class Door in namespace Game gives "Game.Door"; with a null or empty namespace it gives
    // "Door" without a leading dot.
    if (namespaze == nullptr || namespaze[0] == '\0')
        return TextOrEmpty(ScriptingClassGetName(klass));
    return Format("%s.%s", namespaze, TextOrEmpty(ScriptingClassGetName(klass)));
}

core::string VortanBehaviour::GetScriptClassName() const
{
    if (const VortanScript* script = ResolveScript(m_Script.GetInstanceID()))
        return script->GetScriptClassName();
    ScriptingClass* klass = GetScriptClass();
    return klass != nullptr ? core::string(TextOrEmpty(ScriptingClassGetName(klass))) : core::string();
}

const char* VortanBehaviour::GetName() const
{
    // On a game object the component goes by that object's name, and SetName renames the object.
    // m_Name serves objects without one.
    if (const GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void VortanBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = TextOrEmpty(name);
}

// --- Life cycle -------------------------------------------------------------------------------------

bool VortanBehaviour::IsOwnerActive() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

ScriptingMethod* VortanBehaviour::PrepareOnGUI()
{
    ScriptingMethod* method = Method(kScriptMethodOnGUI);
    if (method == nullptr || GetInstance() == nullptr || !StartIfNeeded())
        return nullptr;
    // Looked up again, because StartIfNeeded may have run script code that gave this behaviour
    // another script.
    return Method(kScriptMethodOnGUI);
}

bool VortanBehaviour::CallMethod(ScriptingMethod* method)
{
    ScriptingObject* instance = GetInstance();
    // A method with parameters is refused, since none are supplied here. False therefore means not
    // called as well as raised.
    if (method == nullptr || instance == nullptr || ScriptingMethodGetParamCount(method) != 0)
        return false;
    ScriptingInvocation invocation(instance, method);
    // Lets a logged exception name this object by its id, even if the method destroyed it.
    invocation.objectInstanceIDContextForException = GetInstanceID();
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    // Reads a local only: the behaviour may be gone by now, which is why callers check their saved
    // id before going on.
    return exception == nullptr;
}

void VortanBehaviour::CallAwake()
{
    // Set before the call, so that an Awake which leads back into registration does not run a
    // second time.
    m_AwakeCalled = 1;
    const int32_t selfID = GetInstanceID();
    if (ScriptingMethod* internalAwake = Method(kScriptMethodInternalAwake))
    {
        CallMethod(internalAwake);
        // Awake is left out when the internal step destroyed the behaviour or took its instance
        // away.
        if (FindBoundVortanBehaviour(selfID) != this)
            return;
    }
    if (ScriptingMethod* awake = Method(kScriptMethodAwake))
    {
        const bool ok = CallMethod(awake);
        // An Awake that fails disables the behaviour, so it gets no further phase calls; the bound
        // test comes first, as SetEnabled may be called only on a behaviour that still exists.
        if (!ok && FindBoundVortanBehaviour(selfID) == this)
            SetEnabled(false);
    }
}

bool VortanBehaviour::StartIfNeeded()
{
    // True also while Start is still running further up the stack, since the flag is set before
    // the call. False means that the behaviour is gone, and the caller must not touch it again.
    if (m_StartCalled != 0)
        return true;
    m_StartCalled = 1;
    const int32_t selfID = GetInstanceID();
    // Both methods are tried in this order, each as a possible coroutine, with a check in between
    // because the first may destroy the behaviour.
    for (int index : {kScriptMethodCoroutineMain, kScriptMethodCoroutineStart})
    {
        if (ScriptingMethod* method = Method(index))
        {
            CallMethodAndStartCoroutine(method, nullptr);
            if (FindBoundVortanBehaviour(selfID) != this)
                return false;
        }
    }
    return true;
}

bool VortanBehaviour::DelayedStartCall(Object* object, void* /*userData*/)
{
    // Does nothing when a phase call came first and has already started the behaviour, so the two
    // ways to Start need no coordination.
    if (auto* behaviour = DynamicObjectCast<VortanBehaviour>(object))
        behaviour->StartIfNeeded();
    return true;
}

namespace
{
// The per-frame calls build no argument record for a parameterless method.
ScriptingArguments g_NoArguments;

// A phase method called on the script instance. The call may destroy the behaviour: only its id, taken
// before, names it in the log.
void InvokePhaseMethod(ScriptingMethod* method, ScriptingObject* instance, int32_t behaviourID)
{
    ScriptingException* exception = nullptr;
    ScriptingInvokeMethod(method, instance, g_NoArguments, &exception, 0);
    if (exception != nullptr)
        ScriptingLogException(exception, behaviourID, nullptr);
}

// The update managers' direct call: the method on the instance, without touching the behaviour.
void InvokePhaseMethodDirect(void* instance, void* method, int32_t behaviourID)
{
    InvokePhaseMethod(static_cast<ScriptingMethod*>(method), static_cast<ScriptingObject*>(instance), behaviourID);
}
} // namespace

// The common case inline: started, listed (so the owner is active) and a plain Update; the rest, Start
// included, goes through CallUpdateMethod.
void VortanBehaviour::Update()
{
    ScriptingMethod* method = m_UpdateMethod;
    ScriptingObject* instance = GetInstance();
    // Each of these cases needs a decision that the short path does not make, such as running
    // Start first or asking whether the owner is active.
    if (method == nullptr || instance == nullptr || m_StartCalled == 0 || !IsAddedToManager())
    {
        CallUpdateMethod(kScriptMethodUpdate);
        return;
    }
    // Handed over before the method runs, because the method may destroy the behaviour and nothing
    // of it may be used afterwards.
    HandOverPhaseCalls();
    InvokePhaseMethod(method, instance, GetInstanceID());
}

void VortanBehaviour::CallUpdateMethod(int index)
{
    ScriptingObject* instance = GetInstance();
    if (instance == nullptr || IsStateMachineScript())
        return;
    if (m_StartCalled == 0 && !StartIfNeeded())
        return;
    ScriptingMethod* method = Method(index);
    // Listed in a manager means added, and added means the owner is active: deactivation leaves the
    // lists at once. Only a call from outside the managers needs the game object.
    if (method == nullptr || (!IsAddedToManager() && !IsOwnerActive()))
        return;
    HandOverPhaseCalls();
    InvokePhaseMethod(method, instance, GetInstanceID());
}

// Started and listed, the per-frame calls need nothing of the behaviour any more: the managers get the
// method and the instance for every phase it is listed in and call them directly from their entries. The
// entries go when the behaviour leaves its lists (disabled, deactivated, destroyed, given a new
// instance), which is everything that could change what the call needs.
void VortanBehaviour::HandOverPhaseCalls()
{
    ScriptingObject* instance = GetInstance();
    if (instance == nullptr || m_StartCalled == 0 || !IsAddedToManager() || GetBehaviourManagerPtr() == nullptr)
        return;
    // One hand-over serves all three phases: a first Update also sets the direct calls of
    // FixedUpdate and LateUpdate, provided that the script has them and their nodes are listed.
    const struct
    {
        ListNode& node;
        int index;
    } phases[] = {{m_UpdateNode, kScriptMethodUpdate},
                  {m_FixedUpdateNode, kScriptMethodFixedUpdate},
                  {m_LateUpdateNode, kScriptMethodLateUpdate}};
    for (const auto& phase : phases)
    {
        ScriptingMethod* method = Method(phase.index);
        if (method == nullptr || !phase.node.IsInList())
            continue;
        // The runtime's own direct call is used where it has one. Otherwise
        // InvokePhaseMethodDirect takes the same three arguments and goes through the general
        // invocation, which also logs exceptions.
        ScriptingDirectCall direct = ScriptingMethodGetDirectCall(method);
        BaseBehaviourManager::SetDirectCall(phase.node, {direct != nullptr ? direct : &InvokePhaseMethodDirect, instance,
                                                         method, GetInstanceID()});
    }
}

void VortanBehaviour::AddToManagers()
{
    // Only phases that the class implements are listed, so a script without Update costs nothing
    // in that pass. Behaviours are added under the order kept in the class's cache.
    const int order = m_ScriptCache != nullptr ? m_ScriptCache->GetExecutionOrder() : 0;
    if (Method(kScriptMethodUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (Method(kScriptMethodFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (Method(kScriptMethodLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (Method(kScriptMethodOnGUI) != nullptr)
    {
        // The GUI module may be absent; the script then runs without its OnGUI, and a console line
        // says so.
        if (IIMGUI* gui = GetIIMGUI())
            gui->AddScriptGUIBehaviour(this);
        else
            ConsolePrintf("OnGUI function detected on VortanBehaviour, but not called, because IMGUI module is stripped.\n");
    }
    // The list test keeps a node that is already linked from being inserted twice.
    if (Method(kScriptMethodOnRenderObject) != nullptr && !m_RenderObjectNode.IsInList())
    {
        m_RenderObjectNode.invoke = &InvokeRenderObject;
        m_RenderObjectNode.owner = this;
        GetRenderObjectListeners().PushBack(m_RenderObjectNode);
    }
    if (Method(kScriptMethodOnRenderImage) != nullptr && s_RenderImageFilterHooks.add != nullptr)
        s_RenderImageFilterHooks.add(*this);
}

void SetRenderImageFilterHooks(const RenderImageFilterHooks& hooks)
{
    s_RenderImageFilterHooks = hooks;
}

void VortanBehaviour::InvokeRenderObject(void* owner)
{
    VortanBehaviour& behaviour = *static_cast<VortanBehaviour*>(owner);
    // Method and active state are asked at each call, so a listed behaviour whose owner is
    // inactive is passed over.
    ScriptingMethod* method = behaviour.Method(kScriptMethodOnRenderObject);
    if (method != nullptr && behaviour.IsOwnerActive())
        behaviour.CallMethod(method);
}

void VortanBehaviour::RemoveFromManagers()
{
    if (Method(kScriptMethodOnRenderImage) != nullptr && s_RenderImageFilterHooks.remove != nullptr)
        s_RenderImageFilterHooks.remove(*this);
    if (IIMGUI* gui = GetIIMGUI())
        gui->RemoveScriptGUIBehaviour(this);
    m_RenderObjectNode.RemoveFromList();
    // The update manager's presence stands for all three. Once it is gone the nodes only detach
    // themselves: they are members of this behaviour and must not stay linked when its memory
    // goes.
    if (BehaviourManager* manager = GetBehaviourManagerPtr())
    {
        (void)manager;
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
    }
    else
    {
        m_UpdateNode.Detach();
        m_FixedUpdateNode.Detach();
        m_LateUpdateNode.Detach();
    }
}

void VortanBehaviour::RegisterWithUpdateManager()
{
    if (GetInstance() == nullptr || IsStateMachineScript())
        return;
    const int32_t selfID = GetInstanceID();
    if (Method(kScriptMethodCoroutineStart) != nullptr || Method(kScriptMethodCoroutineMain) != nullptr)
    {
        // Gives Start to scripts that have no per-frame method as well; whichever comes first,
        // this call or a phase call, runs it.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->ScheduleCall(&DelayedStartCall, selfID, nullptr, nullptr, kDelayedStartMode, -10.0f, 0.0f);
    }
    // The behaviour is listed before Awake runs. An Awake that disables or destroys it is caught
    // by the test below, which then leaves out OnEnable.
    AddToManagers();
    if (m_AwakeCalled == 0)
    {
        CallAwake();
        if (FindBoundVortanBehaviour(selfID) != this || !GetEnabled())
            return;
    }
    // Runs at every registration, unlike Awake, which m_AwakeCalled limits to the first.
    if (ScriptingMethod* onEnable = Method(kScriptMethodOnEnable); onEnable != nullptr && IsOwnerActive())
        CallMethod(onEnable);
    if (FindBoundVortanBehaviour(selfID) != this)
        return;
    // An audio filter runs while the behaviour is enabled.
    ApplyAudioFilterBypass(false);
}

void VortanBehaviour::UnregisterFromUpdateManager()
{
    // Leaves the lists before OnDisable is called, so no phase call reaches a script that has been
    // told it is disabled.
    RemoveFromManagers();
    ApplyAudioFilterBypass(true);
    if (GetInstance() == nullptr || IsStateMachineScript())
        return;
    const int32_t selfID = GetInstanceID();
    for (int index : {kScriptMethodOnDisable, kScriptMethodOnDisableInternal})
    {
        ScriptingMethod* method = Method(index);
        // A script that never had its Awake is not told of being disabled either.
        if (method == nullptr || m_AwakeCalled == 0)
            continue;
        CallMethod(method);
        if (FindBoundVortanBehaviour(selfID) != this)
            return;
    }
    if (Method(kScriptMethodCoroutineStart) != nullptr || Method(kScriptMethodCoroutineMain) != nullptr)
    {
        // Without this, a behaviour disabled before its Start would still get it from the delayed
        // call. The next registration schedules a new one.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCalls(selfID, &DelayedStartCall, nullptr, nullptr);
    }
}

void VortanBehaviour::OnAfterLoad(unsigned modeFlags)
{
    // References kept back during the load are written first, so that no script method called
    // below finds them null.
    ResolveDeferredScriptReferences();
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshNotificationMask();
    if (GetInstance() == nullptr)
    {
        Super::OnAfterLoad(modeFlags);
        return;
    }
    const int32_t selfID = GetInstanceID();
    const bool stateMachine = IsStateMachineScript();
    // Runs for a property write on an active owner whether or not the behaviour is enabled, and
    // before any Awake below.
    if ((modeFlags & kAfterLoadPropertyWrite) != 0 && IsOwnerActive() && !stateMachine)
    {
        if (ScriptingMethod* applied = Method(kScriptMethodOnDidApplyAnimationProperties))
        {
            CallMethod(applied);
            if (FindBoundVortanBehaviour(selfID) != this)
                return;
        }
    }
    // An enabled behaviour on an active owner goes straight to the base. What follows is for the
    // rest: disabled behaviours, objects without a game object and state machine scripts.
    if (!stateMachine && GetEnabled() && IsOwnerActive())
    {
        Super::OnAfterLoad(modeFlags);
        return;
    }
    const int kind = GetScriptKind();
    // These conditions are all worked out before Awake, because its call sets m_AwakeCalled and
    // may change the script.
    const bool scriptableKind = kind == kScriptKindScriptableObject || kind == kScriptKindOther;
    const bool awakeDue = m_AwakeCalled == 0;
    // For example, a disabled behaviour on an active game object has only a true and gets Awake
    // without OnEnable. A scriptable object without a game object has only f true and gets both.
    const bool a = !stateMachine && awakeDue && IsOwnerActive();
    const bool f = awakeDue && m_ScriptCache != nullptr && !stateMachine && scriptableKind;
    // State machine scripts get both when enabled, and only if their instance is shared between
    // animators or the object is not persistent; a persistent, unshared one stays asleep.
    const bool b = awakeDue && m_ScriptCache != nullptr && stateMachine &&
                   (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent()) && GetEnabled();
    if (a || f || b)
    {
        CallAwake();
        if (FindBoundVortanBehaviour(selfID) != this)
            return;
    }
    if (f || b)
    {
        if (ScriptingMethod* onEnable = Method(kScriptMethodOnEnable))
        {
            CallMethod(onEnable);
            if (FindBoundVortanBehaviour(selfID) != this)
                return;
        }
    }
    Super::OnAfterLoad(modeFlags);
}

void VortanBehaviour::ApplyCreationDefaults()
{
    // Reset belongs to components created outside play; during play the script's own field values
    // stand.
    if (GetInstance() != nullptr && !GetGlobalPlayStateFlag())
        CallMethodByName("Reset");
}

void VortanBehaviour::Deactivate(int deactivateMode)
{
    // Coroutines are stopped before the base deactivates the behaviour.
    StopAllCoroutines();
    Super::Deactivate(deactivateMode);
}

unsigned VortanBehaviour::QueryNotificationMask() const
{
    if (GetInstance() == nullptr)
        return 0;
    const MessageDispatchTable& table = GetMessageDispatchTable();
    auto has = [&](const char* name)
    {
        // A message name leads to an id, and the id to a slot behind kScriptMethodFirstMessage. A
        // negative id marks an unknown message and must not be used as an offset.
        const int id = table.FindMessageID(name);
        return id >= 0 && Method(kScriptMethodFirstMessage + id) != nullptr;
    };
    // Tells from the methods the script has which notifications it wants. A class with
    // OnCollisionEnter and OnTriggerStay gives 2 | 512 = 514; without an instance the mask is 0.
    unsigned mask = 0;
    if (has("OnCollisionStay"))
        mask |= 1;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 2;
    if (has("OnWillRenderObject"))
        mask |= 16;
    if (has("OnAnimatorMove"))
        mask |= 64;
    if (has("OnAnimatorIK"))
        mask |= 128;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= 256;
    if (has("OnTriggerStay"))
        mask |= 512;
    return mask;
}

void VortanBehaviour::NotifyDestroy()
{
    // Reached when a script destroys the object again from within its own destruction. The second
    // request is logged and dropped, so OnDestroy does not run twice.
    if (m_Destroying != 0)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a "
                          "VortanBehaviour",
                          GetInstanceID());
        return;
    }
    m_Destroying = 1;
    // A script that was never awakened gets neither OnDisable nor OnDestroy. The destroying mark
    // is set before this test, so it holds for such objects too.
    if (GetInstance() == nullptr || m_AwakeCalled == 0)
        return;
    const int32_t selfID = GetInstanceID();
    const int kind = GetScriptKind();
    // Scriptable kinds have an instance only without a game object, so OnDisable is sent to them
    // here; other kinds get only OnDestroy from this method.
    if (kind == kScriptKindScriptableObject || kind == kScriptKindOther)
    {
        for (int index : {kScriptMethodOnDisable, kScriptMethodOnDisableInternal})
        {
            if (ScriptingMethod* method = Method(index))
            {
                CallMethod(method);
                if (FindBoundVortanBehaviour(selfID) != this)
                    return;
            }
        }
    }
    // The last step, so it needs no check afterwards: nothing of the behaviour is used once the
    // method returns.
    if (ScriptingMethod* onDestroy = Method(kScriptMethodOnDestroy))
        CallMethod(onDestroy);
}

bool VortanBehaviour::NotifyUnload()
{
    // With no script or no instance there is nobody to tell, and the unload may go on.
    if (ResolveScript(m_Script.GetInstanceID()) == nullptr || GetInstance() == nullptr)
        return true;
    const int32_t selfID = GetInstanceID();
    const int kind = GetScriptKind();
    const bool stateMachine = IsStateMachineScript();
    // Chooses the same groups that get OnEnable in OnAfterLoad: scriptable kinds, and state
    // machine scripts that are shared or not persistent. Unloading sends them OnDisable but not
    // OnDestroy.
    const bool due = m_ScriptCache != nullptr &&
                     ((!stateMachine && (kind == kScriptKindScriptableObject || kind == kScriptKindOther)) ||
                      (stateMachine && (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent())));
    if (due)
    {
        for (int index : {kScriptMethodOnDisable, kScriptMethodOnDisableInternal})
        {
            if (ScriptingMethod* method = Method(index))
            {
                CallMethod(method);
                // False tells the caller that the script destroyed the behaviour during the call,
                // so the pointer it holds must not be used.
                if (FindBoundVortanBehaviour(selfID) != this)
                    return false;
            }
        }
    }
    return true;
}

void VortanBehaviour::CleanupBeforeDestroy()
{
    // Out of the id map by now: no script is called from here (Deactivate and NotifyDestroy run first).
    DestroyAudioFilter();
    m_Methods = nullptr;
    m_MethodCount = 0;
    m_UpdateMethod = nullptr;
    RemoveFromManagers();
    // Pending Start calls are filed under the instance id, so they are withdrawn by that id.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(GetInstanceID(), &DelayedStartCall, nullptr, nullptr);
    StopAllCoroutines();
    Super::CleanupBeforeDestroy();
    if (VortanScriptCache* cache = m_ScriptCache)
    {
        // The member is cleared before the release, so that nothing reached from there finds a
        // cache that may be gone.
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

ScriptingClass* GetVortanBehaviourScriptingClass()
{
    const VortanManager* manager = GetVortanManager();
    // Null while there is no script manager, so callers must test the result.
    return manager != nullptr ? manager->FindBehaviourBaseClass() : nullptr;
}
