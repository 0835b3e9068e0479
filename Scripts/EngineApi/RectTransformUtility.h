#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Ray.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
class Camera;
class Canvas;

// Conversions between screen points and UI rectangles, and the layout mirroring of the UI framework.
// Without a camera a screen point is a ray from z = -100 along +z.
class RectTransformUtility : public System::Object
{
    VORTAN_CLASS(RectTransformUtility, System::Object)

public:
    static Ray ScreenPointToRay(Camera* cam, Vector2 screenPos);
    // False, with the point at zero, when the ray runs parallel to the rectangle's plane or meets it
    // behind its origin.
    static bool ScreenToWorldInRect(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector3& worldPoint);
    static bool ScreenToLocalInRect(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    // Children always flip with keepPositioning false, whatever the caller passed.
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 Transposed(Vector2 v) { return Vector2(v.y, v.x); }
};
} // namespace TavixEngine
