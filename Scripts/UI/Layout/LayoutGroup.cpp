/*
 * Lays out the children of a group in a row or a column. For one axis at a time, a totals pass
 * measures the children and stores the group's minimum, desired and grow sums, and an arrange pass
 * then shares the actual rect size out among them. The width totals pass also gathers the
 * participating children, so it has to come before the other three. Base-class helpers do the
 * padding, alignment and placing, while setting changes and hooks go through RequestRelayout,
 * which puts the request off when a layout pass is already running.
 */
#include "Scripts/UI/Layout/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Objects/RectTransformRectEdits.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/UI/Core/ComponentLookup.h"
#include "Scripts/UI/Layout/LayoutChildCache.h"
#include "Scripts/UI/Layout/LayoutComponentCache.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
constexpr uint32_t kProperty = kVortanMethodSlot | kVortanMethodAttrSpecialName;
// childAnchor numbers a 3x3 grid row by row: the remainder by 3 is the column, the quotient the
// row, and each step is half of the free space.
constexpr int32_t kAnchorColumns = 3;
constexpr float kAnchorStep = 0.5f;
} // namespace

VORTAN_CLASS_BEGIN(LayoutGroupBase, UI::kImage, "TavixEngine.UI", "LayoutGroupBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_IMPLEMENTS(LayoutContainer);
    VORTAN_FIELD(padding, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(childAnchor, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    // Lets data saved under the earlier name still load into childAnchor; without it such data
    // would fall back to the default.
    VORTAN_FIELD_ATTRIBUTE(childAnchor, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Alignment");
    VORTAN_FIELD(cachedRect, kVortanFieldAttrPrivate);
    VORTAN_FIELD(totalMinimum, kVortanFieldAttrPrivate);
    VORTAN_FIELD(totalDesired, kVortanFieldAttrPrivate);
    VORTAN_FIELD(totalGrow, kVortanFieldAttrPrivate);
    VORTAN_FIELD(layoutChildren, kVortanFieldAttrPrivate);
    VORTAN_FIELD(drivenTracker, kVortanFieldAttrFamily);
    VORTAN_METHOD(GetPadding, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetPadding, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetChildAnchor, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetChildAnchor, kVortanMethodAttrPublic);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
    VORTAN_METHOD(get_minimumWidth, kProperty);
    VORTAN_METHOD(get_desiredWidth, kProperty);
    VORTAN_METHOD(get_growWidth, kProperty);
    VORTAN_METHOD(get_minimumHeight, kProperty);
    VORTAN_METHOD(get_desiredHeight, kProperty);
    VORTAN_METHOD(get_growHeight, kProperty);
    VORTAN_METHOD(get_sizePriority, kProperty);
    VORTAN_METHOD(GetTotalMinimum, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetTotalDesired, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetTotalGrow, kVortanMethodAttrFamily);
    VORTAN_METHOD(SetAxisTotals, kVortanMethodAttrFamily);
    VORTAN_METHOD(ComputeLeadingOffset, kVortanMethodAttrFamily);
    VORTAN_METHOD(AnchorFraction, kVortanMethodAttrFamily);
    VORTAN_METHOD(PlaceChild, kVortanMethodAttrFamily);
    VORTAN_METHOD(PlaceChildKeepSize, kVortanMethodAttrFamily);
    VORTAN_METHOD(RequestRelayout, kVortanMethodAttrFamily);
    VORTAN_METHOD(IsOutermostContainer, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CollectLayoutChildren, kVortanMethodAttrFamily);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
    VORTAN_METHOD(OnTransformChildrenChanged, kVortanMethodHook);
    VORTAN_METHOD(RelayoutAfterFrame, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LinearLayoutGroup, UI::kImage, "TavixEngine.UI", "LinearLayoutGroup",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_FIELD(itemGap, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(expandChildWidth, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(expandChildHeight, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(sizeChildWidth, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(sizeChildHeight, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    // The lists are created once in the constructor, then cleared and refilled by each totals
    // pass.
    VORTAN_FIELD(measuredWidths, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(measuredHeights, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_METHOD(GetItemGap, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetItemGap, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetExpandChildWidth, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetExpandChildWidth, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetExpandChildHeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetExpandChildHeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetSizeChildWidth, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSizeChildWidth, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetSizeChildHeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSizeChildHeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(ComputeAxisTotals, kVortanMethodAttrFamily);
    VORTAN_METHOD(ArrangeAxis, kVortanMethodAttrFamily);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HorizontalLayoutGroup, UI::kImage, "TavixEngine.UI", "HorizontalLayoutGroup", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Horizontal Layout Group");
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(VerticalLayoutGroup, UI::kImage, "TavixEngine.UI", "VerticalLayoutGroup", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Vertical Layout Group");
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
// A value first raised to the lower bound, then cut to the upper one (the upper wins when they cross).
float RaiseThenCut(float value, float lower, float upper)
{
    // With value 10, lower 50 and upper 30, the result is 30. std::clamp is not used here because
    // it requires lower <= upper.
    return std::min(std::max(value, lower), upper);
}

// Positions are measured from the left or top edge, so they grow to the right and downward.
RectTransform::Edge LeadingEdge(int32_t axis)
{
    return axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top;
}
} // namespace

// --- LayoutGroupBase --------------------------------------------------------------------------------
LayoutGroupBase::LayoutGroupBase()
    : padding(VortanNew<RectOffset>()), layoutChildren(RectList::New())
{
}

void LayoutGroupBase::SetPadding(RectOffset* value)
{
    // An offset compares by identity: the same record edited in place asks for nothing.
    if (padding == value)
        return;
    padding = value;
    RequestRelayout();
}

RectTransform* LayoutGroupBase::GetCachedRect()
{
    // A destroyed rect fails this test as well as a null one, and is then looked up anew.
    if (!TavixEngine::Object::IsAlive(cachedRect))
        cachedRect = VortanAs<RectTransform>(get_transform());
    return cachedRect;
}

// Writes just the x or just the y part of the three totals, so the height pass leaves the width
// results in place.
void LayoutGroupBase::SetAxisTotals(float minimum, float desired, float grow, int32_t axis)
{
    Vector2* targets[] = {&totalMinimum, &totalDesired, &totalGrow};
    const float values[] = {minimum, desired, grow};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (axis == 0)
            targets[i]->x = values[i];
        else
            targets[i]->y = values[i];
    }
}

float LayoutGroupBase::RectSize(int32_t axis)
{
    const Rect rect = GetCachedRect()->get_rect();
    return axis == 0 ? rect.GetWidth() : rect.GetHeight();
}

// Gives 0, 0.5 or 1 for start, middle or end. For childAnchor 5, the horizontal step is 5 % 3 = 2,
// so 1.0 (right), and the vertical step is 5 / 3 = 1, so 0.5 (middle).
float LayoutGroupBase::AnchorFraction(int32_t axis)
{
    const int32_t step = axis == 0 ? childAnchor % kAnchorColumns : childAnchor / kAnchorColumns;
    return static_cast<float>(step) * kAnchorStep;
}

// requiredSpace must leave out the padding, which is added further down.
float LayoutGroupBase::ComputeLeadingOffset(int32_t axis, float requiredSpace)
{
    return LeadingOffsetIn(axis, requiredSpace, RectSize(axis));
}

float LayoutGroupBase::LeadingOffsetIn(int32_t axis, float requiredSpace, float rectSize)
{
    const float required = requiredSpace + PaddingSum(axis);
    const float surplus = rectSize - required;
    // Rect 200, content 100, left padding 10 of 20 in total: the surplus is 80, and a centred
    // group starts at 10 + 80 * 0.5 = 50. When the content is too large the surplus turns
    // negative: in a rect of 100 the start moves back to 10 - 10 = 0.
    return LeadingPadding(axis) + surplus * AnchorFraction(axis);
}

// The kept record does not note its axis, so one record must serve a single axis.
float LayoutGroupBase::RectSizeKept(int32_t axis, KeptRectSize& kept)
{
    const uint64_t edits = RectTransformRectEdits();
    if (edits != kept.edits || !TavixEngine::Object::IsAlive(cachedRect))
    {
        // The counter is the one taken before the read, so an edit made during the read causes
        // another read next time instead of being missed.
        kept.edits = edits;
        kept.size = RectSize(axis);
    }
    return kept.size;
}

float LayoutGroupBase::SizeDeltaOn(RectTransform* rect, int32_t axis)
{
    // This is sizeDelta, not the rect's size; the two agree when the anchors coincide on this
    // axis. For a stretched child it is the difference from the anchored span.
    const float size = AxisOf(rect->get_sizeDelta(), axis);
    // A size a script made non-finite counts as none, so it cannot spread to the siblings.
    return std::isfinite(size) ? size : 0.0f;
}

void LayoutGroupBase::PlaceChild(RectTransform* child, int32_t axis, float pos, float size)
{
    if (child == nullptr)
        return;
    drivenTracker.Add(this, child, kDrivenPlacement);
    // Sets position and size on this axis together, so the width pass and the height pass can each
    // place a child without undoing the other.
    child->SetInsetAndSizeFromParentEdge(LeadingEdge(axis), pos, size);
}

void LayoutGroupBase::PlaceChildKeepSize(RectTransform* child, int32_t axis, float pos)
{
    if (child == nullptr)
        return;
    // Passes the current size back in, which means a non-finite one is replaced by 0 here too.
    PlaceChild(child, axis, pos, SizeDeltaOn(child, axis));
}

void LayoutGroupBase::RequestRelayout()
{
    // A group that is not live asks for nothing; OnEnable makes the request when it comes back.
    if (!IsLiveOf(this))
        return;
    // The running layout pass has passed this group already: ask again in the next frame.
    if (CanvasRebuildQueue::IsRebuildingLayoutNow())
    {
        // The rect is looked up now and handed to the coroutine, which does not go back to the
        // group for it.
        VortanCoroutine routine = RelayoutAfterFrame(GetCachedRect());
        StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
        return;
    }
    LayoutRebuildJob::MarkForRebuild(GetCachedRect());
}

VortanCoroutine LayoutGroupBase::RelayoutAfterFrame(RectTransform* rect)
{
    // Yielding null waits until the next frame, so the mark is made outside the layout pass that
    // was running.
    co_yield nullptr;
    LayoutRebuildJob::MarkForRebuild(rect);
}

// Looks at the direct parent and no further: a container higher up, with a plain object in
// between, does not count.
bool LayoutGroupBase::IsOutermostContainer()
{
    Transform* parent = get_transform()->GetParent();
    if (parent == nullptr)
        return true;
    ComponentList* containers = UiListPool<Component*>::Get();
    CollectLayoutImplementers<LayoutContainer>(parent->get_gameObject(), containers);
    // The count is read before the list goes back to the pool, where another user may take and
    // refill it.
    const bool outermost = containers->get_Count() == 0;
    UiListPool<Component*>::Release(containers);
    return outermost;
}

// Rebuilds the list in child order. That order decides the placing, and the measured sizes are
// matched to it by index.
void LayoutGroupBase::CollectLayoutChildren()
{
    layoutChildren->Clear();
    const LayoutComponentCache::Use cache;
    const LayoutChildCache::Children children = LayoutChildCache::Of(GetCachedRect());
    for (int32_t i = 0; i < children.Count(); ++i)
    {
        RectTransform* child = children.At(i);
        // Inactive children take no space and leave no gap.
        if (child == nullptr || !children.GameObjectAt(i, child)->get_activeInHierarchy())
            continue;
        // Without an opt-out it takes part; with some, once one of them does not exclude it.
        const LayoutComponentCache::View components = children.ViewAt(i, child);
        // With one component that excludes the child and another that does not, the loop stops at
        // the second and the child takes part. It is left out when all its opt-outs exclude it.
        bool takesPart = !components.Has(LayoutComponentCache::kOptOut);
        for (const LayoutComponentCache::Entry& entry : components)
        {
            if (takesPart)
                break;
            // A LayoutElement is read directly through its own getter; other opt-out components go
            // through the general LayoutOptOut call.
            if ((entry.roles & LayoutComponentCache::kElementOptOut) != 0)
                takesPart = !static_cast<LayoutElement*>(entry.component)->get_excludeFromLayout();
            else if ((entry.roles & LayoutComponentCache::kOptOut) != 0)
                takesPart = !LayoutOptOut::ExcludeFromLayoutOf(entry.component);
        }
        if (takesPart)
            layoutChildren->Add(child);
    }
    drivenTracker.Clear();
}

namespace
{
// MeasureChild's steps, the layout query of a live child left to measure().
template <class Measure>
ChildSizes MeasureChildWith(RectTransform* child, int32_t axis, bool controlSize, bool forceExpand, Measure&& measure)
{
    ChildSizes sizes;
    if (!controlSize)
    {
        // Equal minimum and desired sizes mean that a child the group does not size keeps the same
        // slot however tight the space gets, apart from any grow share.
        sizes.minimum = sizes.desired = LayoutGroupBase::SizeDeltaOn(child, axis);
        sizes.grow = 0.0f;
    }
    else if (TavixEngine::Object::IsAlive(child))
    {
        // Reached for a live child alone; a destroyed one keeps the default ChildSizes, and
        // measure() is not run on it.
        sizes = measure();
    }
    // Raises the share to at least 1 but keeps a larger one, so a child asking for 3 still gets
    // three times the share of a child asking for 0. It also applies to children the group does
    // not size: their slot grows while they keep their size.
    if (forceExpand)
        sizes.grow = std::max(sizes.grow, 1.0f);
    return sizes;
}
} // namespace

ChildSizes LayoutGroupBase::MeasureChild(RectTransform* child, int32_t axis, bool controlSize, bool forceExpand)
{
    // Asks the layout query afresh, with no child list or cursor. MeasuredChild uses this form
    // when no stored sizes match.
    return MeasureChildWith(child, axis, controlSize, forceExpand, [&] { return LayoutQuery::MeasureSizes(child, axis); });
}

ChildSizes LayoutGroupBase::MeasureChild(const LayoutChildCache::Children& children, int32_t& cursor, RectTransform* child, int32_t axis,
                                         bool controlSize, bool forceExpand)
{
    return MeasureChildWith(child, axis, controlSize, forceExpand, [&] {
        const LayoutComponentCache::Use use;
        // The cursor is the caller's variable and carries over from child to child, so the
        // children should be asked for in list order.
        return MeasureLayoutSizes(children.ViewFrom(cursor, child), axis);
    });
}

void LayoutGroupBase::OnDisable()
{
    drivenTracker.Clear();
    // Marks directly, since RequestRelayout would turn the request down for a group that is no
    // longer live.
    LayoutRebuildJob::MarkForRebuild(GetCachedRect());
}

// A nested group is resized by the container around it as part of that container's own layout, so
// it makes no request of its own.
void LayoutGroupBase::OnRectTransformDimensionsChange()
{
    if (IsOutermostContainer())
        RequestRelayout();
}

// --- LinearLayoutGroup ------------------------------------------------------------------------------
void LinearLayoutGroup::ComputeAxisTotals(int32_t axis, bool vertical)
{
    const float pad = PaddingSum(axis);
    const float gap = GapInUse();
    const bool controlSize = SizesOn(axis);
    const bool forceExpand = ExpandsOn(axis);
    float minimum = pad;
    float desired = pad;
    float grow = 0.0f;
    // True when the axis runs across the line of children: the height of a row (false != true) or
    // the width of a column (true != false).
    const bool across = vertical != (axis == 1);
    MeasuredList* measured = MeasuredOn(axis);
    // Emptied before measuring, so that entry i belongs to layoutChildren item i. ArrangeAxis
    // relies on this match.
    measured->Clear();
    const LayoutComponentCache::Use use;
    // Uses the cachedRect field as it stands; CollectLayoutChildren, called in the width pass, has
    // resolved it by then.
    const LayoutChildCache::Children children = LayoutChildCache::KeptOf(cachedRect);
    int32_t cursor = 0;
    for (RectTransform* child : *layoutChildren)
    {
        const ChildSizes sizes = MeasureChild(children, cursor, child, axis, controlSize, forceExpand);
        measured->Add(Vector3(sizes.minimum, sizes.desired, sizes.grow));
        if (across)
        {
            // Across the line the children sit side by side, so the largest one decides. The
            // padding is added to each before comparing, since the running value already includes
            // it.
            minimum = std::max(sizes.minimum + pad, minimum);
            desired = std::max(sizes.desired + pad, desired);
            grow = std::max(sizes.grow, grow);
        }
        else
        {
            // Along the line the sizes add up. With padding 20, gap 5 and minimums 30 and 40 the
            // sum is 20 + 35 + 45 = 100, and taking off the one gap too many below leaves 95.
            minimum += sizes.minimum + gap;
            desired += sizes.desired + gap;
            grow += sizes.grow;
        }
    }
    // An empty group added no gap, so there is none to take back and its totals stay at the
    // padding.
    if (!across && layoutChildren->get_Count() > 0)
    {
        minimum -= gap;
        desired -= gap;
    }
    // Keeps desired at or above minimum, so the divisor in ArrangeAxis cannot be negative.
    desired = std::max(minimum, desired);
    SetAxisTotals(minimum, desired, grow, axis);
}

void LinearLayoutGroup::ArrangeAxis(int32_t axis, bool vertical)
{
    const float size = RectSize(axis);
    const float gap = GapInUse();
    const bool controlSize = SizesOn(axis);
    const float fraction = AnchorFraction(axis);
    const float pad = PaddingSum(axis);
    const bool across = vertical != (axis == 1);
    if (across)
    {
        // The space left for a child across the line once the padding is taken off.
        const float inner = size - pad;
        // Each child's offset reads the group's size as it is then: placing a child may run handlers.
        KeptRectSize groupSize;
        for (int32_t i = 0; i < layoutChildren->get_Count(); ++i)
        {
            RectTransform* child = layoutChildren->get_Item(i);
            const ChildSizes sizes = MeasuredChild(axis, i);
            // In a group of 200 with padding 20, inner is 180. A child with minimum 20 and desired
            // 50 gets 50 when it has no grow share, and 180 when it has one. A minimum of 80 would
            // lift the result to 80 in a group too small for it, as long as the upper bound
            // allows.
            const float required = RaiseThenCut(inner, sizes.minimum, sizes.grow > 0.0f ? size : sizes.desired);
            // Aligns each child by itself, so children of different heights in a row can have
            // different starts.
            const float start = LeadingOffsetIn(axis, required, RectSizeKept(axis, groupSize));
            if (controlSize)
                PlaceChild(child, axis, start, required);
            else
                PlaceChildKeepSize(child, axis, start + (required - SizeDeltaOn(child, axis)) * fraction);
        }
        return;
    }

    const float totalMinimum = GetTotalMinimum(axis);
    const float totalDesired = GetTotalDesired(axis);
    const float totalGrow = GetTotalGrow(axis);
    float pos = LeadingPadding(axis);
    // Without grow shares the line keeps its desired length and is aligned inside the group.
    if (totalGrow == 0.0f && totalDesired < size)
        pos = ComputeLeadingOffset(axis, totalDesired - pad);
    float lerp = 0.0f;
    // Tells how far the line has come from minimum to desired: totals of 100 and 200 in a size of
    // 150 give 0.5. Below the minimum it stays 0, so children keep their minimum and run past the
    // edge. The test above avoids dividing by zero.
    if (totalMinimum != totalDesired)
        lerp = std::clamp((size - totalMinimum) / (totalDesired - totalMinimum), 0.0f, 1.0f);
    float growUnit = 0.0f;
    // Space beyond the desired total is split by grow shares: size 300, desired 200 and a grow
    // total of 4 give 25 per share, so a child with grow 2 gets 50 more.
    if (size > totalDesired && totalGrow > 0.0f)
        growUnit = (size - totalDesired) / totalGrow;
    // Indexes the list and reads its count each time round instead of holding an iterator, because
    // placing a child may run handlers that touch the list.
    for (int32_t i = 0; i < layoutChildren->get_Count(); ++i)
    {
        RectTransform* child = layoutChildren->get_Item(i);
        const ChildSizes sizes = MeasuredChild(axis, i);
        const float childSize = sizes.minimum + (sizes.desired - sizes.minimum) * lerp + sizes.grow * growUnit;
        if (controlSize)
            PlaceChild(child, axis, pos, childSize);
        else
            PlaceChildKeepSize(child, axis, pos + (childSize - SizeDeltaOn(child, axis)) * fraction);
        // Moves on by the slot, not by the child's own size. A child of 30 in a slot of 50 is
        // shifted by 20 * fraction inside it, and the next child still starts after the full 50
        // and the gap.
        pos += childSize + gap;
    }
}

ChildSizes LinearLayoutGroup::MeasuredChild(int32_t axis, int32_t index)
{
    MeasuredList* measured = MeasuredOn(axis);
    // An arrangement without its totals pass (called on its own) measures afresh.
    if (measured->get_Count() != layoutChildren->get_Count())
        return MeasureChild(layoutChildren->get_Item(index), axis, SizesOn(axis), ExpandsOn(axis));
    const Vector3 sizes = measured->get_Item(index);
    return {sizes.x, sizes.y, sizes.z};
}

void HorizontalLayoutGroup::ComputeWidthInputs()
{
    // Must come first: the totals are taken over this list, and ComputeHeightInputs reuses it
    // without gathering again.
    CollectLayoutChildren();
    ComputeAxisTotals(0, false);
}

void VerticalLayoutGroup::ComputeWidthInputs()
{
    CollectLayoutChildren();
    // Width runs across a column, so this takes the widest child where the horizontal group adds
    // the widths up.
    ComputeAxisTotals(0, true);
}
