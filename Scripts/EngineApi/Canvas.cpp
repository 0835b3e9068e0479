/*
 * Registers the WillRenderCanvases, Canvas and CanvasGroup script types with the runtime and
 * implements their methods. The property accessors forward through VortanCallInternal to engine
 * bindings, so no per-instance state is kept on this side. The one piece of shared state is the
 * static willRenderCanvases chain: add and remove publish a new chain by compare-and-swap, and
 * SendWillRenderCanvases reads the chain once and invokes what it found. Listeners must therefore
 * be added before a send starts if they are to run in it.
 */
#include "Scripts/EngineApi/Canvas.h"

#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Runtime/Vortan/InternalCalls/CanvasBindings.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Camera.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::WillRenderCanvases, kImage, "TavixEngine", "WillRenderCanvases",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Canvas, TavixEngine::kImage, "TavixEngine", "Canvas", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(willRenderCanvases, kVortanFieldAttrPrivate);
    // SpecialName marks property and event accessors; ordinary methods such as ForceCanvasUpdate
    // are registered without it. A new accessor should follow the same split.
    VORTAN_METHOD(get_renderMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_isRootCanvas, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_worldCamera, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_scaleFactor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_scaleFactor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_referencePixelsPerUnit, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_referencePixelsPerUnit, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_pixelPerfect, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_renderOrder, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_overrideSorting, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_overrideSorting, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sortingOrder, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_sortingOrder, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_targetDisplay, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sortingLayerID, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_sortingLayerID, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_rootCanvas, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetDefaultCanvasMaterial, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetETC1SupportedCanvasMaterial, kVortanMethodAttrPublic);
    VORTAN_METHOD(add_willRenderCanvases, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(remove_willRenderCanvases, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Private to scripts although the C++ declaration is public. The engine looks it up by name,
    // so renaming the method also breaks that lookup.
    VORTAN_METHOD(SendWillRenderCanvases, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ForceCanvasUpdate, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::CanvasGroup, TavixEngine::kImage, "TavixEngine", "CanvasGroup",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_alpha, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_alpha, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_interactable, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_blocksRaycasts, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_ignoreParentGroups, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(AcceptsRaycastAt, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

WillRenderCanvases* Canvas::willRenderCanvases = nullptr;

// Nothing is cached here: each getter call crosses into the engine and returns its current value,
// so a loop should keep the result in a local.
int32_t Canvas::get_renderMode() { return VortanCallInternal<Canvas_get_renderMode>(this); }
bool Canvas::get_isRootCanvas() { return VortanCallInternal<Canvas_get_isRootCanvas>(this); }
// The static_cast makes no runtime check; it relies on the binding giving back a Camera or null,
// and null stays null.
Camera* Canvas::get_worldCamera() { return static_cast<Camera*>(VortanCallInternal<Canvas_get_worldCamera>(this)); }
float Canvas::get_scaleFactor() { return VortanCallInternal<Canvas_get_scaleFactor>(this); }
// The value is passed on as it comes. None of the setters in this group checks a range.
void Canvas::set_scaleFactor(float value) { VortanCallInternal<Canvas_set_scaleFactor>(this, value); }
float Canvas::get_referencePixelsPerUnit() { return VortanCallInternal<Canvas_get_referencePixelsPerUnit>(this); }
void Canvas::set_referencePixelsPerUnit(float value) { VortanCallInternal<Canvas_set_referencePixelsPerUnit>(this, value); }
bool Canvas::get_pixelPerfect() { return VortanCallInternal<Canvas_get_pixelPerfect>(this); }
int32_t Canvas::get_renderOrder() { return VortanCallInternal<Canvas_get_renderOrder>(this); }
bool Canvas::get_overrideSorting() { return VortanCallInternal<Canvas_get_overrideSorting>(this); }
void Canvas::set_overrideSorting(bool value) { VortanCallInternal<Canvas_set_overrideSorting>(this, value); }
int32_t Canvas::get_sortingOrder() { return VortanCallInternal<Canvas_get_sortingOrder>(this); }
void Canvas::set_sortingOrder(int32_t value) { VortanCallInternal<Canvas_set_sortingOrder>(this, value); }
int32_t Canvas::get_targetDisplay() { return VortanCallInternal<Canvas_get_targetDisplay>(this); }
int32_t Canvas::get_sortingLayerID() { return VortanCallInternal<Canvas_get_sortingLayerID>(this); }
void Canvas::set_sortingLayerID(int32_t value) { VortanCallInternal<Canvas_set_sortingLayerID>(this, value); }
Canvas* Canvas::get_rootCanvas() { return static_cast<Canvas*>(VortanCallInternal<Canvas_get_rootCanvas>(this)); }

Material* Canvas::GetDefaultCanvasMaterial()
{
    // No instance is passed to the binding, so the answer cannot depend on a particular canvas.
    return static_cast<Material*>(VortanCallInternal<Canvas_GetDefaultCanvasMaterial>());
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return static_cast<Material*>(VortanCallInternal<Canvas_GetETC1SupportedCanvasMaterial>());
}

// Safe to retry because a pass changes nothing until its swap succeeds. Example: two threads
// adding A and B both read null; the first publishes A, the second finds A instead of null, goes
// round again and publishes A followed by B. A plain store would have lost A.
void Canvas::add_willRenderCanvases(WillRenderCanvases* handler)
{
    for (;;)
    {
        WillRenderCanvases* current = willRenderCanvases;
        // Combine leaves the existing chain untouched and returns the chain to publish; with no
        // current chain that is the handler itself. It returns the base delegate type, hence the
        // cast back.
        auto* next = VortanCast<WillRenderCanvases>(System::Delegate::Combine(current, handler));
        // CompareExchange takes the new value before the expected one and returns what the field
        // held beforehand. Getting current back means the swap took place; anything else means
        // another thread got in first.
        if (System::Threading::Interlocked::CompareExchange(&willRenderCanvases, next, current) == current)
            return;
    }
}

void Canvas::remove_willRenderCanvases(WillRenderCanvases* handler)
{
    for (;;)
    {
        WillRenderCanvases* current = willRenderCanvases;
        // Remove takes out the last matching entry. An unknown handler gives back the same chain,
        // so the swap changes nothing and the loop ends; removing the only handler gives null,
        // which SendWillRenderCanvases treats as no listeners.
        auto* next = VortanCast<WillRenderCanvases>(System::Delegate::Remove(current, handler));
        if (System::Threading::Interlocked::CompareExchange(&willRenderCanvases, next, current) == current)
            return;
    }
}

void Canvas::SendWillRenderCanvases()
{
    // The field is read once into a local, because a concurrent remove could set it to null
    // between the test and the call. The cost is that a handler removed during a send may still
    // run in it.
    if (WillRenderCanvases* handlers = willRenderCanvases)
        handlers->Invoke();
}

float CanvasGroup::get_alpha() { return VortanCallInternal<CanvasGroup_get_alpha>(this); }
void CanvasGroup::set_alpha(float value) { VortanCallInternal<CanvasGroup_set_alpha>(this, value); }
bool CanvasGroup::get_interactable() { return VortanCallInternal<CanvasGroup_get_interactable>(this); }
bool CanvasGroup::get_blocksRaycasts() { return VortanCallInternal<CanvasGroup_get_blocksRaycasts>(this); }
bool CanvasGroup::get_ignoreParentGroups() { return VortanCallInternal<CanvasGroup_get_ignoreParentGroups>(this); }

bool CanvasGroup::AcceptsRaycastAt(Vector2, Camera*)
{
    // Only this flag decides: alpha and the interactable setting play no part, so a group with
    // alpha 0 still accepts the raycast while the flag is on.
    return get_blocksRaycasts();
}
