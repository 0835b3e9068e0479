#pragma once

// Hit tests and pixel snapping of UI rectangles, called by the script side's UI framework.
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

namespace RectTransformUtility
{
// Whether the screen point falls on the rectangle: through the camera's ray against the rectangle's
// two triangles, or without a camera (an overlay) in screen space, edges included.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera);
// The point of the transform's space moved so that it lands on a whole device pixel of the top
// pixel-perfect canvas; unchanged unless the canvas draws pixel-perfect in screen space.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
// The rectangle with its edges snapped as PixelAdjustPoint snaps points.
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace RectTransformUtility

// 0 when the point lies inside the quad (crossing rule), else the distance to its nearest edge.
float QuadContainsPointOrDistance(const Vector2f quad[4], const Vector2f& point);
float DistancePointToSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b);
} // namespace UI
