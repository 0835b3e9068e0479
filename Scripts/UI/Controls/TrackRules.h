#pragma once

#include <cstdint>

#include "Scripts/UI/Controls/Selectable.h"

namespace TavixEngine::UI
{
// The way a value control's track grows: vertical for up and down, reversed for left and down.
enum class TrackDirection : int32_t
{
    GrowRight = 0,
    GrowLeft = 1,
    GrowUp = 2,
    GrowDown = 3,
};
} // namespace TavixEngine::UI
VORTAN_DECLARE_ENUM(TavixEngine::UI::TrackDirection)

namespace TavixEngine::UI
{
// What the slider and the scrollbar share about their track: its axis, the keyboard steps along it
// and the neighbours it hides.
class TrackRules : public System::Object
{
    VORTAN_CLASS(TrackRules, System::Object)

public:
    static constexpr int32_t kHorizontalAxis = 0;
    static constexpr int32_t kVerticalAxis = 1;

    static bool IsVertical(TrackDirection direction)
    {
        return direction == TrackDirection::GrowUp || direction == TrackDirection::GrowDown;
    }
    static bool IsReversed(TrackDirection direction)
    {
        return direction == TrackDirection::GrowLeft || direction == TrackDirection::GrowDown;
    }
    static int32_t Axis(TrackDirection direction) { return IsVertical(direction) ? kVerticalAxis : kHorizontalAxis; }

    // The value a move along the track asks for: current plus or minus step. False when the move
    // goes across the track or towards a neighbour, and the selection should move instead.
    static bool StepForMove(Selectable* control, TrackDirection direction, EventSystems::NavDirection move, float current,
                            float step, float& next);
    // True when the default navigation leaves this neighbour to the value (moves along the track).
    static bool HidesNeighbour(Selectable* control, TrackDirection direction, bool horizontalNeighbour)
    {
        return control->navigation.mode == NavigationMode::NavAnyDirection && IsVertical(direction) != horizontalNeighbour;
    }
    // Anchors spanning the parent on the other axis and [from, to] along this one.
    static void PlaceAlong(RectTransform* part, int32_t axis, float from, float to);
    static void FlipLayoutFor(Selectable* control, TrackDirection before, TrackDirection after);

    // The bodies the slider and the scrollbar share, on their own GetValue, SetValue, KeyStep and
    // trackDirection.
    template <class Control>
    static void MoveAlong(Control* control, EventSystems::AxisEventRecord* record)
    {
        float next = 0.0f;
        if (!EventSystems::UiBehaviourBase::IsLiveOf(control) || !Selectable::IsInteractiveOf(control) ||
            !StepForMove(control, control->trackDirection, record->direction, VortanCallVirtual<&Control::GetValue>(control),
                         control->KeyStep(), next))
        {
            control->Selectable::Moved(record);
            return;
        }
        if (record->direction != EventSystems::NavDirection::NoDirection)
            VortanCallVirtual<&Control::SetValue>(control, next);
    }
    template <class Control>
    static Selectable* NeighbourUnlessAlong(Control* control, bool horizontalNeighbour, Selectable* (Selectable::*find)())
    {
        return HidesNeighbour(control, control->trackDirection, horizontalNeighbour) ? nullptr : (control->*find)();
    }
    template <class Control>
    static void ChangeDirection(Control* control, TrackDirection direction, bool flipLayout)
    {
        const TrackDirection before = control->trackDirection;
        control->set_trackDirection(direction);
        if (flipLayout)
            FlipLayoutFor(control, before, direction);
    }
};
} // namespace TavixEngine::UI
