/*
 * Declares the slider and its float event. The settings and the value are plain fields with
 * setters that keep the parts in step, so writing a field directly skips the checks, the placement
 * and the event. The remaining fields are cached references and the grab offset of the current
 * press. Direction questions are passed to TrackRules, so the methods here work with one axis and
 * a reversed flag.
 */
#pragma once

#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/UI/Controls/TrackRules.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"

namespace TavixEngine::UI
{
class SlideEvent : public TavixEngine::Events::ScriptEventOf<float>
{
    VORTAN_CLASS(SlideEvent, TavixEngine::Events::ScriptEventOf<float>)

public:
    SlideEvent() {}
};

// A value between two bounds, shown by a fill and a handle whose anchors it drives, moved by presses,
// drags and moves along the track. Values that are not finite are refused.
class Slider : public Selectable
{
    VORTAN_CLASS(Slider, Selectable)

public:
    static constexpr float kKeyStepFraction = 0.1f;

    // AssignValue invokes the event without a null check, so one exists from construction on and
    // set_valueChangedEvent must be given a real one.
    Slider() : valueChangedEvent(VortanNew<SlideEvent>()) {}

    RectTransform* get_fillPart() { return fillPart; }
    void set_fillPart(RectTransform* value);
    RectTransform* get_handlePart() { return handlePart; }
    void set_handlePart(RectTransform* value);
    TrackDirection get_trackDirection() { return trackDirection; }
    void set_trackDirection(TrackDirection value);
    float get_rangeMin() { return rangeMin; }
    void set_rangeMin(float value);
    float get_rangeMax() { return rangeMax; }
    void set_rangeMax(float value);
    bool get_integersOnly() { return integersOnly; }
    void set_integersOnly(bool value);
    SlideEvent* get_valueChangedEvent() { return valueChangedEvent; }
    void set_valueChangedEvent(SlideEvent* value) { valueChangedEvent = value; }

    float GetValue();
    // Goes through the slot, so an override of AssignValue also receives values set this way.
    void SetValue(float value) { VortanCallVirtual<&Slider::AssignValue>(this, value, true); }
    void AssignValue(float input, bool notify);
    float GetFraction();
    void SetFraction(float fraction);
    float ConstrainValue(float value);
    // One whole unit for integers, since a smaller step could round back to the same value;
    // otherwise a tenth of the range, such as 5 for 0 to 50.
    float KeyStep() { return integersOnly ? 1.0f : (rangeMax - rangeMin) * kKeyStepFraction; }
    void RefreshPartRefs();
    void PlaceParts();
    bool CanDrag(EventSystems::PointerEventRecord* record);
    void DragTo(EventSystems::PointerEventRecord* record, Camera* camera);
    void ChangeDirection(TrackDirection direction, bool flipLayout) { TrackRules::ChangeDirection(this, direction, flipLayout); }

    void Pressed(EventSystems::PointerEventRecord* record);
    void Dragged(EventSystems::PointerEventRecord* record);
    void DragArmed(EventSystems::PointerEventRecord* record) { record->applyDragThreshold = false; }
    void Moved(EventSystems::AxisEventRecord* record);
    Selectable* FindNeighbourLeft();
    Selectable* FindNeighbourRight();
    Selectable* FindNeighbourUp();
    Selectable* FindNeighbourDown();

    // The rebuild phases have nothing to do, because PlaceParts moves the parts as soon as
    // something changes.
    void RunRebuildPhase(RebuildPhase) {}
    void OnLayoutPhasesDone() {}
    void OnGraphicPhasesDone() {}
    Transform* GetOwnerTransform() { return get_transform(); }
    bool IsDestroyedElement() { return HasBeenDestroyed(); }

    void OnEnable();
    void OnDisable() { Selectable::OnDisable(); }
    void OnRectTransformDimensionsChange();
    void OnDidApplyAnimationProperties();

    RectTransform* fillPart = nullptr;
    RectTransform* handlePart = nullptr;
    TrackDirection trackDirection = TrackDirection::GrowRight;
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    bool integersOnly = false;
    // May hold a fraction while integersOnly is set, for instance after a direct write, so readers
    // should use GetValue, which rounds.
    float storedValue = 0.0f;
    SlideEvent* valueChangedEvent;
    Image* fillPartImage = nullptr;
    Transform* fillPartTransform = nullptr;
    RectTransform* fillPartParent = nullptr;
    Transform* handlePartTransform = nullptr;
    RectTransform* handlePartParent = nullptr;
    // Where the handle was grabbed, in the handle's local space; zero when the press landed
    // elsewhere.
    Vector2 grabOffset{0.0f, 0.0f};

private:
    int32_t Axis() { return TrackRules::Axis(trackDirection); }
    bool Reversed() { return TrackRules::IsReversed(trackDirection); }
    // Tests the image for life before asking its mode, so callers may use fillPartImage whenever
    // this returns true.
    bool FillShowsFraction() { return Object::IsAlive(fillPartImage) && fillPartImage->GetDrawMode() == ImageDrawMode::DrawFilled; }
    void BoundsChanged();
};
} // namespace TavixEngine::UI
