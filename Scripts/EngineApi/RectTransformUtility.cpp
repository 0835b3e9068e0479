/*
 * Converts screen points into points on a rect transform's plane, and mirrors or transposes rect
 * transform layouts. The screen conversions build on each other: a ray is made from the point, cut
 * with the plane, and the hit is then taken into local space. The containment test and the pixel
 * adjustments are left to internal calls. The two flip methods walk the child tree themselves and
 * change each rect through its property setters.
 */
#include "Scripts/EngineApi/RectTransformUtility.h"

#include <bit>

#include "Runtime/Vortan/InternalCalls/CanvasBindings.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Camera.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::RectTransformUtility, kImage, "TavixEngine", "RectTransformUtility",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(ScreenPointToRay, kVortanMethodAttrPublic);
    VORTAN_METHOD(ScreenToWorldInRect, kVortanMethodAttrPublic);
    VORTAN_METHOD(ScreenToLocalInRect, kVortanMethodAttrPublic);
    VORTAN_METHOD(RectangleContainsScreenPoint, kVortanMethodAttrPublic);
    VORTAN_METHOD(PixelAdjustPoint, kVortanMethodAttrPublic);
    VORTAN_METHOD(PixelAdjustRect, kVortanMethodAttrPublic);
    VORTAN_METHOD(FlipLayoutOnAxis, kVortanMethodAttrPublic);
    VORTAN_METHOD(FlipLayoutAxes, kVortanMethodAttrPublic);
    VORTAN_METHOD(Transposed, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Where a screen point's ray starts without a camera: in front of every overlay rectangle.
constexpr float kOverlayRayStartZ = -100.0f;

// A rect transform child that is alive, else null.
RectTransform* LiveRectChild(RectTransform* rect, int32_t index)
{
    // No range check is made here; both callers keep the index below get_childCount.
    Transform* child = rect->GetChild(index);
    // The liveness test comes first, so the class pointer is read only from a live child. The
    // class must match exactly: a plain Transform child is skipped, and so is its whole subtree in
    // the recursive flips.
    if (!TavixEngine::Object::IsAlive(child) || child->m_VortanClass != RectTransform::StaticClass())
        return nullptr;
    return static_cast<RectTransform*>(child);
}
} // namespace

Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 screenPos)
{
    if (TavixEngine::Object::NotEqual(cam, nullptr))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    // Without a camera, screen coordinates serve directly as world x and y, and the ray runs along
    // +z. A plane at z 0 is met at distance 100; one facing the ray at z -100 or lower is not hit.
    return Ray(Vector3(screenPos.x, screenPos.y, kOverlayRayStartZ), Vector3(0.0f, 0.0f, 1.0f));
}

// Cuts the ray with the endless plane through the rect's position. A true result does not mean the
// point lies within the rect's edges; RectangleContainsScreenPoint answers that. On failure
// worldPoint is the zero vector.
bool RectTransformUtility::ScreenToWorldInRect(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector3& worldPoint)
{
    worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // The plane's normal is the rect's local -z axis in world space. This is the first use of
    // rect, so the null check stands here and the later uses rely on it.
    const Vector3 normal = Vector3::Normalize(Quaternion::RotateVector(VortanNotNull(rect)->get_rotation(), Vector3(0.0f, 0.0f, -1.0f)));
    const float distance = -Vector3::Dot(normal, rect->get_position());
    const float denominator = Vector3::Dot(ray.GetDirection(), normal);
    // The ray runs along the plane, or has a zero direction, so there is no single hit and the
    // division below must not be reached.
    if (Mathf::Approximately(denominator, 0.0f))
        return false;
    // Worked case: no camera, unrotated rect at z 0. The normal is (0, 0, -1), distance 0 and
    // denominator -1; the origin's dot product is 100, so enter is (-100 - 0) / -1 = 100.
    const float enter = (-Vector3::Dot(ray.GetOrigin(), normal) - distance) / denominator;
    // Written as a negation so that NaN fails as well. A plane behind the ray's start, or exactly
    // at it, counts as a miss.
    if (!(enter > 0.0f))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenToLocalInRect(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector2& localPoint)
{
    // Set before the early return, so the caller gets (0, 0) on a miss. That is also a valid hit
    // at the rect's origin, so the bool has to be checked.
    localPoint = Vector2(0.0f, 0.0f);
    Vector3 world;
    if (!ScreenToWorldInRect(rect, screenPoint, cam, world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2(local.x, local.y);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
{
    // std::bit_cast compiles only if both vector types have the same size, and it copies the bytes
    // unchanged.
    Vector2f point = std::bit_cast<Vector2f>(screenPoint);
    return VortanCallInternal<RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint>(rect, point, cam);
}

// The engine writes the adjusted point into out; the caller's point is passed by value and stays
// as it was.
Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    Vector2f in = std::bit_cast<Vector2f>(point);
    Vector2f out;
    VortanCallInternal<RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint>(in, elementTransform, canvas, out);
    return std::bit_cast<Vector2>(out);
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    Rectf out;
    VortanCallInternal<RectTransformUtility_INTERNAL_CALL_PixelAdjustRect>(rectTransform, canvas, out);
    return std::bit_cast<Rect>(out);
}

// Mirrors the layout along one axis and leaves the other axis alone. A null rect is ignored.
void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (TavixEngine::Object::Equal(rect, nullptr))
        return;
    if (recursive)
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            // Children are flipped before their parent, and with keepPositioning false whatever
            // the caller passed. That flag therefore holds only for the topmost rect, while
            // everything below it is mirrored in full.
            if (RectTransform* child = LiveRectChild(rect, i))
                FlipLayoutOnAxis(child, axis, false, true);
        }
    }
    Vector2 pivot = rect->get_pivot();
    // A pivot of 0.25 becomes 0.75; 0.5 stays where it is.
    pivot.SetComponent(axis, 1.0f - pivot.GetComponent(axis));
    rect->set_pivot(pivot);
    // From here on only position and anchors change, so a rect that keeps its positioning has just
    // its pivot mirrored.
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.SetComponent(axis, -position.GetComponent(axis));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    const float oldMin = anchorMin.GetComponent(axis);
    const float oldMax = anchorMax.GetComponent(axis);
    // Each new anchor comes from the opposite old one, which is why both are read first. Anchors
    // 0.1 and 0.4 become 0.6 and 0.9, so the minimum stays below the maximum.
    anchorMin.SetComponent(axis, 1.0f - oldMax);
    anchorMax.SetComponent(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

// Puts the rect's two-component layout values through Transposed. Unlike FlipLayoutOnAxis it also
// changes sizeDelta, even when keepPositioning is set. A null rect is ignored.
void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (TavixEngine::Object::Equal(rect, nullptr))
        return;
    if (recursive)
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            // As in FlipLayoutOnAxis, descendants get the full change and keepPositioning applies
            // only to the topmost rect.
            if (RectTransform* child = LiveRectChild(rect, i))
                FlipLayoutAxes(child, false, true);
        }
    }
    rect->set_pivot(Transposed(rect->get_pivot()));
    rect->set_sizeDelta(Transposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(Transposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(Transposed(rect->get_anchorMin()));
    rect->set_anchorMax(Transposed(rect->get_anchorMax()));
}
