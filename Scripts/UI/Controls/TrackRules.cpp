/*
 * Decides how a slider or scrollbar reacts to its track direction: which navigation moves change
 * the value, where a part's anchors go and how the layout is mirrored when the direction changes.
 * MoveAlong asks StepForMove first, and a false answer hands the move back to Selectable's own
 * handling. Nothing is stored here, so the direction is passed in with each call.
 */
#include "Scripts/UI/Controls/TrackRules.h"

#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using TavixEngine::EventSystems::NavDirection;

VORTAN_ENUM_BEGIN(TrackDirection, UI::kImage, "TavixEngine.UI", "TrackDirection", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(GrowRight);
    VORTAN_ENUM_VALUE(GrowLeft);
    VORTAN_ENUM_VALUE(GrowUp);
    VORTAN_ENUM_VALUE(GrowDown);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TrackRules, UI::kImage, "TavixEngine.UI", "TrackRules", kVortanTypeAttrSealed)
VORTAN_CLASS_END()

bool TrackRules::StepForMove(Selectable* control, TrackDirection direction, NavDirection move, float current, float step,
                             float& next)
{
    const bool vertical = IsVertical(direction);
    const float sign = IsReversed(direction) ? -1.0f : 1.0f;
    switch (move)
    {
        case NavDirection::Leftward:
            // A move across the track, or towards a neighbour, returns false and leaves next
            // unwritten.
            if (vertical || VortanCallVirtual<&Selectable::FindNeighbourLeft>(control) != nullptr)
                return false;
            // The sign turns a screen direction into a value direction: with GrowLeft, current 0.5
            // and step 0.1, a left move gives 0.5 + 0.1 = 0.6. The result is not clamped here.
            next = current - sign * step;
            return true;
        case NavDirection::Rightward:
            if (vertical || VortanCallVirtual<&Selectable::FindNeighbourRight>(control) != nullptr)
                return false;
            next = current + sign * step;
            return true;
        case NavDirection::Upward:
            if (!vertical || VortanCallVirtual<&Selectable::FindNeighbourUp>(control) != nullptr)
                return false;
            next = current + sign * step;
            return true;
        case NavDirection::Downward:
            if (!vertical || VortanCallVirtual<&Selectable::FindNeighbourDown>(control) != nullptr)
                return false;
            next = current - sign * step;
            return true;
        case NavDirection::NoDirection: break;
    }
    next = current;
    return true; // no direction: nothing, and no selection move either
}

void TrackRules::PlaceAlong(RectTransform* part, int32_t axis, float from, float to)
{
    Vector2 anchorMin(0.0f, 0.0f);
    Vector2 anchorMax(1.0f, 1.0f);
    // Axis 0 with from 0.25 and to 0.5 gives anchors (0.25, 0) and (0.5, 1).
    anchorMin.SetComponent(axis, from);
    anchorMax.SetComponent(axis, to);
    part->set_anchorMin(anchorMin);
    part->set_anchorMax(anchorMax);
}

void TrackRules::FlipLayoutFor(Selectable* control, TrackDirection before, TrackDirection after)
{
    auto* rect = VortanAs<RectTransform>(control->get_transform());
    if (rect == nullptr)
        return;
    // GrowRight to GrowDown takes both steps: the axes are swapped first, then the new vertical
    // axis is mirrored.
    if (IsVertical(before) != IsVertical(after))
        RectTransformUtility::FlipLayoutAxes(rect, true, true);
    if (IsReversed(before) != IsReversed(after))
        RectTransformUtility::FlipLayoutOnAxis(rect, Axis(after), true, true);
}
