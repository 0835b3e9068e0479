/*
 * Resizes a UI element's own rect, either to the size its content asks for or to a fixed
 * width-to-height ratio. ContentSizeFitter does its work inside the layout pass: setters and hooks
 * merely mark the rect for rebuild, and the arrange calls then apply the size one axis at a time.
 * AspectRatioFitter reshapes the rect at once from its setters and hooks and leaves the arrange
 * calls empty. Both look up their RectTransform on demand and keep it in a cached pointer.
 */
#include "Scripts/UI/Layout/LayoutFitters.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
// Takes the cache by reference so that a fresh lookup is stored in the caller's own field.
RectTransform* CachedOwnRect(Component* owner, RectTransform*& cache)
{
    // Tests for a live object, not just a null pointer, so a cached rect that has since been
    // destroyed is looked up again.
    if (!TavixEngine::Object::IsAlive(cache))
        cache = VortanAs<RectTransform>(owner->get_transform());
    return cache;
}

RectTransform::Axis AxisOf(int32_t axis)
{
    return axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical;
}
} // namespace

VORTAN_ENUM_BEGIN(SizeFit, UI::kImage, "TavixEngine.UI", "SizeFit", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(FitNone);
    VORTAN_ENUM_VALUE(FitMinimum);
    VORTAN_ENUM_VALUE(FitDesired);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(AspectRule, UI::kImage, "TavixEngine.UI", "AspectRule", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(AspectOff);
    VORTAN_ENUM_VALUE(AspectHeightFromWidth);
    VORTAN_ENUM_VALUE(AspectWidthFromHeight);
    VORTAN_ENUM_VALUE(AspectInsideParent);
    VORTAN_ENUM_VALUE(AspectCoverParent);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(ContentSizeFitter, UI::kImage, "TavixEngine.UI", "ContentSizeFitter", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Content Size Fitter");
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_IMPLEMENTS(SelfLayoutArranger);
    // Both fit modes are serialized, while cachedRect is not: OwnRect can find it again at any
    // time.
    VORTAN_FIELD(fitX, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(fitY, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(cachedRect, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetFitX, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFitX, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFitY, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFitY, kVortanMethodAttrPublic);
    VORTAN_METHOD(FitAxis, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RequestRefit, kVortanMethodAttrFamily);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AspectRatioFitter, UI::kImage, "TavixEngine.UI", "AspectRatioFitter", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Aspect Ratio Fitter");
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_IMPLEMENTS(SelfLayoutArranger);
    VORTAN_FIELD(aspectRule, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(ratio, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(cachedRect, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetAspectRule, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAspectRule, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetRatio, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetRatio, kVortanMethodAttrPublic);
    VORTAN_METHOD(UpdateShape, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ParentSize, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SizeDeltaFor, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
VORTAN_CLASS_END()

// --- ContentSizeFitter ------------------------------------------------------------------------------
RectTransform* ContentSizeFitter::OwnRect()
{
    return CachedOwnRect(this, cachedRect);
}

// A value equal to the current one asks for no rebuild; the size itself changes later, when the
// layout pass calls ArrangeWidths.
void ContentSizeFitter::SetFitX(SizeFit value)
{
    if (EventSystems::ValueAssign::AssignValueIfChanged(fitX, value))
        RequestRefit();
}

void ContentSizeFitter::SetFitY(SizeFit value)
{
    if (EventSystems::ValueAssign::AssignValueIfChanged(fitY, value))
        RequestRefit();
}

void ContentSizeFitter::FitAxis(int32_t axis)
{
    const SizeFit fit = axis == 0 ? fitX : fitY;
    // FitNone leaves this axis as it is, so one axis can be fitted while the other stays under
    // manual or parent control.
    if (fit == SizeFit::FitNone)
        return;
    RectTransform* rect = OwnRect();
    const float size = fit == SizeFit::FitMinimum ? LayoutQuery::GetMinimumSize(rect, axis) : LayoutQuery::GetDesiredSize(rect, axis);
    // Goes through the anchors so that the rect ends up at this size even when it is stretched
    // with its parent.
    rect->SetSizeWithCurrentAnchors(AxisOf(axis), size);
}

void ContentSizeFitter::RequestRefit()
{
    // Setters can run on a component that is not live; the value is stored then, and OnEnable asks
    // for the refit later.
    if (IsLiveOf(this))
        LayoutRebuildJob::MarkForRebuild(OwnRect());
}

void ContentSizeFitter::OnDisable()
{
    // Marks directly, without the IsLiveOf test in RequestRefit, because a component being
    // switched off must still get its rect laid out once more.
    LayoutRebuildJob::MarkForRebuild(OwnRect());
}

// --- AspectRatioFitter ------------------------------------------------------------------------------
RectTransform* AspectRatioFitter::OwnRect()
{
    return CachedOwnRect(this, cachedRect);
}

// Applies the new rule immediately. Switching to AspectOff changes nothing on the rect: it keeps
// the last shape and anchors it was given.
void AspectRatioFitter::SetAspectRule(AspectRule value)
{
    if (EventSystems::ValueAssign::AssignValueIfChanged(aspectRule, value))
        UpdateShape();
}

void AspectRatioFitter::SetRatio(float value)
{
    if (EventSystems::ValueAssign::AssignValueIfChanged(ratio, value))
        UpdateShape();
}

Vector2 AspectRatioFitter::ParentSize()
{
    auto* parent = VortanAs<RectTransform>(get_transform()->GetParent());
    // A parent that is missing or has no RectTransform counts as a zero-sized area.
    return parent != nullptr ? parent->get_rect().GetSize() : Vector2(0.0f, 0.0f);
}

// Turns a wanted size into the sizeDelta that produces it, since sizeDelta is added to the span
// between the anchors. With a parent 200 wide and anchors from 0 to 1, a wanted width of 300 gives
// 300 - 200 * 1 = 100; with both anchors at one point it gives 300.
float AspectRatioFitter::SizeDeltaFor(float size, int32_t axis)
{
    RectTransform* rect = OwnRect();
    const float parent = axis == 0 ? ParentSize().x : ParentSize().y;
    const float anchored = axis == 0 ? rect->get_anchorMax().x - rect->get_anchorMin().x : rect->get_anchorMax().y - rect->get_anchorMin().y;
    return size - parent * anchored;
}

// Runs again whenever the rect's dimensions change, so each rule derives its result from something
// it does not write: the other axis or the parent. Repeating it gives the same shape.
void AspectRatioFitter::UpdateShape()
{
    // A ratio of 0 or one that is not finite would make the rect infinite.
    if (!IsLiveOf(this) || !(ratio > 0.0f) || !std::isfinite(ratio))
        return;
    RectTransform* rect = OwnRect();
    switch (aspectRule)
    {
    case AspectRule::AspectHeightFromWidth:
        // Ratio is width over height, so the height is the width divided by it: 200 wide at ratio
        // 2 gives 100.
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().GetWidth() / ratio);
        break;
    case AspectRule::AspectWidthFromHeight:
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().GetHeight() * ratio);
        break;
    case AspectRule::AspectInsideParent:
    case AspectRule::AspectCoverParent:
    {
        // Stretches the rect over the whole parent first. SizeDeltaFor reads these anchors back,
        // so they have to be set before it is called.
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(1.0f, 1.0f));
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        Vector2 sizeDelta(0.0f, 0.0f);
        const Vector2 parent = ParentSize();
        // Chooses which axis departs from the parent's size. With a 400x200 parent and ratio 1,
        // 200 < 400 holds: inside, the width is set to 200 (delta 200 - 400 = -200), giving
        // 200x200; covering, the height is set to 400 (delta 400 - 200 = 200), giving 400x400.
        if ((parent.y * ratio < parent.x) != (aspectRule == AspectRule::AspectInsideParent))
            sizeDelta.y = SizeDeltaFor(parent.x / ratio, 1);
        else
            sizeDelta.x = SizeDeltaFor(parent.y * ratio, 0);
        // The axis not chosen keeps a delta of 0 and so matches the parent exactly.
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    default: break;
    }
}

void AspectRatioFitter::OnDisable()
{
    LayoutRebuildJob::MarkForRebuild(OwnRect());
}
