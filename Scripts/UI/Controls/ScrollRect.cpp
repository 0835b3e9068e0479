/*
 * Scrolls a content rectangle behind a view by drag, wheel, momentum, bars or code, and fits the
 * view and its bars around each other. The calculations rest on two boxes in the view's local
 * space, viewBounds and contentBounds, which must be recomputed after a move before anything reads
 * them. Pointer handlers and LateUpdate work out a wanted anchored position, correct it at the
 * edges and pass it to MoveContentTo. LateUpdate then compares the result with the last remembered
 * frame and tells bars and listeners if something changed. In a layout rebuild the prepare phase
 * caches the bars' sizes, the arrange steps use them to size view and bars, and the finish phase
 * syncs the bars.
 */
#include "Scripts/UI/Controls/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
constexpr uint32_t kLayoutProperty = kVortanMethodSlot | kVortanMethodAttrSpecialName;
constexpr int32_t kCornerCount = 4;

Vector3 Flat(Vector2 v)
{
    return Vector3(v.x, v.y, 0.0f);
}
} // namespace

VORTAN_ENUM_BEGIN(MovementKind, UI::kImage, "TavixEngine.UI", "MovementKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(MoveFree);
    VORTAN_ENUM_VALUE(MoveSpring);
    VORTAN_ENUM_VALUE(MoveBounded);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(BarVisibility, UI::kImage, "TavixEngine.UI", "BarVisibility", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(BarAlways);
    VORTAN_ENUM_VALUE(BarWhenNeeded);
    VORTAN_ENUM_VALUE(BarWhenNeededExpandView);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(ScrollPositionEvent, UI::kImage, "TavixEngine.UI", "ScrollPositionEvent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ScrollRect, UI::kImage, "TavixEngine.UI", "ScrollRect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Scroll Rect");
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(DragArmReceiver);
    VORTAN_IMPLEMENTS(DragStartReceiver);
    VORTAN_IMPLEMENTS(DragReceiver);
    VORTAN_IMPLEMENTS(DragEndReceiver);
    VORTAN_IMPLEMENTS(ScrollReceiver);
    VORTAN_IMPLEMENTS(IRebuildable);
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_FIELD(contentPart, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(scrollsX, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(scrollsY, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(movementKind, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(springTime, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(keepsMomentum, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(momentumDecay, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(wheelSpeed, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(viewPart, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(barX, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(barY, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(barXVisibility, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(barYVisibility, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(barXGap, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(barYGap, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(valueChangedEvent, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // From here on the fields are not marked for serialization: they hold drag state, caches and
    // the last frame's values, which are worked out again at run time.
    VORTAN_FIELD(dragStartCursor, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragStartContent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(cachedView, kVortanFieldAttrPrivate);
    VORTAN_FIELD(contentBounds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(viewBounds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(scrollVelocity, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragActive, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastContentPos, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastContentBounds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastViewBounds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(layoutRebuiltOnce, kVortanFieldAttrPrivate);
    VORTAN_FIELD(expandViewX, kVortanFieldAttrPrivate);
    VORTAN_FIELD(expandViewY, kVortanFieldAttrPrivate);
    VORTAN_FIELD(barXHeight, kVortanFieldAttrPrivate);
    VORTAN_FIELD(barYWidth, kVortanFieldAttrPrivate);
    VORTAN_FIELD(ownRect, kVortanFieldAttrPrivate);
    VORTAN_FIELD(barXRect, kVortanFieldAttrPrivate);
    VORTAN_FIELD(barYRect, kVortanFieldAttrPrivate);
    VORTAN_FIELD(cornerScratch, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(barXListener, kVortanFieldAttrPrivate);
    VORTAN_FIELD(barYListener, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_contentPart, kVortanMethodProperty);
    VORTAN_METHOD(set_contentPart, kVortanMethodProperty);
    VORTAN_METHOD(get_scrollsX, kVortanMethodProperty);
    VORTAN_METHOD(set_scrollsX, kVortanMethodProperty);
    VORTAN_METHOD(get_scrollsY, kVortanMethodProperty);
    VORTAN_METHOD(set_scrollsY, kVortanMethodProperty);
    VORTAN_METHOD(get_movementKind, kVortanMethodProperty);
    VORTAN_METHOD(set_movementKind, kVortanMethodProperty);
    VORTAN_METHOD(get_springTime, kVortanMethodProperty);
    VORTAN_METHOD(set_springTime, kVortanMethodProperty);
    VORTAN_METHOD(get_keepsMomentum, kVortanMethodProperty);
    VORTAN_METHOD(set_keepsMomentum, kVortanMethodProperty);
    VORTAN_METHOD(get_momentumDecay, kVortanMethodProperty);
    VORTAN_METHOD(set_momentumDecay, kVortanMethodProperty);
    VORTAN_METHOD(get_wheelSpeed, kVortanMethodProperty);
    VORTAN_METHOD(set_wheelSpeed, kVortanMethodProperty);
    VORTAN_METHOD(get_viewPart, kVortanMethodProperty);
    VORTAN_METHOD(set_viewPart, kVortanMethodProperty);
    VORTAN_METHOD(get_barX, kVortanMethodProperty);
    VORTAN_METHOD(set_barX, kVortanMethodProperty);
    VORTAN_METHOD(get_barY, kVortanMethodProperty);
    VORTAN_METHOD(set_barY, kVortanMethodProperty);
    VORTAN_METHOD(get_barXVisibility, kVortanMethodProperty);
    VORTAN_METHOD(set_barXVisibility, kVortanMethodProperty);
    VORTAN_METHOD(get_barYVisibility, kVortanMethodProperty);
    VORTAN_METHOD(set_barYVisibility, kVortanMethodProperty);
    VORTAN_METHOD(get_barXGap, kVortanMethodProperty);
    VORTAN_METHOD(set_barXGap, kVortanMethodProperty);
    VORTAN_METHOD(get_barYGap, kVortanMethodProperty);
    VORTAN_METHOD(set_barYGap, kVortanMethodProperty);
    VORTAN_METHOD(get_valueChangedEvent, kVortanMethodProperty);
    VORTAN_METHOD(set_valueChangedEvent, kVortanMethodProperty);
    VORTAN_METHOD(RequestLayoutAndCache, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RequestLayout, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetViewRect, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetVelocity, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetVelocity, kVortanMethodAttrPublic);
    VORTAN_METHOD(StopMotion, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetScrollX, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetScrollY, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetScrollPosition, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetScrollX, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetScrollY, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetScrollPosition, kVortanMethodAttrPublic);
    // ListenToBar looks this method and OnBarYChanged up by name and argument count, so the
    // entries must keep these names for the bars to reach the scroll view.
    VORTAN_METHOD(OnBarXChanged, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnBarYChanged, kVortanMethodAttrPrivate);
    VORTAN_METHOD(MoveContentTo, kVortanMethodHook);
    VORTAN_METHOD(IsLive, kVortanMethodSlot);
    VORTAN_METHOD(DragArmed, kVortanMethodSlot);
    VORTAN_METHOD(DragStarted, kVortanMethodSlot);
    VORTAN_METHOD(Dragged, kVortanMethodSlot);
    VORTAN_METHOD(DragEnded, kVortanMethodSlot);
    VORTAN_METHOD(Scrolled, kVortanMethodSlot);
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodSlot);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodSlot);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodSlot);
    VORTAN_METHOD(get_minimumWidth, kLayoutProperty);
    VORTAN_METHOD(get_desiredWidth, kLayoutProperty);
    VORTAN_METHOD(get_growWidth, kLayoutProperty);
    VORTAN_METHOD(get_minimumHeight, kLayoutProperty);
    VORTAN_METHOD(get_desiredHeight, kLayoutProperty);
    VORTAN_METHOD(get_growHeight, kLayoutProperty);
    VORTAN_METHOD(get_sizePriority, kLayoutProperty);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
    VORTAN_METHOD(LateUpdate, kVortanMethodHook);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
    VORTAN_METHOD(StretchResistance, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(ComputeEdgeOffset, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(FitBoundsToView, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

ScrollRect::ScrollRect()
    : valueChangedEvent(VortanNew<ScrollPositionEvent>()), cornerScratch(System::ArrayOf<Vector3>::New(kCornerCount))
{
}

// --- Setters ----------------------------------------------------------------------------------------------
void ScrollRect::set_viewPart(RectTransform* value)
{
    viewPart = value;
    RequestLayoutAndCache();
}

// A missing bar is ignored, so the setters and life-cycle methods can call this without testing
// first.
void ScrollRect::ListenToBar(Scrollbar* bar, bool listen, bool horizontal)
{
    if (!Object::IsAlive(bar))
        return;
    // The delegate is made once for each axis and kept, so that removing hands over the same
    // object that was added.
    BarAction*& listener = horizontal ? barXListener : barYListener;
    if (listener == nullptr)
        listener = VortanDelegateForMethod<BarAction>(
            this, VortanApiClassGetMethodFromName(ScrollRect::StaticClass(), horizontal ? "OnBarXChanged" : "OnBarYChanged", 1));
    if (listen)
        bar->get_valueChangedEvent()->AddListener(listener);
    else
        bar->get_valueChangedEvent()->RemoveListener(listener);
}

void ScrollRect::set_barX(Scrollbar* value)
{
    // The old bar has to be let go before the field is overwritten; afterwards nothing here could
    // reach it, and it would go on moving this content.
    ListenToBar(barX, false, true);
    barX = value;
    ListenToBar(barX, true, true);
    RequestLayoutAndCache();
}

void ScrollRect::set_barY(Scrollbar* value)
{
    ListenToBar(barY, false, false);
    barY = value;
    ListenToBar(barY, true, false);
    RequestLayoutAndCache();
}

void ScrollRect::set_barXVisibility(BarVisibility value)
{
    barXVisibility = value;
    RequestLayoutAndCache();
}

void ScrollRect::set_barYVisibility(BarVisibility value)
{
    barYVisibility = value;
    RequestLayoutAndCache();
}

void ScrollRect::set_barXGap(float value)
{
    barXGap = value;
    // A gap changes no cached bar data, so a plain layout request is enough.
    RequestLayout();
}

void ScrollRect::set_barYGap(float value)
{
    barYGap = value;
    RequestLayout();
}

// Besides the layout request this queues the element itself, so that ReadLayoutData runs again.
// Changes of bars, their visibility or the view need that, because the expand flags and bar sizes
// are cached there.
void ScrollRect::RequestLayoutAndCache()
{
    if (!VortanCallVirtual<&ScrollRect::IsLive>(this))
        return;
    CanvasRebuildQueue::QueueForLayout(AsRebuildable(this));
    LayoutRebuildJob::MarkForRebuild(OwnRect());
}

void ScrollRect::RequestLayout()
{
    if (VortanCallVirtual<&ScrollRect::IsLive>(this))
        LayoutRebuildJob::MarkForRebuild(OwnRect());
}

RectTransform* ScrollRect::OwnRect()
{
    if (ownRect == nullptr)
        ownRect = VortanAs<RectTransform>(get_transform());
    return ownRect;
}

RectTransform* ScrollRect::GetViewRect()
{
    // Without a live viewPart the object's own rectangle serves as the view.
    if (cachedView == nullptr)
        cachedView = Object::IsAlive(viewPart) ? viewPart : OwnRect();
    return cachedView;
}

// Adds the content to the base test; the drag and wheel handlers rely on this before they use
// contentPart.
bool ScrollRect::IsLive()
{
    return UiBehaviourBase::IsLive() && Object::IsAlive(contentPart);
}

// Each axis is set by itself and the boxes are refreshed in between, so the second call already
// sees the first one's move.
void ScrollRect::SetScrollPosition(Vector2 value)
{
    SetAxisPosition(value.x, 0);
    SetAxisPosition(value.y, 1);
}

// --- Bounds -----------------------------------------------------------------------------------------------
void ScrollRect::RecomputeRawBounds()
{
    // Leaves contentBounds at its true size, which is what the arrange steps measure with;
    // RecomputeBounds adds the padding that the edge and position calculations count on.
    RectTransform* view = GetViewRect();
    const Rect area = view->get_rect();
    viewBounds = Bounds(Flat(area.GetCenter()), Flat(area.GetSize()));
    contentBounds = ContentBoundsInView();
}

void ScrollRect::RecomputeBounds()
{
    RecomputeRawBounds();
    if (Object::IsAlive(contentPart))
        contentBounds = FitBoundsToView(viewBounds, contentBounds, contentPart->get_pivot());
}

// Content smaller than the view is padded to the view, growing away from its pivot.
Bounds ScrollRect::FitBoundsToView(Bounds view, Bounds content, Vector2 pivot)
{
    Vector3 size = content.GetSize();
    Vector3 centre = content.GetCenter();
    const Vector3 excess = view.GetSize() - size;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float spare = excess.GetComponent(axis);
        if (spare > 0.0f)
        {
            // Shifts the centre so that the pivot's side stays put. With a view 100 high, content
            // 40 high and pivot y 1, spare is 60 and the centre drops by 30: the top was 20 above
            // the old centre and is 50 above the new one, the same place. A pivot of 0.5 adds 30
            // on both sides.
            centre.SetComponent(axis, centre.GetComponent(axis) - spare * (pivot.GetComponent(axis) - 0.5f));
            size.SetComponent(axis, view.GetSize().GetComponent(axis));
        }
    }
    content.SetSize(size);
    content.SetCenter(centre);
    return content;
}

Bounds ScrollRect::ContentBoundsInView()
{
    if (!Object::IsAlive(contentPart))
        return Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    // The content's corners go to the view's space through one matrix: two transform queries a call
    // instead of one a corner, since this runs several times a frame.
    contentPart->GetLocalCorners(cornerScratch);
    // The right factor applies first: the inverse takes a corner from content space to world
    // space, then the view's matrix takes it into view space.
    const Matrix4x4 toView = GetViewRect()->get_worldToLocalMatrix() * contentPart->get_worldToLocalMatrix().GetInverse();
    const float big = std::numeric_limits<float>::max();
    // The extremes are the wrong way round at first, so the first corner replaces both.
    Vector3 low(big, big, big);
    Vector3 high(-big, -big, -big);
    for (int32_t i = 0; i < kCornerCount; ++i)
    {
        const Vector3 corner = toView.MultiplyPoint3x4(cornerScratch->Data()[i]);
        low = Vector3::Min(corner, low);
        high = Vector3::Max(corner, high);
    }
    // Starts as a point at the low corner and is stretched to the high one.
    Bounds box(low, Vector3(0.0f, 0.0f, 0.0f));
    box.Encapsulate(high);
    return box;
}

// Returns the shift that brings the content, after a move by delta, back over the view; zero means
// no edge shows a gap. With the view at 0 to 100 and the content at 10 to 210, the result is -10.
// It expects padded content: when that is at least as large as the view, a gap can open on one
// side of an axis only.
Vector2 ScrollRect::ComputeEdgeOffset(Bounds view, Bounds content, bool horizontal, bool vertical, MovementKind kind, Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (kind == MovementKind::MoveFree)
        return offset;
    const Vector3 viewMin = view.GetMin();
    const Vector3 viewMax = view.GetMax();
    if (horizontal)
    {
        const float low = content.GetMin().x + delta.x;
        const float high = content.GetMax().x + delta.x;
        if (viewMin.x < low)
            offset.x = viewMin.x - low;
        else if (viewMax.x > high)
            offset.x = viewMax.x - high;
    }
    if (vertical)
    {
        const float high = content.GetMax().y + delta.y;
        const float low = content.GetMin().y + delta.y;
        // On this axis the top is tested first, so content too small for the view would line up
        // with its top edge.
        if (viewMax.y > high)
            offset.y = viewMax.y - high;
        else if (viewMin.y < low)
            offset.y = viewMin.y - low;
    }
    return offset;
}

float ScrollRect::StretchResistance(float overshoot, float viewSize)
{
    if (!(viewSize > 0.0f))
        return 0.0f; // a view without size has no band to stretch (and no division by it)
    const float sign = overshoot < 0.0f ? -1.0f : 1.0f;
    // With x for the scaled overshoot divided by the view size, the result is viewSize * (1 - 1 /
    // (x + 1)): x 1 gives half the view and x 3 three quarters. It approaches the view's size as
    // the pull grows, and keeps the overshoot's sign.
    return (1.0f - 1.0f / (std::fabs(overshoot) * kStretchFactor / viewSize + 1.0f)) * viewSize * sign;
}

void ScrollRect::MoveContentTo(Vector2 position)
{
    const Vector2 anchored = contentPart->get_anchoredPosition();
    // An axis switched off keeps its present coordinate, so callers can pass a full position
    // without checking the axes.
    if (!scrollsX)
        position.x = anchored.x;
    if (!scrollsY)
        position.y = anchored.y;
    if (Vector2::ApproxNotEqual(position, anchored))
    {
        contentPart->set_anchoredPosition(position);
        // The move makes contentBounds stale, and LateUpdate reads the boxes afterwards without
        // recomputing them itself.
        RecomputeBounds();
    }
}

// --- Pointer ----------------------------------------------------------------------------------------------
void ScrollRect::DragArmed(PointerEventRecord* record)
{
    // A press stops content that is still gliding, even if no drag follows.
    if (record->buttonKind == PointerButton::Primary)
        scrollVelocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::DragStarted(PointerEventRecord* record)
{
    if (record->buttonKind != PointerButton::Primary || !VortanCallVirtual<&ScrollRect::IsLive>(this))
        return;
    RecomputeBounds();
    dragStartCursor = Vector2(0.0f, 0.0f);
    // Cursor and content are both recorded at the start. Dragged works from these two points
    // instead of adding up steps, so errors do not build up and the content stays under the
    // pointer.
    RectTransformUtility::ScreenToLocalInRect(GetViewRect(), record->screenPoint, record->pressCamera(), dragStartCursor);
    dragStartContent = contentPart->get_anchoredPosition();
    dragActive = true;
}

void ScrollRect::Dragged(PointerEventRecord* record)
{
    if (record->buttonKind != PointerButton::Primary || !VortanCallVirtual<&ScrollRect::IsLive>(this))
        return;
    Vector2 local;
    // If the pointer has no point on the view's plane, the content stays where it is for this
    // event.
    if (!RectTransformUtility::ScreenToLocalInRect(GetViewRect(), record->screenPoint, record->pressCamera(), local))
        return;
    RecomputeBounds();
    Vector2 position = dragStartContent + (local - dragStartCursor);
    // The boxes describe the present position, so the delta is the wanted position minus the
    // present one, not minus the drag's start.
    const Vector2 offset = EdgeOffset(position - contentPart->get_anchoredPosition());
    position = position + offset;
    if (movementKind == MovementKind::MoveSpring)
    {
        const Vector3 viewSize = viewBounds.GetSize();
        // The position has just been pulled fully back to the edge; the spring gives part of the
        // overshoot back. Pulled 30 too far, the offset is -30; if the resistance makes that -14,
        // subtracting it leaves the content 14 past the edge.
        if (offset.x != 0.0f)
            position.x -= StretchResistance(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            position.y -= StretchResistance(offset.y, viewSize.y);
    }
    VortanCallVirtual<&ScrollRect::MoveContentTo>(this, position);
}

void ScrollRect::DragEnded(PointerEventRecord* record)
{
    // The speed gathered during the drag is kept, and LateUpdate carries on with it.
    if (record->buttonKind == PointerButton::Primary)
        dragActive = false;
}

void ScrollRect::Scrolled(PointerEventRecord* record)
{
    if (!VortanCallVirtual<&ScrollRect::IsLive>(this))
        return;
    // A wheel event can come before the first layout, when the rectangles have no usable sizes
    // yet.
    EnsureLayoutDone();
    RecomputeBounds();
    Vector2 delta(record->wheelDelta.x, -record->wheelDelta.y);
    if (scrollsY && !scrollsX)
    {
        // With a single scrolling axis the stronger wheel direction drives it: a delta of (3, -1)
        // on a vertical view becomes (0, 3).
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (scrollsX && !scrollsY)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    const Vector2 anchored = contentPart->get_anchoredPosition();
    Vector2 position = anchored + Vector2(delta.x * wheelSpeed, delta.y * wheelSpeed);
    // Only bounded movement is held at the edge here. With a spring the content may overshoot, and
    // LateUpdate brings it back.
    if (movementKind == MovementKind::MoveBounded)
        position = position + EdgeOffset(position - anchored);
    VortanCallVirtual<&ScrollRect::MoveContentTo>(this, position);
    // MoveContentTo is virtual, so the boxes are refreshed here whatever an override did.
    RecomputeBounds();
}

// --- The frame --------------------------------------------------------------------------------------------
void ScrollRect::LateUpdate()
{
    if (!Object::IsAlive(contentPart))
        return;
    EnsureLayoutDone();
    ApplyBarVisibility();
    RecomputeBounds();
    // Unscaled time keeps scrolling alive when the time scale is zero.
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = EdgeOffset(Vector2(0.0f, 0.0f));
    const Vector2 still(0.0f, 0.0f);
    // While a drag is active the pointer alone places the content; spring and momentum wait until
    // it ends.
    if (!dragActive && (Vector2::ApproxNotEqual(offset, still) || Vector2::ApproxNotEqual(scrollVelocity, still)))
    {
        const Vector2 anchored = contentPart->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float speed = scrollVelocity.GetComponent(axis);
            if (movementKind == MovementKind::MoveSpring && offset.GetComponent(axis) != 0.0f)
            {
                const float now = anchored.GetComponent(axis);
                // The damping reads and updates speed, which is stored back below so that the next
                // frame continues the same motion.
                position.SetComponent(axis, Mathf::SmoothDampFull(now, now + offset.GetComponent(axis), speed, springTime,
                                                                  std::numeric_limits<float>::infinity(), dt));
                if (std::fabs(speed) < kStoppedSpeed)
                    speed = 0.0f;
            }
            else if (keepsMomentum)
            {
                // Raising the factor to dt makes the decay independent of the frame rate. With
                // 0.25, half the speed is left after half a second and a quarter after one,
                // however many frames that took.
                speed *= std::pow(momentumDecay, dt);
                if (std::fabs(speed) < kStoppedSpeed)
                    speed = 0.0f;
                position.SetComponent(axis, position.GetComponent(axis) + speed * dt);
            }
            else
                speed = 0.0f;
            scrollVelocity.SetComponent(axis, speed);
        }
        // The spring's step is taken even when it dropped the speed below one unit a second: kept only
        // while moving, content released past an edge would rest a fraction short of it for good.
        if (movementKind == MovementKind::MoveBounded)
        {
            // Momentum may have carried the new position past an edge, so the offset is worked out
            // for that position; it is also the one the bars receive.
            offset = EdgeOffset(position - anchored);
            position = position + offset;
        }
        VortanCallVirtual<&ScrollRect::MoveContentTo>(this, position);
    }
    if (dragActive && keepsMomentum && dt > 0.0f)
    {
        // lastContentPos still holds the previously remembered position here, so the difference
        // over dt is the drag's speed. RememberFrame must not run before this.
        const Vector2 moved = contentPart->get_anchoredPosition() - lastContentPos;
        const Vector3 measured(moved.x / dt, moved.y / dt, 0.0f);
        // Blending smooths out jerky pointer input. The cap at 1 keeps a long frame from shooting
        // past the measured speed; at 0.2 the velocity goes a fifth of the way.
        const Vector3 blended = Vector3::Lerp(Flat(scrollVelocity), measured, std::min(dt * kVelocityFollowRate, 1.0f));
        scrollVelocity = Vector2(blended.x, blended.y);
    }
    if (Bounds::NotEqual(viewBounds, lastViewBounds) || Bounds::NotEqual(contentBounds, lastContentBounds) ||
        Vector2::ApproxNotEqual(contentPart->get_anchoredPosition(), lastContentPos))
    {
        SyncBars(offset);
        // The boxes are those of this frame: the move above and the bars' answers recomputed them.
        valueChangedEvent->Invoke(Vector2(NormalisedFromBounds(0), NormalisedFromBounds(1)));
        // Taken after bars and listeners have run, so a position they set is the one the next
        // frame compares with.
        RememberFrame();
    }
}

void ScrollRect::RememberFrame()
{
    lastContentPos = Object::IsAlive(contentPart) ? contentPart->get_anchoredPosition() : Vector2(0.0f, 0.0f);
    lastViewBounds = viewBounds;
    lastContentBounds = contentBounds;
}

void ScrollRect::EnsureLayoutDone()
{
    // Forces one layout if none has finished since the component was enabled, because sizes read
    // before that would be wrong. During a running layout rebuild it stays out, so as not to start
    // an update from inside it.
    if (!layoutRebuiltOnce && !CanvasRebuildQueue::IsRebuildingLayoutNow())
        Canvas::ForceCanvasUpdate();
}

// --- Position -----------------------------------------------------------------------------------------------
float ScrollRect::NormalisedOn(int32_t axis)
{
    RecomputeBounds();
    return NormalisedFromBounds(axis);
}

// Uses the boxes as they stand; NormalisedOn is the variant that refreshes them first.
float ScrollRect::NormalisedFromBounds(int32_t axis)
{
    const float contentSize = contentBounds.GetSize().GetComponent(axis);
    const float viewSize = viewBounds.GetSize().GetComponent(axis);
    const float viewMin = viewBounds.GetMin().GetComponent(axis);
    const float contentMin = contentBounds.GetMin().GetComponent(axis);
    // Nothing is hidden, so there is no range to divide by and the answer is one end or the other.
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    // With the view at 0 to 100 and the content at -50 to 250, this is 50 / 200 = 0.25. Past an
    // edge the result falls below 0 or rises above 1.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::SetAxisPosition(float value, int32_t axis)
{
    // A NaN or infinite value would go straight into the transform and spoil each later
    // calculation, so it is dropped.
    if (!Object::IsAlive(contentPart) || !std::isfinite(value))
        return;
    EnsureLayoutDone();
    RecomputeBounds();
    const float hidden = contentBounds.GetSize().GetComponent(axis) - viewBounds.GetSize().GetComponent(axis);
    // The reverse of NormalisedFromBounds: for 0.25 with 200 hidden and the view's low edge at 0,
    // the content's low edge belongs at -50. If it is at -80 now, the local position goes up by
    // 30.
    const float wantedMin = viewBounds.GetMin().GetComponent(axis) - value * hidden;
    Vector3 local = contentPart->get_localPosition();
    const float newLocal = local.GetComponent(axis) + wantedMin - contentBounds.GetMin().GetComponent(axis);
    // Tiny differences are left alone, so a value that comes back from a bar with a rounding error
    // neither nudges the content nor stops its momentum.
    if (std::fabs(local.GetComponent(axis) - newLocal) > kPositionTolerance)
    {
        local.SetComponent(axis, newLocal);
        contentPart->set_localPosition(local);
        scrollVelocity.SetComponent(axis, 0.0f);
        RecomputeBounds();
    }
}

// --- Bars ---------------------------------------------------------------------------------------------------
void ScrollRect::SyncBars(Vector2 offset)
{
    const Vector3 viewSize = viewBounds.GetSize();
    const Vector3 contentSize = contentBounds.GetSize();
    if (Object::IsAlive(barX))
    {
        // The handle covers the visible share: a view of 100 over content of 400 gives 0.25.
        // Pulled 20 past an edge it shrinks to 80 / 400 = 0.2. Content without size fills the bar.
        barX->set_handleSize(contentSize.x > 0.0f ? Mathf::ClampUnit((viewSize.x - std::fabs(offset.x)) / contentSize.x) : 1.0f);
        VortanCallVirtual<&Scrollbar::AssignValue>(barX, GetScrollX(), true);
    }
    if (Object::IsAlive(barY))
    {
        barY->set_handleSize(contentSize.y > 0.0f ? Mathf::ClampUnit((viewSize.y - std::fabs(offset.y)) / contentSize.y) : 1.0f);
        VortanCallVirtual<&Scrollbar::AssignValue>(barY, GetScrollY(), true);
    }
}

void ScrollRect::ReadLayoutData()
{
    barXRect = Object::IsAlive(barX) ? VortanAs<RectTransform>(barX->get_transform()) : nullptr;
    barYRect = Object::IsAlive(barY) ? VortanAs<RectTransform>(barY->get_transform()) : nullptr;
    Transform* own = get_transform();
    // A missing bar counts as a child and blocks nothing. If the object's own rectangle serves as
    // the view, it is not its own child, so the expand modes stay off.
    auto isChild = [own](Transform* t) { return t == nullptr || Object::Equal(t->GetParent(), own); };
    const bool allChildren = isChild(GetViewRect()) && isChild(barXRect) && isChild(barYRect);
    expandViewX = allChildren && barXRect != nullptr && barXVisibility == BarVisibility::BarWhenNeededExpandView;
    expandViewY = allChildren && barYRect != nullptr && barYVisibility == BarVisibility::BarWhenNeededExpandView;
    // An absent bar takes no room.
    barXHeight = barXRect != nullptr ? barXRect->get_rect().GetHeight() : 0.0f;
    barYWidth = barYRect != nullptr ? barYRect->get_rect().GetWidth() : 0.0f;
}

bool ScrollRect::NeedsScrollX()
{
    // Outside play mode both axes count as needed, so bars that would hide themselves stay
    // visible.
    if (!Application::get_isPlaying())
        return true;
    // The tolerance keeps a bar from appearing when content and view are the same size but for
    // rounding.
    return contentBounds.GetSize().x > viewBounds.GetSize().x + kPositionTolerance;
}

bool ScrollRect::NeedsScrollY()
{
    if (!Application::get_isPlaying())
        return true;
    return contentBounds.GetSize().y > viewBounds.GetSize().y + kPositionTolerance;
}

void ScrollRect::ApplyBarVisibility()
{
    ShowOrHideBar(NeedsScrollY(), scrollsY, barYVisibility, barY);
    ShowOrHideBar(NeedsScrollX(), scrollsX, barXVisibility, barX);
}

void ScrollRect::ShowOrHideBar(bool needed, bool axisOn, BarVisibility visibility, Scrollbar* bar)
{
    if (!Object::IsAlive(bar))
        return;
    GameObject* object = bar->get_gameObject();
    // BarAlways follows the axis switch alone; the other modes follow the need alone, whatever the
    // axis switch says.
    const bool show = visibility == BarVisibility::BarAlways ? axisOn : needed;
    // Compared first because this runs every frame and activating is worth doing only on a change.
    if (object->get_activeSelf() != show)
        object->SetActive(show);
}

// --- Layout -------------------------------------------------------------------------------------------------
void ScrollRect::RunRebuildPhase(RebuildPhase phase)
{
    if (phase == RebuildPhase::LayoutPrepare)
        ReadLayoutData();
    else if (phase == RebuildPhase::LayoutFinish)
    {
        // The sizes are final in this phase. The frame is remembered after the bars are set, so a
        // change caused by layout alone does not make LateUpdate raise the changed event.
        RecomputeBounds();
        SyncBars(Vector2(0.0f, 0.0f));
        RememberFrame();
        // From now on EnsureLayoutDone has nothing to force until the component is disabled.
        layoutRebuiltOnce = true;
    }
}

void ScrollRect::ArrangeWidths()
{
    RectTransform* view = GetViewRect();
    if (expandViewX || expandViewY)
    {
        // The view is first stretched over its whole parent, so the content is measured as if no
        // bar took any room. The steps below then take space away one bar at a time.
        view->set_anchorMin(Vector2(0.0f, 0.0f));
        view->set_anchorMax(Vector2(1.0f, 1.0f));
        view->set_sizeDelta(Vector2(0.0f, 0.0f));
        view->set_anchoredPosition(Vector2(0.0f, 0.0f));
        LayoutRebuildJob::RebuildNow(contentPart);
        RecomputeRawBounds();
    }
    if (expandViewY && NeedsScrollY())
    {
        // With stretched anchors sizeDelta is the difference to the parent's size: a bar 20 wide
        // and a gap of 4 give -24. The narrower view can change the content's layout, so it is
        // rebuilt and measured before the horizontal bar is judged.
        view->set_sizeDelta(Vector2(-(barYWidth + barYGap), view->get_sizeDelta().y));
        LayoutRebuildJob::RebuildNow(contentPart);
        RecomputeRawBounds();
    }
    if (expandViewX && NeedsScrollX())
    {
        // Keeps the width that the vertical bar may have taken, and measures again, since the
        // lower view can now call for a vertical bar.
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(barXHeight + barXGap)));
        RecomputeRawBounds();
    }
    // A vertical bar needed only once the horizontal one took its room.
    if (expandViewY && NeedsScrollY() && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2(-(barYWidth + barYGap), view->get_sizeDelta().y));
}

void ScrollRect::ArrangeHeights()
{
    // Runs after ArrangeWidths has settled the view, because the bars' lengths depend on which of
    // them are needed.
    LayoutBars();
    RecomputeRawBounds();
}

void ScrollRect::LayoutBars()
{
    // The flag tested is the other axis's: the vertical bar takes room from this one only in its
    // expand mode. The horizontal bar then spans the full width, less the vertical bar and its gap
    // if that one is needed.
    if (expandViewY && Object::IsAlive(barX))
    {
        barXRect->set_anchorMin(Vector2(0.0f, barXRect->get_anchorMin().y));
        barXRect->set_anchorMax(Vector2(1.0f, barXRect->get_anchorMax().y));
        barXRect->set_anchoredPosition(Vector2(0.0f, barXRect->get_anchoredPosition().y));
        barXRect->set_sizeDelta(Vector2(NeedsScrollY() ? -(barYWidth + barYGap) : 0.0f, barXRect->get_sizeDelta().y));
    }
    // The same with the axes swapped: the vertical bar gives up height to the horizontal one.
    if (expandViewX && Object::IsAlive(barY))
    {
        barYRect->set_anchorMin(Vector2(barYRect->get_anchorMin().x, 0.0f));
        barYRect->set_anchorMax(Vector2(barYRect->get_anchorMax().x, 1.0f));
        barYRect->set_anchoredPosition(Vector2(barYRect->get_anchoredPosition().x, 0.0f));
        barYRect->set_sizeDelta(Vector2(barYRect->get_sizeDelta().x, NeedsScrollX() ? -(barXHeight + barXGap) : 0.0f));
    }
}

// --- Life cycle ---------------------------------------------------------------------------------------------
void ScrollRect::OnEnable()
{
    UiBehaviourBase::OnEnable();
    ListenToBar(barX, true, true);
    ListenToBar(barY, true, false);
    // Queued so that the rebuild phases fill the bar caches and set layoutRebuiltOnce for this
    // enabled period.
    CanvasRebuildQueue::QueueForLayout(AsRebuildable(this));
}

void ScrollRect::OnDisable()
{
    // Taken off the queue first, so a pending rebuild does not reach a disabled element.
    CanvasRebuildQueue::DequeueElement(AsRebuildable(this));
    ListenToBar(barX, false, true);
    ListenToBar(barY, false, false);
    // Sizes may change while the component is off, so the next use after enabling has to force a
    // layout again; the speed is dropped too, or the content would glide on when it returns.
    layoutRebuiltOnce = false;
    scrollVelocity = Vector2(0.0f, 0.0f);
    LayoutRebuildJob::MarkForRebuild(OwnRect());
    UiBehaviourBase::OnDisable();
}
