/*
 * Turns a collision record into what a script sees from one of the two bodies' side.
 * CreateScriptCollisionObject has ConvertCollisionToScripting resolve the side into native data,
 * then copies that into a new script object and its contact array. The joint force query at the
 * end is independent of this path.
 */
#include "Runtime/Physics/ScriptCollision.h"

#include <cstring>

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
int32_t InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}

// Writes one field of a script object by its name; a class without the field keeps its zeroes.
template <class T>
void WriteField(ScriptingObject* object, ScriptingClass* klass, const char* name, const T& value)
{
    // The copy is raw and its size comes from T, so the value passed must have exactly the script
    // field's type and width.
    if (ScriptingField* field = ScriptingClassGetFieldByName(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}
} // namespace

void ConvertCollisionToScripting(const CollisionRecord& record, ScriptCollisionData& out)
{
    // Side 0 reads the record as body1, so the other body is body2; any other side swaps the pair.
    const bool flipped = record.side != 0;
    out.impulse = record.impulse;
    out.otherBody = flipped ? record.body1 : record.body2;
    out.otherCollider = flipped ? record.collider1 : record.collider2;
    // The sign rule is the reverse of the normals' below: side 0 negates the velocity and keeps
    // the normals, the other side does the opposite.
    out.relativeVelocity = flipped ? record.relativeVelocity : -record.relativeVelocity;
    // Drops contacts left from an earlier use of the same output.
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

System::Object* CreateScriptCollisionObject(const CollisionRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    ScriptCollisionData data;
    ConvertCollisionToScripting(record, data);
    ScriptingArray* contacts = ScriptingArrayNew(classes.contactPoint, sizeof(ScriptContactPoint), data.contacts.size());
    // Contacts are copied as one block, so ScriptContactPoint must match the script structure's
    // layout. An empty array has no element 0 to point at.
    if (!data.contacts.empty())
        std::memcpy(ScriptingArrayElementPtr(contacts, 0, sizeof(ScriptContactPoint)), data.contacts.data(),
                    data.contacts.size() * sizeof(ScriptContactPoint));
    ScriptingObject* collision = ScriptingObjectNew(classes.collision);
    WriteField(collision, classes.collision, "m_Impulse", data.impulse);
    WriteField(collision, classes.collision, "m_RelativeVelocity", data.relativeVelocity);
    WriteField(collision, classes.collision, "m_Rigidbody", GetScriptingObjectForNative(data.otherBody));
    WriteField(collision, classes.collision, "m_Collider", GetScriptingObjectForNative(data.otherCollider));
    WriteField(collision, classes.collision, "m_Contacts", contacts);
    return collision;
}

void GetJointForces(const PhysicsKit::Joint* joint, Vector3f& linear, Vector3f& angular)
{
    // Without a joint both outputs are still written, as zero.
    if (joint == nullptr)
    {
        linear = Vector3f::zero;
        angular = Vector3f::zero;
        return;
    }
    joint->getForce(linear, angular);
}
