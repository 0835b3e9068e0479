#pragma once

#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::UI
{
// A graphic that masking re-reads when the masks above it change.
class IMaskTarget : public System::Object
{
    VORTAN_CLASS(IMaskTarget, System::Object)

public:
    static void RefreshMaskingOf(Component* target);
};

// Hides what lies below it outside its graphic's shape through the stencil buffer.
class Mask : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(Mask, EventSystems::UiBehaviourBase)

public:
    // Masks nested deeper than this have no stencil bit left.
    static constexpr int32_t kDepthLimit = 8;

    Mask() {}

    bool IsMaskActive();
    void OnSiblingGraphicEnabledDisabled() {}
    bool IsHitLocationValid(Vector2 screenPoint, Camera* eventCamera);
    Material* OverrideMaterial(Material* baseMaterial);
    bool GetShowMaskGraphic() { return showMaskGraphic; }
    void SetShowMaskGraphic(bool value);
    Graphic* GetGraphic();
    RectTransform* GetRectTransform();

    void OnEnable();
    void OnDisable();

    bool showMaskGraphic = true;
    RectTransform* m_RectTransform = nullptr;
    Graphic* m_Graphic = nullptr;
    Material* maskMaterial = nullptr;
    Material* unmaskMaterial = nullptr;
};
} // namespace TavixEngine::UI
