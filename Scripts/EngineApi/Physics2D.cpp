/*
 * Registers the 2D collider, hit, contact, collision and query types with the script runtime and
 * defines the functions their header only declares. Queries copy script vectors and rays bit by
 * bit into engine types and go through internal calls; a single hit comes back in a record
 * supplied by the caller, ray intersections as an array. Collision2D is a data holder for
 * collision messages, and its transform and game object both depend on one shared choice between
 * the other body and the other collider.
 */
#include "Scripts/EngineApi/Physics2D.h"

#include <bit>

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/Physics2DBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Transform.h"

namespace Api = TavixEngine;
using Api::kImage;
using Api::Vector2;

// The engine writes into the script struct directly. Three 8-byte vectors and two floats put the
// collider at 24 + 8 = 32 and the end at 40, and the engine's record has to give the same two
// numbers.
static_assert(offsetof(TavixEngine::RaycastHit2D, m_Collider) == offsetof(::RaycastHit2D, collider) &&
                  sizeof(TavixEngine::RaycastHit2D) == sizeof(::RaycastHit2D),
              "the script 2D hit is the engine's record");

namespace
{
// Each text names one object reference of its type. ContactPoint2D holds two references and
// Collision2D three, and the one named is the first in the registered field order.
constexpr VortanMarshalRefusalText kRaycastHit2DRefusal{"m_Collider", "RaycastHit2D", true};
constexpr VortanMarshalRefusalText kCollision2DRefusal{"m_Rigidbody", "Collision2D", true};
constexpr VortanMarshalRefusalText kContactPoint2DRefusal{"m_Collider", "ContactPoint2D", true};

using Hit2D = Api::RaycastHit2D;
using Hits2D = System::ArrayOf<Api::RaycastHit2D>*;
using RaycastFull = Hit2D (*)(Vector2, Vector2, float, int32_t, float, float);
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::Collider2D, kImage, "TavixEngine", "Collider2D", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::RaycastHit2D, kImage, "TavixEngine", "RaycastHit2D", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Centroid, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Point, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Normal, kVortanFieldAttrPrivate);
    // Distance and centroid are registered as fields only; of the two trailing floats, just the
    // fraction has an accessor in this table.
    VORTAN_FIELD(m_Distance, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Fraction, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Collider, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kRaycastHit2DRefusal>);
    VORTAN_METHOD_NAMED(GetPoint, "get_point", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetNormal, "get_normal", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetFraction, "get_fraction", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetCollider, "get_collider", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::ContactPoint2D, kImage, "TavixEngine", "ContactPoint2D", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Point, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Normal, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Collider, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_OtherCollider, kVortanFieldAttrPrivate);
    // This table lists no methods, so the contact's data is registered only as private fields.
    VORTAN_MARSHALLING(kVortanMarshalRefused<kContactPoint2DRefusal>);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Collision2D, kImage, "TavixEngine", "Collision2D", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Rigidbody, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Collider, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Contacts, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_RelativeVelocity, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Enabled, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kCollision2DRefusal>);
    // These C++ methods already carry the accessor names, so the table needs no separate name
    // strings as it does for RaycastHit2D.
    VORTAN_METHOD(get_enabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_rigidbody, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_collider, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // This accessor and the game object's go through Selected and can throw. The body, collider
    // and contacts accessors return the stored pointer as it is, so get_rigidbody may hand out a
    // body that Selected would pass over.
    VORTAN_METHOD(get_transform, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_gameObject, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_contacts, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_relativeVelocity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Physics2D, kImage, "TavixEngine", "Physics2D",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(Internal_Raycast, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, Hit2D (*)(Vector2, Vector2), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, Hit2D (*)(Vector2, Vector2, float), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, Hit2D (*)(Vector2, Vector2, float, int32_t),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, Hit2D (*)(Vector2, Vector2, float, int32_t, float),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    // The alias names the full six-argument form, the one that calls Internal_Raycast; the four
    // entries above are the forms that add defaults.
    VORTAN_METHOD_OVERLOAD(Raycast, RaycastFull, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(GetRayIntersectionAll, Hits2D (*)(Api::Ray),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(GetRayIntersectionAll, Hits2D (*)(Api::Ray, float),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(GetRayIntersectionAll, Hits2D (*)(Api::Ray, float, int32_t),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

// A destroyed body counts as none.
Api::Component* Api::Collision2D::Selected()
{
    // Object::NotEqual is used because a destroyed body can still have a non-null pointer, which a
    // plain comparison would accept. With a destroyed body and a collider present the collider is
    // chosen; with no live body and a null collider the exception below is thrown.
    Component* selected = TavixEngine::Object::NotEqual(m_Rigidbody, nullptr) ? static_cast<Component*>(m_Rigidbody) : m_Collider;
    if (selected == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    return selected;
}

// Never passes a null selection on: Selected either returns a component or throws before the
// member call.
Api::Transform* Api::Collision2D::get_transform()
{
    return Selected()->get_transform();
}

Api::GameObject* Api::Collision2D::get_gameObject()
{
    return Selected()->get_gameObject();
}

// Reports no success flag and clears nothing, unlike the 3D version. A miss shows only as a null
// collider, so the record must come in fresh, as Raycast ensures by passing hit{}.
void Api::Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& raycastHit)
{
    // bit_cast compiles only if both types have the same size and are trivially copyable, but it
    // does not notice swapped components, so x and y must keep the engine's order.
    Vector2f from = std::bit_cast<Vector2f>(origin);
    Vector2f towards = std::bit_cast<Vector2f>(direction);
    VortanCallInternal<Physics2D_Internal_Raycast>(from, towards, distance, layerMask, minDepth, maxDepth,
                                                   reinterpret_cast<::RaycastHit2D&>(raycastHit));
}

// The ray crosses as one whole record, not split as in the 3D queries, so the script Ray needs the
// engine's field order as well as its size.
Hits2D Api::Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    ::Ray record = std::bit_cast<::Ray>(ray);
    // An unchecked cast, valid only while the binding returns an array of RaycastHit2D.
    return static_cast<Hits2D>(
        VortanCallInternal<Physics2D_GetRayIntersectionAll>(record, distance, layerMask));
}
