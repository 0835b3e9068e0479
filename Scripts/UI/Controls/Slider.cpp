/*
 * Registers the slider with the script runtime and turns its value into part positions and pointer
 * positions back into a value. A drag runs through DragTo, SetFraction and SetValue to
 * AssignValue, which constrains the number, stores it, places the parts and then notifies
 * listeners. Bound changes join that path at AssignValue, while animation writes storedValue
 * directly and is reconciled afterwards. PlaceParts relies on the references cached by
 * RefreshPartRefs, so those must be refreshed first whenever a part changes.
 */
#include "Scripts/UI/Controls/Slider.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(SlideEvent, UI::kImage, "TavixEngine.UI", "SlideEvent", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Slider, UI::kImage, "TavixEngine.UI", "Slider", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Slider");
    VORTAN_IMPLEMENTS(DragReceiver);
    VORTAN_IMPLEMENTS(DragArmReceiver);
    VORTAN_IMPLEMENTS(IRebuildable);
    // From here to valueChangedEvent the fields carry the SerializeField mark; they are the
    // slider's settings and its value.
    VORTAN_FIELD(fillPart, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(handlePart, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(trackDirection, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(rangeMin, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(rangeMax, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(integersOnly, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(storedValue, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(valueChangedEvent, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // These carry no SerializeField mark. The image, transforms and parents are derived from the
    // two parts by RefreshPartRefs, and grabOffset is set anew by each accepted press.
    VORTAN_FIELD(fillPartImage, kVortanFieldAttrPrivate);
    VORTAN_FIELD(fillPartTransform, kVortanFieldAttrPrivate);
    VORTAN_FIELD(fillPartParent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(handlePartTransform, kVortanFieldAttrPrivate);
    VORTAN_FIELD(handlePartParent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(grabOffset, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_fillPart, kVortanMethodProperty);
    VORTAN_METHOD(set_fillPart, kVortanMethodProperty);
    VORTAN_METHOD(get_handlePart, kVortanMethodProperty);
    VORTAN_METHOD(set_handlePart, kVortanMethodProperty);
    VORTAN_METHOD(get_trackDirection, kVortanMethodProperty);
    VORTAN_METHOD(set_trackDirection, kVortanMethodProperty);
    VORTAN_METHOD(get_rangeMin, kVortanMethodProperty);
    VORTAN_METHOD(set_rangeMin, kVortanMethodProperty);
    VORTAN_METHOD(get_rangeMax, kVortanMethodProperty);
    VORTAN_METHOD(set_rangeMax, kVortanMethodProperty);
    VORTAN_METHOD(get_integersOnly, kVortanMethodProperty);
    VORTAN_METHOD(set_integersOnly, kVortanMethodProperty);
    VORTAN_METHOD(get_valueChangedEvent, kVortanMethodProperty);
    VORTAN_METHOD(set_valueChangedEvent, kVortanMethodProperty);
    VORTAN_METHOD(GetValue, kVortanMethodSlot);
    VORTAN_METHOD(SetValue, kVortanMethodSlot);
    VORTAN_METHOD(AssignValue, kVortanMethodHook);
    VORTAN_METHOD(GetFraction, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFraction, kVortanMethodAttrPublic);
    VORTAN_METHOD(ConstrainValue, kVortanMethodAttrPrivate);
    VORTAN_METHOD(KeyStep, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RefreshPartRefs, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PlaceParts, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CanDrag, kVortanMethodAttrPrivate);
    VORTAN_METHOD(DragTo, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ChangeDirection, kVortanMethodAttrPublic);
    VORTAN_METHOD(Pressed, kVortanMethodSlot);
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
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
VORTAN_CLASS_END()

// --- Setters ----------------------------------------------------------------------------------------------
void Slider::set_fillPart(RectTransform* value)
{
    if (!ValueAssign::AssignIfChanged(fillPart, value))
        return;
    // The cached parent and image still belong to the old part, so they are refreshed before
    // PlaceParts tests them.
    RefreshPartRefs();
    PlaceParts();
}

void Slider::set_handlePart(RectTransform* value)
{
    if (!ValueAssign::AssignIfChanged(handlePart, value))
        return;
    RefreshPartRefs();
    PlaceParts();
}

void Slider::set_trackDirection(TrackDirection value)
{
    if (ValueAssign::AssignValueIfChanged(trackDirection, value))
        PlaceParts();
}

void Slider::set_rangeMin(float value)
{
    // The finite test comes first, so a refused bound is never stored and the old one stays in
    // force.
    if (std::isfinite(value) && ValueAssign::AssignValueIfChanged(rangeMin, value))
        BoundsChanged();
}

void Slider::set_rangeMax(float value)
{
    if (std::isfinite(value) && ValueAssign::AssignValueIfChanged(rangeMax, value))
        BoundsChanged();
}

void Slider::set_integersOnly(bool value)
{
    if (ValueAssign::AssignValueIfChanged(integersOnly, value))
        BoundsChanged();
}

// Fits the stored value to the new bounds or rounding rule, with notification. With value 8 in 0
// to 10, lowering the maximum to 5 stores 5 and fires the event.
void Slider::BoundsChanged()
{
    VortanCallVirtual<&Slider::AssignValue>(this, storedValue, true);
    // Needed even when the value survives, since AssignValue then returns before placing anything.
    // With value 3, a maximum going from 10 to 5 moves the fraction from 0.3 to 0.6.
    PlaceParts();
}

// --- Values -----------------------------------------------------------------------------------------------
float Slider::GetValue()
{
    return integersOnly ? Mathf::RoundFloat(storedValue) : storedValue;
}

// Works from GetValue through its slot, so rounding and overrides count. In a range of 10 to 20, a
// value of 12.5 gives 0.25.
float Slider::GetFraction()
{
    // Bounds that nearly coincide leave no span to divide by, so the fraction is defined as 0.
    if (Mathf::Approximately(rangeMin, rangeMax))
        return 0.0f;
    return Mathf::InverseLerp(rangeMin, rangeMax, VortanCallVirtual<&Slider::GetValue>(this));
}

// Clamps the fraction to 0 to 1 and maps it onto the range: 0.25 in 10 to 20 becomes 12.5. It goes
// through SetValue, so listeners are notified if the stored value changes.
void Slider::SetFraction(float fraction)
{
    VortanCallVirtual<&Slider::SetValue>(this, rangeMin + (rangeMax - rangeMin) * Mathf::ClampUnit(fraction));
}

float Slider::ConstrainValue(float value)
{
    const float clamped = Mathf::Clamp(value, rangeMin, rangeMax);
    return integersOnly ? Mathf::RoundFloat(clamped) : clamped;
}

void Slider::AssignValue(float input, bool notify)
{
    if (!std::isfinite(input))
        return; // NaN or infinity would reach the anchors and the listeners
    const float constrained = ConstrainValue(input);
    // Compares after constraining, so input beyond a bound that is already reached causes no
    // event. Dragging past the end of the track relies on this.
    if (constrained == storedValue)
        return;
    // Stored and placed before the event, so a listener that reads the slider sees the new value
    // and matching parts.
    storedValue = constrained;
    PlaceParts();
    if (notify)
        valueChangedEvent->Invoke(constrained);
}

// --- Parts ------------------------------------------------------------------------------------------------
void Slider::RefreshPartRefs()
{
    if (Object::IsAlive(fillPart))
    {
        fillPartTransform = fillPart;
        // FillShowsFraction checks this reference for life, so a fill without an Image is handled
        // by anchors instead.
        fillPartImage = fillPart->get_gameObject()->GetComponentOfType<Image>();
        if (Transform* parent = fillPartTransform->GetParent(); Object::IsAlive(parent))
            fillPartParent = parent->get_gameObject()->GetComponentOfType<RectTransform>();
    }
    else
    {
        // Clearing the parent is what makes PlaceParts pass over the fill.
        fillPartParent = nullptr;
        fillPartImage = nullptr;
    }
    if (Object::IsAlive(handlePart))
    {
        handlePartTransform = handlePart;
        if (Transform* parent = handlePartTransform->GetParent(); Object::IsAlive(parent))
            handlePartParent = parent->get_gameObject()->GetComponentOfType<RectTransform>();
    }
    else
        handlePartParent = nullptr;
}

// Moves both parts to the current fraction without changing the value. At 0.3 a forward fill spans
// 0 to 0.3 and the handle sits at 0.3; reversed, the fill spans 0.7 to 1 and the handle sits at
// 0.7.
void Slider::PlaceParts()
{
    const float fraction = GetFraction();
    const int32_t axis = Axis();
    if (Object::IsAlive(fillPartParent) && Object::IsAlive(fillPart))
    {
        if (FillShowsFraction())
        {
            // The image itself shows the fraction, so the fill is stretched over the whole track;
            // shortening it as well would apply the fraction twice.
            fillPartImage->SetFillFraction(fraction);
            TrackRules::PlaceAlong(fillPart, axis, 0.0f, 1.0f);
        }
        else if (Reversed())
            TrackRules::PlaceAlong(fillPart, axis, 1.0f - fraction, 1.0f);
        else
            TrackRules::PlaceAlong(fillPart, axis, 0.0f, fraction);
    }
    if (Object::IsAlive(handlePartParent) && Object::IsAlive(handlePart))
    {
        const float at = Reversed() ? 1.0f - fraction : fraction;
        TrackRules::PlaceAlong(handlePart, axis, at, at);
    }
}

// --- Pointer and keys -------------------------------------------------------------------------------------
bool Slider::CanDrag(PointerEventRecord* record)
{
    // Interactivity is asked through the managed slot, so a derived override counts. The record is
    // read last and must not be null once the other two tests pass.
    return IsLiveOf(this) && IsInteractiveOf(this) && record->buttonKind == PointerButton::Primary;
}

void Slider::Pressed(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    Selectable::Pressed(record);
    // Reset on each accepted press, so a press beside the handle does not inherit the offset of an
    // earlier drag.
    grabOffset = Vector2(0.0f, 0.0f);
    if (Object::IsAlive(handlePartParent) &&
        RectTransformUtility::RectangleContainsScreenPoint(handlePart, record->screenPoint, record->hoverCamera()))
    {
        Vector2 local;
        if (RectTransformUtility::ScreenToLocalInRect(handlePart, record->screenPoint, record->pressCamera(), local))
            grabOffset = local; // grabbed the handle: the value stays
        // Returns even if the conversion failed; the offset is then zero and the value still does
        // not jump on the press.
        return;
    }
    DragTo(record, record->pressCamera());
}

void Slider::Dragged(PointerEventRecord* record)
{
    if (CanDrag(record))
        DragTo(record, record->pressCamera());
}

void Slider::DragTo(PointerEventRecord* record, Camera* camera)
{
    // The handle's parent is the track when there is one; a slider with just a fill is measured
    // against the fill's parent.
    RectTransform* area = Object::IsAlive(handlePartParent) ? handlePartParent : fillPartParent;
    if (!Object::IsAlive(area))
        return;
    const int32_t axis = Axis();
    const Rect rect = area->get_rect();
    const float length = rect.GetSize().GetComponent(axis);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // lengths, before the division below.
    if (!(length > 0.0f))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenToLocalInRect(area, record->screenPoint, camera, local))
        return;
    // Shifts the point so that it is measured from the rectangle's corner. For a track from -100
    // to 100, a local 50 becomes 150.
    local = local - rect.GetPosition();
    // Taking off the grab offset keeps the handle under the same spot of the pointer. With 150, an
    // offset of 10 and a length of 200, t is 0.7, or a fraction of 0.3 when reversed.
    const float t = Mathf::ClampUnit((local - grabOffset).GetComponent(axis) / length);
    SetFraction(Reversed() ? 1.0f - t : t);
}

void Slider::Moved(AxisEventRecord* record)
{
    TrackRules::MoveAlong(this, record);
}

// The flag passed along is true for the left and right searches and false for up and down; the
// base search is handed over as a member pointer for TrackRules to use.
Selectable* Slider::FindNeighbourLeft()
{
    return TrackRules::NeighbourUnlessAlong(this, true, &Selectable::FindNeighbourLeft);
}

Selectable* Slider::FindNeighbourRight()
{
    return TrackRules::NeighbourUnlessAlong(this, true, &Selectable::FindNeighbourRight);
}

Selectable* Slider::FindNeighbourUp()
{
    return TrackRules::NeighbourUnlessAlong(this, false, &Selectable::FindNeighbourUp);
}

Selectable* Slider::FindNeighbourDown()
{
    return TrackRules::NeighbourUnlessAlong(this, false, &Selectable::FindNeighbourDown);
}

// --- Life cycle -------------------------------------------------------------------------------------------
void Slider::OnEnable()
{
    Selectable::OnEnable();
    RefreshPartRefs();
    // Fits a loaded value to its bounds without firing the event, so enabling a slider does not
    // look like a change.
    VortanCallVirtual<&Slider::AssignValue>(this, storedValue, false);
    // AssignValue returns early for a value already in order, so the parts are placed here in any
    // case.
    PlaceParts();
}

void Slider::OnRectTransformDimensionsChange()
{
    UiBehaviourBase::OnRectTransformDimensionsChange();
    if (IsLiveOf(this))
        PlaceParts();
}

// Animation writes the fields without passing through AssignValue, so the change has to be
// detected afterwards. The parts still show the previous fraction, which is read back and compared
// with the new one.
void Slider::OnDidApplyAnimationProperties()
{
    storedValue = ConstrainValue(storedValue);
    // The fallback for a slider with neither part: old equals the current fraction, so no event
    // follows.
    float old = GetFraction();
    const int32_t axis = Axis();
    if (Object::IsAlive(fillPartParent))
    {
        // A filled image keeps its anchors at 0 and 1, so the previous fraction has to come from
        // the image.
        if (FillShowsFraction())
            old = fillPartImage->GetFillFraction();
        else
            old = Reversed() ? 1.0f - fillPart->get_anchorMin().GetComponent(axis) : fillPart->get_anchorMax().GetComponent(axis);
    }
    else if (Object::IsAlive(handlePartParent))
    {
        // PlaceParts gives the handle the same minimum and maximum anchor, so reading one is
        // enough.
        const float at = handlePart->get_anchorMin().GetComponent(axis);
        old = Reversed() ? 1.0f - at : at;
    }
    // Must follow the reads above, because it overwrites the old positions. If a value in 0 to 10
    // was animated from 2 to 4, old is 0.2, the new fraction is 0.4 and listeners receive 4.
    PlaceParts();
    if (old != GetFraction())
        valueChangedEvent->Invoke(storedValue);
}
