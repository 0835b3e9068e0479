/*
 * Hit-tests UI rectangles and snaps UI points and rectangles to device pixels. A hit test takes
 * the rectangle's corners through its transform, then either intersects a camera ray with two
 * triangles or runs a 2D crossing test on the corners' x and y. Snapping first has MakePixelSnap
 * decide whether it applies and fill a PixelSnap, whose Snap goes to canvas space, rounds there
 * and comes back. When it does not apply, the input point or rectangle is returned as it was.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
constexpr float kMinimumW = 1e-7f;

// q = M x (p, 1) / w, or zero when w is too small.
Vector3f TransformProjected(const Matrix4x4f& m, const Vector3f& p)
{
    // The w of 1 makes the matrix's translation count. For a matrix without perspective the
    // resulting w is 1 too, and the division below changes nothing.
    const Vector4f q = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(q.w) <= kMinimumW)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(q.x / q.w, q.y / q.w, q.z / q.w);
}

// Holds what one snapping needs, so that several points can share a single matrix inversion. It is
// valid only after MakePixelSnap returned true.
struct PixelSnap
{
    Matrix4x4f toCanvas;   // transform space -> top pixel-perfect canvas space
    Matrix4x4f fromCanvas; // its inverse
    Vector2f origin;       // the canvas rectangle's position
    float scale;

    Vector3f Snap(const Vector3f& point) const
    {
        Vector3f q = TransformProjected(toCanvas, point);
        // Rounds to the nearest multiple of 1 / scale counted from the canvas origin, halves going
        // up. With origin 0 and scale 2, 10.3 becomes floor(20.6 + 0.5) / 2 = 10.5. The z of q
        // stays as it is, so the way back starts from the same depth.
        q.x = origin.x + std::floor(scale * (q.x - origin.x) + 0.5f) / scale;
        q.y = origin.y + std::floor(scale * (q.y - origin.y) + 0.5f) / scale;
        return TransformProjected(fromCanvas, q);
    }
};

// The snapping for a transform under the canvas; false when nothing is snapped.
bool MakePixelSnap(Transform* transform, Canvas* canvas, PixelSnap& out)
{
    if (transform == nullptr || canvas == nullptr || canvas->GetRenderMode() == WorldSpace)
        return false;
    out.scale = canvas->GetScaleFactor();
    // Snap divides by the scale, so a zero factor has to end here.
    if (out.scale == 0.0f || !canvas->GetPixelPerfect())
        return false;
    Canvas* top = canvas->GetTopPixelPerfectCanvas();
    RectTransform* topRect = top != nullptr ? top->GetRectTransform() : nullptr;
    if (topRect == nullptr)
        return false;
    const Rectf r = topRect->GetRect();
    out.origin = Vector2f(r.x, r.y);
    // Read from right to left: the transform's space to world, then world to the top canvas's
    // space.
    out.toCanvas = topRect->GetWorldToLocalMatrix() * transform->GetLocalToWorldMatrix();
    InvertMatrixGaussJordan(out.toCanvas, out.fromCanvas);
    return true;
}
} // namespace

float DistancePointToSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f ab = b - a;
    const float lengthSquared = Dot(ab, ab);
    // t is the position of p's projection along the segment, 0 at a and 1 at b. A segment of zero
    // length gets t = 0, which avoids 0 / 0 and yields the distance to a.
    const float t = lengthSquared == 0.0f ? 0.0f : Dot(p - a, ab) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(p - a);
    if (t > 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + t * ab));
}

float QuadContainsPointOrDistance(const Vector2f quad[4], const Vector2f& point)
{
    // Crossing rule: edge i runs from corner i to corner i - 1 (corner 3 before corner 0).
    int crossings = 0;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = quad[i];
        const Vector2f& b = quad[(i + 3) % 4];
        // True only when the edge's ends lie on different sides of the point's height. This also
        // keeps the division below from hitting zero, since horizontal edges never pass. A corner
        // exactly at that height counts as below, so two edges meeting there are not both
        // miscounted.
        if ((a.y > point.y) != (b.y > point.y))
        {
            // The x at which the edge reaches the point's height; only crossings to the right
            // count. For the square from (0, 0) to (10, 10) and the point (3, 5), the edge at x =
            // 10 counts and the one at x = 0 does not: one crossing, so inside.
            const float x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (point.x < x)
                ++crossings;
        }
    }
    if (crossings % 2 == 1)
        return 0.0f;
    float nearest = std::numeric_limits<float>::infinity();
    const Vector3f p(point.x, point.y, 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = quad[i];
        const Vector2f& b = quad[(i + 3) % 4];
        nearest = std::min(nearest, DistancePointToSegment(p, Vector3f(a.x, a.y, 0.0f), Vector3f(b.x, b.y, 0.0f)));
    }
    return nearest;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    // The corners go round the rectangle in order; both the triangle split and the edge walk below
    // rely on neighbours being adjacent.
    const Vector3f local[4] = {Vector3f(r.x, r.y, 0.0f), Vector3f(r.x, r.y + r.height, 0.0f),
                               Vector3f(r.x + r.width, r.y + r.height, 0.0f), Vector3f(r.x + r.width, r.y, 0.0f)};
    Vector3f corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = rect->TransformPoint(local[i]);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
        // rectangle.
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    // Without a camera the transformed corners' x and y are compared with the screen point
    // directly, and z is dropped.
    const Vector2f quad[4] = {Vector2f(corners[0].x, corners[0].y), Vector2f(corners[1].x, corners[1].y),
                              Vector2f(corners[2].x, corners[2].y), Vector2f(corners[3].x, corners[3].y)};
    // The exact comparison works because an inside point returns the literal 0; a point on an edge
    // counts when its computed distance is exactly 0.
    return QuadContainsPointOrDistance(quad, screenPoint) == 0.0f;
}

Vector2f RectTransformUtility::PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    PixelSnap snap;
    if (!MakePixelSnap(transform, canvas, snap))
        return point;
    const Vector3f snapped = snap.Snap(Vector3f(point.x, point.y, 0.0f));
    return Vector2f(snapped.x, snapped.y);
}

Rectf RectTransformUtility::PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf r = rect->GetRect();
    PixelSnap snap;
    if (!MakePixelSnap(rect, canvas, snap))
        return r;
    // Each edge is snapped through its midpoint, and the size is taken from the snapped edges
    // instead of being rounded itself. With scale 1, origin 0 and no transform offset, x 0.3 and
    // width 10.4 give edges 0 and 11, so the width becomes 11.
    const Vector3f left = snap.Snap(Vector3f(r.x, r.y + r.height * 0.5f, 0.0f));
    const Vector3f bottom = snap.Snap(Vector3f(r.x + r.width * 0.5f, r.y, 0.0f));
    const Vector3f right = snap.Snap(Vector3f(r.x + r.width, r.y + r.height * 0.5f, 0.0f));
    const Vector3f top = snap.Snap(Vector3f(r.x + r.width * 0.5f, r.y + r.height, 0.0f));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
