/*
 * Draws the registered GUI elements for a camera and finds the one under a screen point. Both
 * paths walk the global id set, resolve each id to a live registered element and filter by the
 * layer of its game object. Drawing first applies the queued registrations, then sorts by local z;
 * hit testing reads the set as the last draw left it and keeps the highest z. The class's
 * initialise and clean-up functions bound the lifetime of the set.
 */
#include "Runtime/Cameras/GUILayer.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GUIElement.h"
#include "Runtime/Cameras/GUIElementSet.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/ScreenManager.h"

TAVIX_IMPLEMENT_OBJECT(GUILayer, 92, .initialize = &GUILayer::InitializeClass, .cleanup = &GUILayer::CleanupClass)

namespace
{
// Layer 2 ("Ignore Raycast") is drawn but never hit.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// Holds z beside the pointer so the sort compares plain floats and does not look up the transform
// for each comparison.
struct SortedElement
{
    GUIElement* element;
    float z;
};

// The element behind the id, when it is one and stands registered now: an id that a destroyed
// element left behind may have been given to an object that is no element, or to one that was never
// registered.
GUIElement* ResolveRegisteredElement(int32_t instanceID)
{
    GUIElement* element = DynamicObjectCast<GUIElement>(FindRegisteredObject(instanceID));
    return element != nullptr && element->IsAddedToManager() ? element : nullptr;
}

bool IsInLayerMask(const GUIElement& element, uint32_t mask)
{
    const GameObject* gameObject = element.GetGameObjectPtr();
    // The & 31 keeps the shift inside the 32-bit mask, since a shift by 32 or more is undefined.
    // Layer 5 tests bit value 32. An element without a game object matches no mask.
    return gameObject != nullptr && (mask & (1u << (gameObject->GetLayer() & 31u))) != 0;
}

float LocalZ(const GUIElement& element)
{
    const GameObject* gameObject = element.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    // An element without a transform sorts as if it lay at z 0.
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}
} // namespace

void GUILayer::InitializeClass()
{
    // Until this has run GetGUIElementSet returns null, and elements that register find no queue
    // to enter.
    CreateGUIElementSet();
}

void GUILayer::CleanupClass()
{
    DestroyGUIElementSet();
}

void RenderGUILayer(GUILayer* /*layer*/, uint32_t cullingMask, ShaderPassContext& context, const Rectf& cameraPixelRect)
{
    GUIElementSet* set = GetGUIElementSet();
    if (set == nullptr)
        return;
    // Must come before the emptiness test: the first element enabled exists just in the queue
    // until this call.
    set->ApplyPendingChanges();
    if (set->GetElements().empty())
        return;

    dynamic_array<SortedElement> elements(MemoryLabel::TempAlloc);
    // The set's size is an upper bound, as ids that no longer resolve are skipped below.
    elements.reserve(set->GetElements().size());
    for (int32_t instanceID : set->GetElements())
    {
        if (GUIElement* element = ResolveRegisteredElement(instanceID))
            elements.push_back(SortedElement{element, LocalZ(*element)});
    }
    // Lower z is drawn first, so higher elements paint over it. Elements of equal z have no
    // promised order, because std::sort is not stable.
    std::sort(elements.begin(), elements.end(), [](const SortedElement& a, const SortedElement& b) { return a.z < b.z; });

    GfxDevice& device = GetGfxDevice();
    // The elements draw with sRGB writing off; the caller's setting is kept here and put back
    // after the loop.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (const SortedElement& entry : elements)
    {
        if (IsInLayerMask(*entry.element, cullingMask))
            entry.element->RenderGUIElement(cameraPixelRect, context);
    }
    device.SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector3f& screenPosition)
{
    GameObject* gameObject = GetGameObjectPtr();
    Camera* camera = gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr;
    const GUIElementSet* set = GetGUIElementSet();
    ScreenManager* screen = GetScreenManagerPtr();
    if (camera == nullptr || set == nullptr || screen == nullptr)
        return nullptr;
    const Rectf pixelRect = camera->GetPixelRect();
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones, ahead of the divisions below.
    if (!(pixelRect.width > 0.0f) || !(pixelRect.height > 0.0f))
        return nullptr;
    const float vx = (screenPosition.x - pixelRect.x) / pixelRect.width;
    const float vy = (screenPosition.y - pixelRect.y) / pixelRect.height;
    // The range is half open: with a rectangle at x 100 and width 200, x 100 gives 0 and is
    // inside, while x 300 gives 1 and is outside. NaN fails too.
    if (!(vx >= 0.0f && vx < 1.0f && vy >= 0.0f && vy < 1.0f))
        return nullptr;
    // The viewport fraction scaled by the whole screen, as the elements' rectangles were laid out.
    const float px = float(screen->GetWidth()) * vx;
    const float py = float(screen->GetHeight()) * vy;
    // Clears bit 2 from the camera's mask, so 0xFF becomes 0xFB; RenderGUILayer uses its mask
    // unchanged, which is why such elements still draw.
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;

    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    // Queued changes are not applied here. An element enabled since the last draw is not found
    // yet, while one that is no longer registered is dropped by ResolveRegisteredElement even if
    // its id is still in the set.
    for (int32_t instanceID : set->GetElements())
    {
        GUIElement* element = ResolveRegisteredElement(instanceID);
        if (element == nullptr || !IsInLayerMask(*element, mask))
            continue;
        const Rectf r = element->GetScreenRect(pixelRect);
        // The far edges are excluded, so two rectangles that share an edge do not both claim a
        // point on it. A rectangle of zero or negative size contains no point.
        if (!(r.x <= px && px < r.x + r.width && r.y <= py && py < r.y + r.height))
            continue;
        const float z = LocalZ(*element);
        // The null test lets a first hit with negative z win over the initial 0. The strict
        // comparison leaves a tie with the element met first, which is the lower instance id since
        // the set is ordered.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
