/*
 * Declares a scrolling UI control, the enums it stores for edge behaviour and bar visibility, and
 * the Vector2 event it exposes. Single-axis position writes, whether from a caller or a bar
 * callback, go through SetAxisPosition, while reads go through NormalisedOn; both pick the axis by
 * index, 0 for horizontal and 1 for vertical. Edge offsets are worked out from two stored boxes,
 * viewBounds and contentBounds, so these have to be current before an offset is asked for.
 */
#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Bounds.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/UI/Controls/Scrollbar.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::UI
{
// Values are written out, so adding a kind in the middle of the list does not renumber the others.
enum class MovementKind : int32_t
{
    MoveFree = 0,
    MoveSpring = 1,
    MoveBounded = 2,
};

enum class BarVisibility : int32_t
{
    BarAlways = 0,
    BarWhenNeeded = 1,
    BarWhenNeededExpandView = 2,
};
} // namespace TavixEngine::UI
// The macro takes fully qualified names at global scope, which is why the namespace is closed
// before it and reopened after.
VORTAN_DECLARE_ENUM(TavixEngine::UI::MovementKind)
VORTAN_DECLARE_ENUM(TavixEngine::UI::BarVisibility)

namespace TavixEngine::UI
{
// Gives the Vector2 event a named, non-template type that can be declared through VORTAN_CLASS; it
// adds no behaviour to its base.
class ScrollPositionEvent : public TavixEngine::Events::ScriptEventOf<Vector2>
{
    VORTAN_CLASS(ScrollPositionEvent, TavixEngine::Events::ScriptEventOf<Vector2>)

public:
    ScrollPositionEvent() {}
};

// Scrolls a content rect inside a view by drags and the wheel, springs or stops at the edges, glides
// on after a release, and drives two optional scrollbars.
class ScrollRect : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(ScrollRect, EventSystems::UiBehaviourBase)

public:
    using PointerEventRecord = EventSystems::PointerEventRecord;
    using BarAction = TavixEngine::Events::ScriptActionOf<float>;

    static constexpr float kDefaultSpringTime = 0.1f;
    static constexpr float kDefaultMomentumDecay = 0.135f;
    static constexpr float kStoppedSpeed = 1.0f;       // content units per second
    static constexpr float kPositionTolerance = 0.01f; // content units
    static constexpr float kStretchFactor = 0.55f;
    static constexpr float kVelocityFollowRate = 10.0f;

    ScrollRect();

    RectTransform* get_contentPart() { return contentPart; }
    // Like the other inline setters here, this only stores the value: it requests no layout,
    // checks no range and leaves the velocity alone.
    void set_contentPart(RectTransform* value) { contentPart = value; }
    bool get_scrollsX() { return scrollsX; }
    void set_scrollsX(bool value) { scrollsX = value; }
    bool get_scrollsY() { return scrollsY; }
    void set_scrollsY(bool value) { scrollsY = value; }
    MovementKind get_movementKind() { return movementKind; }
    void set_movementKind(MovementKind value) { movementKind = value; }
    float get_springTime() { return springTime; }
    void set_springTime(float value) { springTime = value; }
    bool get_keepsMomentum() { return keepsMomentum; }
    void set_keepsMomentum(bool value) { keepsMomentum = value; }
    float get_momentumDecay() { return momentumDecay; }
    void set_momentumDecay(float value) { momentumDecay = value; }
    float get_wheelSpeed() { return wheelSpeed; }
    void set_wheelSpeed(float value) { wheelSpeed = value; }
    RectTransform* get_viewPart() { return viewPart; }
    void set_viewPart(RectTransform* value);
    Scrollbar* get_barX() { return barX; }
    void set_barX(Scrollbar* value);
    Scrollbar* get_barY() { return barY; }
    void set_barY(Scrollbar* value);
    BarVisibility get_barXVisibility() { return barXVisibility; }
    void set_barXVisibility(BarVisibility value);
    BarVisibility get_barYVisibility() { return barYVisibility; }
    void set_barYVisibility(BarVisibility value);
    float get_barXGap() { return barXGap; }
    void set_barXGap(float value);
    float get_barYGap() { return barYGap; }
    void set_barYGap(float value);
    ScrollPositionEvent* get_valueChangedEvent() { return valueChangedEvent; }
    // Swaps the pointer only. Listeners registered on the previous event object stay with that
    // object and are not carried over.
    void set_valueChangedEvent(ScrollPositionEvent* value) { valueChangedEvent = value; }

    void RequestLayoutAndCache();
    void RequestLayout();
    RectTransform* GetViewRect();
    Vector2 GetVelocity() { return scrollVelocity; }
    void SetVelocity(Vector2 value) { scrollVelocity = value; }
    // Clears the speed only; dragActive and the content's position are left as they are.
    void StopMotion() { scrollVelocity = Vector2(0.0f, 0.0f); }
    float GetScrollX() { return NormalisedOn(0); }
    float GetScrollY() { return NormalisedOn(1); }
    Vector2 GetScrollPosition() { return Vector2(GetScrollX(), GetScrollY()); }
    // The value comes first and the axis second. Float and int32_t convert into each other
    // implicitly, so swapped arguments would still compile.
    void SetScrollX(float value) { SetAxisPosition(value, 0); }
    void SetScrollY(float value) { SetAxisPosition(value, 1); }
    void SetScrollPosition(Vector2 value);
    // Takes a single float, the same shape as BarAction. The bar's value is passed on unconverted:
    // 0.25 from the horizontal bar becomes SetAxisPosition(0.25, 0), exactly as SetScrollX(0.25)
    // would.
    void OnBarXChanged(float value) { SetAxisPosition(value, 0); }
    void OnBarYChanged(float value) { SetAxisPosition(value, 1); }
    void MoveContentTo(Vector2 position);
    bool IsLive();

    void DragArmed(PointerEventRecord* record);
    void DragStarted(PointerEventRecord* record);
    void Dragged(PointerEventRecord* record);
    void DragEnded(PointerEventRecord* record);
    void Scrolled(PointerEventRecord* record);

    void RunRebuildPhase(RebuildPhase phase);
    void OnLayoutPhasesDone() {}
    void OnGraphicPhasesDone() {}
    Transform* GetOwnerTransform() { return get_transform(); }
    bool IsDestroyedElement() { return HasBeenDestroyed(); }

    // The size answers down to get_sizePriority are fixed at -1, so they do not change with the
    // content, the view or the bars.
    float get_minimumWidth() { return -1.0f; }
    float get_desiredWidth() { return -1.0f; }
    float get_growWidth() { return -1.0f; }
    float get_minimumHeight() { return -1.0f; }
    float get_desiredHeight() { return -1.0f; }
    float get_growHeight() { return -1.0f; }
    int32_t get_sizePriority() { return -1; }
    // Empty because the width and height answers above are constants, with nothing to work out
    // beforehand.
    void ComputeWidthInputs() {}
    void ComputeHeightInputs() {}
    void ArrangeWidths();
    void ArrangeHeights();

    void LateUpdate();
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { RequestLayout(); }

    void RecomputeBounds();
    Bounds ContentBoundsInView();
    // Static and given copies, so the caller's boxes stay unchanged and the fitted box takes
    // effect only if the caller stores the result.
    static Bounds FitBoundsToView(Bounds view, Bounds content, Vector2 pivot);
    // Supplies the current members to the static version. It does not refresh the boxes first, so
    // after the content or view has moved, a call without a recompute answers for the old
    // positions.
    Vector2 EdgeOffset(Vector2 delta) { return ComputeEdgeOffset(viewBounds, contentBounds, scrollsX, scrollsY, movementKind, delta); }
    // Reads no members, so it can also be evaluated for boxes and settings other than the
    // control's current ones.
    static Vector2 ComputeEdgeOffset(Bounds view, Bounds content, bool horizontal, bool vertical, MovementKind kind, Vector2 delta);
    // The rubber band past an edge; a view without size gives none.
    static float StretchResistance(float overshoot, float viewSize);
    void SetAxisPosition(float value, int32_t axis);
    void EnsureLayoutDone();
    void SyncBars(Vector2 offset);
    void RememberFrame();
    void ReadLayoutData();
    bool NeedsScrollX();
    bool NeedsScrollY();
    void ApplyBarVisibility();
    static void ShowOrHideBar(bool needed, bool axisOn, BarVisibility visibility, Scrollbar* bar);
    void LayoutBars();

    RectTransform* contentPart = nullptr;
    bool scrollsX = true;
    bool scrollsY = true;
    MovementKind movementKind = MovementKind::MoveSpring;
    float springTime = kDefaultSpringTime;
    bool keepsMomentum = true;
    float momentumDecay = kDefaultMomentumDecay;
    float wheelSpeed = 1.0f;
    RectTransform* viewPart = nullptr;
    Scrollbar* barX = nullptr;
    Scrollbar* barY = nullptr;
    BarVisibility barXVisibility = BarVisibility::BarAlways;
    BarVisibility barYVisibility = BarVisibility::BarAlways;
    float barXGap = 0.0f;
    float barYGap = 0.0f;
    // Has no initialiser here, unlike the pointers above, so the constructor must set it before
    // the getter can hand it out.
    ScrollPositionEvent* valueChangedEvent;

    Vector2 dragStartCursor{0.0f, 0.0f};
    Vector2 dragStartContent{0.0f, 0.0f};
    RectTransform* cachedView = nullptr;
    // These boxes are values, not live views of the rects; moving a rect does not alter them until
    // they are computed again.
    Bounds contentBounds{};
    Bounds viewBounds{};
    Vector2 scrollVelocity{0.0f, 0.0f};
    bool dragActive = false;
    // Separate copies held by value, so later writes to contentBounds or viewBounds do not disturb
    // the remembered ones.
    Vector2 lastContentPos{0.0f, 0.0f};
    Bounds lastContentBounds{};
    Bounds lastViewBounds{};
    bool layoutRebuiltOnce = false;
    bool expandViewX = false;
    bool expandViewY = false;
    float barXHeight = 0.0f;
    float barYWidth = 0.0f;
    RectTransform* ownRect = nullptr;
    RectTransform* barXRect = nullptr;
    RectTransform* barYRect = nullptr;
    System::ArrayOf<Vector3>* cornerScratch;
    // One action for each bar, kept as a field so that the same object can be used both to start
    // and to stop listening.
    BarAction* barXListener = nullptr;
    BarAction* barYListener = nullptr;

private:
    RectTransform* OwnRect();
    float NormalisedOn(int32_t axis);
    // The normalised position on an axis from the boxes as they stand.
    float NormalisedFromBounds(int32_t axis);
    // Two adjacent bools are easy to mix up: (bar, true, false) means start listening to the
    // vertical bar, while (bar, false, true) means stop listening to the horizontal one.
    void ListenToBar(Scrollbar* bar, bool listen, bool horizontal);
    void RecomputeRawBounds();
};
} // namespace TavixEngine::UI
