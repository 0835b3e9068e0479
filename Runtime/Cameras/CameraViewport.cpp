// The camera's viewport: its pixel rect on the target, its aspect, and the conversions between world,
// screen (pixels) and viewport (0..1) space.
#include <cmath>

#include "Platform/Shell/ExternalScreenSize.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// A homogeneous w this small means the point lies in the camera plane.
constexpr float kMinimumW = 1e-7f;
// A point this close to the camera plane has no distance to scale by.
constexpr float kMinimumDepth = 1e-6f;
// Clip-space depth at which screen points are unprojected.
constexpr float kUnprojectDepth = 0.95f;
// The second point of a perspective picking ray lies this far beyond the near plane.
constexpr float kRayProbeDistance = 1000.0f;
// Viewport sizes at or below this render nothing.
constexpr float kMinimumViewportSize = 1e-5f;
// Field of view or orthographic size below this gives a degenerate projection.
constexpr float kMinimumProjectionSize = 1e-6f;

bool IsFiniteMatrix(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!IsFinite(m[i]))
            return false;
    }
    return true;
}

// Tells the two projection kinds apart. With (0, 0, 0, 1) as last row w stays 1 for any point, as
// in orthographic views; a perspective matrix makes w depend on the point.
bool IsAffineLastRow(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}

Rectf ToRectf(const RectInt& r)
{
    return Rectf(float(r.x), float(r.y), float(r.width), float(r.height));
}
} // namespace

// The size comes from the first source present: target texture, first colour buffer, external
// display, then the main screen. With none of them the rect is empty.
Rectf Camera::GetPixelRect() const
{
    float width = 0.0f, height = 0.0f;
    const RenderTexture* target = m_TargetTexture;
    // A display that cannot be found yields null, and the camera falls back to the main screen's
    // size.
    const ExternalScreenSize* display = m_TargetDisplay != 0 ? GetExternalScreenSize(m_TargetDisplay) : nullptr;
    if (target != nullptr)
    {
        width = float(target->GetDataWidth());
        height = float(target->GetDataHeight());
    }
    else if (m_TargetColorBuffers[0] != nullptr)
    {
        width = float(m_TargetColorBuffers[0]->width);
        height = float(m_TargetColorBuffers[0]->height);
    }
    else if (display != nullptr)
    {
        width = float(display->width);
        height = float(display->height);
    }
    else if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        width = float(screen->GetWidth());
        height = float(screen->GetHeight());
    }
    const Rectf& v = m_NormalizedViewPortRect;
    Rectf rect(v.x * width, v.y * height, v.width * width, v.height * height);
    // Keeps the rect on the target: a viewport with x 0.5 and width 1 on a 1920 pixel wide target
    // would otherwise reach to 2880.
    rect.Clamp(Rectf(0.0f, 0.0f, width, height));
    return rect;
}

// UnprojectScreenPoint and WorldToScreenPoint both map through this whole-pixel rect, so they
// agree with each other; the viewport conversions use the unrounded one.
RectInt Camera::GetScreenViewportRect() const
{
    return RectfToRectInt(GetPixelRect());
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // An empty rect in either direction has no shape to follow.
    m_Aspect = rect.width > 0.0f && rect.height > 0.0f ? rect.width / rect.height : 1.0f;
    // Puts the camera back into following its target, so later changes of target or viewport
    // recompute the aspect until SetAspect fixes it.
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // Written so that NaN fails every test.
    if (!(v.width > kMinimumViewportSize) || !(v.height > kMinimumViewportSize))
        return false;
    // The viewport must overlap the 0..1 square. With x = -0.5 and width 0.5 the right edge lies
    // at 0, so nothing would be visible and the camera is rejected.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f) || !(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!IsFinite(m_NearClip) || !IsFinite(m_FarClip) || !IsFinite(m_Aspect) || !IsFinite(m_Depth))
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    if (m_Orthographic)
    {
        // The absolute value lets a negative size through, as only sizes near zero collapse the
        // projection. The near plane is free to be zero or negative here, whereas perspective
        // requires it to be positive.
        if (!(std::fabs(m_OrthographicSize) >= kMinimumProjectionSize) || !IsFinite(m_OrthographicSize))
            return false;
    }
    else
    {
        if (!(m_NearClip > 0.0f))
            return false;
        if (!(std::fabs(GetFieldOfView()) >= kMinimumProjectionSize) || !IsFinite(GetFieldOfView()))
            return false;
    }
    // Finite parameters can still overflow the products (a clip range near the float limit).
    return IsFiniteMatrix(GetWorldToClipMatrix());
}

// Takes pixels in x and y and the distance along the view axis in z. It finds a point q under the
// pixel at a fixed clip depth, then moves q to the wanted distance. On failure it returns false
// and out is zero.
bool Camera::UnprojectScreenPoint(const Vector3f& screenPoint, Vector3f& out) const
{
    out = Vector3f::zero;
    const Rectf viewport = ToRectf(GetScreenViewportRect());
    if (viewport.width == 0.0f || viewport.height == 0.0f)
        return false;
    Matrix4x4f clipToWorld;
    InvertMatrixGaussJordan(GetWorldToClipMatrix(), clipToWorld);
    // Maps pixels to -1..1: with a viewport starting at 0 and 1920 wide, x = 480 gives 2 * 480 /
    // 1920 - 1 = -0.5.
    const Vector4f ndc(2.0f * (screenPoint.x - viewport.x) / viewport.width - 1.0f,
                       2.0f * (screenPoint.y - viewport.y) / viewport.height - 1.0f, kUnprojectDepth, 1.0f);
    const Vector4f h = clipToWorld.MultiplyVector4(ndc);
    if (std::fabs(h.w) <= kMinimumW)
        return false;
    const Vector3f q(h.x / h.w, h.y / h.w, h.z / h.w);

    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f axisZ = cameraToWorld.GetAxisZ();
    const Vector3f offset = q - position;
    // Distance of q in front of the camera (the camera looks down its -z).
    const float depth = -Dot(offset, axisZ);
    if (std::fabs(depth) < kMinimumDepth)
        return false;
    const float distance = screenPoint.z;
    // Say q lies 20 units ahead and the distance is 5. In perspective the offset from the camera
    // is scaled by 0.25. In an orthographic view q moves 15 along axisZ, which points backwards,
    // and so ends 5 units ahead on its own parallel line.
    if (!IsAffineLastRow(clipToWorld))
        out = position + offset * (distance / depth); // perspective: along the ray through q
    else
        out = q + axisZ * (depth - distance); // orthographic: along the view axis
    return true;
}

// Failure is not reported: the result is then the zero vector, which the caller cannot tell from a
// real hit at the origin.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& screenPoint) const
{
    Vector3f world;
    UnprojectScreenPoint(screenPoint, world);
    return world;
}

Ray Camera::ScreenPointToRay(const Vector2f& screenPoint) const
{
    Ray ray;
    Vector3f nearPoint;
    // Places the ray's origin on the near plane. If the pixel cannot be unprojected, the ray
    // starts at the camera and points along world +z, whichever way the camera faces.
    if (!UnprojectScreenPoint(Vector3f(screenPoint.x, screenPoint.y, m_NearClip), nearPoint))
        return Ray{GetPosition(), Vector3f(0.0f, 0.0f, 1.0f)};
    ray.origin = nearPoint;
    // Orthographic rays are all parallel, so the view direction serves for every pixel and no
    // second point is needed.
    if (m_Orthographic)
    {
        ray.direction = NormalizeSafe(-GetCameraToWorldMatrix().GetAxisZ());
        return ray;
    }
    Vector3f farPoint;
    if (!UnprojectScreenPoint(Vector3f(screenPoint.x, screenPoint.y, m_NearClip + kRayProbeDistance), farPoint))
        return Ray{GetPosition(), Vector3f(0.0f, 0.0f, 1.0f)};
    ray.direction = NormalizeSafe(farPoint - nearPoint);
    return ray;
}

// The flag goes false only for points in the camera plane. A point behind a perspective camera
// still gives coordinates and true, so callers must check that z is positive. The flag pointer may
// be null.
Vector3f Camera::WorldToScreenPoint(const Vector3f& worldPoint, bool* ok) const
{
    const Vector4f clip = GetWorldToClipMatrix().MultiplyVector4(Vector4f(worldPoint.x, worldPoint.y, worldPoint.z, 1.0f));
    if (std::fabs(clip.w) <= kMinimumW)
    {
        if (ok != nullptr)
            *ok = false;
        return Vector3f::zero;
    }
    const Rectf viewport = ToRectf(GetScreenViewportRect());
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Vector3f screen;
    // Reverses the mapping in UnprojectScreenPoint: -0.5 in a 1920 wide viewport starting at 0
    // gives 0.5 * 1920 * 0.5 = 480.
    screen.x = viewport.x + (clip.x / clip.w + 1.0f) * viewport.width * 0.5f;
    screen.y = viewport.y + (clip.y / clip.w + 1.0f) * viewport.height * 0.5f;
    // Distance along the view axis in world units, not clip depth, so the result can be handed
    // straight to ScreenToWorldPoint.
    screen.z = -Dot(worldPoint - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    if (ok != nullptr)
        *ok = true;
    return screen;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& worldPoint) const
{
    // The ok flag is not asked for, so a point in the camera plane is converted as if it were
    // screen point (0, 0, 0).
    const Vector3f screen = WorldToScreenPoint(worldPoint);
    return ScreenToViewportPoint(screen);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& screenPoint) const
{
    const Rectf pixels = GetPixelRect();
    // An empty rect would divide by zero; x and y become 0 and the distance is kept.
    if (pixels.width == 0.0f || pixels.height == 0.0f)
        return Vector3f(0.0f, 0.0f, screenPoint.z);
    return Vector3f((screenPoint.x - pixels.x) / pixels.width, (screenPoint.y - pixels.y) / pixels.height, screenPoint.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& viewportPoint) const
{
    const Rectf pixels = GetPixelRect();
    // In a rect at (960, 0) of 960x1080 pixels, (0.25, 0.5) becomes (1200, 540). The distance in z
    // passes through unchanged, which ViewportToWorldPoint relies on.
    return Vector3f(pixels.x + viewportPoint.x * pixels.width, pixels.y + viewportPoint.y * pixels.height, viewportPoint.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewportPoint) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(viewportPoint));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& viewportPoint) const
{
    Matrix4x4f clipToCamera;
    // Only the projection is inverted, without the view, so the result is relative to the camera
    // and does not change when it moves.
    InvertMatrixGaussJordan(GetProjectionMatrix(), clipToCamera);
    const float ndcZ = m_FarClip != 0.0f ? 2.0f * ((viewportPoint.z - m_NearClip) / m_FarClip) - 1.0f : -1.0f;
    const Vector4f h = clipToCamera.MultiplyVector4(Vector4f(2.0f * viewportPoint.x - 1.0f, 2.0f * viewportPoint.y - 1.0f, ndcZ, 1.0f));
    // Without a usable w there is nothing to divide by, so the point on the view axis at the given
    // depth is returned.
    if (std::fabs(h.w) <= kMinimumW)
        return Vector3f(0.0f, 0.0f, viewportPoint.z);
    return Vector3f(h.x / h.w, h.y / h.w, viewportPoint.z);
}

// Unprojects the rect's two lower corners at the far distance and measures between them. A 90
// degree view with aspect 1 and far 100 gives 200. With an empty viewport both points are zero,
// and so is the width.
float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf pixels = GetPixelRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(pixels.x, pixels.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(pixels.x + pixels.width, pixels.y, m_FarClip));
    return Magnitude(right - left);
}
