#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.Object": names, hide flags, descriptions, existence and the instance id's place;
// "TavixEngine.GameObject": creation, transform, layer, activity, tags, adding components and finding
// by name or path. Component search, messages, cloning and destruction are in ScriptObjectBindings.h.
// Enumerations pass as their 32-bit values.
VORTAN_DECLARE_INTERNAL_CALL(Object_GetOffsetOfInstanceIDInCPlusPlusObject,
                             "TavixEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(Object_EnsureRunningOnMainThread, "TavixEngine.Object::EnsureRunningOnMainThread()", void())
VORTAN_DECLARE_INTERNAL_CALL(Object_get_name, "TavixEngine.Object::get_name()", ScriptingString*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Object_set_name, "TavixEngine.Object::set_name(System.String)",
                             void(ScriptingObject* self, ScriptingString* name))
VORTAN_DECLARE_INTERNAL_CALL(Object_get_hideFlags, "TavixEngine.Object::get_hideFlags()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Object_set_hideFlags, "TavixEngine.Object::set_hideFlags(TavixEngine.HideFlags)",
                             void(ScriptingObject* self, int32_t flags))
VORTAN_DECLARE_INTERNAL_CALL(Object_DontDestroyOnLoad, "TavixEngine.Object::DontDestroyOnLoad(TavixEngine.Object)",
                             void(ScriptingObject* object))
VORTAN_DECLARE_INTERNAL_CALL(Object_ToString, "TavixEngine.Object::ToString()", ScriptingString*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Object_DoesObjectWithInstanceIDExist,
                             "TavixEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)", bool(int32_t instanceID))

VORTAN_DECLARE_INTERNAL_CALL(GameObject_Internal_CreateGameObject,
                             "TavixEngine.GameObject::Internal_CreateGameObject(TavixEngine.GameObject,System.String)",
                             void(ScriptingObject* self, ScriptingString* name))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_CreatePrimitive, "TavixEngine.GameObject::CreatePrimitive(TavixEngine.PrimitiveType)",
                             ScriptingObject*(int32_t type))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_get_transform, "TavixEngine.GameObject::get_transform()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_get_layer, "TavixEngine.GameObject::get_layer()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_set_layer, "TavixEngine.GameObject::set_layer(System.Int32)",
                             void(ScriptingObject* self, int32_t layer))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_set_active, "TavixEngine.GameObject::set_active(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_SetActive, "TavixEngine.GameObject::SetActive(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_get_activeSelf, "TavixEngine.GameObject::get_activeSelf()",
                             bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_get_activeInHierarchy, "TavixEngine.GameObject::get_activeInHierarchy()",
                             bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_get_tag, "TavixEngine.GameObject::get_tag()", ScriptingString*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_set_tag, "TavixEngine.GameObject::set_tag(System.String)",
                             void(ScriptingObject* self, ScriptingString* tag))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_FindGameObjectWithTag, "TavixEngine.GameObject::FindGameObjectWithTag(System.String)",
                             ScriptingObject*(ScriptingString* tag))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_FindGameObjectsWithTag,
                             "TavixEngine.GameObject::FindGameObjectsWithTag(System.String)",
                             ScriptingArray*(ScriptingString* tag))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_Internal_AddComponentWithType,
                             "TavixEngine.GameObject::Internal_AddComponentWithType(System.Type)",
                             ScriptingObject*(ScriptingObject* self, ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_Find, "TavixEngine.GameObject::Find(System.String)",
                             ScriptingObject*(ScriptingString* name))

// "TavixEngine.Resources": assets of the player's resource table by path, built-in assets by name.
VORTAN_DECLARE_INTERNAL_CALL(Resources_Load, "TavixEngine.Resources::Load(System.String,System.Type)",
                             ScriptingObject*(ScriptingString* path, ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(Resources_GetBuiltinResource,
                             "TavixEngine.Resources::GetBuiltinResource(System.Type,System.String)",
                             ScriptingObject*(ScriptingSystemType* type, ScriptingString* path))
