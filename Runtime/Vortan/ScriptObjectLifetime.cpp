/*
 * Creates, destroys and finds native objects for scripts. Constructors, Awake and OnDisable can
 * run inside these calls and destroy the very object being worked on, so the functions remember
 * its instance id and look it up again before going on. Creation makes a VortanBehaviour, attaches
 * the script class, then resets and awakens it. Queries map the script class to a native type,
 * collect that type's objects and filter them by the class of their wrappers.
 */
#include "Runtime/Vortan/ScriptObjectLifetime.h"

#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"

namespace
{
void DisableBehaviours(GameObject& gameObject)
{
    // The count is read again on each pass, since disabling a behaviour may run a script that
    // removes components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (auto* behaviour = DynamicObjectCast<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
    }
}

// Reset, then the load notification that runs Awake and OnEnable of a scriptable object.
void ResetAndAwake(VortanBehaviour& behaviour)
{
    behaviour.Reset();
    behaviour.OnAfterLoad(kAfterLoadCreated);
}

// Null when the constructor or Awake destroyed it.
ScriptingObject* WrapperIfAlive(int32_t instanceID)
{
    // Goes through the id map because the caller's pointer may dangle by now. An unregistered id
    // is simply not found.
    Object* object = FindRegisteredObject(instanceID);
    return object != nullptr ? GetScriptingObjectForNative(object) : nullptr;
}
} // namespace

void DestroyObjectDelayedFromScript(int32_t instanceID, float delay)
{
    if (!GetGlobalPlayStateFlag())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = FindRegisteredObject(instanceID);
    if (object == nullptr)
        return;
    // Only an immediate destroy disables anything: with a delay of 2.5 the object keeps updating
    // until its time comes.
    if (delay <= 0.0f)
    {
        // No further update calls this frame.
        if (auto* behaviour = DynamicObjectCast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (auto* gameObject = DynamicObjectCast<GameObject>(object))
        {
            // Disabling may run scripts (OnDisable): children are taken as ids and looked up again.
            dynamic_array<int32_t> children(MemoryLabel::TempAlloc);
            // Goes one level down: behaviours of grandchildren stay enabled until the destruction
            // itself.
            if (const Transform* transform = gameObject->FindTransform())
            {
                for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                    if (const GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                        children.push_back(child->GetInstanceID());
            }
            DisableBehaviours(*gameObject);
            for (int32_t childID : children)
            {
                // An earlier child's OnDisable may have destroyed this one, in which case the
                // lookup gives null and the child is skipped.
                if (auto* child = DynamicObjectCast<GameObject>(FindRegisteredObject(childID)))
                    DisableBehaviours(*child);
            }
        }
        // Scripts run above may have destroyed the object, so the old pointer must not reach the
        // queue.
        object = FindRegisteredObject(instanceID);
        if (object == nullptr)
            return;
    }
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->DestroyObjectDelayed(object, delay);
}

void DestroyObjectImmediateFromScript(Object* object, bool /*allowDestroyingAssets*/)
{
    DestroyObjectChecked(object, false);
}

// With runAwake false, both Reset and the load notification are left out, and the caller gets an
// object whose Awake and OnEnable have not been run from here.
ScriptingObject* CreateScriptableObjectFromType(ScriptingSystemType* type, bool runAwake)
{
    ScriptingClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    auto* behaviour = NewObject<VortanBehaviour>();
    // The id is taken while the object is certainly alive. Attaching the script may run a
    // constructor that destroys it, and reading the id from the pointer afterwards would touch
    // freed memory.
    const int32_t id = behaviour->GetInstanceID();
    behaviour->SetScriptFromClass(klass);
    if (FindRegisteredObject(id) == nullptr)
        return nullptr;
    if (runAwake)
        ResetAndAwake(*behaviour);
    return WrapperIfAlive(id);
}

// All checks come before NewObject, so a refused name leaves no native object behind. Their order
// picks the message: unknown name, then wrong base class, then a script without a usable class.
ScriptingObject* CreateScriptableObjectByName(const core::string& className)
{
    const ScriptingManager* manager = GetScriptingManager();
    // Without a manager the script counts as not found and gives the same error.
    VortanScript* script =
        manager != nullptr ? FindVortanScriptByClassName(manager->GetScriptList(), className.c_str()) : nullptr;
    if (script == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created because there is no script with that name.", className.c_str()));
        return nullptr;
    }
    if (script->GetScriptKind() != kScriptKindScriptableObject)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                           className.c_str()));
        return nullptr;
    }
    if (script->GetScriptClass() == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                           className.c_str()));
        return nullptr;
    }
    auto* behaviour = NewObject<VortanBehaviour>();
    const int32_t id = behaviour->GetInstanceID();
    behaviour->SetScript(script);
    if (FindRegisteredObject(id) == nullptr)
        return nullptr;
    ResetAndAwake(*behaviour);
    return WrapperIfAlive(id);
}

void CreateScriptableObjectForManaged(ScriptingObject* object)
{
    // An object that already has a native side is left alone, so a second call neither warns nor
    // creates another one.
    if (object == nullptr || ScriptingObjectToNative(object) != nullptr)
        return;
    ScriptingClass* klass = ScriptingObjectGetClass(object);
    const char* namespaze = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // For class Item in namespace Game the warning reads "Game.Item must be instantiated ...
    // instead of new Item."; without a namespace the dot goes too.
    const bool hasNamespace = namespaze != nullptr && namespaze[0] != '\0';
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                         hasNamespace ? namespaze : "", hasNamespace ? "." : "", name, name));
    auto* behaviour = NewObject<VortanBehaviour>();
    const int32_t id = behaviour->GetInstanceID();
    // Passes the managed object along, since it already exists and needs a native side, not a
    // second wrapper.
    behaviour->SetScriptFromClass(klass, object);
    if (FindRegisteredObject(id) == nullptr)
        return;
    ResetAndAwake(*behaviour);
}

// Climbs from the class towards the root and takes the first ancestor whose name is a suitable
// native type. A script class Enemy derived from VortanBehaviour has no native type of its own
// name, so the next step finds VortanBehaviour.
const TypeRecord* NativeTypeForScriptClass(ScriptingClass* klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (klass == nullptr || core.object == nullptr)
        return nullptr;
    const bool scriptClass = (core.vortanBehaviour != nullptr && ScriptingClassHasParent(klass, core.vortanBehaviour)) ||
                             (core.scriptableObject != nullptr && ScriptingClassHasParent(klass, core.scriptableObject));
    for (ScriptingClass* current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        // Ends the climb once it has passed the engine's root object class, and at once for a
        // class that never derived from it.
        if (current != core.object && !ScriptingClassHasParent(current, core.object))
            return nullptr;
        const char* name = ScriptingClassGetName(current);
        const char* namespaze = ScriptingClassGetNamespace(current);
        // Scriptable objects are held natively by VortanBehaviour, so that name is looked up
        // instead. The comparison by name also covers a class that is not the cached one.
        if (current == core.scriptableObject ||
            (std::strcmp(name, "ScriptableObject") == 0 && namespaze != nullptr && std::strcmp(namespaze, "TavixEngine") == 0))
            name = "VortanBehaviour";
        const TypeRecord* type = GetTypeRegistry().TypeRecordForName(name, false);
        // Both sides must agree on being a script. A script class that happens to share its name
        // with a built-in component is not matched to it, and the climb goes on to its script
        // base.
        if (type != nullptr && IsDerivedFrom(type, TypeOf<VortanBehaviour>()) == scriptClass)
            return type;
    }
    return nullptr;
}

ScriptingArray* FindAllObjectsOfType(ScriptingSystemType* type, int mode)
{
    ScriptingClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeRecord* native = NativeTypeForScriptClass(klass);
    if (native == nullptr)
    {
        ErrorString(Format("FindAllObjectsOfType: The type has to be derived from TavixEngine.Object. Type is %s.",
                           ScriptingClassGetName(klass)));
        return nullptr;
    }
    dynamic_array<Object*> objects(MemoryLabel::TempAlloc);
    // The native type is coarser than the request: every script class maps to VortanBehaviour, so
    // this list can hold objects of unrelated scripts. The wrapper's class decides below.
    Object::FindObjectsOfType(native, objects, true);
    // Wrappers are managed references: they stay in collector-scanned memory until the array holds them.
    ScriptingArray* found = ScriptingArrayNew(klass, sizeof(ScriptingObject*), objects.size());
    uint32_t count = 0;
    for (Object* object : objects)
    {
        if ((object->GetHideFlags() & 4u) != 0)
            continue;
        // Only mode 1 applies the scene filters; any other value keeps assets and inactive
        // objects.
        if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            if (auto* gameObject = DynamicObjectCast<GameObject>(object))
            {
                if (!gameObject->IsActiveInHierarchy())
                    continue;
            }
            else if (auto* behaviour = DynamicObjectCast<VortanBehaviour>(object))
            {
                // Handled before the general component case, whose owner test would drop
                // scriptable objects: these need no game object, while behaviours need an active
                // one.
                const GameObject* owner = behaviour->GetGameObjectPtr();
                if (behaviour->GetScriptKind() != kScriptKindScriptableObject &&
                    (owner == nullptr || !owner->IsActiveInHierarchy()))
                    continue;
            }
            else if (auto* component = DynamicObjectCast<Tavix::Component>(object))
            {
                // Only the game object's activity counts here; a disabled component on an active
                // object is still found.
                const GameObject* owner = component->GetGameObjectPtr();
                if (owner == nullptr || !owner->IsActiveInHierarchy())
                    continue;
            }
        }
        ScriptingObject* wrapper = GetScriptingObjectForNative(object);
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            continue;
        // The index moves only for kept objects, so they fill the array from the front without
        // gaps.
        ScriptingArraySetRef(found, count++, wrapper);
    }
    // Arrays have a fixed length, so rejected objects would show up as null entries at the end.
    // With 10 candidates and 7 kept, the 7 are copied to an array of their own; with none rejected
    // the first array is returned as it is.
    if (count == objects.size())
        return found;
    ScriptingArray* result = ScriptingArrayNew(klass, sizeof(ScriptingObject*), count);
    for (uint32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(result, i, ScriptingArrayGetRef(found, i));
    return result;
}
