/*
 * Computes the sizes and positions of automatic GUI layout on a tree of items and blocks.
 * Measuring goes from the leaves up and yields a minimum, a maximum and a stretch weight; placing
 * goes from the root down and gives children their share of the room. Width must be measured and
 * placed before height is measured, because wrapped content and scroll blocks depend on the placed
 * width. One pair of templates serves both directions through WidthAxis and HeightAxis. Blocks
 * return their items through a cursor, in the order of adding.
 */
#include "Scripts/EngineApi/GUILayoutTree.h"

#include <algorithm>
#include <cmath>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/EngineApi/Mathf.h"

VORTAN_CLASS_BEGIN(TavixEngine::GUILayoutHint, TavixEngine::kImage, "TavixEngine", "GUILayoutHint", kVortanTypeAttrPublic)
    VORTAN_FIELD(kind, kVortanFieldAttrPublic);
    VORTAN_FIELD(value, kVortanFieldAttrPublic);
    VORTAN_METHOD(New, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUILayoutItem, TavixEngine::kImage, "TavixEngine", "GUILayoutItem", kVortanTypeAttrPublic)
    VORTAN_FIELD(minWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(maxWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(minHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(maxHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(rect, kVortanFieldAttrPublic);
    VORTAN_FIELD(stretchWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(stretchHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Style, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Indent, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_style, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_style, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_margin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(MeasureWidth, kVortanMethodSlot);
    VORTAN_METHOD(MeasureHeight, kVortanMethodSlot);
    VORTAN_METHOD(PlaceHorizontal, kVortanMethodSlot);
    VORTAN_METHOD(PlaceVertical, kVortanMethodSlot);
    VORTAN_METHOD(AdoptStyle, kVortanMethodSlot);
    VORTAN_METHOD(ApplyHints, kVortanMethodSlot);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(New, kVortanMethodAttrPublic);
    VORTAN_METHOD(NewWithHints, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUILayoutBlock, TavixEngine::kImage, "TavixEngine", "GUILayoutBlock", kVortanTypeAttrPublic)
    VORTAN_FIELD(items, kVortanFieldAttrPublic);
    VORTAN_FIELD(isVertical, kVortanFieldAttrPublic);
    VORTAN_FIELD(resetCoords, kVortanFieldAttrPublic);
    VORTAN_FIELD(spacing, kVortanFieldAttrPublic);
    VORTAN_FIELD(isWindow, kVortanFieldAttrPublic);
    VORTAN_FIELD(windowID, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Cursor, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_StretchSumX, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_StretchSumY, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_HasHeightHint, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_HasWidthHint, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ContentMinWidth, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ContentMaxWidth, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ContentMinHeight, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ContentMaxHeight, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Margin, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_margin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(AdoptStyle, kVortanMethodSlot);
    VORTAN_METHOD(ApplyHints, kVortanMethodSlot);
    VORTAN_METHOD(Rewind, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddItem, kVortanMethodAttrPublic);
    VORTAN_METHOD(NextItem, kVortanMethodAttrPublic);
    VORTAN_METHOD(MeasureWidth, kVortanMethodSlot);
    VORTAN_METHOD(MeasureHeight, kVortanMethodSlot);
    VORTAN_METHOD(PlaceHorizontal, kVortanMethodSlot);
    VORTAN_METHOD(PlaceVertical, kVortanMethodSlot);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUILayoutScrollBlock, TavixEngine::kImage, "TavixEngine", "GUILayoutScrollBlock", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_CalcMinWidth, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_CalcMaxWidth, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_CalcMinHeight, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_CalcMaxHeight, kVortanFieldAttrPrivate);
    VORTAN_FIELD(clientWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(clientHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(allowHorizontalScroll, kVortanFieldAttrPublic);
    VORTAN_FIELD(allowVerticalScroll, kVortanFieldAttrPublic);
    VORTAN_FIELD(needsHorizontalScrollbar, kVortanFieldAttrPublic);
    VORTAN_FIELD(needsVerticalScrollbar, kVortanFieldAttrPublic);
    VORTAN_FIELD(horizontalScrollbar, kVortanFieldAttrPublic);
    VORTAN_FIELD(verticalScrollbar, kVortanFieldAttrPublic);
    VORTAN_METHOD(MeasureWidth, kVortanMethodSlot);
    VORTAN_METHOD(MeasureHeight, kVortanMethodSlot);
    VORTAN_METHOD(PlaceHorizontal, kVortanMethodSlot);
    VORTAN_METHOD(PlaceVertical, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUILayoutWrapItem, TavixEngine::kImage, "TavixEngine", "GUILayoutWrapItem", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Content, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ForcedMinHeight, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ForcedMaxHeight, kVortanFieldAttrPrivate);
    VORTAN_METHOD(MeasureWidth, kVortanMethodSlot);
    VORTAN_METHOD(MeasureHeight, kVortanMethodSlot);
    VORTAN_METHOD(New, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace TavixEngine
{
namespace
{
// The content ranges a new block starts with, until its first measure.
constexpr float kUnmeasuredContentSize = 100.0f;
constexpr int32_t kUnmeasuredStretchSum = 100;
constexpr int32_t kNoWindow = -1;
constexpr int32_t kDumpIndentStep = 4;

// clamp(v, lo, hi): lowered to hi first, then raised to lo, so lo wins when lo > hi.
float ClampLowWins(float value, float low, float high)
{
    // With a crossed range the order shows: 5 in a range from 10 to 3 is lowered to 3 and then
    // raised to 10.
    if (value > high)
        value = high;
    if (value < low)
        value = low;
    return value;
}

// Nearest integer, ties to even, kept as a float. Adding and taking away 2^23 leaves no fraction bits
// and rounds in the default mode (ties to even); larger values, infinities and NaN are returned as they are.
constexpr float kNoFractionBits = 8388608.0f;

float RoundHalfEven(float value)
{
    // Written as a negated less-than because comparisons with NaN are false; this way NaN takes
    // the early return too.
    if (!(std::fabs(value) < kNoFractionBits))
        return value;
    // The shift takes the sign of the value, so negative numbers are pushed away from zero as
    // well. 2.5 plus the shift is rounded to 8388610, which leaves 2, and 3.5 leaves 4. A build
    // mode that lets the compiler reorder float arithmetic could cancel the two steps and lose the
    // rounding.
    const float shift = std::copysign(kNoFractionBits, value);
    return (value + shift) - shift;
}

[[noreturn]] void RaiseNull()
{
    VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
}

// One axis of the layout. Width: a horizontal block stacks along it, a vertical one across; the
// margins' near and far sides are left and right. Height: the roles swap, near and far are top and
// bottom, and a block across the axis does not add its children's margins to their heights.
struct WidthAxis
{
    static constexpr bool kAcrossAddsMargins = true;
    static float& Min(GUILayoutItem* item) { return item->minWidth; }
    static float& Max(GUILayoutItem* item) { return item->maxWidth; }
    static int32_t& Stretch(GUILayoutItem* item) { return item->stretchWidth; }
    static float& ContentMin(GUILayoutBlock* block) { return block->m_ContentMinWidth; }
    static float& ContentMax(GUILayoutBlock* block) { return block->m_ContentMaxWidth; }
    static int32_t& StretchSum(GUILayoutBlock* block) { return block->m_StretchSumX; }
    // Works crosswise: the width pass asks for a height hint, and the height pass for a width
    // hint.
    static bool OtherAxisHint(GUILayoutBlock* block) { return block->m_HasHeightHint; }
    static bool Stacks(GUILayoutBlock* block) { return !block->isVertical; }
    static int32_t Near(RectOffset* offset) { return offset->get_left(); }
    static int32_t Far(RectOffset* offset) { return offset->get_right(); }
    static void SetNear(RectOffset* offset, int32_t value) { offset->set_left(value); }
    static void SetFar(RectOffset* offset, int32_t value) { offset->set_right(value); }
    static float Fixed(GUIStyle* style) { return style->get_fixedWidth(); }
    static bool StretchFlag(GUIStyle* style) { return style->get_stretchWidth(); }
    static void Measure(GUILayoutItem* item) { GUILayoutItem::CallMeasureWidth(item); }
    static void Place(GUILayoutItem* item, float position, float size) { GUILayoutItem::CallPlaceHorizontal(item, position, size); }
    // The qualified name selects the plain item's body. An unqualified call would reach
    // GUILayoutBlock::PlaceHorizontal, which calls PlaceBlock again without end.
    static void PlaceSelf(GUILayoutBlock* block, float position, float size) { block->GUILayoutItem::PlaceHorizontal(position, size); }
};

struct HeightAxis
{
    static constexpr bool kAcrossAddsMargins = false;
    static float& Min(GUILayoutItem* item) { return item->minHeight; }
    static float& Max(GUILayoutItem* item) { return item->maxHeight; }
    static int32_t& Stretch(GUILayoutItem* item) { return item->stretchHeight; }
    static float& ContentMin(GUILayoutBlock* block) { return block->m_ContentMinHeight; }
    static float& ContentMax(GUILayoutBlock* block) { return block->m_ContentMaxHeight; }
    static int32_t& StretchSum(GUILayoutBlock* block) { return block->m_StretchSumY; }
    static bool OtherAxisHint(GUILayoutBlock* block) { return block->m_HasWidthHint; }
    static bool Stacks(GUILayoutBlock* block) { return block->isVertical; }
    static int32_t Near(RectOffset* offset) { return offset->get_top(); }
    static int32_t Far(RectOffset* offset) { return offset->get_bottom(); }
    static void SetNear(RectOffset* offset, int32_t value) { offset->set_top(value); }
    static void SetFar(RectOffset* offset, int32_t value) { offset->set_bottom(value); }
    static float Fixed(GUIStyle* style) { return style->get_fixedHeight(); }
    static bool StretchFlag(GUIStyle* style) { return style->get_stretchHeight(); }
    static void Measure(GUILayoutItem* item) { GUILayoutItem::CallMeasureHeight(item); }
    static void Place(GUILayoutItem* item, float position, float size) { GUILayoutItem::CallPlaceVertical(item, position, size); }
    static void PlaceSelf(GUILayoutBlock* block, float position, float size) { block->GUILayoutItem::PlaceVertical(position, size); }
};

GUILayoutItem* Child(GUILayoutBlock* block, int32_t index)
{
    GUILayoutItem* child = block->items->get_Item(index);
    // A null entry in the list raises during measuring and placing, whereas ToString prints it as
    // null.
    if (child == nullptr)
        RaiseNull();
    return child;
}

// Measures one axis of a block: the children first, then their combined content range and stretch
// sum, then the block's own range. PlaceBlock reads the content range, the stretch sum and the
// margin left here, so a block must be measured on an axis before it is placed on it.
template <class Axis>
void MeasureBlock(GUILayoutBlock* block)
{
    GUIStyle* style = block->m_Style;
    RectOffset* padding = VortanNotNull(style)->get_padding();
    const int32_t count = block->items->get_Count();
    if (count == 0)
    {
        // An empty block gets just its padding as both limits, and its content range and stretch
        // keep their earlier values.
        Axis::Min(block) = Axis::Max(block) = static_cast<float>(Axis::Near(padding) + Axis::Far(padding));
        return;
    }
    float& contentMin = Axis::ContentMin(block);
    float& contentMax = Axis::ContentMax(block);
    int32_t& stretchSum = Axis::StretchSum(block);
    contentMin = contentMax = 0.0f;
    stretchSum = 0;
    int32_t nearMargin = 0;
    int32_t farMargin = 0;

    // Across the axis the children lie side by side in the other direction, so the content is as
    // large as the largest child, not as the sum.
    if (!Axis::Stacks(block))
    {
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutItem* child = Child(block, i);
            Axis::Measure(child);
            RectOffset* margin = GUILayoutItem::CallMargin(child);
            // Across the axis a spacer adds neither size nor margins; only its stretch counts.
            if (!child->IsSpacer())
            {
                const int32_t near = Axis::Near(margin);
                const int32_t far = Axis::Far(margin);
                // The smallest near and far margins are the part that all filled children have in
                // common. That part is later handed on as the block's margin or absorbed by its
                // padding.
                nearMargin = first ? near : std::min(nearMargin, near);
                farMargin = first ? far : std::min(farMargin, far);
                first = false;
                const float outer = Axis::kAcrossAddsMargins ? static_cast<float>(near + far) : 0.0f;
                contentMin = std::max(Axis::Min(child) + outer, contentMin);
                contentMax = std::max(Axis::Max(child) + outer, contentMax);
            }
            stretchSum += Axis::Stretch(child);
        }
        if (Axis::kAcrossAddsMargins)
        {
            // The common margins are taken off again so that they are not counted twice. Widths of
            // 50 with margins 4 and 4, and 80 with margins 10 and 10, give outer sizes of 58 and
            // 100; less the common 4 and 4, the content is 92.
            const float shared = static_cast<float>(nearMargin + farMargin);
            contentMin -= shared;
            contentMax -= shared;
        }
    }
    else
    {
        int32_t last = 0;
        bool firstFilled = false;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutItem* child = Child(block, i);
            Axis::Measure(child);
            RectOffset* margin = GUILayoutItem::CallMargin(child);
            // The near margin comes from the first entry, even a spacer, while the far margin is
            // taken from the last filled child.
            if (i == 0)
                nearMargin = Axis::Near(margin);
            if (child->IsSpacer())
            {
                // A spacer adds its size without a gap or spacing. It also leaves the remembered
                // margin alone, so the margins of the children on either side of it still collapse
                // into one.
                contentMin += Axis::Min(child);
                contentMax += Axis::Max(child);
                stretchSum += Axis::Stretch(child);
                continue;
            }
            // Neighbouring margins overlap and the larger one counts: a far margin of 6 next to a
            // near margin of 10 makes a gap of 10, not 16. The first filled child gets no gap,
            // because the margin at the block's edge is dealt with below.
            const float gap = firstFilled ? static_cast<float>(std::max(Axis::Near(margin), last)) : 0.0f;
            firstFilled = true;
            contentMin += gap + Axis::Min(child) + block->spacing;
            contentMax += gap + Axis::Max(child) + block->spacing;
            last = Axis::Far(margin);
            stretchSum += Axis::Stretch(child);
        }
        // Each filled child added one spacing, but there is one gap fewer than children: three
        // children with a spacing of 5 added 15 and need 10.
        contentMin -= block->spacing;
        contentMax -= block->spacing;
        farMargin = last;
    }

    // A block without a style of its own passes its children's outer margins on as its margin, unless a
    // hint of the other axis made it keep them as padding.
    float padNear = 0.0f;
    float padFar = 0.0f;
    if (style == GUIStyle::get_none() && !Axis::OtherAxisHint(block))
    {
        Axis::SetNear(block->m_Margin, nearMargin);
        Axis::SetFar(block->m_Margin, farMargin);
    }
    else
    {
        // Padding and the children's outer margin overlap, so the larger one counts, not their
        // sum.
        padNear = static_cast<float>(std::max(Axis::Near(padding), nearMargin));
        padFar = static_cast<float>(std::max(Axis::Far(padding), farMargin));
    }
    float& min = Axis::Min(block);
    float& max = Axis::Max(block);
    // min still holds what a hint gave, or 0, so a hinted 200 stays when the content needs only
    // 150.
    min = std::max(min, contentMin + padNear + padFar);
    // A maximum of 0 means that none is set: the content then decides, and the children's stretch
    // passes up to the block. A maximum that is set ends stretching. On a new block a minimum hint
    // leads there too, because ApplyItemHint raises the maximum of 0 along with the minimum.
    if (max == 0.0f)
    {
        Axis::Stretch(block) += stretchSum + (Axis::StretchFlag(style) ? 1 : 0);
        max = contentMax + padNear + padFar;
    }
    else
        Axis::Stretch(block) = 0;
    // A hinted maximum gives way to content that cannot get smaller: a maximum of 50 with a
    // minimum of 80 becomes 80.
    max = std::max(max, min);
    // A fixed size in the style comes last and so overrides both hints and content.
    const float fixed = Axis::Fixed(style);
    if (fixed != 0.0f)
    {
        min = max = fixed;
        Axis::Stretch(block) = 0;
    }
}

// A child across the block's axis: the available size, clamped unless the child stretches.
template <class Axis>
void PlaceAcross(GUILayoutItem* child, float position, float available)
{
    // A stretching child takes all the room, even beyond its maximum. Another child with a range
    // of 50 to 120 gets 120 of a room of 300, but still 50 of a room of 30, so it can reach beyond
    // the block.
    if (Axis::Stretch(child) != 0)
        Axis::Place(child, position, available);
    else
        Axis::Place(child, position, ClampLowWins(available, Axis::Min(child), Axis::Max(child)));
}

// Places the block's own rect and then its children inside it, using what MeasureBlock left for
// the same axis. Only the height pass sets stopWithoutChildren; the width pass goes on for an
// empty block and merely runs its loops zero times.
template <class Axis>
void PlaceBlock(GUILayoutBlock* block, float position, float size, bool stopWithoutChildren)
{
    Axis::PlaceSelf(block, position, size);
    const int32_t count = block->items->get_Count();
    if (stopWithoutChildren && count == 0)
        return;
    // With resetCoords the children's positions count from 0 instead of from the block's position.
    float origin = block->resetCoords ? 0.0f : position;
    GUIStyle* style = block->m_Style;
    const bool noneStyle = style == GUIStyle::get_none();
    RectOffset* padding = VortanNotNull(style)->get_padding();

    if (!Axis::Stacks(block))
    {
        if (noneStyle)
        {
            // Once MeasureBlock has handed the children's common margins on as the block's margin,
            // a child moves only by what its own margin exceeds that. With block margins 4 and 4,
            // child margins 10 and 10, origin 100 and size 92, the child starts at 106 and has 80
            // available.
            const float blockNear = static_cast<float>(Axis::Near(block->m_Margin));
            const float blockBoth = static_cast<float>(Axis::Near(block->m_Margin) + Axis::Far(block->m_Margin));
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutItem* child = Child(block, i);
                RectOffset* margin = GUILayoutItem::CallMargin(child);
                const int32_t near = Axis::Near(margin);
                const int32_t far = Axis::Far(margin);
                PlaceAcross<Axis>(child, origin - blockNear + static_cast<float>(near),
                                  size + blockBoth - static_cast<float>(near + far));
            }
        }
        else
        {
            const int32_t padNear = Axis::Near(padding);
            const int32_t padFar = Axis::Far(padding);
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutItem* child = Child(block, i);
                RectOffset* margin = GUILayoutItem::CallMargin(child);
                // Margin and padding overlap here as they do in MeasureBlock: padding 8 and margin
                // 3 on both sides move the child by 8 and leave 84 of a size of 100.
                const float near = static_cast<float>(std::max(Axis::Near(margin), padNear));
                const float far = static_cast<float>(std::max(Axis::Far(margin), padFar));
                PlaceAcross<Axis>(child, origin + near, size - far - near);
            }
        }
        return;
    }

    if (!noneStyle)
    {
        int32_t padNear = Axis::Near(padding);
        int32_t padFar = Axis::Far(padding);
        // At the ends, the larger of the padding and the outermost child's margin counts. The test
        // on count keeps an empty block, which can get here in the width pass, from asking for a
        // first and a last child.
        if (count > 0)
        {
            padNear = std::max(padNear, Axis::Near(GUILayoutItem::CallMargin(Child(block, 0))));
            padFar = std::max(padFar, Axis::Far(GUILayoutItem::CallMargin(Child(block, count - 1))));
        }
        origin += static_cast<float>(padNear);
        size -= static_cast<float>(padFar + padNear);
    }
    const float contentMin = Axis::ContentMin(block);
    const float contentMax = Axis::ContentMax(block);
    const int32_t stretchSum = Axis::StretchSum(block);
    const float available = size - block->spacing * static_cast<float>(count - 1);
    // t tells how far the children grow from their minimum towards their maximum. A content range
    // of 100 to 200 with 150 available gives 0.5, so each child gets the middle of its own range.
    // With less room than the minimum, t stays 0 and the children overflow instead of shrinking.
    // Equal limits are handled apart because they would divide by zero.
    const float t = contentMin == contentMax ? 0.0f : Mathf::ClampUnit((available - contentMin) / (contentMax - contentMin));
    // Room beyond the content's maximum is split by stretch weight: 300 available, a maximum of
    // 200 and a sum of 4 give 25 per unit, so a child of weight 2 gets 50 more. When nothing
    // stretches, that room stays empty at the end.
    const float extra = available > contentMax && stretchSum > 0 ? (available - contentMax) / static_cast<float>(stretchSum) : 0.0f;
    int32_t last = 0;
    bool firstFilled = false;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutItem* child = Child(block, i);
        float extent = Mathf::LerpClamped(Axis::Min(child), Axis::Max(child), t);
        if (!child->IsSpacer())
        {
            RectOffset* margin = GUILayoutItem::CallMargin(child);
            // This gap rule must stay the same as in MeasureBlock; otherwise the placed children
            // would no longer add up to the measured range.
            const int32_t gap = firstFilled ? std::max(last, Axis::Near(margin)) : 0;
            firstFilled = true;
            last = Axis::Far(margin);
            origin += static_cast<float>(gap);
        }
        extent += extra * static_cast<float>(Axis::Stretch(child));
        // Only the values given to the child are rounded. origin keeps its fraction, so the errors
        // do not add up: three children of 33.4 start at 0, 33 and 67.
        Axis::Place(child, RoundHalfEven(origin), RoundHalfEven(extent));
        origin += extent + block->spacing;
    }
}

// Applies one hint's effect on an item's sizes (the kind table).
void ApplyItemHint(GUILayoutItem* item, GUILayoutHint* hint)
{
    // Hints take effect in list order, so a later one can override an earlier one. Size kinds hold
    // a boxed float and stretch kinds a boxed int32, and the unboxed type must match. Fixed and
    // maximum hints also end stretching on their axis, while minimum hints leave it on.
    switch (hint->kind)
    {
    case GUILayoutHint::FixedWidth:
        item->minWidth = item->maxWidth = VortanUnbox<float>(hint->value);
        item->stretchWidth = 0;
        break;
    case GUILayoutHint::FixedHeight:
        item->minHeight = item->maxHeight = VortanUnbox<float>(hint->value);
        item->stretchHeight = 0;
        break;
    case GUILayoutHint::MinWidth:
    {
        const float value = VortanUnbox<float>(hint->value);
        item->minWidth = value;
        // Keeps the range in order by moving the other limit: a minimum of 120 on a range that
        // ends at 100 moves the end to 120.
        if (value > item->maxWidth)
            item->maxWidth = value;
        break;
    }
    case GUILayoutHint::MaxWidth:
    {
        const float value = VortanUnbox<float>(hint->value);
        item->maxWidth = value;
        // Here the minimum gives way: a maximum of 80 on a range starting at 100 lowers the start
        // to 80.
        if (value < item->minWidth)
            item->minWidth = value;
        item->stretchWidth = 0;
        break;
    }
    case GUILayoutHint::MinHeight:
    {
        const float value = VortanUnbox<float>(hint->value);
        item->minHeight = value;
        if (value > item->maxHeight)
            item->maxHeight = value;
        break;
    }
    case GUILayoutHint::MaxHeight:
    {
        const float value = VortanUnbox<float>(hint->value);
        item->maxHeight = value;
        if (value < item->minHeight)
            item->minHeight = value;
        item->stretchHeight = 0;
        break;
    }
    case GUILayoutHint::StretchWidth:
        item->stretchWidth = VortanUnbox<int32_t>(hint->value);
        break;
    case GUILayoutHint::StretchHeight:
        item->stretchHeight = VortanUnbox<int32_t>(hint->value);
        break;
    // Kinds without an effect on a single item end here, among them Spacing, which
    // GUILayoutBlock::ApplyHints handles.
    default:
        break;
    }
}

System::String* Text(const char* utf8)
{
    return System::String::New(utf8);
}

System::String* Indentation()
{
    System::String* indent = System::String::Empty();
    for (int32_t i = 0; i < GUILayoutItem::s_Indent; ++i)
        indent = System::String::Concat(indent, Text(" "));
    return indent;
}
} // namespace

// --- GUILayoutHint ----------------------------------------------------------------------------------
GUILayoutHint* GUILayoutHint::New(int32_t kind, System::Object* value)
{
    GUILayoutHint* hint = VortanNew<GUILayoutHint>();
    hint->kind = kind;
    hint->value = value;
    return hint;
}

// --- GUILayoutItem ----------------------------------------------------------------------------------
int32_t GUILayoutItem::s_Indent = 0;

GUILayoutItem* GUILayoutItem::New(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style)
{
    GUILayoutItem* item = VortanNew<GUILayoutItem>();
    item->rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    item->minWidth = minWidth;
    item->maxWidth = maxWidth;
    item->minHeight = minHeight;
    item->maxHeight = maxHeight;
    // A null style becomes the none style here. NewWithHints has no such fallback, so a null style
    // raises there in AdoptStyle.
    if (style == nullptr)
        style = GUIStyle::get_none();
    item->m_Style = style;
    CallAdoptStyle(item, style);
    return item;
}

GUILayoutItem* GUILayoutItem::NewWithHints(GUIStyle* style, GUILayoutHints* hints, float minWidth, float maxWidth,
                                           float minHeight, float maxHeight)
{
    GUILayoutItem* item = VortanNew<GUILayoutItem>();
    item->rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    item->minWidth = minWidth;
    item->maxWidth = maxWidth;
    item->minHeight = minHeight;
    item->maxHeight = maxHeight;
    item->m_Style = style;
    CallAdoptStyle(item, style);
    // Hints come after the style because AdoptStyle sets both stretch values; in the other order
    // it would wipe out a stretch hint.
    CallApplyHints(item, hints);
    return item;
}

void GUILayoutItem::set_style(GUIStyle* value)
{
    m_Style = value;
    // Goes through the dispatcher so that a block also takes over the new style's margin and a
    // script subclass gets its override called.
    CallAdoptStyle(this, value);
}

void GUILayoutItem::AdoptStyle(GUIStyle* style)
{
    VortanNotNull(style);
    // A fixed size in the style wins over its stretch flag, so such an item starts with a stretch
    // of 0.
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}

void GUILayoutItem::ApplyHints(GUILayoutHints* hints)
{
    if (hints == nullptr)
        return;
    for (GUILayoutHint* hint : *hints)
        ApplyItemHint(this, VortanNotNull(hint));
    // A maximum of 0 means not set and is left alone, so that measuring can still fill it from the
    // content.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

bool GUILayoutItem::IsSpacer() const
{
    // Spacers are recognised by the identity of their style, so a copy of that style does not
    // count. The null test matters while there is no spacer style: an item with a null style would
    // otherwise pass for a spacer.
    return GUILayoutUtility::s_SpacerStyle != nullptr && m_Style == GUILayoutUtility::s_SpacerStyle;
}

System::String* GUILayoutItem::ItemText()
{
    // The slots follow the numbered placeholders of the format string at the end. A plus sign
    // after a range marks an axis on which the item stretches.
    auto* args = System::ArrayOf<System::Object*>::New(12);
    System::Object** slot = args->Data();
    slot[0] = m_Style != nullptr ? static_cast<System::Object*>(m_Style->get_name()) : Text("NULL style");
    slot[1] = VortanApiClassGetSystemType(GetVortanClass())->get_Name();
    slot[2] = VortanBoxValue(rect.GetX());
    slot[3] = VortanBoxValue(rect.GetXMax());
    slot[4] = VortanBoxValue(rect.GetY());
    slot[5] = VortanBoxValue(rect.GetYMax());
    slot[6] = VortanBoxValue(minWidth);
    slot[7] = VortanBoxValue(maxWidth);
    slot[8] = Text(stretchWidth != 0 ? "+" : "");
    slot[9] = VortanBoxValue(minHeight);
    slot[10] = VortanBoxValue(maxHeight);
    slot[11] = Text(stretchHeight != 0 ? "+" : "");
    return System::String::Format(Text("{0}.{1}: x: {2}-{3}, y: {4}-{5}   -   W: {6}-{7}{8}, H: {9}-{10}{11}"), args);
}

System::String* GUILayoutItem::ToString()
{
    return System::String::Concat(Indentation(), ItemText());
}

// Built-in classes take the C++ body straight; any other class (a script subclass) goes through
// managed dispatch to its override.
RectOffset* GUILayoutItem::DispatchMargin(GUILayoutItem* item)
{
    VortanClass* klass = VortanNotNull(item)->GetVortanClass();
    // The class is compared exactly, so a script subclass of a built-in class does not match its
    // base here. The other dispatchers work the same way.
    if (klass == GUILayoutItem::StaticClass() || klass == GUILayoutWrapItem::StaticClass())
        return item->get_margin();
    if (klass == GUILayoutBlock::StaticClass() || klass == GUILayoutScrollBlock::StaticClass())
        return static_cast<GUILayoutBlock*>(item)->get_margin();
    return VortanCallVirtual<&GUILayoutItem::get_margin>(item);
}

void GUILayoutItem::DispatchMeasureWidth(GUILayoutItem* item)
{
    VortanClass* klass = VortanNotNull(item)->GetVortanClass();
    // A plain item keeps the range it got at creation and from its hints, so there is nothing to
    // measure.
    if (klass == GUILayoutItem::StaticClass())
        return;
    if (klass == GUILayoutBlock::StaticClass())
        return static_cast<GUILayoutBlock*>(item)->MeasureWidth();
    if (klass == GUILayoutScrollBlock::StaticClass())
        return static_cast<GUILayoutScrollBlock*>(item)->MeasureWidth();
    if (klass == GUILayoutWrapItem::StaticClass())
        return static_cast<GUILayoutWrapItem*>(item)->MeasureWidth();
    VortanCallVirtual<&GUILayoutItem::MeasureWidth>(item);
}

void GUILayoutItem::DispatchMeasureHeight(GUILayoutItem* item)
{
    VortanClass* klass = VortanNotNull(item)->GetVortanClass();
    if (klass == GUILayoutItem::StaticClass())
        return;
    if (klass == GUILayoutBlock::StaticClass())
        return static_cast<GUILayoutBlock*>(item)->MeasureHeight();
    if (klass == GUILayoutScrollBlock::StaticClass())
        return static_cast<GUILayoutScrollBlock*>(item)->MeasureHeight();
    if (klass == GUILayoutWrapItem::StaticClass())
        return static_cast<GUILayoutWrapItem*>(item)->MeasureHeight();
    VortanCallVirtual<&GUILayoutItem::MeasureHeight>(item);
}

void GUILayoutItem::DispatchPlaceHorizontal(GUILayoutItem* item, float x, float width)
{
    VortanClass* klass = VortanNotNull(item)->GetVortanClass();
    // A wrapping item differs from a plain one only in measuring, so both share one body for
    // placing.
    if (klass == GUILayoutItem::StaticClass() || klass == GUILayoutWrapItem::StaticClass())
        return item->PlaceHorizontal(x, width);
    if (klass == GUILayoutBlock::StaticClass())
        return static_cast<GUILayoutBlock*>(item)->PlaceHorizontal(x, width);
    if (klass == GUILayoutScrollBlock::StaticClass())
        return static_cast<GUILayoutScrollBlock*>(item)->PlaceHorizontal(x, width);
    VortanCallVirtual<&GUILayoutItem::PlaceHorizontal>(item, x, width);
}

void GUILayoutItem::DispatchPlaceVertical(GUILayoutItem* item, float y, float height)
{
    VortanClass* klass = VortanNotNull(item)->GetVortanClass();
    if (klass == GUILayoutItem::StaticClass() || klass == GUILayoutWrapItem::StaticClass())
        return item->PlaceVertical(y, height);
    if (klass == GUILayoutBlock::StaticClass())
        return static_cast<GUILayoutBlock*>(item)->PlaceVertical(y, height);
    if (klass == GUILayoutScrollBlock::StaticClass())
        return static_cast<GUILayoutScrollBlock*>(item)->PlaceVertical(y, height);
    VortanCallVirtual<&GUILayoutItem::PlaceVertical>(item, y, height);
}

void GUILayoutItem::CallAdoptStyle(GUILayoutItem* item, GUIStyle* style)
{
    VortanClass* klass = VortanNotNull(item)->GetVortanClass();
    if (klass == GUILayoutItem::StaticClass() || klass == GUILayoutWrapItem::StaticClass())
        return item->AdoptStyle(style);
    if (klass == GUILayoutBlock::StaticClass() || klass == GUILayoutScrollBlock::StaticClass())
        return static_cast<GUILayoutBlock*>(item)->AdoptStyle(style);
    VortanCallVirtual<&GUILayoutItem::AdoptStyle>(item, style);
}

void GUILayoutItem::CallApplyHints(GUILayoutItem* item, GUILayoutHints* hints)
{
    VortanClass* klass = VortanNotNull(item)->GetVortanClass();
    if (klass == GUILayoutItem::StaticClass() || klass == GUILayoutWrapItem::StaticClass())
        return item->ApplyHints(hints);
    if (klass == GUILayoutBlock::StaticClass() || klass == GUILayoutScrollBlock::StaticClass())
        return static_cast<GUILayoutBlock*>(item)->ApplyHints(hints);
    VortanCallVirtual<&GUILayoutItem::ApplyHints>(item, hints);
}

// --- GUILayoutBlock ---------------------------------------------------------------------------------
GUILayoutBlock::GUILayoutBlock()
    : items(GUILayoutItemList::New()), isVertical(true), resetCoords(false), spacing(0.0f), isWindow(false),
      windowID(kNoWindow), m_Cursor(0), m_StretchSumX(kUnmeasuredStretchSum), m_StretchSumY(kUnmeasuredStretchSum),
      m_HasHeightHint(false), m_HasWidthHint(false), m_ContentMinWidth(kUnmeasuredContentSize),
      m_ContentMaxWidth(kUnmeasuredContentSize), m_ContentMinHeight(kUnmeasuredContentSize),
      m_ContentMaxHeight(kUnmeasuredContentSize), m_Margin(VortanNew<RectOffset>())
{
    rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    // Zero means not set, which MeasureBlock reads as leave to take the size from the content.
    minWidth = maxWidth = minHeight = maxHeight = 0.0f;
    GUIStyle* none = GUIStyle::get_none();
    m_Style = none;
    // AdoptStyle writes into m_Margin, so that object has to be created in the initialiser list
    // before this call.
    CallAdoptStyle(this, none);
}

void GUILayoutBlock::AdoptStyle(GUIStyle* style)
{
    GUILayoutItem::AdoptStyle(style);
    RectOffset* margin = style->get_margin();
    // The four values are copied into the block's own RectOffset because MeasureBlock later writes
    // to it. Sharing the style's object would change the margin for everything that uses the
    // style.
    m_Margin->set_left(margin->get_left());
    m_Margin->set_right(margin->get_right());
    m_Margin->set_top(margin->get_top());
    m_Margin->set_bottom(margin->get_bottom());
}

void GUILayoutBlock::ApplyHints(GUILayoutHints* hints)
{
    if (hints == nullptr)
        return;
    GUILayoutItem::ApplyHints(hints);
    // The base call has already raised if an entry is null, so this loop can use the hints without
    // a check.
    for (GUILayoutHint* hint : *hints)
    {
        switch (hint->kind)
        {
        case GUILayoutHint::FixedWidth:
        case GUILayoutHint::MinWidth:
        case GUILayoutHint::MaxWidth:
            // A size hint on one axis makes MeasureBlock keep the children's margins inside the
            // block on the other axis, even with the none style.
            m_HasWidthHint = true;
            break;
        case GUILayoutHint::FixedHeight:
        case GUILayoutHint::MinHeight:
        case GUILayoutHint::MaxHeight:
            m_HasHeightHint = true;
            break;
        case GUILayoutHint::Spacing:
            // Spacing is boxed as an int32, unlike the size hints, which hold floats.
            spacing = static_cast<float>(VortanUnbox<int32_t>(hint->value));
            break;
        default:
            break;
        }
    }
}

void GUILayoutBlock::AddItem(GUILayoutItem* item)
{
    items->Add(item);
}

GUILayoutItem* GUILayoutBlock::NextItem()
{
    const int32_t count = items->get_Count();
    // Each call moves the cursor on, so controls must ask for their items in the order in which
    // these were added.
    if (m_Cursor < count)
        return items->get_Item(m_Cursor++);
    // Asking for more items than were added ends in an ArgumentException that names the position,
    // the count and the event type.
    Event* current = Event::get_current();
    auto* args = System::ArrayOf<System::Object*>::New(3);
    args->Data()[0] = VortanBoxValue(m_Cursor);
    args->Data()[1] = VortanBoxValue(count);
    args->Data()[2] = VortanBoxValue(VortanNotNull(current)->get_rawType());
    System::String* message = System::String::Format(
        Text("Getting control {0}'s position in a group with only {1} controls when doing {2}: the controls drawn "
             "differ from those registered in the layout event"),
        args);
    VortanApiRaiseException(VortanNewException<System::ArgumentException>(message->ToUtf8().c_str()));
}

void GUILayoutBlock::MeasureWidth()
{
    MeasureBlock<WidthAxis>(this);
}

void GUILayoutBlock::MeasureHeight()
{
    MeasureBlock<HeightAxis>(this);
}

void GUILayoutBlock::PlaceHorizontal(float x, float width)
{
    PlaceBlock<WidthAxis>(this, x, width, false);
}

void GUILayoutBlock::PlaceVertical(float y, float height)
{
    PlaceBlock<HeightAxis>(this, y, height, true);
}

System::String* GUILayoutBlock::ToString()
{
    // Taken before s_Indent grows, so that the closing brace lines up with the block's own line.
    System::String* indent = Indentation();
    auto* args = System::ArrayOf<System::Object*>::New(3);
    args->Data()[0] = indent;
    args->Data()[1] = ItemText();
    args->Data()[2] = VortanBoxValue(m_ContentMinHeight);
    System::String* text = System::String::Format(Text("{0}{1} [content min height {2}] {{\n"), args);
    // Nested ToString calls read this static value through Indentation. It has to be lowered by
    // the same step at the end, or the following lines and dumps would stay shifted.
    s_Indent += kDumpIndentStep;
    for (GUILayoutItem* child : *items)
    {
        System::String* childText = child != nullptr ? VortanCallVirtual<&GUILayoutItem::ToString>(child) : Text("null");
        text = System::String::Concat(System::String::Concat(text, childText), Text("\n"));
    }
    text = System::String::Concat(System::String::Concat(text, indent), Text("}"));
    s_Indent -= kDumpIndentStep;
    return text;
}

// --- GUILayoutScrollBlock ---------------------------------------------------------------------------
namespace
{
// A scrollbar's share of the content's room: its fixed size and the margin on the content's side.
float VerticalScrollbarWidth(GUIStyle* scrollbar)
{
    VortanNotNull(scrollbar);
    return scrollbar->get_fixedWidth() + static_cast<float>(scrollbar->get_margin()->get_left());
}

float HorizontalScrollbarHeight(GUIStyle* scrollbar)
{
    VortanNotNull(scrollbar);
    return scrollbar->get_fixedHeight() + static_cast<float>(scrollbar->get_margin()->get_top());
}

// After measuring a scrolling axis: the range the parent sees.
void ReportScrollRange(float savedMin, float savedMax, float& min, float& max, int32_t& stretch)
{
    // A minimum from a hint is reported as it is. Without one, the content's minimum is capped at
    // kMinimumScrollSize, because content that scrolls need not force its full size on the parent;
    // smaller content keeps its own minimum.
    if (savedMin != 0.0f)
        min = savedMin;
    else if (min > GUILayoutScrollBlock::kMinimumScrollSize)
        min = GUILayoutScrollBlock::kMinimumScrollSize;
    if (savedMax != 0.0f)
    {
        max = savedMax;
        stretch = 0;
    }
}
} // namespace

void GUILayoutScrollBlock::MeasureWidth()
{
    const float savedMin = minWidth;
    const float savedMax = maxWidth;
    // Clearing the limits makes the block measure its bare content; with a hinted size left in,
    // the hint would pass for the content's size.
    if (allowHorizontalScroll)
        minWidth = maxWidth = 0.0f;
    GUILayoutBlock::MeasureWidth();
    // Stored before ReportScrollRange narrows the range for the parent, because PlaceHorizontal
    // compares the room with the content's real minimum.
    m_CalcMinWidth = minWidth;
    m_CalcMaxWidth = maxWidth;
    if (allowHorizontalScroll)
        ReportScrollRange(savedMin, savedMax, minWidth, maxWidth, stretchWidth);
}

void GUILayoutScrollBlock::PlaceHorizontal(float x, float width)
{
    float client = width;
    if (needsVerticalScrollbar)
        client -= VerticalScrollbarWidth(verticalScrollbar);
    // The content does not fit, so it is placed at its minimum width and scrolls. With a width of
    // 300 and a vertical scrollbar that takes 15, the room is 285; content that needs 400 is
    // placed at 400.
    if (allowHorizontalScroll && client < m_CalcMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = m_CalcMinWidth;
        maxWidth = m_CalcMaxWidth;
        GUILayoutBlock::PlaceHorizontal(x, m_CalcMinWidth);
        // Placing ran with the content's width, but the block itself covers only the width the
        // parent gave. clientWidth keeps the content's width.
        rect.m_Width = width;
        clientWidth = m_CalcMinWidth;
        return;
    }
    // Must be reset, since it can still be true from an earlier placing and both height methods
    // read it.
    needsHorizontalScrollbar = false;
    if (allowHorizontalScroll)
    {
        minWidth = m_CalcMinWidth;
        maxWidth = m_CalcMaxWidth;
    }
    GUILayoutBlock::PlaceHorizontal(x, client);
    rect.m_Width = width;
    clientWidth = client;
}

void GUILayoutScrollBlock::MeasureHeight()
{
    const float savedMin = minHeight;
    const float savedMax = maxHeight;
    if (allowVerticalScroll)
        minHeight = maxHeight = 0.0f;
    GUILayoutBlock::MeasureHeight();
    m_CalcMinHeight = minHeight;
    m_CalcMaxHeight = maxHeight;
    // Whether this scrollbar is needed is decided when the width is placed, one more reason for
    // width to come first. Its height goes into the range for the parent but not into
    // m_CalcMinHeight, because PlaceVertical takes the scrollbar off the room before it compares.
    if (needsHorizontalScrollbar)
    {
        const float scrollbar = HorizontalScrollbarHeight(horizontalScrollbar);
        minHeight += scrollbar;
        maxHeight += scrollbar;
    }
    if (allowVerticalScroll)
        ReportScrollRange(savedMin, savedMax, minHeight, maxHeight, stretchHeight);
}

void GUILayoutScrollBlock::PlaceVertical(float y, float height)
{
    float client = height;
    if (needsHorizontalScrollbar)
        client -= HorizontalScrollbarHeight(horizontalScrollbar);
    if (allowVerticalScroll && client < m_CalcMinHeight)
    {
        // Needed only when the width pass reckoned with neither scrollbar. With a vertical one the
        // width is already reduced, and with a horizontal one the content already has its minimum
        // width.
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            // The content gets narrower for the vertical scrollbar: place and measure it again.
            clientWidth = std::max(rect.m_Width - VerticalScrollbarWidth(verticalScrollbar), m_CalcMinWidth);
            // The block keeps its full width and only its content gets narrower, so the value that
            // placing overwrites is put back afterwards. For a rect 300 wide and a scrollbar that
            // takes 15, the children are placed in 285.
            const float keptWidth = rect.m_Width;
            CallPlaceHorizontal(this, rect.m_XMin, clientWidth);
            // Narrower wrapped content can need more height, so this also refreshes
            // m_CalcMinHeight and m_CalcMaxHeight, which the lines below use.
            CallMeasureHeight(this);
            rect.m_Width = keptWidth;
        }
        // The content's own range is swapped in only while the children are placed; afterwards the
        // block shows the range reported to the parent again.
        const float keptMin = minHeight;
        const float keptMax = maxHeight;
        minHeight = m_CalcMinHeight;
        maxHeight = m_CalcMaxHeight;
        GUILayoutBlock::PlaceVertical(y, m_CalcMinHeight);
        minHeight = keptMin;
        maxHeight = keptMax;
        rect.m_Height = height;
        clientHeight = m_CalcMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = m_CalcMinHeight;
        maxHeight = m_CalcMaxHeight;
    }
    GUILayoutBlock::PlaceVertical(y, client);
    rect.m_Height = height;
    clientHeight = client;
}

// --- GUILayoutWrapItem ------------------------------------------------------------------------------
GUILayoutWrapItem* GUILayoutWrapItem::New(GUIStyle* style, GUIContent* content, GUILayoutHints* hints)
{
    GUILayoutWrapItem* item = VortanNew<GUILayoutWrapItem>();
    item->rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    // Zero marks a size as not set. What the hints leave at 0 is filled in from the content when
    // the item is measured.
    item->minWidth = item->maxWidth = item->minHeight = item->maxHeight = 0.0f;
    if (style == nullptr)
        style = GUIStyle::get_none();
    item->m_Style = style;
    CallAdoptStyle(item, style);
    // The copy is needed because the content passed in may be one of GUIContent's shared scratch
    // objects, which the next control can overwrite before this item is measured.
    item->m_Content = GUIContent::NewCopy(content);
    CallApplyHints(item, hints);
    // Measuring overwrites minHeight and maxHeight, and it can run again after a scroll block has
    // changed the width. The hinted heights are therefore kept apart, or an old measured height
    // would pass for a hint.
    item->m_ForcedMinHeight = item->minHeight;
    item->m_ForcedMaxHeight = item->maxHeight;
    return item;
}

void GUILayoutWrapItem::MeasureWidth()
{
    // Fills only the limits that are still 0, so hinted widths stay. Once both are set, whether by
    // hints or by an earlier call, the style is not asked again.
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float measuredMin = 0.0f;
    float measuredMax = 0.0f;
    VortanNotNull(m_Style)->CalcMinMaxWidth(m_Content, measuredMin, measuredMax);
    if (minWidth == 0.0f)
        minWidth = measuredMin;
    if (maxWidth == 0.0f)
        maxWidth = measuredMax;
}

void GUILayoutWrapItem::MeasureHeight()
{
    if (m_ForcedMinHeight != 0.0f && m_ForcedMaxHeight != 0.0f)
        return;
    // The height follows from the width the item was placed at, so PlaceHorizontal must have run
    // first. Without height hints both limits become this one value.
    const float height = VortanNotNull(m_Style)->CalcHeight(m_Content, rect.m_Width);
    minHeight = m_ForcedMinHeight != 0.0f ? m_ForcedMinHeight : height;
    maxHeight = m_ForcedMaxHeight != 0.0f ? m_ForcedMaxHeight : height;
}
} // namespace TavixEngine
