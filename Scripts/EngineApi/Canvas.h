#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Vector2.h"

namespace TavixEngine
{
class Camera;
class Material;

// Called before the canvases build their batches.
class WillRenderCanvases : public System::MulticastDelegate
{
    VORTAN_CLASS(WillRenderCanvases, System::MulticastDelegate)

public:
    void Invoke() { VortanDelegateCall<void>(this); }
};

// The script side of a UI canvas: its state lives in the engine's canvas. The engine calls
// SendWillRenderCanvases by name once per frame before the canvases build their batches, and the
// listeners (the UI framework's layout and graphics rebuilds) run.
class Canvas : public Behaviour
{
    VORTAN_CLASS(Canvas, Behaviour)

public:
    int32_t get_renderMode();
    bool get_isRootCanvas();
    Camera* get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    Canvas* get_rootCanvas();
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    // Lock-free: combine or remove, published by compare-and-swap against the value read.
    static void add_willRenderCanvases(WillRenderCanvases* handler);
    static void remove_willRenderCanvases(WillRenderCanvases* handler);
    // A handler that raises stops the rest; the exception goes back to the caller.
    static void SendWillRenderCanvases();
    static void ForceCanvasUpdate() { SendWillRenderCanvases(); }

    static WillRenderCanvases* willRenderCanvases;
};

// Alpha and interaction settings of a UI subtree.
class CanvasGroup : public Component
{
    VORTAN_CLASS(CanvasGroup, Component)

public:
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // The raycast filter's answer: the point and the camera are not consulted.
    bool AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera);
};
} // namespace TavixEngine
