#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// One contact of a collision; the engine builds the arrays, scripts read them whole.
struct ContactPoint
{
    VORTAN_STRUCT(ContactPoint)

    Vector3 m_Point;
    Vector3 m_Normal; // oriented for the receiving object
    int32_t m_FirstColliderInstanceID = 0;
    int32_t m_SecondColliderInstanceID = 0;
    float m_Separation = 0.0f;
};
static_assert(sizeof(ContactPoint) == 36, "ContactPoint is the engine's 36-byte contact");

// The argument of the collision messages, seen from the receiving object. The engine allocates it
// without running a constructor and writes the fields.
class Collision : public System::Object
{
    VORTAN_CLASS(Collision, System::Object)

public:
    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
    Rigidbody* get_rigidbody() { return m_Rigidbody; }
    Collider* get_collider() { return m_Collider; }
    // The other body's, or without a live body the other collider's.
    Transform* get_transform();
    GameObject* get_gameObject();
    System::ArrayOf<ContactPoint>* get_contacts() { return m_Contacts; }
    System::Object* GetEnumerator();
    Vector3 get_impulse() { return m_Impulse; }
    Vector3 get_legacyImpactForce() { return m_RelativeVelocity; }
    Vector3 get_legacyFrictionForce() { return Vector3(0.0f, 0.0f, 0.0f); }
    Component* get_legacyOther();

    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody = nullptr;
    Collider* m_Collider = nullptr;
    System::ArrayOf<ContactPoint>* m_Contacts = nullptr;

private:
    Component* Selected();
};

// The argument of "OnControllerColliderHit".
class ControllerColliderHit : public System::Object
{
    VORTAN_CLASS(ControllerColliderHit, System::Object)

public:
    Component* get_controller() { return m_Controller; }
    Collider* get_collider() { return m_Collider; }
    Rigidbody* get_rigidbody();
    GameObject* get_gameObject();
    Transform* get_transform();
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
    bool get_push() { return m_Push; }
    void set_push(bool value) { m_Push = value; }

    Component* m_Controller = nullptr;
    Collider* m_Collider = nullptr;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength = 0.0f;
    bool m_Push = false;
};
} // namespace TavixEngine
