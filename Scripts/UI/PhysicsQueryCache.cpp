/*
 * Builds the single table of function pointers through which the UI reaches the physics engine.
 * Four plain functions forward to Physics and Physics2D with their arguments unchanged, and the
 * first call of Instance creates the object and stores their addresses in it. Later calls return
 * that same object.
 */
#include "Scripts/UI/PhysicsQueryCache.h"

#include "Scripts/UI/ScriptImage.h"

using TavixEngine::UI::PhysicsQueryCache;

VORTAN_CLASS_BEGIN(PhysicsQueryCache, TavixEngine::UI::kImage, "TavixEngine.UI", "PhysicsQueryCache",
                   kVortanTypeAttrNotPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(s_Instance, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Instance, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
bool FirstHitThroughPhysics(TavixEngine::Ray ray, TavixEngine::RaycastHit& hit, float maxDistance, int32_t layerMask)
{
    return TavixEngine::Physics::Raycast(ray, hit, maxDistance, layerMask);
}

// The 2D query hands back its hit by value instead of a bool with an output argument, so a caller
// has to tell a miss from the returned record.
TavixEngine::RaycastHit2D FirstHitThroughPhysics2D(TavixEngine::Vector2 origin, TavixEngine::Vector2 direction, float distance,
                                                  int32_t layerMask)
{
    return TavixEngine::Physics2D::Raycast(origin, direction, distance, layerMask);
}

System::ArrayOf<TavixEngine::RaycastHit>* RaycastAllThroughPhysics(TavixEngine::Ray ray, float maxDistance, int32_t layerMask)
{
    return TavixEngine::Physics::RaycastAll(ray, maxDistance, layerMask);
}

System::ArrayOf<TavixEngine::RaycastHit2D>* RayIntersectionAllThroughPhysics2D(TavixEngine::Ray ray, float maxDistance,
                                                                              int32_t layerMask)
{
    return TavixEngine::Physics2D::GetRayIntersectionAll(ray, maxDistance, layerMask);
}
} // namespace

PhysicsQueryCache* PhysicsQueryCache::Instance()
{
    if (s_Instance == nullptr)
    {
        // All four pointers are set in the same call that creates the object, so what Instance
        // returns already has them filled in.
        s_Instance = VortanNew<PhysicsQueryCache>();
        // Both kinds of physics are always linked into this engine.
        s_Instance->FirstHit3D = &FirstHitThroughPhysics;
        s_Instance->RaycastAll3D = &RaycastAllThroughPhysics;
        s_Instance->FirstHit2D = &FirstHitThroughPhysics2D;
        s_Instance->RayIntersectionAll2D = &RayIntersectionAllThroughPhysics2D;
    }
    return s_Instance;
}
