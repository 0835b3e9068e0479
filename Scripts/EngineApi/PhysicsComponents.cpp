/*
 * Registers the 3D body, collider and cloth components with the script runtime and forwards their
 * members to the engine. Each method passes the component itself as the first argument of an
 * internal call, so no physics value is cached on the script side. Vectors and rotations are
 * converted to engine types first, most of them through one shared helper.
 */
#include "Scripts/EngineApi/PhysicsComponents.h"

#include "Runtime/Vortan/InternalCalls/PhysicsBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace Api = TavixEngine;
using Api::kImage;
using Api::Quaternion;
using Api::Vector3;

// For velocity, angular velocity and collision detection only setters are registered; this table
// offers no way to read them back.
VORTAN_CLASS_BEGIN(TavixEngine::Rigidbody, kImage, "TavixEngine", "Rigidbody", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(set_velocity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_angularVelocity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetDensity, kVortanMethodAttrPublic);
    VORTAN_METHOD(set_detectCollisions, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(MovePosition, kVortanMethodAttrPublic);
    VORTAN_METHOD(MoveRotation, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Collider, kImage, "TavixEngine", "Collider", kVortanTypeAttrPublic)
    VORTAN_METHOD(set_enabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_attachedRigidbody, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::BoxCollider, kImage, "TavixEngine", "BoxCollider", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(set_size, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Cloth, kImage, "TavixEngine", "Cloth", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_externalAcceleration, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_externalAcceleration, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

namespace
{
// Tag selects the internal call at compile time, so one body serves all vector setters. The
// parameter is a Component pointer, which Rigidbody, BoxCollider and Cloth all convert to; the
// compiler therefore does not check that the tag belongs to the type of self.
template <class Tag>
void SetVector(Api::Component* self, Vector3 value)
{
    Vector3f record = value.ToEngine();
    VortanCallInternal<Tag>(self, record);
}
} // namespace

void Api::Rigidbody::set_velocity(Vector3 value)
{
    SetVector<Rigidbody_set_velocity>(this, value);
}

void Api::Rigidbody::set_angularVelocity(Vector3 value)
{
    SetVector<Rigidbody_set_angularVelocity>(this, value);
}

void Api::Rigidbody::SetDensity(float density)
{
    VortanCallInternal<Rigidbody_SetDensity>(this, density);
}

void Api::Rigidbody::set_detectCollisions(bool value)
{
    VortanCallInternal<Rigidbody_set_detectCollisions>(this, value);
}

void Api::Rigidbody::MovePosition(Vector3 position)
{
    SetVector<Rigidbody_MovePosition>(this, position);
}

void Api::Rigidbody::MoveRotation(Quaternion rotation)
{
    // A rotation has its own engine type, so it cannot go through SetVector.
    Quaternionf record = rotation.ToEngine();
    VortanCallInternal<Rigidbody_MoveRotation>(this, record);
}

void Api::Collider::set_enabled(bool value)
{
    VortanCallInternal<Collider_set_enabled>(this, value);
}

Api::Rigidbody* Api::Collider::get_attachedRigidbody()
{
    // A null result stays null through the cast. Any other result must really be a Rigidbody,
    // since static_cast does not check.
    return static_cast<Rigidbody*>(VortanCallInternal<Collider_get_attachedRigidbody>(this));
}

void Api::BoxCollider::set_size(Vector3 value)
{
    SetVector<BoxCollider_set_size>(this, value);
}

Vector3 Api::Cloth::get_externalAcceleration()
{
    // Filled by the call through the argument; zero is the starting value.
    Vector3f record = Vector3f::zero;
    VortanCallInternal<Cloth_get_externalAcceleration>(this, record);
    return Vector3::FromEngine(record);
}

void Api::Cloth::set_externalAcceleration(Vector3 value)
{
    SetVector<Cloth_set_externalAcceleration>(this, value);
}
