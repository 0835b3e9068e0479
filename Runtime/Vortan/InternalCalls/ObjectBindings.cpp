/*
 * Serves the script calls on objects, game objects and resources by turning script wrappers into
 * native objects, calling the engine, and wrapping the results again. Most instance calls resolve
 * their receiver with a helper that raises a script exception when there is no native object;
 * DontDestroyOnLoad and ToString use the variant that hands back a pointer to test or pass on.
 * Game object calls go through GameObjectReceiver, which also checks the type. Results travel back
 * through GetScriptingObjectForNative or a new script string or array. RegisterObjectBindings
 * connects the handlers to the tags declared in the header.
 */
#include "Runtime/Vortan/InternalCalls/ObjectBindings.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PrimitiveGameObjects.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// Two failures end in an exception: a wrapper without a native object, caught by
// ScriptingObjectToNativeOrRaise, and a native object that is not a GameObject, for which the cast
// gives null. The dereference at the end relies on the raise not returning.
GameObject& GameObjectReceiver(ScriptingObject* self)
{
    auto* gameObject = DynamicObjectCast<GameObject>(ScriptingObjectToNativeOrRaise(self));
    if (gameObject == nullptr)
        RaiseNullException("%s", "");
    return *gameObject;
}

// --- Object ------------------------------------------------------------------------------------------
int32_t GetOffsetOfInstanceIDImpl()
{
    return Object::GetInstanceIDOffset();
}

void EnsureRunningOnMainThreadImpl()
{
    // Raises instead of returning a status, so script code placed after the call runs only on the
    // main thread.
    if (!CurrentThreadIsMainThread())
        RaiseEngineException("EnsureRunningOnMainThread can only be called from the main thread");
}

ScriptingString* GetNameImpl(ScriptingObject* self)
{
    return ScriptingStringNew(ScriptingObjectToNativeOrRaise(self)->GetName());
}

void SetNameImpl(ScriptingObject* self, ScriptingString* name)
{
    // The receiver is resolved before the string is converted, so a missing object raises before
    // any work on the name.
    Object* object = ScriptingObjectToNativeOrRaise(self);
    object->SetName(ScriptingStringToUtf8(name).c_str());
}

int32_t GetHideFlagsImpl(ScriptingObject* self)
{
    return static_cast<int32_t>(ScriptingObjectToNativeOrRaise(self)->GetHideFlags());
}

void SetHideFlagsImpl(ScriptingObject* self, int32_t flags)
{
    // The flags are a bit mask that crosses as a signed number. The cast keeps the bits: -1
    // arrives as 4294967295, with all 32 set.
    ScriptingObjectToNativeOrRaise(self)->SetHideFlags(static_cast<unsigned>(flags));
}

void DontDestroyOnLoadImpl(ScriptingObject* object)
{
    Object* native = ScriptingObjectToNative(object);
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    // A missing native object or scene manager makes the call do nothing; unlike the name and flag
    // calls, it raises no exception for a null object.
    if (native != nullptr && scenes != nullptr)
        scenes->DontDestroyOnLoad(native);
}

ScriptingString* ToStringImpl(ScriptingObject* self)
{
    // Uses the lookup that does not raise, so the description function also receives the null of a
    // wrapper whose native object is gone.
    return ScriptingStringNew(GetObjectDescription(ScriptingObjectToNative(self)).c_str());
}

bool DoesObjectWithInstanceIDExistImpl(int32_t instanceID)
{
    // Zero is the id of no object, so it is answered without taking the lock.
    if (instanceID == 0)
        return false;
    // The registry is read under the object creation lock. Only the yes or no leaves the locked
    // region, not the pointer, since the object may be gone once the lock is released. The unlock
    // also comes before the early return, so both paths release it.
    LockObjectCreation();
    const bool live = FindRegisteredObject(instanceID) != nullptr;
    UnlockObjectCreation();
    if (live)
        return true;
    // An object that is not loaded still counts as existing when the persistent manager can find
    // its id in a file. Without a manager, only live objects count.
    PersistentManager* persistence = GetPersistentManagerPtr();
    return persistence != nullptr && persistence->IsObjectAvailableInFile(instanceID);
}

// --- GameObject --------------------------------------------------------------------------------------
constexpr const char* kDefaultGameObjectName = "New Game Object";

void CreateGameObjectImpl(ScriptingObject* self, ScriptingString* name)
{
    // Only a null name selects the default; an empty string is kept as the name.
    const core::string text = name != nullptr ? ScriptingStringToUtf8(name) : core::string(kDefaultGameObjectName);
    // Transform is the one component requested, which puts it at index 0, where TransformWrapperOf
    // looks for it.
    GameObject* gameObject = CreateGameObject(text.c_str(), {"Transform"});
    // The script object already exists when this runs, so the new native object is bound to it
    // instead of getting a second wrapper.
    if (gameObject != nullptr && self != nullptr)
        BindScriptingWrapper(self, gameObject);
}

ScriptingObject* CreatePrimitiveImpl(int32_t type)
{
    return GetScriptingObjectForNative(CreatePrimitive(type));
}

// The first component is the transform; its cached wrapper spares the class lookup.
ScriptingObject* TransformWrapperOf(GameObject& gameObject)
{
    // Guards the access to index 0 below; an object without components yields null.
    if (gameObject.GetComponentCount() == 0)
        return nullptr;
    Tavix::Component* transform = gameObject.GetComponentPtrAtIndex(0);
    if (ScriptingObject* cached = transform != nullptr ? transform->GetCachedScriptingObject() : nullptr)
        return cached;
    return GetScriptingObjectForNative(transform);
}

ScriptingObject* GameObjectGetTransformImpl(ScriptingObject* self)
{
    return TransformWrapperOf(GameObjectReceiver(self));
}

int32_t GetLayerImpl(ScriptingObject* self)
{
    return static_cast<int32_t>(GameObjectReceiver(self).GetLayer());
}

void SetLayerImpl(ScriptingObject* self, int32_t layer)
{
    GameObjectReceiver(self).SetLayer(static_cast<uint32_t>(layer));
}

void SetActiveImpl(ScriptingObject* self, bool value)
{
    GameObjectReceiver(self).SetActive(value);
}

bool GetActiveSelfImpl(ScriptingObject* self)
{
    return GameObjectReceiver(self).IsActive();
}

bool GetActiveInHierarchyImpl(ScriptingObject* self)
{
    return GameObjectReceiver(self).IsActiveInHierarchy();
}

ScriptingString* GetTagImpl(ScriptingObject* self)
{
    // An empty name means the stored tag number has no entry in the tag manager, and that raises
    // instead of returning an empty string.
    const LabeledString& name = GetTagManager().TagToString(GameObjectReceiver(self).GetTag());
    if (name.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return ScriptingStringNew(name.c_str());
}

void SetTagImpl(ScriptingObject* self, ScriptingString* tag)
{
    GameObject& gameObject = GameObjectReceiver(self);
    // A null or unknown tag logs an error against this object and leaves its current tag as it
    // was; the script sees no exception from either case.
    if (tag == nullptr)
    {
        ErrorStringObject("Tag: tag name is null.", gameObject.GetInstanceID());
        return;
    }
    const int number = FindTagOfScriptString(*tag);
    // -1 marks an unknown tag and has to be caught before the cast below, which would turn it into
    // 65535.
    if (number == -1)
    {
        ErrorStringObject(Format("Tag: %s is not defined.", ScriptingStringToUtf8(tag).c_str()), gameObject.GetInstanceID());
        return;
    }
    gameObject.SetTag(static_cast<uint16_t>(number));
}

ScriptingObject* FindGameObjectWithTagImpl(ScriptingString* tag)
{
    const int number = TagFromScriptString(tag);
    return GetScriptingObjectForNative(FindGameObjectWithTag(static_cast<uint32_t>(number)));
}

ScriptingArray* FindGameObjectsWithTagImpl(ScriptingString* tag)
{
    const int number = TagFromScriptString(tag);
    dynamic_array<GameObject*> found(MemoryLabel::TempAlloc);
    FindGameObjectsWithTag(static_cast<uint32_t>(number), found);
    ScriptingClass* elementClass = ScriptingClassForNativeTypeExact(TypeOf<GameObject>());
    // The array is sized after the search because its length is fixed at creation. With no match
    // the script gets an empty array, not null.
    ScriptingArray* result = ScriptingArrayNew(elementClass, sizeof(ScriptingObject*), found.size());
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetRef(result, i, GetScriptingObjectForNative(found[i]));
    return result;
}

ScriptingObject* AddComponentWithTypeImpl(ScriptingObject* self, ScriptingSystemType* type)
{
    return AddComponentWithType(&GameObjectReceiver(self), type);
}

ScriptingObject* FindImpl(ScriptingString* name)
{
    const core::string path = ScriptingStringToUtf8(name);
    Transform* found = FindRootTransformByPath(path.c_str());
    // The search works on transforms, so a match is stepped over to its game object. No match is
    // an ordinary null result.
    return found != nullptr ? GetScriptingObjectForNative(found->GetGameObjectPtr()) : nullptr;
}

// --- Resources ---------------------------------------------------------------------------------------
// The first asset of the wanted class stored under the path, or null.
ScriptingObject* FindResource(ScriptingString* path, ScriptingSystemType* type)
{
    const ResourceManager* resources = GetResourceManager();
    ScriptingClass* wanted = ScriptingClassFromSystemType(type);
    if (resources == nullptr || wanted == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetEntriesForPath(ScriptingStringToUtf8(path));
    // Several assets can share one path, so the class decides between them. If a path holds a
    // texture and then a material, a request for the material class skips the first entry and
    // returns the second. When several entries fit, the order of the range decides.
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        ScriptingObject* wrapper = GetScriptingObjectForNative(entry->second);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), wanted))
            return wrapper;
    }
    return nullptr;
}

ScriptingObject* LoadImpl(ScriptingString* path, ScriptingSystemType* type)
{
    // A null type raises here, before the lookup; FindResource would otherwise have no class to
    // compare with.
    RaiseNullExceptionIfNull(type);
    ScriptingObject* found = FindResource(path, type);
    // A loaded procedural material hands back its outputs already generated.
    if (SubstanceSystem* procedural = GetSubstanceSystem())
        procedural->WaitForAll();
    return found;
}

ScriptingObject* GetBuiltinResourceImpl(ScriptingSystemType* type, ScriptingString* path)
{
    return GetBuiltinResourceForScripting(type, path);
}
} // namespace

// Pairs each tag from the header with its handler. set_active and SetActive are two script names
// for one operation and share SetActiveImpl, so a change there affects both.
void RegisterObjectBindings()
{
    RegisterInternalCall<Object_GetOffsetOfInstanceIDInCPlusPlusObject>(&GetOffsetOfInstanceIDImpl);
    RegisterInternalCall<Object_EnsureRunningOnMainThread>(&EnsureRunningOnMainThreadImpl);
    RegisterInternalCall<Object_get_name>(&GetNameImpl);
    RegisterInternalCall<Object_set_name>(&SetNameImpl);
    RegisterInternalCall<Object_get_hideFlags>(&GetHideFlagsImpl);
    RegisterInternalCall<Object_set_hideFlags>(&SetHideFlagsImpl);
    RegisterInternalCall<Object_DontDestroyOnLoad>(&DontDestroyOnLoadImpl);
    RegisterInternalCall<Object_ToString>(&ToStringImpl);
    RegisterInternalCall<Object_DoesObjectWithInstanceIDExist>(&DoesObjectWithInstanceIDExistImpl);
    RegisterInternalCall<GameObject_Internal_CreateGameObject>(&CreateGameObjectImpl);
    RegisterInternalCall<GameObject_CreatePrimitive>(&CreatePrimitiveImpl);
    RegisterInternalCall<GameObject_get_transform>(&GameObjectGetTransformImpl);
    RegisterInternalCall<GameObject_get_layer>(&GetLayerImpl);
    RegisterInternalCall<GameObject_set_layer>(&SetLayerImpl);
    RegisterInternalCall<GameObject_set_active>(&SetActiveImpl);
    RegisterInternalCall<GameObject_SetActive>(&SetActiveImpl);
    RegisterInternalCall<GameObject_get_activeSelf>(&GetActiveSelfImpl);
    RegisterInternalCall<GameObject_get_activeInHierarchy>(&GetActiveInHierarchyImpl);
    RegisterInternalCall<GameObject_get_tag>(&GetTagImpl);
    RegisterInternalCall<GameObject_set_tag>(&SetTagImpl);
    RegisterInternalCall<GameObject_FindGameObjectWithTag>(&FindGameObjectWithTagImpl);
    RegisterInternalCall<GameObject_FindGameObjectsWithTag>(&FindGameObjectsWithTagImpl);
    RegisterInternalCall<GameObject_Internal_AddComponentWithType>(&AddComponentWithTypeImpl);
    RegisterInternalCall<GameObject_Find>(&FindImpl);
    RegisterInternalCall<Resources_Load>(&LoadImpl);
    RegisterInternalCall<Resources_GetBuiltinResource>(&GetBuiltinResourceImpl);
}
