// A screen-space canvas drives its own rect transform: it covers the target display (overlay) or the
// camera's view at the plane distance (camera), and a camera canvas stands in front of its camera.
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
// A local z this far from 0 is pulled back into the screen plane.
constexpr float kOverlayDepthTolerance = 1e-6f;
constexpr double kPi = 3.1415927;

CanvasDisplaySizeSource g_DisplaySizeSource = nullptr;

struct ScreenSize
{
    float width;
    float height;
};

// Display index at least 1 and present: its size; otherwise the main screen's.
ScreenSize TargetDisplaySize(int display)
{
    int width = 0;
    int height = 0;
    if (display >= 1 && g_DisplaySizeSource != nullptr && g_DisplaySizeSource(display, width, height))
        return ScreenSize{float(width), float(height)};
    if (const ScreenManager* screen = GetScreenManagerPtr())
        return ScreenSize{float(screen->GetWidth()), float(screen->GetHeight())};
    return ScreenSize{0.0f, 0.0f};
}

// The camera rotation applied to (0, 0, 1).
Vector3f ForwardOf(const Quaternionf& q)
{
    return Vector3f(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}
} // namespace

void GetDisplaySize(int display, float& width, float& height)
{
    const ScreenSize size = TargetDisplaySize(display);
    width = size.width;
    height = size.height;
}

void SetCanvasDisplaySizeSource(CanvasDisplaySizeSource source)
{
    g_DisplaySizeSource = source;
}

// 1. Nested and world-space canvases do not drive their rectangle.
// 2. Overlay: back into the screen plane.
// 3. Anchors at the lower left corner, pivot in the middle.
// 4. Size and the world size u of one pixel, from the camera view or the display.
// 5. Size delta in canvas units.
// 6. Camera: scale u, then in front of the camera.
// 7. Overlay: centred on the display, unrotated, scale u.
// 8. The child canvases in turn.
void Canvas::UpdateCanvasRectTransform(bool alignWithCamera)
{
    RectTransform* rect = GetRectTransform();
    if (rect != nullptr && m_ParentCanvas == nullptr && m_RenderMode <= ScreenSpaceCamera)
    {
        uint32_t changed = 0;
        const bool overlayStored = m_RenderMode <= ScreenSpaceOverlay;
        if (overlayStored)
        {
            const Vector3f position = rect->GetLocalPosition();
            if (std::fabs(position.z) > kOverlayDepthTolerance)
            {
                rect->SetLocalPosition(Vector3f(position.x, position.y, 0.0f));
                changed |= kTransformPositionChanged;
            }
        }
        rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rect->SetPivot(Vector2f(0.5f, 0.5f));

        float width = 0.0f;
        float height = 0.0f;
        float unit = m_ScaleFactor;
        const Camera* camera = GetRenderMode() == ScreenSpaceCamera ? GetWorldCameraResolved() : nullptr;
        if (camera != nullptr)
        {
            const Rectf pixels = camera->GetPixelRect();
            width = pixels.width;
            height = pixels.height;
            unit = 1.0f;
            if (height != 0.0f && !std::isnan(height))
            {
                const double viewSize = camera->GetOrthographic()
                                            ? 2.0 * double(camera->GetOrthographicSize())
                                            : 2.0 * double(m_PlaneDistance) *
                                                  std::tan(double(camera->GetFieldOfView()) * 0.5 / 360.0 * 2.0 * kPi);
                unit = float(viewSize / double(height));
            }
            unit *= m_ScaleFactor;
        }
        else
        {
            const ScreenSize size = TargetDisplaySize(m_TargetDisplay);
            width = size.width;
            height = size.height;
        }

        const Vector2f sizeDelta(width / m_ScaleFactor, height / m_ScaleFactor);
        if (!(sizeDelta == rect->GetSizeDelta()))
            rect->SetSizeDelta(sizeDelta);

        const Vector3f unitScale(unit, unit, unit);
        if (camera != nullptr)
        {
            if (!(rect->GetLocalScale() == unitScale))
            {
                rect->SetLocalScale(unitScale);
                changed |= kTransformScaleChanged;
            }
            if (alignWithCamera)
                changed |= AlignWithCameraNoted();
        }
        else
        {
            const Vector3f centre(width * 0.5f, height * 0.5f, 0.0f);
            rect->SetAnchoredPosition(Vector2f(centre.x, centre.y));
            if (!(rect->GetLocalScale() == unitScale))
                changed |= kTransformScaleChanged;
            if (!(rect->GetRotation() == Quaternionf::identity))
                changed |= kTransformRotationChanged;
            if (!(rect->GetPosition() == centre))
                changed |= kTransformPositionChanged;
            rect->SetLocalPosition(centre);
            rect->SetLocalRotation(Quaternionf::identity);
            rect->SetLocalScale(unitScale);
        }
        if (changed != 0)
            rect->SetChangedFlags(changed);
    }
    for (size_t i = 0; i < m_ChildCanvases.size(); ++i)
        m_ChildCanvases[i]->UpdateCanvasRectTransform(true);
}

uint32_t Canvas::AlignWithCameraNoted()
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != ScreenSpaceCamera)
        return 0;
    Camera* camera = GetWorldCameraResolved();
    const GameObject* cameraObject = camera != nullptr ? camera->GetGameObjectPtr() : nullptr;
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->FindTransform() : nullptr;
    Transform* own = GetTransform();
    // A canvas that carries its own camera would chase itself.
    if (cameraTransform == nullptr || own == nullptr || cameraTransform->IsChildOf(*own))
        return 0;
    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform->GetPositionAndRotation(cameraPosition, cameraRotation);
    const Vector3f target = cameraPosition + m_PlaneDistance * ForwardOf(cameraRotation);
    uint32_t changed = 0;
    if (!(own->GetPosition() == target))
    {
        own->SetPositionWithoutNotification(target);
        changed |= kTransformPositionChanged;
    }
    if (!(own->GetRotation() == cameraRotation))
    {
        own->SetRotationWithoutNotification(cameraRotation);
        changed |= kTransformRotationChanged;
    }
    return changed;
}

void Canvas::AlignWithCamera()
{
    const uint32_t changed = AlignWithCameraNoted();
    if (changed == 0)
        return;
    if (Transform* own = GetTransform())
        own->SetChangedFlags(changed);
}
} // namespace UI
