#include "Runtime/Physics/ScriptCollision.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
int32_t InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}
} // namespace

void ConvertCollisionToScripting(const CollisionRecord& record, ScriptCollisionData& out)
{
    const bool flipped = record.side != 0;
    out.impulse = record.impulse;
    out.otherBody = flipped ? record.body1 : record.body2;
    out.otherCollider = flipped ? record.collider1 : record.collider2;
    out.relativeVelocity = flipped ? record.relativeVelocity : -record.relativeVelocity;
    out.contacts.clear();
    out.contacts.reserve(record.contacts.size());
    for (const ContactPointRecord& contact : record.contacts)
    {
        ScriptContactPoint point;
        point.point = contact.point;
        point.separation = contact.separation;
        point.normal = flipped ? -contact.normal : contact.normal;
        point.thisColliderInstanceID = InstanceIDOf(flipped ? contact.collider2 : contact.collider1);
        point.otherColliderInstanceID = InstanceIDOf(flipped ? contact.collider1 : contact.collider2);
        out.contacts.push_back(point);
    }
}

void GetJointForces(const PhysicsKit::Joint* joint, Vector3f& linear, Vector3f& angular)
{
    if (joint == nullptr)
    {
        linear = Vector3f::zero;
        angular = Vector3f::zero;
        return;
    }
    joint->getForce(linear, angular);
}
