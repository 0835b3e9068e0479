#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/UI/Controls/TrackRules.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"

namespace TavixEngine::UI
{
class ScrollbarEvent : public TavixEngine::Events::ScriptEventOf<float>
{
    VORTAN_CLASS(ScrollbarEvent, TavixEngine::Events::ScriptEventOf<float>)

public:
    ScrollbarEvent() {}
};

// A normalised value with a handle covering a fraction of the track, optionally in steps; a press
// beside the handle pages towards the pointer every frame while held. Values that are not finite are
// refused.
class Scrollbar : public Selectable
{
    VORTAN_CLASS(Scrollbar, Selectable)

public:
    static constexpr float kDefaultHandleSize = 0.2f;
    static constexpr float kContinuousKeyStep = 0.1f;

    Scrollbar() : valueChangedEvent(VortanNew<ScrollbarEvent>()) {}

    RectTransform* get_handlePart() { return handlePart; }
    void set_handlePart(RectTransform* value);
    TrackDirection get_trackDirection() { return trackDirection; }
    void set_trackDirection(TrackDirection value);
    float get_handleSize() { return handleSize; }
    void set_handleSize(float value);
    int32_t get_stepCount() { return stepCount; }
    void set_stepCount(int32_t value);
    ScrollbarEvent* get_valueChangedEvent() { return valueChangedEvent; }
    void set_valueChangedEvent(ScrollbarEvent* value) { valueChangedEvent = value; }

    float GetValue();
    void SetValue(float value) { VortanCallVirtual<&Scrollbar::AssignValue>(this, value, true); }
    void AssignValue(float input, bool notify);
    float KeyStep() { return stepCount > 1 ? 1.0f / static_cast<float>(stepCount - 1) : kContinuousKeyStep; }
    void RefreshPartRefs();
    void PlaceParts();
    bool CanDrag(EventSystems::PointerEventRecord* record);
    void DragTo(EventSystems::PointerEventRecord* record);
    VortanCoroutine RepeatWhileHeld(EventSystems::PointerEventRecord* record);
    void ChangeDirection(TrackDirection direction, bool flipLayout) { TrackRules::ChangeDirection(this, direction, flipLayout); }

    void Pressed(EventSystems::PointerEventRecord* record);
    void Released(EventSystems::PointerEventRecord* record);
    void DragStarted(EventSystems::PointerEventRecord* record);
    void Dragged(EventSystems::PointerEventRecord* record);
    void DragArmed(EventSystems::PointerEventRecord* record) { record->applyDragThreshold = false; }
    void Moved(EventSystems::AxisEventRecord* record);
    Selectable* FindNeighbourLeft();
    Selectable* FindNeighbourRight();
    Selectable* FindNeighbourUp();
    Selectable* FindNeighbourDown();

    void RunRebuildPhase(RebuildPhase) {}
    void OnLayoutPhasesDone() {}
    void OnGraphicPhasesDone() {}
    Transform* GetOwnerTransform() { return get_transform(); }
    bool IsDestroyedElement() { return HasBeenDestroyed(); }

    void OnEnable();
    void OnDisable() { Selectable::OnDisable(); }
    void OnRectTransformDimensionsChange();

    RectTransform* handlePart = nullptr;
    TrackDirection trackDirection = TrackDirection::GrowRight;
    float storedValue = 0.0f;
    float handleSize = kDefaultHandleSize;
    int32_t stepCount = 0;
    ScrollbarEvent* valueChangedEvent;
    RectTransform* handlePartParent = nullptr;
    Vector2 grabOffset{0.0f, 0.0f};
    Coroutine* repeatRoutine = nullptr;
    bool heldNotDragging = false;

private:
    bool Reversed() { return TrackRules::IsReversed(trackDirection); }
};
} // namespace TavixEngine::UI
