/*
 * Declares the script-side 3D query API: a trigger option, a hit record and static overloads that
 * fill in defaults. A shorter overload adds one default and calls the next longer one, and the
 * full Ray forms split the ray and join the vector forms. In this way each Raycast ends in
 * Internal_Raycast or Internal_RaycastTest, and each RaycastAll in its five-argument vector form.
 * The query class keeps no state; results travel by return value or through the caller's hit
 * record.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Ray.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// Whether a query hits trigger colliders; passed through to the engine.
enum class QueryTriggerInteraction : int32_t
{
    // The numbers are written out because they cross to the engine as they are; reordering the
    // names must not change them.
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
} // namespace TavixEngine
// Used at global scope with the full type name, so the namespace is closed before it and opened
// again after it.
VORTAN_DECLARE_ENUM(TavixEngine::QueryTriggerInteraction)

namespace TavixEngine
{

// One ray hit, filled in place by the engine (its own hit record with the collider's script object).
struct RaycastHit
{
    VORTAN_STRUCT(RaycastHit)

    Vector3 GetPoint() const { return m_Point; }
    Vector3 GetNormal() const { return m_Normal; }
    float GetDistance() const { return m_Distance; }
    // Null after a miss that wrote nothing, because Internal_Raycast clears it before the query.
    Collider* GetCollider() const { return m_Collider; }

    // Declaration order is memory order, and the engine writes by offset: the point takes bytes 0
    // to 11, the normal 12 to 23. Do not reorder, insert or retype fields without the same change
    // in the engine's record.
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceIndex = 0;
    float m_Distance = 0.0f;
    Vector2 m_Barycentric;
    // An 8-byte pointer at offset 40, already a multiple of 8, so no padding comes before it.
    Collider* m_Collider = nullptr;
};
// The sum is 12 + 12 + 4 + 4 + 8 + 8 = 48. It relies on 8-byte pointers, so a build with 4-byte
// pointers stops here.
static_assert(sizeof(RaycastHit) == 48 && offsetof(RaycastHit, m_FaceIndex) == 24 && offsetof(RaycastHit, m_Distance) == 28 &&
                  offsetof(RaycastHit, m_Barycentric) == 32 && offsetof(RaycastHit, m_Collider) == 40,
              "RaycastHit is the engine's 48-byte hit record");

// The 3D world's gravity and ray queries. A Ray is split into its origin and direction as stored.
class Physics : public System::Object
{
    VORTAN_CLASS(Physics, System::Object)

public:
    // Every layer but layer 2.
    static constexpr int32_t DefaultRaycastLayers = -5;
    // An ordinary float value that is handed on as the distance; nothing in this class treats it
    // as a special case.
    static constexpr float kUnlimited = std::numeric_limits<float>::infinity();

    static Vector3 get_gravity();

    // The caller owns hitInfo and may reuse it between queries. Its collider is overwritten even
    // when the query misses.
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                 QueryTriggerInteraction queryTriggerInteraction);
    static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                     QueryTriggerInteraction queryTriggerInteraction);

    // Any hit.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction)
    {
        return Internal_RaycastTest(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
    {
        return Raycast(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    // The third argument is a distance. An integer mask passed in its place, such as 1 << 8, would
    // convert silently to a distance of 256 and leave the default mask in force.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance)
    {
        // The default mask -5 equals ~4: all bits set except bit 2, whose value is 4.
        return Raycast(origin, direction, maxDistance, DefaultRaycastLayers);
    }
    // Traced to its end, Raycast(o, d) becomes (o, d, infinity), then (o, d, infinity, -5), then
    // (o, d, infinity, -5, UseGlobal), which reaches Internal_RaycastTest.
    static bool Raycast(Vector3 origin, Vector3 direction) { return Raycast(origin, direction, kUnlimited); }

    // The closest hit, written into hitInfo.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction)
    {
        return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
    {
        return Raycast(origin, direction, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
    {
        return Raycast(origin, direction, hitInfo, maxDistance, DefaultRaycastLayers);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo)
    {
        // The same record is passed by reference down the whole chain, so the engine writes into
        // the caller's own struct and not into a copy.
        return Raycast(origin, direction, hitInfo, kUnlimited);
    }

    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
    {
        // The direction is not normalised on the way; whatever length the ray holds is what the
        // vector form receives.
        return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
    }
    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    static bool Raycast(Ray ray, float maxDistance) { return Raycast(ray, maxDistance, DefaultRaycastLayers); }
    static bool Raycast(Ray ray) { return Raycast(ray, kUnlimited); }

    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction)
    {
        // The one closest-hit form that takes the ray apart; the shorter Ray forms below come
        // through here, so a change to the split is needed only once for them.
        return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
    }
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance)
    {
        return Raycast(ray, hitInfo, maxDistance, DefaultRaycastLayers);
    }
    static bool Raycast(Ray ray, RaycastHit& hitInfo) { return Raycast(ray, hitInfo, kUnlimited); }

    // Every hit, in a new array.
    static System::ArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                                   QueryTriggerInteraction queryTriggerInteraction);
    static System::ArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
    {
        // The array from the five-argument form is returned untouched, so the shorter forms add no
        // allocation of their own.
        return RaycastAll(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    static System::ArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance)
    {
        return RaycastAll(origin, direction, maxDistance, DefaultRaycastLayers);
    }
    static System::ArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction)
    {
        return RaycastAll(origin, direction, kUnlimited);
    }
    static System::ArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                   QueryTriggerInteraction queryTriggerInteraction)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
    }
    static System::ArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    static System::ArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance)
    {
        return RaycastAll(ray, maxDistance, DefaultRaycastLayers);
    }
    // Adds the distance, then the mask, then the trigger option while still holding the ray; the
    // split into origin and direction comes last, in the four-argument Ray form.
    static System::ArrayOf<RaycastHit>* RaycastAll(Ray ray) { return RaycastAll(ray, kUnlimited); }
};
} // namespace TavixEngine
