/*
 * Describes GameObject, Resources and PrimitiveType to the script runtime and gives the members
 * that are not inline in the header their bodies. Almost every body forwards to one engine call
 * through VortanCallInternal, passing the wrapper first where there is one and casting the reply
 * to the script type. The array searches share GetComponentsInternal and differ only in the flags
 * they send. A constructor has the engine create and bind its object before any component is
 * added. No state is kept on this side.
 */
#include "Scripts/EngineApi/GameObject.h"

#include "Runtime/Vortan/InternalCalls/ObjectBindings.h"
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Transform.h"

using namespace TavixEngine;

// CreatePrimitive hands the engine the bare number, so Cube travels as 3. Renumbering the enum in
// the header would change which shape is asked for.
VORTAN_ENUM_BEGIN(TavixEngine::PrimitiveType, kImage, "TavixEngine", "PrimitiveType", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Sphere);
    VORTAN_ENUM_VALUE(Capsule);
    VORTAN_ENUM_VALUE(Cylinder);
    VORTAN_ENUM_VALUE(Cube);
    VORTAN_ENUM_VALUE(Plane);
    VORTAN_ENUM_VALUE(Quad);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::GameObject, kImage, "TavixEngine", "GameObject",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Internal_CreateGameObject, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CreatePrimitive, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetComponent, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetComponentFastPath, kVortanMethodAttrPrivate);
    // The header also has a one-argument overload and a template of this name, so the member
    // pointer type is spelled out to choose the body that takes includeInactive.
    VORTAN_METHOD_OVERLOAD(GetComponentInChildren, Component* (GameObject::*)(System::Type*, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD(GetComponentInParent, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetComponentsInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_transform, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_layer, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_layer, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_active, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetActive, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_activeSelf, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_activeInHierarchy, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_tag, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_tag, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(FindGameObjectWithTag, kVortanMethodAttrPublic);
    // Registered as a method of its own although its inline body only calls FindGameObjectWithTag,
    // so both names end in the same engine call.
    VORTAN_METHOD(FindWithTag, kVortanMethodAttrPublic);
    VORTAN_METHOD(FindGameObjectsWithTag, kVortanMethodAttrPublic);
    VORTAN_METHOD(Find, kVortanMethodAttrPublic);
    VORTAN_METHOD(SendMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(BroadcastMessage, kVortanMethodAttrPublic);
    // Scripts see two methods named BroadcastMessage, told apart by their parameters: three here
    // above, one in this entry. The separate C++ name lets the macro take the member without a
    // pointer type.
    VORTAN_METHOD_NAMED(BroadcastMessageSimple, "BroadcastMessage", kVortanMethodAttrPublic);
    VORTAN_METHOD(Internal_AddComponentWithType, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AddComponent, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetComponents, kVortanMethodAttrPublic);
    // A template in the header shares this name, so the signature has to be given; the same holds
    // for GetComponentsInParent below.
    VORTAN_METHOD_OVERLOAD(GetComponentsInChildren, System::ArrayOf<Component*>* (GameObject::*)(System::Type*, bool),
                           kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(GetComponentsInParent, System::ArrayOf<Component*>* (GameObject::*)(System::Type*, bool),
                           kVortanMethodAttrPublic);
    // Appears to scripts as the getter of a gameObject property; it returns the wrapper itself
    // without an engine call.
    VORTAN_METHOD_NAMED(GetSelf, "get_gameObject", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Resources, kImage, "TavixEngine", "Resources", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Load, kVortanMethodAttrPublic);
    // The pointer type has no class part because the method is static; it keeps the template of
    // the same name out of the choice.
    VORTAN_METHOD_OVERLOAD(GetBuiltinResource, TavixEngine::Object* (*)(System::Type*, System::String*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- GameObject ---------------------------------------------------------------------------------------
GameObject::GameObject()
{
    Internal_CreateGameObject(this, nullptr);
}

GameObject::GameObject(System::String* name)
{
    Internal_CreateGameObject(this, name);
}

GameObject::GameObject(System::String* name, System::ArrayOf<System::Type*>* components)
{
    // Must come before the loop, since AddComponent passes this wrapper to the engine and needs
    // the object bound to it.
    Internal_CreateGameObject(this, name);
    // The array is checked once, before the first step. An empty array adds nothing, and a type
    // listed twice is requested twice. If one request raises, the components added before it stay
    // on the object.
    for (System::Type* type : *VortanNotNull(components))
        AddComponent(type);
}

void GameObject::Internal_CreateGameObject(GameObject* self, System::String* name)
{
    VortanCallInternal<GameObject_Internal_CreateGameObject>(self, name);
}

GameObject* GameObject::CreatePrimitive(PrimitiveType type)
{
    return static_cast<GameObject*>(VortanCallInternal<GameObject_CreatePrimitive>(static_cast<int32_t>(type)));
}

// Gives the component back as the return value, whereas GetComponentFastPath in the header has it
// written into a stack record. The cast is unchecked and relies on the engine answering with a
// component or null.
Component* GameObject::GetComponent(System::Type* type)
{
    return static_cast<Component*>(VortanCallInternal<GameObject_GetComponent>(this, type));
}

Component* GameObject::GetComponentInChildren(System::Type* type, bool includeInactive)
{
    return static_cast<Component*>(VortanCallInternal<GameObject_GetComponentInChildren>(this, type, includeInactive));
}

Component* GameObject::GetComponentInParent(System::Type* type)
{
    return static_cast<Component*>(VortanCallInternal<GameObject_GetComponentInParent>(this, type));
}

// Four bools in a row are easy to swap: the order is typed array, recursive, include inactive,
// reverse. The wrappers below and the header's templates all pass them by position.
System::ArrayOf<Component*>* GameObject::GetComponentsInternal(System::Type* type, bool useSearchTypeAsArrayReturnType,
                                                               bool recursive, bool includeInactive, bool reverse,
                                                               System::Object* resultList)
{
    // Unchecked cast. For typed searches the header's TypedArray compares the array's exact class
    // afterwards.
    return static_cast<System::ArrayOf<Component*>*>(VortanCallInternal<GameObject_GetComponentsInternal>(
        this, type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList));
}

Transform* GameObject::get_transform()
{
    return static_cast<Transform*>(VortanCallInternal<GameObject_get_transform>(this));
}

int32_t GameObject::get_layer()
{
    return VortanCallInternal<GameObject_get_layer>(this);
}

void GameObject::set_layer(int32_t layer)
{
    VortanCallInternal<GameObject_set_layer>(this, layer);
}

// Reaches a different engine call from SetActive below, so neither is an alias of the other here.
void GameObject::set_active(bool value)
{
    VortanCallInternal<GameObject_set_active>(this, value);
}

void GameObject::SetActive(bool value)
{
    VortanCallInternal<GameObject_SetActive>(this, value);
}

bool GameObject::get_activeSelf()
{
    return VortanCallInternal<GameObject_get_activeSelf>(this);
}

bool GameObject::get_activeInHierarchy()
{
    return VortanCallInternal<GameObject_get_activeInHierarchy>(this);
}

System::String* GameObject::get_tag()
{
    return VortanCallInternal<GameObject_get_tag>(this);
}

void GameObject::set_tag(System::String* tag)
{
    VortanCallInternal<GameObject_set_tag>(this, tag);
}

GameObject* GameObject::FindGameObjectWithTag(System::String* tag)
{
    return static_cast<GameObject*>(VortanCallInternal<GameObject_FindGameObjectWithTag>(tag));
}

System::ArrayOf<GameObject*>* GameObject::FindGameObjectsWithTag(System::String* tag)
{
    return static_cast<System::ArrayOf<GameObject*>*>(VortanCallInternal<GameObject_FindGameObjectsWithTag>(tag));
}

GameObject* GameObject::Find(System::String* name)
{
    return static_cast<GameObject*>(VortanCallInternal<GameObject_Find>(name));
}

void GameObject::SendMessage(System::String* methodName, System::Object* value, SendMessageOptions options)
{
    // The option crosses as its number: RequireReceiver as 0, DontRequireReceiver as 1.
    VortanCallInternal<GameObject_SendMessage>(this, methodName, value, static_cast<int32_t>(options));
}

void GameObject::BroadcastMessage(System::String* methodName, System::Object* value, SendMessageOptions options)
{
    VortanCallInternal<GameObject_BroadcastMessage>(this, methodName, value, static_cast<int32_t>(options));
}

void GameObject::BroadcastMessageSimple(System::String* methodName)
{
    // The one-argument form sends a null value and option 0, so a receiver is required.
    BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}

// Both AddComponent forms and the constructor that takes a type array pass through here.
Component* GameObject::Internal_AddComponentWithType(System::Type* type)
{
    return static_cast<Component*>(VortanCallInternal<GameObject_Internal_AddComponentWithType>(this, type));
}

System::ArrayOf<Component*>* GameObject::GetComponents(System::Type* type)
{
    // Not recursive, so only this object is searched, with inactive ones included. The first flag
    // is false, unlike in GetComponentsOfType, which asks for an array of the searched class.
    return GetComponentsInternal(type, false, false, true, false, nullptr);
}

System::ArrayOf<Component*>* GameObject::GetComponentsInChildren(System::Type* type, bool includeInactive)
{
    return GetComponentsInternal(type, false, true, includeInactive, false, nullptr);
}

System::ArrayOf<Component*>* GameObject::GetComponentsInParent(System::Type* type, bool includeInactive)
{
    // Differs from GetComponentsInChildren only in the reverse flag, which turns the recursive
    // search towards the parents.
    return GetComponentsInternal(type, false, true, includeInactive, true, nullptr);
}

// --- Resources ----------------------------------------------------------------------------------------
TavixEngine::Object* Resources::Load(System::String* path, System::Type* type)
{
    return static_cast<TavixEngine::Object*>(VortanCallInternal<Resources_Load>(path, type));
}

TavixEngine::Object* Resources::GetBuiltinResource(System::Type* type, System::String* path)
{
    // Takes the type first and the path second, the opposite of Load; keep the two orders apart
    // when editing either.
    return static_cast<TavixEngine::Object*>(VortanCallInternal<Resources_GetBuiltinResource>(type, path));
}
