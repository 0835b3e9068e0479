/*
 * Turns a pointer position into physics hits for the UI event system, one raycaster for the 3D
 * world and one for the 2D world. Both CastPointer methods first ask PointerRay for a camera, a
 * ray and a reach, then run a query from PhysicsQueryCache with the layers allowed by
 * get_EffectiveMask, and append one RaycastResult per hit to the caller's list. When there is no
 * usable ray, no query function or no hit array, they leave that list untouched.
 */
#include "Scripts/UI/EventSystem/PhysicsRaycasters.h"

#include <algorithm>
#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/PhysicsQueryCache.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;
using TavixEngine::UI::PhysicsQueryCache;

VORTAN_CLASS_BEGIN(PhysicsRaycaster, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "PhysicsRaycaster",
                   kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Event/Physics Raycaster");
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Camera::StaticClass());
    VORTAN_FIELD(cachedCamera, kVortanFieldAttrFamily);
    VORTAN_FIELD(hitLayerMask, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_METHOD(get_castCamera, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_CameraDepthOrder, kVortanMethodProperty | kVortanMethodAttrVirtual);
    VORTAN_METHOD(get_EffectiveMask, kVortanMethodProperty);
    VORTAN_METHOD(get_hitLayerMask, kVortanMethodProperty);
    VORTAN_METHOD(set_hitLayerMask, kVortanMethodProperty);
    VORTAN_METHOD(CastPointer, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Physics2DRaycaster, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "Physics2DRaycaster",
                   kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Event/Physics 2D Raycaster");
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Camera::StaticClass());
    VORTAN_METHOD(CastPointer, kVortanMethodSlot);
VORTAN_CLASS_END()

TavixEngine::Camera* PhysicsRaycaster::get_castCamera()
{
    // Looked up again on each call for as long as the cached camera compares equal to null.
    if (TavixEngine::Object::Equal(cachedCamera, nullptr))
        cachedCamera = get_gameObject()->GetComponentOfType<Camera>();
    // The main camera is returned but not cached, so a camera added to this object later takes
    // over on the next call.
    if (TavixEngine::Object::Equal(cachedCamera, nullptr))
        return Camera::get_main();
    return cachedCamera;
}

int32_t PhysicsRaycaster::get_CameraDepthOrder()
{
    Camera* camera = get_castCamera();
    if (TavixEngine::Object::Equal(camera, nullptr))
        return kDepthWithoutCamera;
    // The cast drops the fraction: cameras at depths 1.2 and 1.8 both report 1 and do not rank
    // apart here.
    return static_cast<int32_t>(camera->get_depth());
}

int32_t PhysicsRaycaster::get_EffectiveMask()
{
    Camera* camera = get_castCamera();
    if (TavixEngine::Object::Equal(camera, nullptr))
        return kEveryLayer;
    // A layer must be in both masks. With a culling mask of binary 0111 and a hit mask of 0110 the
    // query sees 0110; the default hit mask of -1 leaves the culling mask as it is.
    return camera->get_cullingMask() & hitLayerMask.m_Mask;
}

// On false, ray and maxDistance are left as the caller set them, though camera may already be
// assigned. On true, camera and record are known to be non-null, and both CastPointer methods rely
// on that when they use them later without a check.
bool PhysicsRaycaster::PointerRay(PointerEventRecord* record, Camera*& camera, Ray& ray, float& maxDistance)
{
    camera = get_castCamera();
    if (TavixEngine::Object::Equal(camera, nullptr))
        return false;
    const Vector2 point = VortanNotNull(record)->screenPoint;
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return false;
    const float nearClip = camera->get_nearClipPlane();
    const float farClip = camera->get_farClipPlane();
    // A backwards or NaN range would ask physics for nonsense.
    if (!std::isfinite(nearClip) || !std::isfinite(farClip) || !(farClip > nearClip))
        return false;
    ray = camera->ScreenPointToRay(Vector3(point.x, point.y, 0.0f));
    // The reach is the gap between the clip planes, not the far distance: near 0.5 and far 100
    // give 99.5. The test above keeps it greater than zero.
    maxDistance = farClip - nearClip;
    return true;
}

void PhysicsRaycaster::CastPointer(PointerEventRecord* record, HitList* results)
{
    Camera* camera = nullptr;
    Ray ray{};
    float maxDistance = 0.0f;
    if (!PointerRay(record, camera, ray, maxDistance))
        return;
    PhysicsQueryCache::RaycastAll3DCall query = PhysicsQueryCache::Instance()->RaycastAll3D;
    if (query == nullptr)
        return;
    System::ArrayOf<RaycastHit>* hits = query(ray, maxDistance, get_EffectiveMask());
    if (hits == nullptr)
        return;
    RaycastHit* first = hits->begin();
    RaycastHit* last = hits->end();
    // Sorts the query's own array in place, as the loop below appends hits in array order. Hits at
    // equal distance may come out in either order, because std::sort is not stable.
    if (last - first > 1)
        std::sort(first, last, [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (RaycastHit* hit = first; hit != last; ++hit)
    {
        RaycastResult result{};
        // A hit without a collider is still appended, with a null object.
        result.m_GameObject = hit->m_Collider != nullptr ? hit->m_Collider->get_gameObject() : nullptr;
        result.raycaster = this;
        result.hitDistance = hit->m_Distance;
        result.worldPosition = hit->m_Point;
        result.worldNormal = hit->m_Normal;
        result.screenPoint = record->screenPoint;
        // Numbered by position in the shared list, not within this cast: if the list already holds
        // 4 results, the first hit here gets 4 and the next gets 5. It must be read before the
        // Add.
        result.hitIndex = static_cast<float>(results->get_Count());
        results->Add(result);
    }
}

void Physics2DRaycaster::CastPointer(PointerEventRecord* record, HitList* results)
{
    Camera* camera = nullptr;
    Ray ray{};
    float maxDistance = 0.0f;
    if (!PointerRay(record, camera, ray, maxDistance))
        return;
    PhysicsQueryCache::RayIntersectionAll2DCall query = PhysicsQueryCache::Instance()->RayIntersectionAll2D;
    if (query == nullptr)
        return;
    System::ArrayOf<RaycastHit2D>* hits = query(ray, maxDistance, get_EffectiveMask());
    if (hits == nullptr)
        return;
    // Needed because the distance of a 2D hit is worked out below from the camera, while the 3D
    // cast takes the distance the query reports.
    const Vector3 cameraPosition = camera->get_transform()->get_position();
    for (const RaycastHit2D& hit : *hits)
    {
        RaycastResult result{};
        GameObject* hitObject = hit.m_Collider != nullptr ? hit.m_Collider->get_gameObject() : nullptr;
        result.m_GameObject = hitObject;
        result.raycaster = this;
        // 2D physics has no depth, so the hit is placed on the plane z = 0.
        result.worldPosition = Vector3(hit.m_Point.x, hit.m_Point.y, 0.0f);
        result.worldNormal = Vector3(hit.m_Normal.x, hit.m_Normal.y, 0.0f);
        // Straight-line distance from the camera to that point, so it grows toward the edges of
        // the view: a camera at (0, 0, -12) and a hit at (3, 4) give 13, not 12.
        result.hitDistance = Vector3::Distance(cameraPosition, result.worldPosition);
        result.screenPoint = record->screenPoint;
        result.hitIndex = static_cast<float>(results->get_Count());
        // The sprite renderer is a Renderer: its sorting is what the base reports.
        Renderer* renderer = TavixEngine::Object::IsAlive(hitObject) ? hitObject->GetComponentOfType<Renderer>() : nullptr;
        // Hits on objects without a live renderer keep the sorting values of a fresh
        // RaycastResult, and are still appended.
        if (TavixEngine::Object::IsAlive(renderer))
        {
            result.sortLayerId = renderer->get_sortingLayerID();
            result.sortOrderInLayer = renderer->get_sortingOrder();
        }
        results->Add(result);
    }
}
