#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics/CollisionRecords.h"
#include "Runtime/Objects/ScriptingTypes.h"

namespace PhysicsKit
{
class Joint;
}

// A contact point as the script layer lays it out (36 bytes).
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
    float separation;
};
static_assert(sizeof(ScriptContactPoint) == 36, "the script layer's contact point is 36 bytes");

// The fields of the script collision object, seen from the participant the record is delivered to
// (its side): the other participant's body and collider, the relative velocity towards it, and the
// contacts with this collider first and the normal pointing at this participant. The impulse is never
// negated. The script layer wraps the body, the collider and the contact array in its objects.
struct ScriptCollisionData
{
    Vector3f impulse = Vector3f::zero;
    Vector3f relativeVelocity = Vector3f::zero;
    Rigidbody* otherBody = nullptr;
    Collider* otherCollider = nullptr;
    dynamic_array<ScriptContactPoint> contacts;
};

void ConvertCollisionToScripting(const CollisionRecord& record, ScriptCollisionData& out);

// The script's "Collision" object with those fields: the body and collider as their script objects, the
// contacts in a new "ContactPoint" array. Null while the script layer has no collision class.
System::Object* CreateScriptCollisionObject(const CollisionRecord& record);

// The joint's constraint forces; both zero without a kit joint.
void GetJointForces(const PhysicsKit::Joint* joint, Vector3f& linear, Vector3f& angular);
