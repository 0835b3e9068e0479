/*
 * Declares two components that size their own rect, one from its content and one from a ratio, and
 * the enums that select their modes. The content fitter acts when the layout pass calls its
 * arrange methods, the ratio fitter as soon as a setting or the rect changes.
 */
#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace TavixEngine::UI
{
// Chosen separately for width and height.
enum class SizeFit : int32_t
{
    FitNone = 0,
    FitMinimum = 1,
    FitDesired = 2,
};
enum class AspectRule : int32_t
{
    AspectOff = 0,
    AspectHeightFromWidth = 1,
    AspectWidthFromHeight = 2,
    // The largest rect of the ratio that fits in the parent, centred when the pivot is central.
    AspectInsideParent = 3,
    // The smallest rect of the ratio that leaves no part of the parent uncovered; it may reach
    // beyond it.
    AspectCoverParent = 4,
};
} // namespace TavixEngine::UI
VORTAN_DECLARE_ENUM(TavixEngine::UI::SizeFit)
VORTAN_DECLARE_ENUM(TavixEngine::UI::AspectRule)

namespace TavixEngine::UI
{
// Sizes its own rect to the minimum or desired size the layout queries report for it.
class ContentSizeFitter : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(ContentSizeFitter, EventSystems::UiBehaviourBase)

public:
    ContentSizeFitter() {}

    SizeFit GetFitX() { return fitX; }
    void SetFitX(SizeFit value);
    SizeFit GetFitY() { return fitY; }
    void SetFitY(SizeFit value);

    // Axis 0 is the width; other values mean the height.
    void FitAxis(int32_t axis);
    void RequestRefit();
    void ArrangeWidths() { FitAxis(0); }
    void ArrangeHeights() { FitAxis(1); }

    void OnEnable() { RequestRefit(); }
    void OnDisable();
    void OnRectTransformDimensionsChange() { RequestRefit(); }

    RectTransform* OwnRect();

    SizeFit fitX = SizeFit::FitNone;
    SizeFit fitY = SizeFit::FitNone;
    RectTransform* cachedRect = nullptr;
};

// Keeps its rect at a width-to-height ratio: from its own width or height, or inside or covering its
// parent's rectangle.
class AspectRatioFitter : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(AspectRatioFitter, EventSystems::UiBehaviourBase)

public:
    AspectRatioFitter() {}

    AspectRule GetAspectRule() { return aspectRule; }
    void SetAspectRule(AspectRule value);
    float GetRatio() { return ratio; }
    void SetRatio(float value);

    void UpdateShape();
    Vector2 ParentSize();
    float SizeDeltaFor(float size, int32_t axis);
    // Empty because UpdateShape has already set the size outside the layout pass.
    void ArrangeWidths() {}
    void ArrangeHeights() {}

    void OnEnable() { UpdateShape(); }
    void OnDisable();
    void OnRectTransformDimensionsChange() { UpdateShape(); }

    RectTransform* OwnRect();

    AspectRule aspectRule = AspectRule::AspectOff;
    // Width divided by height. UpdateShape does nothing while this is zero, negative or not
    // finite.
    float ratio = 1.0f;
    RectTransform* cachedRect = nullptr;
};
} // namespace TavixEngine::UI
