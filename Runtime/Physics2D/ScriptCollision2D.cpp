/*
 * Builds the script layer's collision object from a native collision record. The record is first
 * converted to a ScriptCollision2D, its contacts are then packed into a script array, and the
 * array and remaining values are written into a new object's fields by name. Without either script
 * class the result is null and nothing is allocated.
 */
#include <cstring>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Collision2D.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// A contact point as the script layer lays it out (32 bytes).
struct ScriptContactPoint2DRecord
{
    Vector2f point;
    Vector2f normal;
    ScriptingObject* collider;
    ScriptingObject* otherCollider;
};
// Two 8-byte vectors and two 8-byte pointers make 32. Elements are copied as raw bytes, so member
// order matters as much as the total size.
static_assert(sizeof(ScriptContactPoint2DRecord) == 32, "the script layer's 2D contact point is 32 bytes");

// Copies sizeof(T) bytes to the field's offset, so T must have the script field's exact size and
// layout. A name the class lacks is skipped, and the other fields are still written.
template <class T>
void WriteField(ScriptingObject* object, ScriptingClass* klass, const char* name, const T& value)
{
    if (ScriptingField* field = ScriptingClassGetFieldByName(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}
} // namespace

System::Object* CreateScriptCollision2DObject(const Collision2D& record)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr || classes.contactPoint2D == nullptr)
        return nullptr;
    ScriptCollision2D data;
    ConvertCollision2DToScripting(record, data);
    // With no contacts an array of length 0 is requested and the loop below does nothing.
    ScriptingArray* contacts = ScriptingArrayNew(classes.contactPoint2D, sizeof(ScriptContactPoint2DRecord), data.contacts.size());
    for (size_t i = 0; i < data.contacts.size(); ++i)
    {
        const ScriptContactPoint2D& contact = data.contacts[i];
        const ScriptContactPoint2DRecord element{contact.point, contact.normal, GetScriptingObjectForNative(contact.collider),
                                                 GetScriptingObjectForNative(contact.otherCollider)};
        std::memcpy(ScriptingArrayElementPtr(contacts, i, sizeof(element)), &element, sizeof(element));
    }
    ScriptingObject* collision = ScriptingObjectNew(classes.collision2D);
    WriteField(collision, classes.collision2D, "m_Rigidbody", GetScriptingObjectForNative(data.rigidbody));
    WriteField(collision, classes.collision2D, "m_Collider", GetScriptingObjectForNative(data.collider));
    WriteField(collision, classes.collision2D, "m_Contacts", contacts);
    WriteField(collision, classes.collision2D, "m_RelativeVelocity", data.relativeVelocity);
    WriteField(collision, classes.collision2D, "m_Enabled", data.enabled);
    return collision;
}
