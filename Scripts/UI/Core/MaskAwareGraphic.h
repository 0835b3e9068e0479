#pragma once

#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/RectClipping.h"

namespace TavixEngine::UI
{
// Fired with the new cull state when a rect mask culls or un-culls a graphic.
class CullStateChangedEvent : public TavixEngine::Events::ScriptEventOf<bool>
{
    VORTAN_CLASS(CullStateChangedEvent, TavixEngine::Events::ScriptEventOf<bool>)

public:
    CullStateChangedEvent() {}
};

// The graphic that rect masks clip and cull: images, raw images and text derive from it.
class MaskAwareGraphic : public Graphic
{
    VORTAN_CLASS(MaskAwareGraphic, Graphic)

public:
    MaskAwareGraphic();

    bool GetTakesPartInMasking() { return takesPartInMasking; }
    void SetTakesPartInMasking(bool value);
    CullStateChangedEvent* get_onCullChanged() { return onCullChanged; }
    void set_onCullChanged(CullStateChangedEvent* value) { onCullChanged = value; }

    // The stencil-testing variant of the base under live masks.
    Material* OverrideMaterial(Material* baseMaterial);
    void RefreshMasking();

    // IClipTarget.
    GameObject* GetGameObject() { return get_gameObject(); }
    void RefreshClipParent() { FindClipParent(); }
    void CullAgainst(Rect clipRect, bool validRect);
    void SetClipRect(Rect clipRect, bool validRect);

    // The rect transform's corners in the root canvas's space.
    Rect GetClipRectInRootCanvas();
    void UpdateCullState(bool cull);
    void FindClipParent();

    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();

    bool takesPartInMasking = true;
    CullStateChangedEvent* onCullChanged;
    bool stencilDirty = true;
    Material* stencilMaterial = nullptr;
    RectMask2D* clipParent = nullptr;
    int32_t stencilDepth = 0;
    System::ArrayOf<Vector3>* m_Corners;

private:
    void HierarchyChanged();
};
} // namespace TavixEngine::UI
