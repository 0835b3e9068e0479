/*
 * Holds hand-set sizes for one UI element, with a flag that lets a layout group leave it out. The
 * getters return the stored fields, so nothing is measured here. Enabling, disabling, animating or
 * reparenting the element leads to MarkLayoutChanged.
 */
#pragma once

#include <cstdint>

#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::UI
{
// Sizes of one element set by hand; they outrank what drawables and groups state.
class LayoutElement : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(LayoutElement, EventSystems::UiBehaviourBase)

public:
    // One above the 0 that LayoutGroupBase reports, so these sizes can win on an object that
    // carries both.
    static constexpr int32_t kSizePriority = 1;

    bool get_excludeFromLayout() { return excludeFromLayout; }
    void set_excludeFromLayout(bool value);
    float get_minimumWidth() { return minimumWidth; }
    void set_minimumWidth(float value);
    float get_minimumHeight() { return minimumHeight; }
    void set_minimumHeight(float value);
    float get_desiredWidth() { return desiredWidth; }
    void set_desiredWidth(float value);
    float get_desiredHeight() { return desiredHeight; }
    void set_desiredHeight(float value);
    float get_growWidth() { return growWidth; }
    void set_growWidth(float value);
    float get_growHeight() { return growHeight; }
    void set_growHeight(float value);
    int32_t get_sizePriority() { return kSizePriority; }

    // Empty because the sizes are set directly and do not depend on children.
    void ComputeWidthInputs() {}
    void ComputeHeightInputs() {}

    void OnEnable() { MarkLayoutChanged(); }
    void OnTransformParentChanged() { MarkLayoutChanged(); }
    void OnDisable() { MarkLayoutChanged(); }
    void OnDidApplyAnimationProperties() { MarkLayoutChanged(); }
    // Marks while the old parent is still in place; OnTransformParentChanged marks again under the
    // new one.
    void OnBeforeTransformParentChanged() { MarkLayoutChanged(); }
    void MarkLayoutChanged();

    bool excludeFromLayout = false;
    float minimumWidth = -1.0f;
    float minimumHeight = -1.0f;
    float desiredWidth = -1.0f;
    float desiredHeight = -1.0f;
    float growWidth = -1.0f;
    float growHeight = -1.0f;

private:
    template <class T>
    void Assign(T& field, T value);
};
} // namespace TavixEngine::UI
