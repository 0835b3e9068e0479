/*
 * Answers the scripts' 2D ray queries by running them through the physics module interface and
 * handing back hit records. Queries fill native records first; each collider pointer is then
 * replaced by its script object before the script reads the record.
 */
#include "Runtime/Vortan/InternalCalls/Physics2DBindings.h"

#include <cstring>

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// The same field holds a native pointer before this call and a script object after it, so it must
// run once per record. A null collider stays null.
void ResolveCollider(RaycastHit2D& hit)
{
    if (hit.collider != nullptr)
        hit.collider = reinterpret_cast<Collider2D*>(GetScriptingObjectForNative(hit.collider));
}

void RaycastImpl(Vector2f& origin, Vector2f& direction, float distance, int32_t layerMask, float minDepth, float maxDepth,
                 RaycastHit2D& hit)
{
    // The query writes to a local record with room for one hit, so a miss leaves the caller's hit
    // untouched.
    RaycastHit2D found;
    if (Physics2D::Raycast(GetIPhysics2D(), origin, direction, static_cast<uint32_t>(layerMask), nullptr, false, &found, 1,
                           distance, minDepth, maxDepth) != 1)
        return;
    hit = found;
    ResolveCollider(hit);
}

ScriptingArray* GetRayIntersectionAllImpl(Ray& ray, float distance, int32_t layerMask)
{
    ScriptingClass* hitClass = GetPhysics2DScriptingClasses().raycastHit2D;
    dynamic_array<RaycastHit2D> hits(MemoryLabel::TempAlloc);
    Physics2D::GetRayIntersectionAll(GetIPhysics2D(), ray, static_cast<uint32_t>(layerMask), nullptr, hits, distance);
    ScriptingArray* result = ScriptingArrayNew(hitClass, sizeof(RaycastHit2D), hits.size());
    // An empty array has no element 0 to take the address of.
    if (hits.empty())
        return result;
    auto* records = static_cast<RaycastHit2D*>(ScriptingArrayElementPtr(result, 0, sizeof(RaycastHit2D)));
    std::memcpy(static_cast<void*>(records), hits.data(), hits.size() * sizeof(RaycastHit2D));
    for (size_t i = 0; i < hits.size(); ++i)
        ResolveCollider(records[i]);
    return result;
}
} // namespace

void RegisterPhysics2DBindings()
{
    RegisterInternalCall<Physics2D_Internal_Raycast>(&RaycastImpl);
    RegisterInternalCall<Physics2D_GetRayIntersectionAll>(&GetRayIntersectionAllImpl);
}
