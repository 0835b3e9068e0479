#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Component search, messages by name, and object creation, destruction and queries of
// "TavixEngine.GameObject", "TavixEngine.Component", "TavixEngine.Object" and "TavixEngine.ScriptableObject".
// The send options argument is not used. The fast-path queries write their result into the pointer-sized
// slot that ends at the given address as well as returning it.
VORTAN_DECLARE_INTERNAL_CALL(GameObject_GetComponent, "TavixEngine.GameObject::GetComponent(System.Type)",
                             ScriptingObject*(ScriptingObject* self, ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_GetComponentInChildren,
                             "TavixEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
                             ScriptingObject*(ScriptingObject* self, ScriptingSystemType* type, bool includeInactive))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_GetComponentInParent, "TavixEngine.GameObject::GetComponentInParent(System.Type)",
                             ScriptingObject*(ScriptingObject* self, ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_GetComponentsInternal,
                             "TavixEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                             "System.Boolean,System.Boolean,System.Object)",
                             ScriptingObject*(ScriptingObject* self, ScriptingSystemType* type, bool useTypeAsArrayElement,
                                              bool recursive, bool includeInactive, bool reverse,
                                              ScriptingObject* resultList))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_SendMessage,
                             "TavixEngine.GameObject::SendMessage(System.String,System.Object,TavixEngine.SendMessageOptions)",
                             void(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t options))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_BroadcastMessage,
                             "TavixEngine.GameObject::BroadcastMessage(System.String,System.Object,"
                             "TavixEngine.SendMessageOptions)",
                             void(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t options))
VORTAN_DECLARE_INTERNAL_CALL(Component_GetComponent, "TavixEngine.Component::GetComponent(System.String)",
                             ScriptingObject*(ScriptingObject* self, ScriptingString* type))
VORTAN_DECLARE_INTERNAL_CALL(Component_GetComponentsForListInternal,
                             "TavixEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
                             void(ScriptingObject* self, ScriptingSystemType* searchType, ScriptingObject* resultList))
VORTAN_DECLARE_INTERNAL_CALL(Component_SendMessageUpwards,
                             "TavixEngine.Component::SendMessageUpwards(System.String,System.Object,"
                             "TavixEngine.SendMessageOptions)",
                             void(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t options))
VORTAN_DECLARE_INTERNAL_CALL(Component_SendMessage,
                             "TavixEngine.Component::SendMessage(System.String,System.Object,TavixEngine.SendMessageOptions)",
                             void(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t options))
VORTAN_DECLARE_INTERNAL_CALL(Component_BroadcastMessage,
                             "TavixEngine.Component::BroadcastMessage(System.String,System.Object,"
                             "TavixEngine.SendMessageOptions)",
                             void(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int32_t options))
VORTAN_DECLARE_INTERNAL_CALL(Object_Destroy, "TavixEngine.Object::Destroy(TavixEngine.Object,System.Single)",
                             void(ScriptingObject* object, float delay))
VORTAN_DECLARE_INTERNAL_CALL(Object_DestroyObject, "TavixEngine.Object::DestroyObject(TavixEngine.Object,System.Single)",
                             void(ScriptingObject* object, float delay))
VORTAN_DECLARE_INTERNAL_CALL(Object_DestroyImmediate,
                             "TavixEngine.Object::DestroyImmediate(TavixEngine.Object,System.Boolean)",
                             void(ScriptingObject* object, bool allowDestroyingAssets))
VORTAN_DECLARE_INTERNAL_CALL(Object_FindObjectsOfType, "TavixEngine.Object::FindObjectsOfType(System.Type)",
                             ScriptingArray*(ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(Object_FindSceneObjectsOfType, "TavixEngine.Object::FindSceneObjectsOfType(System.Type)",
                             ScriptingArray*(ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(Object_FindObjectsOfTypeIncludingAssets,
                             "TavixEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)",
                             ScriptingArray*(ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(ScriptableObject_Internal_CreateScriptableObject,
                             "TavixEngine.ScriptableObject::Internal_CreateScriptableObject(TavixEngine.ScriptableObject)",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(ScriptableObject_CreateInstance, "TavixEngine.ScriptableObject::CreateInstance(System.String)",
                             ScriptingObject*(ScriptingString* className))
VORTAN_DECLARE_INTERNAL_CALL(ScriptableObject_CreateInstanceFromType,
                             "TavixEngine.ScriptableObject::CreateInstanceFromType(System.Type)",
                             ScriptingObject*(ScriptingSystemType* type))
VORTAN_DECLARE_INTERNAL_CALL(GameObject_GetComponentFastPath,
                             "TavixEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)",
                             ScriptingObject*(ScriptingObject* self, ScriptingSystemType* type, void* slotEnd))
VORTAN_DECLARE_INTERNAL_CALL(Component_GetComponentFastPath,
                             "TavixEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)",
                             ScriptingObject*(ScriptingObject* self, ScriptingSystemType* type, void* slotEnd))
VORTAN_DECLARE_INTERNAL_CALL(Object_Internal_CloneSingle, "TavixEngine.Object::Internal_CloneSingle(TavixEngine.Object)",
                             ScriptingObject*(ScriptingObject* data))
VORTAN_DECLARE_INTERNAL_CALL(Object_Internal_CloneSingleWithParent,
                             "TavixEngine.Object::Internal_CloneSingleWithParent(TavixEngine.Object,TavixEngine.Transform,"
                             "System.Boolean)",
                             ScriptingObject*(ScriptingObject* data, ScriptingObject* parent, bool worldPositionStays))
VORTAN_DECLARE_INTERNAL_CALL(Object_Internal_InstantiateSingle,
                             "TavixEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(TavixEngine.Object,"
                             "TavixEngine.Vector3&,TavixEngine.Quaternion&)",
                             ScriptingObject*(ScriptingObject* data, Vector3f& position, Quaternionf& rotation))
VORTAN_DECLARE_INTERNAL_CALL(Object_Internal_InstantiateSingleWithParent,
                             "TavixEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(TavixEngine.Object,"
                             "TavixEngine.Transform,TavixEngine.Vector3&,TavixEngine.Quaternion&)",
                             ScriptingObject*(ScriptingObject* data, ScriptingObject* parent, Vector3f& position,
                                              Quaternionf& rotation))
