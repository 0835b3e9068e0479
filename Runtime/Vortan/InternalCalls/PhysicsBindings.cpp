/*
 * Serves the script calls for 3D ray queries, gravity, rigidbodies, colliders and cloth. Ray
 * queries normalise the direction through QueryRay, ask the physics manager, and resolve colliders
 * to script objects in the hits they return; a missing manager counts as no hit. Component calls
 * get their native object from Receiver and forward a single value. Vectors come in and go out by
 * reference, so getters write into the caller's storage.
 */
#include "Runtime/Vortan/InternalCalls/PhysicsBindings.h"

#include <cstring>

#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
using BindingReceivers::Receiver;
using BindingReceivers::WrapperOf;

// Shorter directions hit nothing (9.9999997e-06 as a float).
constexpr float kMinRayDirectionLength = 1e-5f;

// The ray of a query with its direction normalised; false for a direction too short to have one.
bool QueryRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length is rejected too, since any comparison
    // with NaN is false. A direction of (0, 0, 4) has length 4 and becomes (0, 0, 1); (0, 0, 0) is
    // refused before it can cause a division by zero. As the length is dropped, maxDistance does
    // not scale with it.
    if (!(length > kMinRayDirectionLength))
        return false;
    ray.origin = origin;
    ray.direction = direction / length;
    return true;
}

void GetGravityImpl(Vector3f& value)
{
    PhysicsManager* manager = GetPhysicsManager();
    // Without a physics manager the script reads zero gravity, so value is written on both paths.
    value = manager != nullptr ? manager->GetGravity() : Vector3f::zero;
}

bool RaycastImpl(Vector3f& origin, Vector3f& direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                 QueryTriggerInteraction queryTriggerInteraction)
{
    Ray ray;
    PhysicsManager* manager = GetPhysicsManager();
    if (!QueryRay(origin, direction, ray) || manager == nullptr)
        return false;
    if (!manager->Raycast(ray, hit, static_cast<uint32_t>(layerMask), queryTriggerInteraction, maxDistance))
        return false;
    // Reached only after a hit, when the record has a collider to turn into its script object.
    RaycastHit::ResolveCollider(hit);
    return true;
}

bool RaycastTestImpl(Vector3f& origin, Vector3f& direction, float maxDistance, int32_t layerMask,
                     QueryTriggerInteraction queryTriggerInteraction)
{
    Ray ray;
    PhysicsManager* manager = GetPhysicsManager();
    if (!QueryRay(origin, direction, ray) || manager == nullptr)
        return false;
    // Only the yes or no is needed, so there is no record to fill and no collider to resolve.
    return manager->RaycastTest(ray, static_cast<uint32_t>(layerMask), queryTriggerInteraction, maxDistance);
}

ScriptingArray* RaycastAllImpl(Vector3f& origin, Vector3f& direction, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction queryTriggerInteraction)
{
    ScriptingClass* hitClass = GetPhysicsScriptingClasses().raycastHit;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManager();
    // A refused direction or a missing manager gives an array of length 0, not null, so a script
    // can loop over the result without a check.
    if (!QueryRay(origin, direction, ray) || manager == nullptr)
        return ScriptingArrayNew(hitClass, sizeof(RaycastHit), 0);
    const dynamic_array<RaycastHit>& hits =
        manager->RaycastAll(ray, static_cast<uint32_t>(layerMask), queryTriggerInteraction, maxDistance);
    ScriptingArray* result = ScriptingArrayNew(hitClass, sizeof(RaycastHit), hits.size());
    if (hits.empty())
        return result;
    auto* records = static_cast<RaycastHit*>(ScriptingArrayElementPtr(result, 0, sizeof(RaycastHit)));
    // The records are copied as raw bytes first and resolved in the script array afterwards, which
    // leaves the manager's own hits, held here by const reference, unchanged.
    std::memcpy(static_cast<void*>(records), hits.data(), hits.size() * sizeof(RaycastHit));
    for (size_t i = 0; i < hits.size(); ++i)
        RaycastHit::ResolveCollider(records[i]);
    return result;
}

// The setter is a template argument, so each instantiation is a separate plain function that can
// be registered by address. SetVelocity, SetAngularVelocity and MovePosition share it;
// MoveRotation takes a quaternion and needs its own handler.
template <void (Rigidbody::*Set)(const Vector3f&)>
void RigidbodyVectorImpl(ScriptingObject* self, Vector3f& value)
{
    (Receiver<Rigidbody>(self).*Set)(value);
}

void SetDensityImpl(ScriptingObject* self, float density)
{
    Receiver<Rigidbody>(self).SetDensity(density);
}

void SetDetectCollisionsImpl(ScriptingObject* self, bool value)
{
    Receiver<Rigidbody>(self).SetDetectCollisions(value);
}

void MoveRotationImpl(ScriptingObject* self, Quaternionf& rotation)
{
    Receiver<Rigidbody>(self).MoveRotation(rotation);
}

void ColliderSetEnabledImpl(ScriptingObject* self, bool value)
{
    Receiver<Collider>(self).SetEnabled(value);
}

ScriptingObject* AttachedRigidbodyImpl(ScriptingObject* self)
{
    // Receiver checks the collider; the body it is attached to is then passed to WrapperOf for the
    // script.
    return WrapperOf(Receiver<Collider>(self).GetAttachedRigidbody());
}

void SetBoxSizeImpl(ScriptingObject* self, Vector3f& value)
{
    Receiver<BoxCollider>(self).SetSize(value);
}

void GetExternalAccelerationImpl(ScriptingObject* self, Vector3f& value)
{
    // If Receiver raises, the assignment is not reached and value keeps its old content.
    value = Receiver<Tavix::Cloth>(self).GetExternalAcceleration();
}

void SetExternalAccelerationImpl(ScriptingObject* self, Vector3f& value)
{
    Receiver<Tavix::Cloth>(self).SetExternalAcceleration(value);
}
} // namespace

// Links the tags from the header to the handlers above. A further Rigidbody setter that takes a
// Vector3f needs only a declaration and another RigidbodyVectorImpl instantiation here.
void RegisterPhysicsBindings()
{
    RegisterInternalCall<Physics_get_gravity>(&GetGravityImpl);
    RegisterInternalCall<Physics_Internal_Raycast>(&RaycastImpl);
    RegisterInternalCall<Physics_Internal_RaycastTest>(&RaycastTestImpl);
    RegisterInternalCall<Physics_RaycastAll>(&RaycastAllImpl);
    RegisterInternalCall<Rigidbody_set_velocity>(&RigidbodyVectorImpl<&Rigidbody::SetVelocity>);
    RegisterInternalCall<Rigidbody_set_angularVelocity>(&RigidbodyVectorImpl<&Rigidbody::SetAngularVelocity>);
    RegisterInternalCall<Rigidbody_SetDensity>(&SetDensityImpl);
    RegisterInternalCall<Rigidbody_set_detectCollisions>(&SetDetectCollisionsImpl);
    RegisterInternalCall<Rigidbody_MovePosition>(&RigidbodyVectorImpl<&Rigidbody::MovePosition>);
    RegisterInternalCall<Rigidbody_MoveRotation>(&MoveRotationImpl);
    RegisterInternalCall<Collider_set_enabled>(&ColliderSetEnabledImpl);
    RegisterInternalCall<Collider_get_attachedRigidbody>(&AttachedRigidbodyImpl);
    RegisterInternalCall<BoxCollider_set_size>(&SetBoxSizeImpl);
    RegisterInternalCall<Cloth_get_externalAcceleration>(&GetExternalAccelerationImpl);
    RegisterInternalCall<Cloth_set_externalAcceleration>(&SetExternalAccelerationImpl);
}
