#pragma once

#include <cmath>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GUIStyle.h"
#include "Scripts/EngineApi/Rendering/Display.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"
#include "Scripts/UI/Layout/LayoutChildCache.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace TavixEngine::UI
{
// Sizes and places the direct children of its rect: gathers those that take part, keeps the totals it
// reports to its own parent, and places children from its top-left corner.
class LayoutGroupBase : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(LayoutGroupBase, EventSystems::UiBehaviourBase)

public:
    using RectList = System::Collections::Generic::List<RectTransform*>;
    // The mask of what a group drives on a child; the tracker ignores masks here, so none is spelled out.
    static constexpr int32_t kDrivenPlacement = 0;

    LayoutGroupBase();

    RectOffset* GetPadding() { return padding; }
    void SetPadding(RectOffset* value);
    int32_t GetChildAnchor() { return childAnchor; }
    void SetChildAnchor(int32_t value) { AssignAndRelayout(childAnchor, value); }
    RectTransform* GetCachedRect();
    RectList* GetLayoutChildren() { return layoutChildren; }

    // LayoutSizeSource and LayoutContainer; the subclasses add their passes.
    void ComputeWidthInputs() { CollectLayoutChildren(); }
    void ComputeHeightInputs() {}
    void ArrangeWidths() {}
    void ArrangeHeights() {}
    float get_minimumWidth() { return totalMinimum.x; }
    float get_desiredWidth() { return totalDesired.x; }
    float get_growWidth() { return totalGrow.x; }
    float get_minimumHeight() { return totalMinimum.y; }
    float get_desiredHeight() { return totalDesired.y; }
    float get_growHeight() { return totalGrow.y; }
    int32_t get_sizePriority() { return 0; }

    float GetTotalMinimum(int32_t axis) { return AxisOf(totalMinimum, axis); }
    float GetTotalDesired(int32_t axis) { return AxisOf(totalDesired, axis); }
    float GetTotalGrow(int32_t axis) { return AxisOf(totalGrow, axis); }
    void SetAxisTotals(float minimum, float desired, float grow, int32_t axis);
    float ComputeLeadingOffset(int32_t axis, float requiredSpace);
    float AnchorFraction(int32_t axis);
    void PlaceChild(RectTransform* child, int32_t axis, float pos, float size);
    void PlaceChildKeepSize(RectTransform* child, int32_t axis, float pos);
    void RequestRelayout();
    bool IsOutermostContainer();
    void CollectLayoutChildren();
    // A child's sizes on the axis: its own size when the group does not size it, else what layout asks.
    static ChildSizes MeasureChild(RectTransform* child, int32_t axis, bool controlSize, bool forceExpand);
    // The same for one of the children listed, found from the cursor on (LayoutChildCache::ViewFrom).
    static ChildSizes MeasureChild(const LayoutChildCache::Children& children, int32_t& cursor, RectTransform* child, int32_t axis,
                                   bool controlSize, bool forceExpand);
    // The group rectangle's size on the axis.
    float RectSize(int32_t axis);
    // RectSize as it would answer now, read again only once some rectangle changed since the last read
    // (or the group's rect is gone); a first ask reads it.
    struct KeptRectSize
    {
        float size = 0.0f;
        uint64_t edits = ~uint64_t(0);
    };
    float RectSizeKept(int32_t axis, KeptRectSize& kept);
    // ComputeLeadingOffset for the rectangle size given.
    float LeadingOffsetIn(int32_t axis, float requiredSpace, float rectSize);
    float LeadingPadding(int32_t axis) { return static_cast<float>(axis == 0 ? padding->get_left() : padding->get_top()); }
    float PaddingSum(int32_t axis) { return static_cast<float>(axis == 0 ? padding->get_horizontal() : padding->get_vertical()); }

    void OnEnable() { RequestRelayout(); }
    void OnDisable();
    void OnDidApplyAnimationProperties() { RequestRelayout(); }
    void OnRectTransformDimensionsChange();
    void OnTransformChildrenChanged() { RequestRelayout(); }
    VortanCoroutine RelayoutAfterFrame(RectTransform* rect);

    static float AxisOf(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
    // A setting a script made NaN or infinite counts as zero, so it never reaches a child.
    static float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }
    static Vector2 FiniteOrZero(Vector2 v) { return Vector2(FiniteOrZero(v.x), FiniteOrZero(v.y)); }
    static float SizeDeltaOn(RectTransform* rect, int32_t axis);

    RectOffset* padding;
    int32_t childAnchor = 0; // the engine's text anchor
    RectTransform* cachedRect = nullptr;
    Vector2 totalMinimum{};
    Vector2 totalDesired{};
    Vector2 totalGrow{};
    RectList* layoutChildren;
    // The engine's driven-properties tracker: its operations do nothing in the running game.
    DrivenPropertyTracker drivenTracker;

protected:
    template <class T>
    void AssignAndRelayout(T& field, T value)
    {
        if (EventSystems::ValueAssign::AssignValueIfChanged(field, value))
            RequestRelayout();
    }
};

// Lines its children up along one axis and shares the length out by their minimum, desired and grow
// sizes.
class LinearLayoutGroup : public LayoutGroupBase
{
    VORTAN_CLASS(LinearLayoutGroup, LayoutGroupBase)

public:
    // Per child: minimum, desired and grow size (x, y, z) on one axis.
    using MeasuredList = System::Collections::Generic::List<Vector3>;

    LinearLayoutGroup() : measuredWidths(MeasuredList::New()), measuredHeights(MeasuredList::New()) {}

    float GetItemGap() { return itemGap; }
    void SetItemGap(float value) { AssignAndRelayout(itemGap, value); }
    bool GetExpandChildWidth() { return expandChildWidth; }
    void SetExpandChildWidth(bool value) { AssignAndRelayout(expandChildWidth, value); }
    bool GetExpandChildHeight() { return expandChildHeight; }
    void SetExpandChildHeight(bool value) { AssignAndRelayout(expandChildHeight, value); }
    bool GetSizeChildWidth() { return sizeChildWidth; }
    void SetSizeChildWidth(bool value) { AssignAndRelayout(sizeChildWidth, value); }
    bool GetSizeChildHeight() { return sizeChildHeight; }
    void SetSizeChildHeight(bool value) { AssignAndRelayout(sizeChildHeight, value); }

    void ComputeAxisTotals(int32_t axis, bool vertical);
    void ArrangeAxis(int32_t axis, bool vertical);

    float itemGap = 0.0f;
    bool expandChildWidth = true;
    bool expandChildHeight = true;
    bool sizeChildWidth = true;
    bool sizeChildHeight = true;
    // The sizes the totals pass measured, read again by the arrangement of the same axis: nothing the
    // children state changes between the two, and each measure asks every child's components.
    MeasuredList* measuredWidths;
    MeasuredList* measuredHeights;

private:
    MeasuredList* MeasuredOn(int32_t axis) { return axis == 0 ? measuredWidths : measuredHeights; }
    float GapInUse() { return FiniteOrZero(itemGap); }
    ChildSizes MeasuredChild(int32_t axis, int32_t index);
    bool SizesOn(int32_t axis) { return axis == 0 ? sizeChildWidth : sizeChildHeight; }
    bool ExpandsOn(int32_t axis) { return axis == 0 ? expandChildWidth : expandChildHeight; }
};

class HorizontalLayoutGroup : public LinearLayoutGroup
{
    VORTAN_CLASS(HorizontalLayoutGroup, LinearLayoutGroup)

public:
    HorizontalLayoutGroup() {}

    void ComputeWidthInputs();
    void ComputeHeightInputs() { ComputeAxisTotals(1, false); }
    void ArrangeWidths() { ArrangeAxis(0, false); }
    void ArrangeHeights() { ArrangeAxis(1, false); }
};

class VerticalLayoutGroup : public LinearLayoutGroup
{
    VORTAN_CLASS(VerticalLayoutGroup, LinearLayoutGroup)

public:
    VerticalLayoutGroup() {}

    void ComputeWidthInputs();
    void ComputeHeightInputs() { ComputeAxisTotals(1, true); }
    void ArrangeWidths() { ArrangeAxis(0, true); }
    void ArrangeHeights() { ArrangeAxis(1, true); }
};
} // namespace TavixEngine::UI
