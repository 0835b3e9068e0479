#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.Physics", "Rigidbody", "Collider", "BoxCollider" and "Cloth": the 3D world's ray queries and the
// component members scripts touch. Vectors and hit records pass by reference.
VORTAN_DECLARE_INTERNAL_CALL(Physics_get_gravity, "TavixEngine.Physics::INTERNAL_get_gravity(TavixEngine.Vector3&)",
                             void(Vector3f& value))
VORTAN_DECLARE_INTERNAL_CALL(Physics_Internal_Raycast,
                             "TavixEngine.Physics::INTERNAL_CALL_Internal_Raycast(TavixEngine.Vector3&,TavixEngine.Vector3&,"
                             "TavixEngine.RaycastHit&,System.Single,System.Int32,TavixEngine.QueryTriggerInteraction)",
                             bool(Vector3f& origin, Vector3f& direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                                  QueryTriggerInteraction queryTriggerInteraction))
VORTAN_DECLARE_INTERNAL_CALL(Physics_Internal_RaycastTest,
                             "TavixEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(TavixEngine.Vector3&,TavixEngine.Vector3&,"
                             "System.Single,System.Int32,TavixEngine.QueryTriggerInteraction)",
                             bool(Vector3f& origin, Vector3f& direction, float maxDistance, int32_t layerMask,
                                  QueryTriggerInteraction queryTriggerInteraction))
// A new array of "RaycastHit" whose collider members hold the colliders' script objects.
VORTAN_DECLARE_INTERNAL_CALL(Physics_RaycastAll,
                             "TavixEngine.Physics::INTERNAL_CALL_RaycastAll(TavixEngine.Vector3&,TavixEngine.Vector3&,"
                             "System.Single,System.Int32,TavixEngine.QueryTriggerInteraction)",
                             ScriptingArray*(Vector3f& origin, Vector3f& direction, float maxDistance, int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction))

VORTAN_DECLARE_INTERNAL_CALL(Rigidbody_set_velocity, "TavixEngine.Rigidbody::INTERNAL_set_velocity(TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& value))
VORTAN_DECLARE_INTERNAL_CALL(Rigidbody_set_angularVelocity,
                             "TavixEngine.Rigidbody::INTERNAL_set_angularVelocity(TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& value))
VORTAN_DECLARE_INTERNAL_CALL(Rigidbody_SetDensity,
                             "TavixEngine.Rigidbody::INTERNAL_CALL_SetDensity(TavixEngine.Rigidbody,System.Single)",
                             void(ScriptingObject* self, float density))
VORTAN_DECLARE_INTERNAL_CALL(Rigidbody_set_detectCollisions, "TavixEngine.Rigidbody::set_detectCollisions(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(Rigidbody_MovePosition,
                             "TavixEngine.Rigidbody::INTERNAL_CALL_MovePosition(TavixEngine.Rigidbody,TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& position))
VORTAN_DECLARE_INTERNAL_CALL(Rigidbody_MoveRotation,
                             "TavixEngine.Rigidbody::INTERNAL_CALL_MoveRotation(TavixEngine.Rigidbody,TavixEngine.Quaternion&)",
                             void(ScriptingObject* self, Quaternionf& rotation))

VORTAN_DECLARE_INTERNAL_CALL(Collider_set_enabled, "TavixEngine.Collider::set_enabled(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(Collider_get_attachedRigidbody, "TavixEngine.Collider::get_attachedRigidbody()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(BoxCollider_set_size, "TavixEngine.BoxCollider::INTERNAL_set_size(TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& value))
VORTAN_DECLARE_INTERNAL_CALL(Cloth_get_externalAcceleration,
                             "TavixEngine.Cloth::INTERNAL_get_externalAcceleration(TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& value))
VORTAN_DECLARE_INTERNAL_CALL(Cloth_set_externalAcceleration,
                             "TavixEngine.Cloth::INTERNAL_set_externalAcceleration(TavixEngine.Vector3&)",
                             void(ScriptingObject* self, Vector3f& value))
