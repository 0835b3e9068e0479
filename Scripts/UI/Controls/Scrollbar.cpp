#include "Scripts/UI/Controls/Scrollbar.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
constexpr float kHalf = 0.5f;
constexpr int32_t kMaxEditorSteps = 11;
} // namespace

VORTAN_CLASS_BEGIN(ScrollbarEvent, UI::kImage, "TavixEngine.UI", "ScrollbarEvent", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Scrollbar, UI::kImage, "TavixEngine.UI", "Scrollbar", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Scrollbar");
    VORTAN_IMPLEMENTS(DragStartReceiver);
    VORTAN_IMPLEMENTS(DragReceiver);
    VORTAN_IMPLEMENTS(DragArmReceiver);
    VORTAN_IMPLEMENTS(IRebuildable);
    VORTAN_FIELD(handlePart, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(trackDirection, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(storedValue, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(storedValue, TavixEngine::RangeLimitAttribute, 0.0f, 1.0f);
    VORTAN_FIELD(handleSize, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(handleSize, TavixEngine::RangeLimitAttribute, 0.0f, 1.0f);
    VORTAN_FIELD(stepCount, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(stepCount, TavixEngine::RangeLimitAttribute, 0.0f, static_cast<float>(kMaxEditorSteps));
    VORTAN_FIELD(valueChangedEvent, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(handlePartParent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(grabOffset, kVortanFieldAttrPrivate);
    VORTAN_FIELD(repeatRoutine, kVortanFieldAttrPrivate);
    VORTAN_FIELD(heldNotDragging, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_handlePart, kVortanMethodProperty);
    VORTAN_METHOD(set_handlePart, kVortanMethodProperty);
    VORTAN_METHOD(get_trackDirection, kVortanMethodProperty);
    VORTAN_METHOD(set_trackDirection, kVortanMethodProperty);
    VORTAN_METHOD(get_handleSize, kVortanMethodProperty);
    VORTAN_METHOD(set_handleSize, kVortanMethodProperty);
    VORTAN_METHOD(get_stepCount, kVortanMethodProperty);
    VORTAN_METHOD(set_stepCount, kVortanMethodProperty);
    VORTAN_METHOD(get_valueChangedEvent, kVortanMethodProperty);
    VORTAN_METHOD(set_valueChangedEvent, kVortanMethodProperty);
    VORTAN_METHOD(GetValue, kVortanMethodSlot);
    VORTAN_METHOD(SetValue, kVortanMethodSlot);
    VORTAN_METHOD(AssignValue, kVortanMethodHook);
    VORTAN_METHOD(KeyStep, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RefreshPartRefs, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PlaceParts, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CanDrag, kVortanMethodAttrPrivate);
    VORTAN_METHOD(DragTo, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RepeatWhileHeld, kVortanMethodAttrFamily);
    VORTAN_METHOD(ChangeDirection, kVortanMethodAttrPublic);
    VORTAN_METHOD(Pressed, kVortanMethodSlot);
    VORTAN_METHOD(Released, kVortanMethodSlot);
    VORTAN_METHOD(DragStarted, kVortanMethodSlot);
    VORTAN_METHOD(Dragged, kVortanMethodSlot);
    VORTAN_METHOD(DragArmed, kVortanMethodSlot);
    VORTAN_METHOD(Moved, kVortanMethodSlot);
    VORTAN_METHOD(FindNeighbourLeft, kVortanMethodSlot);
    VORTAN_METHOD(FindNeighbourRight, kVortanMethodSlot);
    VORTAN_METHOD(FindNeighbourUp, kVortanMethodSlot);
    VORTAN_METHOD(FindNeighbourDown, kVortanMethodSlot);
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodSlot);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodSlot);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
VORTAN_CLASS_END()

// --- Setters ----------------------------------------------------------------------------------------------
void Scrollbar::set_handlePart(RectTransform* value)
{
    if (!ValueAssign::AssignIfChanged(handlePart, value))
        return;
    RefreshPartRefs();
    PlaceParts();
}

void Scrollbar::set_trackDirection(TrackDirection value)
{
    if (ValueAssign::AssignValueIfChanged(trackDirection, value))
        PlaceParts();
}

void Scrollbar::set_handleSize(float value)
{
    if (!std::isfinite(value))
        return;
    if (ValueAssign::AssignValueIfChanged(handleSize, Mathf::ClampUnit(value)))
        PlaceParts();
}

void Scrollbar::set_stepCount(int32_t value)
{
    if (!ValueAssign::AssignValueIfChanged(stepCount, value))
        return;
    VortanCallVirtual<&Scrollbar::AssignValue>(this, storedValue, true);
    PlaceParts();
}

// --- Values -----------------------------------------------------------------------------------------------
float Scrollbar::GetValue()
{
    if (stepCount <= 1)
        return storedValue;
    const float intervals = static_cast<float>(stepCount - 1);
    return Mathf::RoundFloat(storedValue * intervals) / intervals;
}

void Scrollbar::AssignValue(float input, bool notify)
{
    if (!std::isfinite(input))
        return; // NaN or infinity would reach the handle's anchors and the listeners
    const float previous = storedValue;
    storedValue = Mathf::ClampUnit(input);
    const float shown = GetValue();
    if (previous == shown)
        return; // the clamped input stays stored
    PlaceParts();
    if (notify)
        valueChangedEvent->Invoke(shown);
}

// --- Parts ------------------------------------------------------------------------------------------------
void Scrollbar::RefreshPartRefs()
{
    handlePartParent = nullptr;
    if (!Object::IsAlive(handlePart))
        return;
    if (Transform* parent = handlePart->GetParent(); Object::IsAlive(parent))
        handlePartParent = parent->get_gameObject()->GetComponentOfType<RectTransform>();
}

void Scrollbar::PlaceParts()
{
    if (!Object::IsAlive(handlePartParent) || !Object::IsAlive(handlePart))
        return;
    const int32_t axis = TrackRules::Axis(trackDirection);
    const float travel = GetValue() * (1.0f - handleSize);
    if (Reversed())
        TrackRules::PlaceAlong(handlePart, axis, 1.0f - travel - handleSize, 1.0f - travel);
    else
        TrackRules::PlaceAlong(handlePart, axis, travel, travel + handleSize);
}

// --- Pointer and keys -------------------------------------------------------------------------------------
bool Scrollbar::CanDrag(PointerEventRecord* record)
{
    return IsLiveOf(this) && IsInteractiveOf(this) && record->buttonKind == PointerButton::Primary;
}

void Scrollbar::DragStarted(PointerEventRecord* record)
{
    heldNotDragging = false;
    if (!CanDrag(record) || !Object::IsAlive(handlePartParent))
        return;
    grabOffset = Vector2(0.0f, 0.0f);
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(handlePart, record->screenPoint, record->hoverCamera()) &&
        RectTransformUtility::ScreenToLocalInRect(handlePart, record->screenPoint, record->pressCamera(), local))
        grabOffset = local - handlePart->get_rect().GetCenter();
}

void Scrollbar::Dragged(PointerEventRecord* record)
{
    if (CanDrag(record) && Object::IsAlive(handlePartParent))
        DragTo(record);
}

void Scrollbar::DragTo(PointerEventRecord* record)
{
    if (record->buttonKind != PointerButton::Primary || !Object::IsAlive(handlePartParent))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenToLocalInRect(handlePartParent, record->screenPoint, record->pressCamera(), local))
        return;
    const Rect track = handlePartParent->get_rect();
    const Vector2 slack = handlePart->get_rect().GetSize() - handlePart->get_sizeDelta();
    const Vector2 corner = local - grabOffset - track.GetPosition() - Vector2(slack.x * kHalf, slack.y * kHalf);
    const float length = (TrackRules::IsVertical(trackDirection) ? track.GetHeight() : track.GetWidth()) * (1.0f - handleSize);
    if (length <= 0.0f)
        return;
    switch (trackDirection)
    {
        case TrackDirection::GrowRight: SetValue(corner.x / length); break;
        case TrackDirection::GrowLeft: SetValue(1.0f - corner.x / length); break;
        case TrackDirection::GrowUp: SetValue(corner.y / length); break;
        case TrackDirection::GrowDown: SetValue(1.0f - corner.y / length); break;
    }
}

void Scrollbar::Pressed(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    Selectable::Pressed(record);
    heldNotDragging = true;
    VortanCoroutine routine = RepeatWhileHeld(record);
    repeatRoutine = StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
}

void Scrollbar::Released(PointerEventRecord* record)
{
    Selectable::Released(record);
    heldNotDragging = false;
}

VortanCoroutine Scrollbar::RepeatWhileHeld(PointerEventRecord* record)
{
    while (heldNotDragging)
    {
        Vector2 local;
        if (Object::IsAlive(handlePart) &&
            !RectTransformUtility::RectangleContainsScreenPoint(handlePart, record->screenPoint, record->hoverCamera()) &&
            RectTransformUtility::ScreenToLocalInRect(handlePart, record->screenPoint, record->pressCamera(), local))
        {
            const float along = TrackRules::IsVertical(trackDirection) ? local.y : local.x;
            const bool towardsStart = (along < 0.0f) != Reversed();
            SetValue(GetValue() + (towardsStart ? -handleSize : handleSize));
        }
        co_yield VortanNew<WaitForEndOfFrame>();
    }
    repeatRoutine = nullptr; // ending the body ends the routine; it is not stopped from inside itself
}

void Scrollbar::Moved(AxisEventRecord* record)
{
    TrackRules::MoveAlong(this, record);
}

Selectable* Scrollbar::FindNeighbourLeft()
{
    return TrackRules::NeighbourUnlessAlong(this, true, &Selectable::FindNeighbourLeft);
}

Selectable* Scrollbar::FindNeighbourRight()
{
    return TrackRules::NeighbourUnlessAlong(this, true, &Selectable::FindNeighbourRight);
}

Selectable* Scrollbar::FindNeighbourUp()
{
    return TrackRules::NeighbourUnlessAlong(this, false, &Selectable::FindNeighbourUp);
}

Selectable* Scrollbar::FindNeighbourDown()
{
    return TrackRules::NeighbourUnlessAlong(this, false, &Selectable::FindNeighbourDown);
}

// --- Life cycle -------------------------------------------------------------------------------------------
void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    RefreshPartRefs();
    VortanCallVirtual<&Scrollbar::AssignValue>(this, storedValue, false);
    PlaceParts();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    UiBehaviourBase::OnRectTransformDimensionsChange();
    if (IsLiveOf(this))
        PlaceParts();
}
