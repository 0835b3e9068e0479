/*
 * Adds components to a game object in two phases: a recursive plan that checks the rules and
 * settles the order, then creation of the planned classes one by one. The entries by name and by
 * class id resolve their argument to a native class, or to kVortanBehaviour with a script class,
 * and go through AddComponent. Two lists travel through the recursion: planned receives a class
 * before its requirements are visited, creationList receives it after them. Creation starts only
 * once the whole plan is accepted, so a refused request attaches nothing.
 * AddComponentWithScriptClass and AddComponentUnchecked go straight to creation, so whoever calls
 * them directly answers for the rules.
 */
#include "Runtime/Objects/AddComponent.h"

#include <cstring>
#include <strings.h>
#include <utility>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ScriptComponentAdding.h"
#include "Runtime/Objects/ScriptComponentIdentity.h"
#include "Runtime/Objects/ScriptComponentQueries.h"

using namespace ClassID;

namespace
{
// For fixed texts only. Texts that need Format are built behind a null test at the place of use,
// so a caller that wants no text doesn't pay for the formatting.
void SetError(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
}

const char* ClassNameOf(int classID)
{
    return Object::ClassNameForClassID(classID);
}

// False when either id has no type record, so an unknown class id is refused as "not derived from
// Component" further on.
bool DerivesFrom(int classID, int baseClassID)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    const TypeRecord* base = Object::TypeRecordForClassID(baseClassID);
    return type != nullptr && base != nullptr && IsDerivedFrom(type, base);
}

// An unknown id counts as not abstract; the derivation test in PlanComponentAddition is what turns
// it away.
bool IsAbstractClass(int classID)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    return type != nullptr && type->isAbstract != 0;
}

bool HoldsComponentDerivedFrom(const GameObject& gameObject, int classID)
{
    return gameObject.CountDerivedComponents(classID) > 0;
}

// The result points into planned's storage and may dangle after the next push_back, so use it at
// once; the callers here only test it for null.
const PlannedComponent* FindPlannedDerivedFrom(const ComponentPlan& planned, int classID)
{
    for (const PlannedComponent& pair : planned)
    {
        if (DerivesFrom(pair.classID, classID))
            return &pair;
    }
    return nullptr;
}

// Null for a null class, for a class without a script and while no script bridge is installed. A
// non-null result therefore proves that GetScriptComponentAdding() is not null, which PlanScript
// relies on.
VortanScript* FindScriptOfClass(VortanClass* klass)
{
    const ScriptComponentAdding* scripts = GetScriptComponentAdding();
    return scripts != nullptr && klass != nullptr ? scripts->FindScriptOfClass(klass) : nullptr;
}

// The script class of a script behaviour; null for any other component.
VortanClass* BehaviourScriptClass(const Tavix::Component* component)
{
    const ScriptComponentIdentity* identity = GetScriptComponentIdentity();
    return component != nullptr && identity != nullptr && identity->IsScript(*component)
               ? identity->GetScriptClass(*component)
               : nullptr;
}

// "'A' or 'B'": every concrete class derived from the abstract requirement.
core::string ConcreteClassNames(int abstractClassID)
{
    dynamic_array<int32_t> concrete(MemoryLabel::TempAlloc);
    GetTypeRegistry().CollectDerivedClassIDs(abstractClassID, concrete, true);
    core::string names;
    for (int32_t id : concrete)
    {
        // The separator goes before each name except the first, and the string stays empty when no
        // concrete class is found.
        if (!names.empty())
            names += " or ";
        names += Format("'%s'", ClassNameOf(id));
    }
    return names;
}

// Only asked with a class in hand, so the script bridge is installed.
bool IsSameOrSubclass(VortanClass* klass, VortanClass* base)
{
    // Null on either side gives false, so the null that BehaviourScriptClass returns for native
    // components never matches. Equality is tested first, so a class satisfies a requirement for
    // itself.
    return klass != nullptr && base != nullptr &&
           (klass == base || GetScriptComponentAdding()->IsSubclassOf(klass, base));
}

// A native class of exactly the managed class's name in the engine namespace; -1 for a script type.
int NativeClassIDForManagedClass(const ScriptComponentAdding& scripts, VortanClass* klass)
{
    // The namespace is compared without regard to case. An engine class with no native record of
    // its name, or whose record isn't a component, also yields -1 and is then handled as a script
    // class.
    const char* namespaze = scripts.GetClassNamespace(klass);
    if (namespaze == nullptr || strcasecmp(namespaze, "TavixEngine") != 0)
        return -1;
    const TypeRecord* type = GetTypeRegistry().TypeRecordForName(scripts.GetClassName(klass), false);
    if (type == nullptr || !DerivesFrom(type->classID, kComponent))
        return -1;
    return type->classID;
}

// A requirement is met by a component that is attached or already planned, and a derived class or
// subclass is good enough. Native classes are matched by class id. Scripts all share
// kVortanBehaviour, so their script classes have to be compared instead.
bool ScriptRequirementSatisfied(const GameObject& gameObject, const ComponentPlan& planned, VortanClass* required,
                                int nativeClassID)
{
    if (nativeClassID != -1)
        return HoldsComponentDerivedFrom(gameObject, nativeClassID) || FindPlannedDerivedFrom(planned, nativeClassID);
    for (const PlannedComponent& pair : planned)
    {
        if (pair.classID == kVortanBehaviour && IsSameOrSubclass(pair.scriptClass, required))
            return true;
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (IsSameOrSubclass(BehaviourScriptClass(gameObject.GetComponentPtrAtIndex(i)), required))
            return true;
    }
    return false;
}

// Stops an abstract requirement before PlanComponentAddition can refuse it with its general text,
// because here the message can name the concrete classes to choose from. Nothing is picked on the
// user's behalf. Other classes recurse with the same two lists.
bool PlanRequirement(GameObject* gameObject, int classID, VortanClass* scriptClass, ComponentPlan& creationList,
                     ComponentPlan& planned, core::string* error)
{
    if (IsAbstractClass(classID))
    {
        if (error != nullptr)
            *error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                            ConcreteClassNames(classID).c_str(), gameObject->GetName());
        return false;
    }
    return PlanComponentAddition(gameObject, classID, scriptClass, creationList, planned, error);
}

// Steps 10-12 of a plan for a script behaviour: its script's state, single inclusion and the classes
// the script requires.
bool PlanScript(GameObject* gameObject, VortanClass* scriptClass, ComponentPlan& creationList, ComponentPlan& planned,
                core::string* error)
{
    VortanScript* script = FindScriptOfClass(scriptClass);
    const ScriptComponentAdding* scripts = GetScriptComponentAdding();
    // A class without a script skips this test. When script is set, scripts can't be null, since
    // the script was found through it.
    if (script != nullptr && !scripts->CanAddScript(*script, error))
        return false;
    // Without the queries bridge or a script class, neither single inclusion nor script
    // requirements apply, and the plan goes on.
    const ScriptComponentQueries* queries = GetScriptComponentQueries();
    if (queries == nullptr || scriptClass == nullptr)
        return true;

    // The class returned may be a parent of scriptClass, and an attached script that is or derives
    // from it blocks the addition. Example: Base disallows multiples and DerivedA is attached;
    // adding DerivedB is refused because DerivedA also falls under Base. As DerivedA is not Base
    // itself, the longer text is used, naming Base as the class allowed once.
    if (VortanClass* single = queries->getParentTypeDisallowingMultipleInclusion(scriptClass))
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            VortanClass* existing = BehaviourScriptClass(gameObject->GetComponentPtrAtIndex(i));
            if (!IsSameOrSubclass(existing, single))
                continue;
            if (error != nullptr)
            {
                const char* scriptName = script != nullptr ? scripts->GetScriptName(*script) : scripts->GetClassName(scriptClass);
                *error = existing == single
                             ? Format("Can't add '%s' to %s because a '%s' is already added to the game object!", scriptName,
                                      gameObject->GetName(), scripts->GetClassName(existing))
                             : Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                                      "GameObject can only contain one '%s' component.",
                                      scriptName, gameObject->GetName(), scripts->GetClassName(existing),
                                      scripts->GetClassName(single));
            }
            return false;
        }
    }

    dynamic_array<VortanClass*> required(MemoryLabel::TempAlloc);
    queries->getRequiredComponents(scriptClass, required);
    // Each requirement is tested against planned as it stands at that moment, so a class listed
    // twice, or brought in by an earlier requirement, is planned once.
    for (VortanClass* klass : required)
    {
        if (klass == nullptr)
            continue;
        const int nativeClassID = NativeClassIDForManagedClass(*scripts, klass);
        if (ScriptRequirementSatisfied(*gameObject, planned, klass, nativeClassID))
            continue;
        // A native counterpart takes precedence over a script. A class with neither is passed over
        // without refusing the request.
        if (nativeClassID != -1)
        {
            if (!PlanRequirement(gameObject, nativeClassID, nullptr, creationList, planned, error))
                return false;
        }
        else if (VortanScript* requiredScript = FindScriptOfClass(klass))
        {
            if (!PlanRequirement(gameObject, kVortanBehaviour, scripts->GetScriptClass(*requiredScript), creationList, planned,
                                 error))
                return false;
        }
    }
    return true;
}

} // namespace

// Walks the requirements depth first. The checks run from top to bottom and the first refusal
// decides the text. On false both lists may keep entries from branches already visited, so the
// caller must discard them, as AddComponent does by leaving scope.
bool PlanComponentAddition(GameObject* gameObject, int classID, VortanClass* scriptClass, ComponentPlan& creationList,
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
    // FindConflictingComponent above looks at what is attached; this loop applies the same rule to
    // classes that are only planned, so two requirements of one request can't conflict with each
    // other unnoticed.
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
    // Attached components of a derived class count too: with one present, its base class is
    // refused unless the base allows multiples.
    if (HoldsComponentDerivedFrom(*gameObject, classID) && !requirements.IsMultipleAllowed(classID))
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                            className, gameObject->GetName());
        return false;
    }
    // Both conditions are needed; the flag on a game object that isn't persistent doesn't refuse
    // the addition.
    if (gameObject->IsPersistent() && (gameObject->GetHideFlags() & 8) != 0)
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be "
                            "modified through an AssetPostprocessor.",
                            className, gameObject->GetName());
        return false;
    }
    // Reached with an abstract class when it was requested directly, as PlanRequirement catches
    // abstract requirements earlier.
    if (IsAbstractClass(classID))
    {
        if (error != nullptr)
            *error = Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                            "derived from '%s' instead.",
                            className, className);
        return false;
    }

    // Entered before the requirements are visited, which ends cycles. If A requires B and B
    // requires A, planning B finds A in planned and skips it, and creationList becomes B, A.
    // Entered later, the two would recurse without end.
    planned.push_back(PlannedComponent{classID, scriptClass});
    // A copy: planning a requirement may add rows to the tables' storage.
    const ClassIDList required = requirements.GetRequiredClassIDs(classID);
    for (int32_t requiredID : required)
    {
        // Looked up anew for each requirement, because planning the previous one may have added
        // this one. If A requires B and C, and B requires C, then C is planned under B and skipped
        // here, giving the creation order C, B, A.
        if (HoldsComponentDerivedFrom(*gameObject, requiredID) || FindPlannedDerivedFrom(planned, requiredID) != nullptr)
            continue;
        if (!PlanRequirement(gameObject, requiredID, nullptr, creationList, planned, error))
            return false;
    }
    if (classID == kVortanBehaviour && !PlanScript(gameObject, scriptClass, creationList, planned, error))
        return false;
    // Appended after all requirements, so they are created first and the requested class is the
    // last entry. AddComponent depends on that position for its result.
    creationList.push_back(PlannedComponent{classID, scriptClass});
    return true;
}

Tavix::Component* CreateComponentOfClass(int classID, core::string* error)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    Object* created = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    // Null when nothing was created and also when the object isn't a component, so the two cases
    // are told apart by created below.
    Tavix::Component* component = DynamicObjectCast<Tavix::Component>(created);
    if (component == nullptr)
    {
        // An object of another class has already been made at this point and nobody else holds it,
        // so it must be freed here.
        if (created != nullptr)
            DestroyAndFreeObject(created);
        // The id is printed as eight hexadecimal digits: class id 114 appears as 0x00000072.
        if (error != nullptr)
            *error = Format("Failure to create component of type '%s' (0x%08X)", type != nullptr ? type->className : "",
                            static_cast<unsigned>(classID));
        return nullptr;
    }
    component->Reset();
    return component;
}

Tavix::Component* AddComponentInternal(GameObject* gameObject, int classID, VortanClass* scriptClass,
                                       VortanScript* script, core::string* error)
{
    const TypeRecord* transformType = Object::TypeRecordForClassID(kTransform);
    // Only a request for exactly kTransform is refused here. A kRectTransform request goes on, and
    // EnsureUniqueTransform settles the matter after attaching.
    if (classID == kTransform && gameObject->FindComponentOfExactType(transformType) != nullptr)
    {
        if (error != nullptr)
            *error = Format("Can't add a %s component because one is already added.", ClassNameOf(kTransform));
        return nullptr;
    }
    Tavix::Component* component = CreateComponentOfClass(classID, error);
    if (component == nullptr)
        return nullptr;
    // Attached before the steps below, which work on a component that already belongs to its game
    // object.
    gameObject->AttachComponent(component);

    // The new transform gets its reset and defaults before EnsureUniqueTransform runs on the game
    // object that now holds it.
    if (classID == kTransform || classID == kRectTransform)
    {
        component->Reset();
        component->ApplyCreationDefaults();
        gameObject->EnsureUniqueTransform(false, false);
    }
    else
    {
        const ScriptComponentIdentity* identity = GetScriptComponentIdentity();
        if (identity != nullptr && identity->IsScript(*component))
        {
            // Read before BindScript runs, since component may not be dereferenced afterwards
            // until the id has been looked up again.
            const int32_t behaviourID = component->GetInstanceID();
            GetScriptComponentAdding()->BindScript(*component, script, scriptClass);
            // The script's constructor may have destroyed the behaviour: only its id is safe to use.
            if (FindRegisteredObject(behaviourID) == nullptr)
                return nullptr;
        }
        // CreateComponentOfClass has already reset the component, but that was before it was
        // attached and before a script was bound to it.
        component->Reset();
        component->ApplyCreationDefaults();
    }
    // The message goes out before OnAfterLoad, so its receivers see a component that is attached
    // and reset but not yet awake.
    MessageData data;
    data.SetPointer(component, TypeOf<Tavix::Component>());
    gameObject->DispatchMessage(EngineMessages::OnDidAddComponent, &data);
    component->OnAfterLoad(kAfterLoadCreated);
    return component;
}

Tavix::Component* AddComponentWithScriptClass(GameObject* gameObject, int classID, VortanClass* scriptClass,
                                              core::string* error)
{
    // A native class has no script class and passes a null script on; AddComponentInternal uses
    // script only for script behaviours.
    VortanScript* script = scriptClass != nullptr ? FindScriptOfClass(scriptClass) : nullptr;
    return AddComponentInternal(gameObject, classID, scriptClass, script, error);
}

Tavix::Component* AddComponent(GameObject* gameObject, int classID, VortanClass* scriptClass, core::string* error)
{
    if (gameObject == nullptr)
    {
        SetError(error, "Can't add component to a null game object.");
        return nullptr;
    }
    ComponentPlan creationList(MemoryLabel::TempAlloc);
    ComponentPlan planned(MemoryLabel::TempAlloc);
    // The whole plan is settled before anything is created, so a refusal deep in the requirements
    // leaves no partly added set behind.
    if (!PlanComponentAddition(gameObject, classID, scriptClass, creationList, planned, error) || creationList.empty())
        return nullptr;

    Tavix::Component* last = nullptr;
    // A failed creation doesn't stop the loop; the remaining entries are still tried. The
    // requested class comes last, so last ends up as its component, or null if that one failed.
    for (const PlannedComponent& pair : creationList)
    {
        // Each creation writes to a string of its own because the callee assigns its text; given
        // the caller's string directly, a second failure would replace the first one's text.
        core::string text;
        last = AddComponentWithScriptClass(gameObject, pair.classID, pair.scriptClass, error != nullptr ? &text : nullptr);
        if (error != nullptr)
            *error += text;
    }
    return last;
}

Tavix::Component* AddComponentByClassID(GameObject* gameObject, int classID, VortanClass* scriptClass,
                                        core::string* error)
{
    if (error != nullptr)
        return AddComponent(gameObject, classID, scriptClass, error);
    core::string text;
    Tavix::Component* component = AddComponent(gameObject, classID, scriptClass, &text);
    // Null can come with an empty text, when a script's constructor destroyed its own behaviour,
    // and then nothing is logged. A null game object is logged under id 0.
    if (component == nullptr && !text.empty())
        ErrorStringObject(text, gameObject != nullptr ? gameObject->GetInstanceID() : 0);
    return component;
}

Tavix::Component* AddComponentByName(GameObject* gameObject, const char* name, core::string* error)
{
    constexpr const char kEnginePrefix[] = "TavixEngine.";
    if (name == nullptr)
        name = "";
    // sizeof counts the terminating zero, so 13 - 1 = 12 characters are compared and skipped:
    // "TavixEngine.Camera" becomes "Camera". The comparison is case-sensitive, and a null name has
    // become an empty string by now.
    if (std::strncmp(name, kEnginePrefix, sizeof(kEnginePrefix) - 1) == 0)
        name += sizeof(kEnginePrefix) - 1;

    // A native component class wins over a script of the same name. A native class that isn't a
    // component doesn't end the search: scripts are still tried, and only then does the text say
    // whether the name was unknown or of the wrong kind.
    const TypeRecord* type = GetTypeRegistry().TypeRecordForName(name, false);
    if (type != nullptr && DerivesFrom(type->classID, kComponent))
        return AddComponent(gameObject, type->classID, nullptr, error);
    const ScriptComponentAdding* scripts = GetScriptComponentAdding();
    if (VortanScript* script = scripts != nullptr ? scripts->FindScriptByClassName(name) : nullptr)
        return AddComponent(gameObject, kVortanBehaviour, scripts->GetScriptClass(*script), error);
    if (error != nullptr)
        *error = type == nullptr ? Format("Can't add component because class '%s' doesn't exist!", name)
                                 : Format("Can't add component because '%s' is not derived from Component.", name);
    return nullptr;
}

void AddComponentsByName(GameObject* gameObject, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A fresh string for each name, so one failure's text isn't logged again for the next
        // name.
        core::string error;
        if (AddComponentByName(gameObject, names[i], &error) == nullptr && !error.empty())
            ErrorStringObject(error, gameObject != nullptr ? gameObject->GetInstanceID() : 0);
    }
}

// For native classes: no script is bound here. gameObject must not be null, and the caller must
// know that the class suits it, as conflicts, requirements and uniqueness of the transform aren't
// looked at.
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
    // Scripts need the search below because they share one class id, which can't tell one script
    // class from another.
    if (classID != kVortanBehaviour)
        return gameObject->FindComponentOfType(Object::TypeRecordForClassID(classID));
    const ScriptComponentAdding* scripts = GetScriptComponentAdding();
    const ScriptComponentIdentity* identity = GetScriptComponentIdentity();
    VortanClass* scriptClass = script != nullptr && scripts != nullptr ? scripts->GetScriptClass(*script) : nullptr;
    // With no script given, no class behind it or a bridge not installed there is nothing to
    // compare against, so the answer is null rather than the first script found.
    if (scriptClass == nullptr || identity == nullptr)
        return nullptr;
    // Goes in component order, so with several matches the one at the lowest index is returned.
    // Empty slots and native components are skipped.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Tavix::Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component == nullptr || !identity->IsScript(*component))
            continue;
        if (IsSameOrSubclass(scripts->GetInstanceClass(*component), scriptClass))
            return component;
    }
    return nullptr;
}
