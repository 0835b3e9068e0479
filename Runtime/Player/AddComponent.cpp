/*
 * Adds components to game objects by class id, name, managed type or script class. An add runs in
 * two phases: a recursive plan checks the class and what it requires before anything is created,
 * then the planned entries are created in order, requirements first. Two lists carry the plan: one
 * remembers what has been accepted so far, so that requirements are not planned twice, and the
 * other holds the creation order. Refusals travel back as text through an optional error string,
 * and the outer entry points turn that text into log messages. One unchecked path skips the
 * planning altogether.
 */
#include "Runtime/Player/AddComponent.h"

#include <cstring>
#include <strings.h>
#include <utility>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/ScriptComponentQueries.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScript.h"

using namespace ClassID;

namespace
{
// Error strings are optional throughout. Where a text needs formatting, the callers test the
// pointer themselves, so nothing is formatted for a caller that passed null.
void SetError(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
}

const char* ClassNameOf(int classID)
{
    return Object::ClassNameForClassID(classID);
}

// An id without a type record yields false on either side, so an unknown class id is refused as
// "not derived from Component" instead of being dereferenced.
bool DerivesFrom(int classID, int baseClassID)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    const TypeRecord* base = Object::TypeRecordForClassID(baseClassID);
    return type != nullptr && base != nullptr && IsDerivedFrom(type, base);
}

// An id without a type record counts as not abstract; the planner has already refused such ids by
// the time it asks this.
bool IsAbstractClass(int classID)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    return type != nullptr && type->isAbstract != 0;
}

bool HoldsComponentDerivedFrom(const GameObject& gameObject, int classID)
{
    return gameObject.CountDerivedComponents(classID) > 0;
}

// Planned components are not on the game object yet, so a requirement test has to ask both the
// object and this list. The result points into the list; the callers here only compare it with
// null.
const PlannedComponent* FindPlannedDerivedFrom(const ComponentPlan& planned, int classID)
{
    for (const PlannedComponent& pair : planned)
    {
        if (DerivesFrom(pair.classID, classID))
            return &pair;
    }
    return nullptr;
}

// Null covers three cases alike: no manager, no class, or no script for the class. Callers must
// not read it as an invalid class.
VortanScript* FindScriptOfClass(ScriptingClass* klass)
{
    const VortanManager* manager = GetVortanManager();
    return manager != nullptr && klass != nullptr ? FindVortanScriptForClass(manager->GetScripts(), klass) : nullptr;
}

VortanScript* FindScriptByClassName(const char* name)
{
    const VortanManager* manager = GetVortanManager();
    if (manager == nullptr)
        return nullptr;
    for (const PPtr<VortanScript>& reference : manager->GetScripts())
    {
        // The reference may resolve to null, and a script may have no class yet; both are passed
        // over, so a match has a class to add. The first match in the manager's order wins.
        VortanScript* script = reference;
        if (script != nullptr && script->GetScriptClass() != nullptr && script->GetScriptClassName() == name)
            return script;
    }
    return nullptr;
}

// "'A' or 'B'": every concrete class derived from the abstract requirement.
core::string ConcreteClassNames(int abstractClassID)
{
    dynamic_array<int32_t> concrete(MemoryLabel::TempAlloc);
    GetTypeRegistry().CollectDerivedClassIDs(abstractClassID, concrete, true);
    core::string names;
    for (int32_t id : concrete)
    {
        if (!names.empty())
            names += " or ";
        names += Format("'%s'", ClassNameOf(id));
    }
    return names;
}

// What a script type's status says is wrong with it: 0 fine, -3 file name mismatch, -4 abstract,
// -5 interface, -6 generic, -2 not a behaviour, -1 not compiled (no class).
int ScriptTypeStatus(VortanScript& script)
{
    // The first failing test decides the status. The class must exist before anything else can be
    // asked of it, and the interface test precedes the abstract one, so a class that answers yes
    // to both is reported as -5.
    ScriptingClass* klass = script.GetScriptClass();
    if (klass == nullptr)
        return -1;
    if (ScriptingClassIsInterface(klass))
        return -5;
    if (ScriptingClassIsAbstract(klass))
        return -4;
    if (ScriptingClassIsGeneric(klass))
        return -6;
    ScriptingClass* behaviourClass = GetVortanBehaviourScriptingClass();
    // Without a behaviour class to compare with, the derivation test is skipped, not failed.
    if (behaviourClass != nullptr && !ScriptingClassIsSubclassOf(klass, behaviourClass))
        return -2;
    // Tested last, so -3 means that the class passed the tests above and only its name differs
    // from the one the script records.
    if (script.GetScriptClassName() != ScriptingClassGetName(klass))
        return -3;
    return 0;
}

// The script asset's name; its class name while the asset has none.
const char* ScriptName(const VortanScript& script)
{
    const char* name = script.GetName();
    return name != nullptr && name[0] != '\0' ? name : script.GetScriptClassName().c_str();
}

// Expects a nonzero status. The order of the tests picks the text: a name mismatch is reported
// even for an editor script, while for the other statuses the editor-script text takes precedence.
// The closing text serves -2 and whatever else was not matched.
core::string ScriptStatusText(VortanScript& script, int status)
{
    const char* name = ScriptName(script);
    if (status == -3)
        return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                      "in the script!",
                      name);
    if (script.IsEditorScript())
        return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                      "outside the 'Editor' folder.",
                      name);
    if (status == -5)
        return Format("Can't add script behaviour %s. The script can't be an interface!", name);
    if (status == -4)
        return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
    if (status == -1)
        return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has "
                      "finished and try again.",
                      name);
    if (status == -6)
        return Format("Can't add script behaviour %s. Generic TypeBehaviours are not supported!", name);
    return Format("Can't add script behaviour %s. The script needs to derive from VortanBehaviour!", name);
}

bool IsSameOrSubclass(ScriptingClass* klass, ScriptingClass* base)
{
    // Equality is tested separately, so the answer for the class itself does not depend on how the
    // subclass query treats it. Null on either side is false, which lets callers pass the class of
    // a behaviour that has none.
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// A native class of exactly the managed class's name in the engine namespace; -1 for a script type.
int NativeClassIDForManagedClass(ScriptingClass* klass)
{
    const char* namespaze = ScriptingClassGetNamespace(klass);
    // The namespace is compared without regard to case. A class without a namespace is left to the
    // script lookup.
    if (namespaze == nullptr || strcasecmp(namespaze, "TavixEngine") != 0)
        return -1;
    const TypeRecord* type = GetTypeRegistry().TypeRecordForName(ScriptingClassGetName(klass), false);
    // A native type of that name that is no component also gives -1, so the caller goes on to look
    // for a script instead.
    if (type == nullptr || !DerivesFrom(type->classID, kComponent))
        return -1;
    return type->classID;
}

bool ScriptRequirementSatisfied(const GameObject& gameObject, const ComponentPlan& planned, ScriptingClass* required,
                                int nativeClassID)
{
    // A native requirement is met by type, on the object or in the plan, and the managed class
    // plays no part. With -1 the classes of script behaviours are compared instead, first the
    // planned ones and then those attached.
    if (nativeClassID != -1)
        return HoldsComponentDerivedFrom(gameObject, nativeClassID) || FindPlannedDerivedFrom(planned, nativeClassID);
    for (const PlannedComponent& pair : planned)
    {
        if (pair.classID == kVortanBehaviour && IsSameOrSubclass(pair.scriptClass, required))
            return true;
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The cast gives null for components that are not script behaviours, so native components
        // never satisfy a script requirement here.
        const VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour != nullptr && IsSameOrSubclass(behaviour->GetScriptClass(), required))
            return true;
    }
    return false;
}

bool PlanRequirement(GameObject* gameObject, int classID, ScriptingClass* scriptClass, ComponentPlan& creationList,
                     ComponentPlan& planned, core::string* error)
{
    // An abstract requirement cannot be created, and the planner does not pick a derived class on
    // its own. The refusal lists the candidates: with concrete classes A and B it asks for a
    // component "of type 'A' or 'B'". Left to the planner's own abstract test, the user would get
    // a text without those names.
    if (IsAbstractClass(classID))
    {
        if (error != nullptr)
            *error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                            ConcreteClassNames(classID).c_str(), gameObject->GetName());
        return false;
    }
    // Recursion: the requirement passes through the same checks as the requested class, and its
    // own requirements are planned ahead of it.
    return PlanComponentAddition(gameObject, classID, scriptClass, creationList, planned, error);
}

// Steps 10-12 of a plan for a script behaviour: its script's state, single inclusion and the classes
// the script requires.
bool PlanScript(GameObject* gameObject, ScriptingClass* scriptClass, ComponentPlan& creationList, ComponentPlan& planned,
                core::string* error)
{
    // A class without a script is not refused here; the status test is skipped and the remaining
    // checks still run on the class.
    VortanScript* script = FindScriptOfClass(scriptClass);
    if (script != nullptr)
    {
        const int status = ScriptTypeStatus(*script);
        if (status != 0)
        {
            if (error != nullptr)
                *error = ScriptStatusText(*script, status);
            return false;
        }
    }
    const ScriptComponentQueries* queries = GetScriptComponentQueries();
    // Without the managed queries no inclusion rule or requirement can be read, and the plan
    // succeeds with the native rules alone.
    if (queries == nullptr || scriptClass == nullptr)
        return true;

    // The query returns the class that carries the restriction, which may be a base of the one
    // being added. An attached behaviour of that class, or of a class derived from it, blocks the
    // add.
    if (ScriptingClass* single = queries->getParentTypeDisallowingMultipleInclusion(scriptClass))
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            const VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i));
            ScriptingClass* existing = behaviour != nullptr ? behaviour->GetScriptClass() : nullptr;
            if (!IsSameOrSubclass(existing, single))
                continue;
            if (error != nullptr)
            {
                // The second text names the base as well. Example: B and C both derive from A, and
                // A allows one inclusion. Adding B to an object that holds C finds existing C and
                // single A, so the text says that C is already added and that only one A is
                // possible. Had the object held A itself, the first text would do.
                const char* scriptName = script != nullptr ? ScriptName(*script) : ScriptingClassGetName(scriptClass);
                *error = existing == single
                             ? Format("Can't add '%s' to %s because a '%s' is already added to the game object!", scriptName,
                                      gameObject->GetName(), ScriptingClassGetName(existing))
                             : Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                                      "GameObject can only contain one '%s' component.",
                                      scriptName, gameObject->GetName(), ScriptingClassGetName(existing),
                                      ScriptingClassGetName(single));
            }
            return false;
        }
    }

    dynamic_array<ScriptingClass*> required(MemoryLabel::TempAlloc);
    queries->getRequiredComponents(scriptClass, required);
    for (ScriptingClass* klass : required)
    {
        if (klass == nullptr)
            continue;
        const int nativeClassID = NativeClassIDForManagedClass(klass);
        // The plan counts as well as the object, which keeps two scripts that require each other
        // from recursing without end.
        if (ScriptRequirementSatisfied(*gameObject, planned, klass, nativeClassID))
            continue;
        // Native classes are planned by their id with no script class, scripts as a behaviour with
        // theirs. A required class that is neither adds nothing to the plan and does not fail it.
        if (nativeClassID != -1)
        {
            if (!PlanRequirement(gameObject, nativeClassID, nullptr, creationList, planned, error))
                return false;
        }
        else if (VortanScript* requiredScript = FindScriptOfClass(klass))
        {
            if (!PlanRequirement(gameObject, kVortanBehaviour, requiredScript->GetScriptClass(), creationList, planned, error))
                return false;
        }
    }
    return true;
}

// The engine's reply when AddComponent is asked for VortanBehaviour itself.
constexpr const char* kBareBehaviourMessage =
    "AddComponent with VortanBehaviour is not allowed. Create a class that derives from VortanBehaviour and add "
    "it instead.";

// The refusal text of an add, with the game object's id while it still exists (the add may have
// destroyed it on the way).
void LogAddFailure(const core::string& error, int32_t instanceID)
{
    if (error.empty())
        return;
    // An id of 0 leaves the message without an object to refer to.
    const int32_t reportedID = FindRegisteredObject(instanceID) != nullptr ? instanceID : 0;
    LogMessage(LogTextOf(error), 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, reportedID, 0, 0);
}
} // namespace

// Requires a game object that is not null. The planned list fills on the way down and the creation
// list on the way back: if A requires B and B requires C, planned reads A, B, C and the creation
// list C, B, A. After a false result both lists may hold part of a plan, so the caller must
// discard them.
bool PlanComponentAddition(GameObject* gameObject, int classID, ScriptingClass* scriptClass, ComponentPlan& creationList,
                           ComponentPlan& planned, core::string* error)
{
    const char* className = ClassNameOf(classID);
    if (gameObject->IsBeingDestroyed())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!DerivesFrom(classID, kComponent))
    {
        if (error != nullptr)
            *error = Format("Can't add component because '%s' is not derived from Component.", className);
        return false;
    }
    ComponentRequirements& requirements = GetComponentRequirements();
    if (const Tavix::Component* conflict = gameObject->FindConflictingComponent(classID))
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                            className, gameObject->GetName(), Object::GetTypeName(conflict));
        return false;
    }
    // The test above covers components already attached; this one covers those accepted earlier in
    // the same plan, which the game object does not know about yet.
    const ClassIDList conflicts = requirements.GetConflictingClassIDs(classID);
    for (const PlannedComponent& pair : planned)
    {
        for (int32_t conflictID : conflicts)
        {
            if (!DerivesFrom(pair.classID, conflictID))
                continue;
            if (error != nullptr)
                *error = Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                className, gameObject->GetName(), ClassNameOf(conflictID));
            return false;
        }
    }
    // A component of a derived class counts as "already added" too, because the object is searched
    // by derivation and not by exact class.
    if (HoldsComponentDerivedFrom(*gameObject, classID) && !requirements.IsMultipleAllowed(classID))
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                            className, gameObject->GetName());
        return false;
    }
    if (gameObject->IsPersistent() && (gameObject->GetHideFlags() & 8) != 0)
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be "
                            "modified through an AssetPostprocessor.",
                            className, gameObject->GetName());
        return false;
    }
    // Reached with an abstract class when it was asked for directly; abstract requirements are
    // stopped in PlanRequirement with their own text.
    if (IsAbstractClass(classID))
    {
        if (error != nullptr)
            *error = Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                            "derived from '%s' instead.",
                            className, className);
        return false;
    }

    // Entered before the requirements are looked at, so that cycles end. If script A requires B
    // and B requires A, B finds A already planned and does not plan it again; the creation list
    // becomes B, A.
    planned.push_back(PlannedComponent{classID, scriptClass});
    // A copy: planning a requirement may add rows to the tables' storage.
    const ClassIDList required = requirements.GetRequiredClassIDs(classID);
    for (int32_t requiredID : required)
    {
        // One component can serve several requirements, and a derived one serves a requirement for
        // its base, so nothing is planned for a need already met.
        if (HoldsComponentDerivedFrom(*gameObject, requiredID) || FindPlannedDerivedFrom(planned, requiredID) != nullptr)
            continue;
        if (!PlanRequirement(gameObject, requiredID, nullptr, creationList, planned, error))
            return false;
    }
    if (classID == kVortanBehaviour && !PlanScript(gameObject, scriptClass, creationList, planned, error))
        return false;
    // Appended only after the requirements have been, so they are created before the component
    // that needs them and the class first asked for is the last entry.
    creationList.push_back(PlannedComponent{classID, scriptClass});
    return true;
}

Tavix::Component* CreateComponentOfClass(int classID, core::string* error)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    // An id without a type record is passed on as a null type; the failure text below allows for
    // that and prints an empty name.
    Object* created = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    Tavix::Component* component = DynamicObjectCast<Tavix::Component>(created);
    if (component == nullptr)
    {
        // An object that turned out to be no component is not handed to the caller, so it has to
        // be destroyed here.
        if (created != nullptr)
            DestroyAndFreeObject(created);
        // The id is printed in hexadecimal as an unsigned value: 20 reads 0x00000014 and -1 reads
        // 0xFFFFFFFF.
        if (error != nullptr)
            *error = Format("Failure to create component of type '%s' (0x%08X)", type != nullptr ? type->className : "",
                            static_cast<unsigned>(classID));
        return nullptr;
    }
    // This reset runs while the component has no game object; the callers reset it again once it
    // is attached.
    component->Reset();
    return component;
}

Tavix::Component* AddComponentInternal(GameObject* gameObject, int classID, ScriptingClass* scriptClass,
                                       VortanScript* script, core::string* error)
{
    const TypeRecord* transformType = Object::TypeRecordForClassID(kTransform);
    // The search is for the exact type, so a component of another transform class does not trigger
    // this refusal. It comes before the creation, which leaves nothing to undo.
    if (classID == kTransform && gameObject->FindComponentOfExactType(transformType) != nullptr)
    {
        if (error != nullptr)
            *error = Format("Can't add a %s component because one is already added.", ClassNameOf(kTransform));
        return nullptr;
    }
    Tavix::Component* component = CreateComponentOfClass(classID, error);
    if (component == nullptr)
        return nullptr;
    // Attached before the script is set and the defaults are applied, so those steps run on a
    // component that already belongs to its game object.
    gameObject->AttachComponent(component);

    if (classID == kTransform || classID == kRectTransform)
    {
        component->Reset();
        component->ApplyCreationDefaults();
        // Runs after the new transform has been attached and given its defaults, since until then
        // the object may hold both the old one and the new one.
        gameObject->EnsureUniqueTransform(false, false);
    }
    else
    {
        if (VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(component))
        {
            const int32_t behaviourID = behaviour->GetInstanceID();
            // The script is preferred; without one the behaviour is bound to the class directly.
            // The null return below writes no error text, and callers that log only non-empty
            // texts then stay silent.
            if (script != nullptr)
                behaviour->SetScript(script);
            else
                behaviour->SetScriptClass(scriptClass);
            // The script's constructor may have destroyed the behaviour: only its id is safe to use.
            if (FindRegisteredObject(behaviourID) == nullptr)
                return nullptr;
        }
        component->Reset();
        component->ApplyCreationDefaults();
    }
    // The game object's listeners hear of the component after its defaults are applied but before
    // its after-load step runs.
    MessageData data;
    data.SetPointer(component, TypeOf<Tavix::Component>());
    gameObject->DispatchMessage(EngineMessages::OnDidAddComponent, &data);
    component->OnAfterLoad(kAfterLoadCreated);
    return component;
}

Tavix::Component* AddComponentWithScriptClass(GameObject* gameObject, int classID, ScriptingClass* scriptClass,
                                              core::string* error)
{
    // The plan carries classes, not scripts, so the script is looked up again at creation. Finding
    // none is no failure; the class alone is then used.
    VortanScript* script = scriptClass != nullptr ? FindScriptOfClass(scriptClass) : nullptr;
    return AddComponentInternal(gameObject, classID, scriptClass, script, error);
}

Tavix::Component* AddComponent(GameObject* gameObject, int classID, ScriptingClass* scriptClass, core::string* error)
{
    if (gameObject == nullptr)
    {
        SetError(error, "Can't add component to a null game object.");
        return nullptr;
    }
    // Both lists live for one add only. A refused plan returns before the loop, so no requirement
    // is left behind on the object by a refusal.
    ComponentPlan creationList(MemoryLabel::TempAlloc);
    ComponentPlan planned(MemoryLabel::TempAlloc);
    if (!PlanComponentAddition(gameObject, classID, scriptClass, creationList, planned, error) || creationList.empty())
        return nullptr;

    Tavix::Component* last = nullptr;
    // A failing entry does not stop the loop, and components created earlier stay attached. The
    // result is that of the last entry, the requested class, so null can be returned although
    // requirements were added.
    for (const PlannedComponent& pair : creationList)
    {
        core::string text;
        last = AddComponentWithScriptClass(gameObject, pair.classID, pair.scriptClass, error != nullptr ? &text : nullptr);
        // Texts are appended, so several failures end up in one string and a string that was not
        // empty on entry keeps its content. Text can accompany a component that was added; test
        // the result first.
        if (error != nullptr)
            *error += text;
    }
    return last;
}

Tavix::Component* AddComponentByClassID(GameObject* gameObject, int classID, ScriptingClass* scriptClass,
                                        core::string* error)
{
    // A caller that passes an error string reports the failure itself. Without one the text is
    // collected here and logged.
    if (error != nullptr)
        return AddComponent(gameObject, classID, scriptClass, error);
    core::string text;
    Tavix::Component* component = AddComponent(gameObject, classID, scriptClass, &text);
    if (component == nullptr && !text.empty())
        ErrorStringObject(text, gameObject != nullptr ? gameObject->GetInstanceID() : 0);
    return component;
}

Tavix::Component* AddComponentByName(GameObject* gameObject, const char* name, core::string* error)
{
    constexpr const char kEnginePrefix[] = "TavixEngine.";
    if (name == nullptr)
        name = "";
    // The array size counts the terminating zero, hence the minus one: 13 - 1 = 12 characters are
    // compared and skipped, and "TavixEngine.Foo" becomes "Foo". The comparison is case sensitive
    // and strips one prefix at most.
    if (std::strncmp(name, kEnginePrefix, sizeof(kEnginePrefix) - 1) == 0)
        name += sizeof(kEnginePrefix) - 1;

    const TypeRecord* type = GetTypeRegistry().TypeRecordForName(name, false);
    // An engine component wins over a script of the same name. An engine type that is no component
    // does not end the search; a script may still match.
    if (type != nullptr && DerivesFrom(type->classID, kComponent))
        return AddComponent(gameObject, type->classID, nullptr, error);
    if (VortanScript* script = FindScriptByClassName(name))
        return AddComponent(gameObject, kVortanBehaviour, script->GetScriptClass(), error);
    if (error != nullptr)
        *error = type == nullptr ? Format("Can't add component because class '%s' doesn't exist!", name)
                                 : Format("Can't add component because '%s' is not derived from Component.", name);
    return nullptr;
}

void AddComponentsByName(GameObject* gameObject, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A fresh string per name keeps one failure out of the next message. A name that fails is
        // logged and the rest are still added.
        core::string error;
        if (AddComponentByName(gameObject, names[i], &error) == nullptr && !error.empty())
            ErrorStringObject(error, gameObject != nullptr ? gameObject->GetInstanceID() : 0);
    }
}

// Skips the plan: no check for conflicts, duplicates or abstract classes, no requirements added,
// no script bound and no message to the game object. The caller answers for these, and the game
// object must not be null.
Tavix::Component* AddComponentUnchecked(GameObject* gameObject, int classID)
{
    core::string error;
    Tavix::Component* component = CreateComponentOfClass(classID, &error);
    if (component == nullptr)
    {
        ErrorStringObject(error, gameObject->GetInstanceID());
        return nullptr;
    }
    gameObject->AttachComponent(component);
    component->Reset();
    component->ApplyCreationDefaults();
    component->OnAfterLoad(kAfterLoadCreated);
    return component;
}

Tavix::Component* FindComponentByClassIDOrScript(GameObject* gameObject, int classID, VortanScript* script)
{
    if (gameObject == nullptr)
        return nullptr;
    // The script matters only for behaviours; other classes are found by type and it is ignored.
    if (classID != kVortanBehaviour)
        return gameObject->FindComponentOfType(Object::TypeRecordForClassID(classID));
    if (script == nullptr || script->GetScriptClass() == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        // The class is read from the live managed instance, so a behaviour without one cannot
        // match even if its script would.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        if (IsSameOrSubclass(ScriptingObjectGetClass(behaviour->GetInstance()), script->GetScriptClass()))
            return behaviour;
    }
    return nullptr;
}

Tavix::Component* AddComponentOfEngineType(GameObject* gameObject, const char* className)
{
    // Read before the add, because the add may destroy the game object and the failure still has
    // to be reported afterwards.
    const int32_t instanceID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    const TypeRecord* type = className != nullptr ? GetTypeRegistry().TypeRecordForName(className, false) : nullptr;
    if (type == nullptr)
    {
        WarningStringObject(Format("AddComponent asking for \"%s\" which is not a Tavix engine type.",
                                   className != nullptr ? className : ""),
                            instanceID);
        return nullptr;
    }
    // The bare behaviour is a valid engine type and would get through the lookup, so it is refused
    // by id. An engine type that is no component is left to the planner, whose text is then
    // logged.
    if (type->classID == kVortanBehaviour)
    {
        ErrorStringObject(kBareBehaviourMessage, instanceID);
        return nullptr;
    }
    core::string error;
    Tavix::Component* component = AddComponent(gameObject, type->classID, nullptr, &error);
    if (component == nullptr)
        LogAddFailure(error, instanceID);
    return component;
}

ScriptingObject* AddComponentWithType(GameObject* gameObject, ScriptingSystemType* type)
{
    const int32_t instanceID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    ScriptingClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
    {
        WarningStringObject("AddComponent asking for invalid type", instanceID);
        return nullptr;
    }

    Tavix::Component* component = nullptr;
    ScriptingClass* behaviourClass = GetVortanBehaviourScriptingClass();
    // Must come before the subclass branch, so that the bare class gets its own message whatever
    // the subclass query says of a class and itself.
    if (behaviourClass != nullptr && klass == behaviourClass)
    {
        ErrorStringObject(kBareBehaviourMessage, instanceID);
        return nullptr;
    }
    if (behaviourClass != nullptr && ScriptingClassIsSubclassOf(klass, behaviourClass))
    {
        // A behaviour class that has no script yet gets one first, since both the plan and the
        // creation look the script up by class.
        if (FindScriptOfClass(klass) == nullptr)
            CreateVortanScriptForClass(klass);
        core::string error;
        component = AddComponent(gameObject, kVortanBehaviour, klass, &error);
        if (component == nullptr)
            LogAddFailure(error, instanceID);
    }
    else
    {
        // Only the class name is passed on, without its namespace, so the lookup rests on the name
        // alone. That function does its own logging, and null needs no further report here.
        component = AddComponentOfEngineType(gameObject, ScriptingClassGetName(klass));
    }
    return component != nullptr ? GetScriptingObjectForNative(component) : nullptr;
}
