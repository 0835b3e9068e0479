/*
 * Registers the contact and collision message types and implements the accessors that have to
 * choose or follow a reference. Collision goes through Selected, which prefers a live rigidbody
 * and falls back to the collider, while ControllerColliderHit starts from its collider. NotNull
 * stands between those references and the member calls, so a missing object surfaces as a script
 * exception. The remaining accessors are inline in the header and return the fields the engine
 * wrote.
 */
#include "Scripts/EngineApi/Collision.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Transform.h"

using namespace TavixEngine;

namespace
{
// Names the reference field and the type for the refusal. It is constexpr because it serves as a
// template argument in the registration below, and its field name has to follow any renaming of
// the member.
constexpr VortanMarshalRefusalText kCollisionRefusal{"m_Rigidbody", "Collision", true};
constexpr VortanMarshalRefusalText kControllerColliderHitRefusal{"m_Controller", "ControllerColliderHit", true};
constexpr const char* kLegacyImpactForceObsolete = "Use Collision.relativeVelocity instead.";
constexpr const char* kLegacyOtherObsolete =
    "Please use Collision.rigidbody, Collision.transform or Collision.collider instead";

template <class T>
T* NotNull(T* reference)
{
    // A plain pointer test: it stops null but lets a destroyed object through, unlike
    // Object::NotEqual in Selected. Returning the reference lets callers chain the member call
    // directly.
    if (reference == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    return reference;
}
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::ContactPoint, kImage, "TavixEngine", "ContactPoint", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Point, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Normal, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_FirstColliderInstanceID, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_SecondColliderInstanceID, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Separation, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Collision, kImage, "TavixEngine", "Collision",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Impulse, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_RelativeVelocity, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Rigidbody, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Collider, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Contacts, kVortanFieldAttrPrivate);
    // Marshalling a Collision is refused with the text above instead of being given a native
    // layout.
    VORTAN_MARSHALLING(kVortanMarshalRefused<kCollisionRefusal>);
    VORTAN_METHOD(get_relativeVelocity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_rigidbody, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_collider, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_transform, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_gameObject, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_contacts, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetEnumerator, kVortanMethodSlot);
    VORTAN_METHOD(get_impulse, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_legacyImpactForce, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // The notice lives in the script metadata only; a C++ caller of the getter gets no warning.
    VORTAN_METHOD_ATTRIBUTE(get_legacyImpactForce, System::ObsoleteAttribute, kLegacyImpactForceObsolete);
    VORTAN_METHOD(get_legacyFrictionForce, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_legacyOther, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_ATTRIBUTE(get_legacyOther, System::ObsoleteAttribute, kLegacyOtherObsolete);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::ControllerColliderHit, kImage, "TavixEngine", "ControllerColliderHit",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Controller, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Collider, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Point, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Normal, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_MoveDirection, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_MoveLength, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Push, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kControllerColliderHitRefusal>);
    VORTAN_METHOD(get_controller, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_collider, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_rigidbody, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_gameObject, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_transform, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_point, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_normal, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_moveDirection, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_moveLength, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_push, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_push, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// A destroyed body counts as none.
Component* Collision::Selected()
{
    // A destroyed body still has a non-null pointer, so a plain comparison would select it.
    // get_rigidbody does not make this test and returns the field as it is.
    if (TavixEngine::Object::NotEqual(m_Rigidbody, nullptr))
        return m_Rigidbody;
    // The collider is returned without a test of its own, so the result can be null.
    return m_Collider;
}

Transform* Collision::get_transform()
{
    // With a live body on a parent and the collider on its child, this is the parent's transform,
    // not the child's. With neither body nor collider, NotNull raises.
    return NotNull(Selected())->get_transform();
}

GameObject* Collision::get_gameObject()
{
    return NotNull(Selected())->get_gameObject();
}

System::Object* Collision::GetEnumerator()
{
    // Walks the same array that get_contacts returns. There is no NotNull here, so a null array is
    // passed on to the enumerator.
    return System::Collections::ArrayEnumerator::For(m_Contacts);
}

Component* Collision::get_legacyOther()
{
    // Without NotNull, a collision that has neither body nor collider gives null here, where
    // get_transform and get_gameObject raise.
    return Selected();
}

Rigidbody* ControllerColliderHit::get_rigidbody()
{
    // The hit stores no body, so it is asked of the collider on each call. NotNull covers the
    // collider only; the body is returned unchecked.
    return NotNull(m_Collider)->get_attachedRigidbody();
}

GameObject* ControllerColliderHit::get_gameObject()
{
    // This is the collider's own object even when a rigidbody sits higher up, unlike
    // Collision::get_gameObject, which prefers the body's.
    return NotNull(m_Collider)->get_gameObject();
}

Transform* ControllerColliderHit::get_transform()
{
    return NotNull(m_Collider)->get_transform();
}
