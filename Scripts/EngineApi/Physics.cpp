/*
 * Registers the 3D query types with the script runtime and carries their calls over to the engine.
 * The registration tables describe the trigger option, the hit record and the query class; the
 * functions after them convert script vectors to engine vectors, make the internal call and
 * convert back what comes out. The shorter query overloads are inline in the header and end in one
 * of three functions here: a plain test, a closest-hit query or an all-hits query. For the closest
 * hit the engine writes straight into the caller's script struct, so the two layouts have to stay
 * equal.
 */
#include "Scripts/EngineApi/Physics.h"

#include <bit>

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/PhysicsBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace Api = TavixEngine;
using Api::kImage;
using Api::Vector3;

// Internal_Raycast passes a script hit to the engine by reinterpret_cast, so both structs must
// agree in size and field places. This compares the script struct with the engine's at its last
// field and its end; the header pins the offsets in between to fixed numbers.
static_assert(offsetof(TavixEngine::RaycastHit, m_Collider) == offsetof(::RaycastHit, collider) &&
                  sizeof(TavixEngine::RaycastHit) == sizeof(::RaycastHit),
              "the script hit is the engine's record");

namespace
{
// Passed as a template argument in the RaycastHit table below, which is why it has to be a
// constant with static storage and not a local value.
constexpr VortanMarshalRefusalText kRaycastHitRefusal{"m_Collider", "RaycastHit", true};

using Trigger = Api::QueryTriggerInteraction;
using Hit = Api::RaycastHit;
using Hits = System::ArrayOf<Api::RaycastHit>*;
using RayTest = bool (*)(Vector3, Vector3, float, int32_t, Trigger);
using RayHit = bool (*)(Vector3, Vector3, Hit&, float, int32_t, Trigger);
using RayAll = Hits (*)(Vector3, Vector3, float, int32_t, Trigger);

::QueryTriggerInteraction ToEngine(Trigger value)
{
    // A cast by number with no lookup: Collide, 2 in the script enum, arrives as the engine
    // enumerator with value 2. Changing a number on one side alone would silently select another
    // behaviour.
    return static_cast<::QueryTriggerInteraction>(value);
}
} // namespace

VORTAN_ENUM_BEGIN(TavixEngine::QueryTriggerInteraction, kImage, "TavixEngine", "QueryTriggerInteraction", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(UseGlobal);
    VORTAN_ENUM_VALUE(Ignore);
    VORTAN_ENUM_VALUE(Collide);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::RaycastHit, kImage, "TavixEngine", "RaycastHit", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Point, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Normal, kVortanFieldAttrPrivate);
    // The face index and the barycentric pair have no accessor in this table, but they still
    // occupy bytes 24 to 27 and 32 to 39 of the record.
    VORTAN_FIELD(m_FaceIndex, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Distance, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Barycentric, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Collider, kVortanFieldAttrPrivate);
    // Marshalling this struct is refused with a text that names m_Collider, the one field holding
    // a script object reference; the others are plain numbers.
    VORTAN_MARSHALLING(kVortanMarshalRefused<kRaycastHitRefusal>);
    // The C++ getter names differ from the accessor names scripts use, so the string supplies the
    // latter: GetPoint is registered as get_point. The special-name flag marks it as a property
    // accessor.
    VORTAN_METHOD_NAMED(GetPoint, "get_point", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetNormal, "get_normal", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetDistance, "get_distance", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetCollider, "get_collider", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Physics, kImage, "TavixEngine", "Physics",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(get_gravity, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    // Private in the script metadata although public in the C++ class: scripts are meant to come
    // in through the Raycast overloads, which forward to these two.
    VORTAN_METHOD(Internal_Raycast, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_RaycastTest, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    // Raycast is overloaded, so each entry spells out a function pointer type to pick one. The
    // type must match a header overload exactly: bool (*)(Vector3, Vector3, float) selects the one
    // that takes a distance but no mask. An overload added to the header needs its own entry here
    // to be registered.
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Vector3, Vector3), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Vector3, Vector3, float), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Vector3, Vector3, float, int32_t), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, RayTest, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Vector3, Vector3, Hit&), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Vector3, Vector3, Hit&, float), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Vector3, Vector3, Hit&, float, int32_t),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, RayHit, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray, float), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray, float, int32_t), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray, float, int32_t, Trigger),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray, Hit&), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray, Hit&, float), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray, Hit&, float, int32_t), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Raycast, bool (*)(Api::Ray, Hit&, float, int32_t, Trigger),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, Hits (*)(Api::Ray), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, Hits (*)(Api::Ray, float), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, Hits (*)(Api::Ray, float, int32_t),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, Hits (*)(Api::Ray, float, int32_t, Trigger),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, Hits (*)(Vector3, Vector3),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, Hits (*)(Vector3, Vector3, float),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, Hits (*)(Vector3, Vector3, float, int32_t),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(RaycastAll, RayAll, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

Vector3 Api::Physics::get_gravity()
{
    // The result comes back through the argument, so a zeroed engine vector goes in and is
    // converted to the script type afterwards.
    Vector3f gravity = Vector3f::zero;
    VortanCallInternal<Physics_get_gravity>(gravity);
    return Vector3::FromEngine(gravity);
}

// The return value tells whether something was hit. Only the collider is reset before the query,
// so after a miss the other fields should not be read: a reused record may still show an old
// distance of 3.5 beside its null collider.
bool Api::Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction queryTriggerInteraction)
{
    // A miss leaves no collider from an earlier query behind.
    hitInfo.m_Collider = nullptr;
    Vector3f from = origin.ToEngine();
    Vector3f towards = direction.ToEngine();
    // The cast lets the engine fill the caller's struct in place, so no copy back follows.
    return VortanCallInternal<Physics_Internal_Raycast>(from, towards, reinterpret_cast<::RaycastHit&>(hitInfo), maxDistance,
                                                         layerMask, ToEngine(queryTriggerInteraction));
}

// The path for callers that need only yes or no: with no hit record there is nothing to clear and
// nothing to cast.
bool Api::Physics::Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                   QueryTriggerInteraction queryTriggerInteraction)
{
    Vector3f from = origin.ToEngine();
    Vector3f towards = direction.ToEngine();
    return VortanCallInternal<Physics_Internal_RaycastTest>(from, towards, maxDistance, layerMask, ToEngine(queryTriggerInteraction));
}

Hits Api::Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                                 QueryTriggerInteraction queryTriggerInteraction)
{
    Vector3f from = origin.ToEngine();
    Vector3f towards = direction.ToEngine();
    // The static_cast makes no run-time check. It is right only while the binding returns an array
    // whose elements are RaycastHit records.
    return static_cast<Hits>(
        VortanCallInternal<Physics_RaycastAll>(from, towards, maxDistance, layerMask, ToEngine(queryTriggerInteraction)));
}
