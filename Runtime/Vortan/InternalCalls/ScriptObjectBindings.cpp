/*
 * Serves the script side of game objects, components and object lifetime: component lookup,
 * messages by name, destroying, finding, creating and cloning. Handlers resolve the wrapper to a
 * native object, then hand the work to shared engine functions. GameObject calls resolve the
 * object itself, while Component calls go through the component to its game object and then share
 * the same searches and message functions. Multi-option lookups are described in a
 * ComponentSearchRequest and run by one implementation. The two fast-path lookups differ in also
 * writing their result to a memory slot supplied by the caller, on failure too.
 */
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"

#include <cstring>

#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/ComponentSearch.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// Fails in two ways: the conversion raises for a wrapper with no native object, and a live object
// of another type raises here with an empty message. The cast is reached only for a GameObject.
GameObject& GameObjectReceiver(ScriptingObject* self)
{
    Object* object = ScriptingObjectToNativeOrRaise(self);
    if (!object->Is<GameObject>())
        RaiseNullException("%s", "");
    return *static_cast<GameObject*>(object);
}

// A component's game object; a component without one raises as a destroyed receiver does.
GameObject& OwnerOf(ScriptingObject* self)
{
    Object* object = ScriptingObjectToNativeOrRaise(self);
    auto* component = DynamicObjectCast<Tavix::Component>(object);
    // An object that is not a component and a component without a game object both end up as null
    // here, so a single check covers them.
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        RaiseNullException("%s", "");
    return *gameObject;
}

ScriptingObject* GetComponentImpl(ScriptingObject* self, ScriptingSystemType* type)
{
    return GetComponentByType(GameObjectReceiver(self), type);
}

ScriptingObject* GetComponentInChildrenImpl(ScriptingObject* self, ScriptingSystemType* type, bool includeInactive)
{
    // Fields not assigned keep the request's defaults. Recursive with single asks for one match
    // from the whole hierarchy below the object, and the caller decides whether inactive objects
    // count.
    ComponentSearchRequest request;
    request.gameObject = &GameObjectReceiver(self);
    request.type = type;
    request.recursive = true;
    request.single = true;
    request.includeInactive = includeInactive;
    request.useTypeAsArrayElement = true;
    return GetComponentsImplementation(request);
}

ScriptingObject* GetComponentInParentImpl(ScriptingObject* self, ScriptingSystemType* type)
{
    ComponentSearchRequest request;
    request.gameObject = &GameObjectReceiver(self);
    request.type = type;
    request.recursive = true;
    request.single = true;
    // Direction 1 turns the recursive search towards the parents. This is the one setting that
    // separates it from the children search, apart from includeInactive, which stays at its
    // default here.
    request.direction = 1;
    request.useTypeAsArrayElement = true;
    return GetComponentsImplementation(request);
}

ScriptingObject* GetComponentsInternalImpl(ScriptingObject* self, ScriptingSystemType* type, bool useTypeAsArrayElement,
                                           bool recursive, bool includeInactive, bool reverse, ScriptingObject* resultList)
{
    ComponentSearchRequest request;
    request.gameObject = &GameObjectReceiver(self);
    request.type = type;
    // The list is passed along as given, so this one entry serves both the calls that want a
    // returned array and those that fill a list. Single is not set, as all matches are wanted.
    request.resultList = resultList;
    request.recursive = recursive;
    request.includeInactive = includeInactive;
    // The script's reverse flag becomes the same direction value the parent search uses: true
    // gives 1, false gives 0.
    request.direction = reverse ? 1 : 0;
    request.useTypeAsArrayElement = useTypeAsArrayElement;
    return GetComponentsImplementation(request);
}

void GameObjectSendMessageImpl(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t)
{
    GameObject& gameObject = GameObjectReceiver(self);
    // The UTF-8 name is a temporary that lives until the end of this statement, so its c_str
    // pointer is valid only during the call and must not be kept by the receiver. The other
    // message handlers rely on the same lifetime.
    SendMessageToGameObject(gameObject, ScriptingStringToUtf8(methodName).c_str(), value);
}

void GameObjectBroadcastMessageImpl(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t)
{
    GameObject& gameObject = GameObjectReceiver(self);
    BroadcastMessageFrom(gameObject, ScriptingStringToUtf8(methodName).c_str(), value);
}

ScriptingObject* ComponentGetComponentImpl(ScriptingObject* self, ScriptingString* type)
{
    // Looks the component up by its type's name, unlike the GameObject version, which is given a
    // type object.
    return GetComponentByName(OwnerOf(self), ScriptingStringToUtf8(type));
}

void GetComponentsForListImpl(ScriptingObject* self, ScriptingSystemType* searchType, ScriptingObject* resultList)
{
    ComponentSearchRequest request;
    request.gameObject = &OwnerOf(self);
    request.type = searchType;
    request.resultList = resultList;
    // Inactive objects are always included for this call; the script has no parameter for it. The
    // matches reach the script through resultList, so the return value is dropped.
    request.includeInactive = true;
    request.useTypeAsArrayElement = true;
    GetComponentsImplementation(request);
}

void ComponentSendMessageUpwardsImpl(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t)
{
    // The game object is resolved before the name is converted, so a component without an owner
    // raises before any message work starts.
    GameObject& gameObject = OwnerOf(self);
    SendMessageUpwardsFrom(gameObject, ScriptingStringToUtf8(methodName).c_str(), value);
}

void ComponentSendMessageImpl(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t)
{
    GameObject& gameObject = OwnerOf(self);
    SendMessageToGameObject(gameObject, ScriptingStringToUtf8(methodName).c_str(), value);
}

void ComponentBroadcastMessageImpl(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t)
{
    GameObject& gameObject = OwnerOf(self);
    BroadcastMessageFrom(gameObject, ScriptingStringToUtf8(methodName).c_str(), value);
}

void DestroyImpl(ScriptingObject* object, float delay)
{
    Object* native = ScriptingObjectToNative(object);
    // Hands over the instance id and not the pointer, so nothing has to hold a native pointer
    // through the delay. A wrapper with no native object is passed on as id 0 and does not raise
    // here.
    DestroyObjectDelayedFromScript(native != nullptr ? native->GetInstanceID() : 0, delay);
}

void DestroyImmediateImpl(ScriptingObject* object, bool allowDestroyingAssets)
{
    // Takes the native pointer, as there is no delay to outlast. It may be null, and that case is
    // left to the called function.
    DestroyObjectImmediateFromScript(ScriptingObjectToNative(object), allowDestroyingAssets);
}

ScriptingArray* FindObjectsOfTypeImpl(ScriptingSystemType* type)
{
    // The 1 here and the 0 in the handler below are what separate the plain search from the one
    // that includes assets.
    return FindAllObjectsOfType(type, 1);
}

ScriptingArray* FindObjectsOfTypeIncludingAssetsImpl(ScriptingSystemType* type)
{
    return FindAllObjectsOfType(type, 0);
}

void InternalCreateScriptableObjectImpl(ScriptingObject* self)
{
    // The script object already exists at this point, so the call makes the native side for it and
    // returns nothing. The two CreateInstance handlers start without an object and return a new
    // one.
    CreateScriptableObjectForManaged(self);
}

ScriptingObject* CreateInstanceImpl(ScriptingString* className)
{
    return CreateScriptableObjectByName(ScriptingStringToUtf8(className));
}

ScriptingObject* CreateInstanceFromTypeImpl(ScriptingSystemType* type)
{
    return CreateScriptableObjectFromType(type, true);
}

// The result goes into the pointer-sized slot that ends at slotEnd, and is returned too.
ScriptingObject* WriteFastPathSlot(void* slotEnd, ScriptingObject* result)
{
    // The slot lies just below slotEnd: with 8-byte pointers and slotEnd at 0x1008, the bytes from
    // 0x1000 to 0x1007 are written. Using memcpy means the address need not be aligned for a
    // pointer.
    std::memcpy(static_cast<char*>(slotEnd) - sizeof(result), &result, sizeof(result));
    return result;
}

// A zero address has no slot before it: writing there would land below address zero.
void RequireFastPathSlot(void* slotEnd)
{
    if (slotEnd == nullptr)
        RaiseArgumentException("The component lookup needs a result slot.");
}

ScriptingObject* GameObjectGetComponentFastPathImpl(ScriptingObject* self, ScriptingSystemType* type, void* slotEnd)
{
    // Must run before anything else, because the failure path below writes to the slot as well.
    RequireFastPathSlot(slotEnd);
    // Uses the conversion that does not raise. The raising one would leave this function before
    // the slot had been cleared.
    auto* gameObject = DynamicObjectCast<GameObject>(ScriptingObjectToNative(self));
    if (gameObject == nullptr)
    {
        // The caller reads its slot even when the call raised.
        WriteFastPathSlot(slotEnd, nullptr);
        RaiseNullException("%s", "");
    }
    // The lookup finishes before the slot is written, so the slot and the returned value always
    // agree.
    return WriteFastPathSlot(slotEnd, GetComponentByType(*gameObject, type));
}

ScriptingObject* ComponentGetComponentFastPathImpl(ScriptingObject* self, ScriptingSystemType* type, void* slotEnd)
{
    RequireFastPathSlot(slotEnd);
    // A missing native object, an object that is not a component and a component without a game
    // object all lead to the same null check, as in OwnerOf but without raising early.
    auto* component = DynamicObjectCast<Tavix::Component>(ScriptingObjectToNative(self));
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        // Clearing has to come before the raise, which does not return, or the caller would read
        // whatever the slot held before.
        WriteFastPathSlot(slotEnd, nullptr);
        RaiseNullException("%s", "");
    }
    return WriteFastPathSlot(slotEnd, GetComponentByType(*gameObject, type));
}

// A parent is required by the calls that use this: a wrapper with no native object raises in the
// conversion, and an object other than a Transform raises here. Passing a GameObject as the parent
// therefore fails.
Transform& ParentReceiver(ScriptingObject* parent)
{
    auto* transform = DynamicObjectCast<Transform>(ScriptingObjectToNativeOrRaise(parent));
    if (transform == nullptr)
        RaiseNullException("%s", "");
    return *transform;
}

ScriptingObject* CloneSingleImpl(ScriptingObject* data)
{
    // The source is checked before cloning starts, and the native copy is then turned into the
    // wrapper the script receives.
    return GetScriptingObjectForNative(CloneSingle(ScriptingObjectToNativeOrRaise(data)));
}

ScriptingObject* CloneSingleWithParentImpl(ScriptingObject* data, ScriptingObject* parent, bool worldPositionStays)
{
    // Resolved in its own statement so that the source is checked before the parent. As arguments
    // of one call, the two checks could run in either order, since C++ does not fix it.
    Object* source = ScriptingObjectToNativeOrRaise(data);
    return GetScriptingObjectForNative(CloneSingleWithParent(source, &ParentReceiver(parent), worldPositionStays));
}

ScriptingObject* InstantiateSingleImpl(ScriptingObject* data, Vector3f& position, Quaternionf& rotation)
{
    return GetScriptingObjectForNative(InstantiateSingle(ScriptingObjectToNativeOrRaise(data), position, rotation));
}

ScriptingObject* InstantiateSingleWithParentImpl(ScriptingObject* data, ScriptingObject* parent, Vector3f& position,
                                                 Quaternionf& rotation)
{
    // The source comes first here too, so a missing source raises before the parent is looked at
    // and before any copy is made.
    Object* source = ScriptingObjectToNativeOrRaise(data);
    return GetScriptingObjectForNative(InstantiateSingleWithParent(source, &ParentReceiver(parent), position, rotation));
}
} // namespace

void RegisterScriptObjectBindings()
{
    RegisterInternalCall<GameObject_GetComponent>(&GetComponentImpl);
    RegisterInternalCall<GameObject_GetComponentInChildren>(&GetComponentInChildrenImpl);
    RegisterInternalCall<GameObject_GetComponentInParent>(&GetComponentInParentImpl);
    RegisterInternalCall<GameObject_GetComponentsInternal>(&GetComponentsInternalImpl);
    RegisterInternalCall<GameObject_SendMessage>(&GameObjectSendMessageImpl);
    RegisterInternalCall<GameObject_BroadcastMessage>(&GameObjectBroadcastMessageImpl);
    RegisterInternalCall<Component_GetComponent>(&ComponentGetComponentImpl);
    RegisterInternalCall<Component_GetComponentsForListInternal>(&GetComponentsForListImpl);
    RegisterInternalCall<Component_SendMessageUpwards>(&ComponentSendMessageUpwardsImpl);
    RegisterInternalCall<Component_SendMessage>(&ComponentSendMessageImpl);
    RegisterInternalCall<Component_BroadcastMessage>(&ComponentBroadcastMessageImpl);
    // One handler serves two script names, Destroy and DestroyObject, so a change to DestroyImpl
    // affects both.
    RegisterInternalCall<Object_Destroy>(&DestroyImpl);
    RegisterInternalCall<Object_DestroyObject>(&DestroyImpl);
    RegisterInternalCall<Object_DestroyImmediate>(&DestroyImmediateImpl);
    // The plain and the scene search also share a handler, so they return the same results; only
    // the IncludingAssets call below behaves differently.
    RegisterInternalCall<Object_FindObjectsOfType>(&FindObjectsOfTypeImpl);
    RegisterInternalCall<Object_FindSceneObjectsOfType>(&FindObjectsOfTypeImpl);
    RegisterInternalCall<Object_FindObjectsOfTypeIncludingAssets>(&FindObjectsOfTypeIncludingAssetsImpl);
    RegisterInternalCall<ScriptableObject_Internal_CreateScriptableObject>(&InternalCreateScriptableObjectImpl);
    RegisterInternalCall<ScriptableObject_CreateInstance>(&CreateInstanceImpl);
    RegisterInternalCall<ScriptableObject_CreateInstanceFromType>(&CreateInstanceFromTypeImpl);
    RegisterInternalCall<GameObject_GetComponentFastPath>(&GameObjectGetComponentFastPathImpl);
    RegisterInternalCall<Component_GetComponentFastPath>(&ComponentGetComponentFastPathImpl);
    RegisterInternalCall<Object_Internal_CloneSingle>(&CloneSingleImpl);
    RegisterInternalCall<Object_Internal_CloneSingleWithParent>(&CloneSingleWithParentImpl);
    RegisterInternalCall<Object_Internal_InstantiateSingle>(&InstantiateSingleImpl);
    RegisterInternalCall<Object_Internal_InstantiateSingleWithParent>(&InstantiateSingleWithParentImpl);
}
