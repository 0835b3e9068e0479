#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/UI/EventSystem/EventReceivers.h"

namespace TavixEngine::EventSystems
{
// The event kinds a trigger binding names. Scene data stores these numbers, so they never change;
// this is the one table, read by the trigger and written by the content.
enum class TriggerKind : int32_t
{
    HoverEnter = 0,
    HoverExit = 1,
    Press = 2,
    Release = 3,
    Click = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    SelectedTick = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    DragArm = 12,
    DragStart = 13,
    DragEnd = 14,
    Submit = 15,
    Cancel = 16,
};
} // namespace TavixEngine::EventSystems
VORTAN_DECLARE_ENUM(TavixEngine::EventSystems::TriggerKind)

namespace TavixEngine::EventSystems
{
// A stored event whose listeners get the record that reached the trigger.
class TriggerCallbackEvent : public TavixEngine::Events::ScriptEventOf<UiEventRecord*>
{
    VORTAN_CLASS(TriggerCallbackEvent, TavixEngine::Events::ScriptEventOf<UiEventRecord*>)

public:
    TriggerCallbackEvent() {}
};

class TriggerBinding : public System::Object
{
    VORTAN_CLASS(TriggerBinding, System::Object)

public:
    TriggerBinding() : callback(VortanNew<TriggerCallbackEvent>()) {}

    int32_t kind = static_cast<int32_t>(TriggerKind::Click);
    TriggerCallbackEvent* callback;
};

// Lets scene data react to UI events: takes every kind of event sent to its object and calls the
// bindings of that kind.
class EventTrigger : public VortanBehaviour
{
    VORTAN_CLASS(EventTrigger, VortanBehaviour)

public:
    using BindingList = System::Collections::Generic::List<TriggerBinding*>;

    EventTrigger() {}

    BindingList* get_triggers();
    void set_triggers(BindingList* value) { bindings = value; }

    void HoverEntered(PointerEventRecord* record) { RunEntries(TriggerKind::HoverEnter, record); }
    void HoverExited(PointerEventRecord* record) { RunEntries(TriggerKind::HoverExit, record); }
    void Dragged(PointerEventRecord* record) { RunEntries(TriggerKind::Drag, record); }
    void DroppedOn(PointerEventRecord* record) { RunEntries(TriggerKind::Drop, record); }
    void Pressed(PointerEventRecord* record) { RunEntries(TriggerKind::Press, record); }
    void Released(PointerEventRecord* record) { RunEntries(TriggerKind::Release, record); }
    void Clicked(PointerEventRecord* record) { RunEntries(TriggerKind::Click, record); }
    void Selected(UiEventRecord* record) { RunEntries(TriggerKind::Select, record); }
    void Deselected(UiEventRecord* record) { RunEntries(TriggerKind::Deselect, record); }
    void Scrolled(PointerEventRecord* record) { RunEntries(TriggerKind::Scroll, record); }
    void Moved(AxisEventRecord* record) { RunEntries(TriggerKind::Move, record); }
    void SelectedTick(UiEventRecord* record) { RunEntries(TriggerKind::SelectedTick, record); }
    void DragArmed(PointerEventRecord* record) { RunEntries(TriggerKind::DragArm, record); }
    void DragStarted(PointerEventRecord* record) { RunEntries(TriggerKind::DragStart, record); }
    void DragEnded(PointerEventRecord* record) { RunEntries(TriggerKind::DragEnd, record); }
    void Submitted(UiEventRecord* record) { RunEntries(TriggerKind::Submit, record); }
    void Cancelled(UiEventRecord* record) { RunEntries(TriggerKind::Cancel, record); }

    // A listener that removes bindings ends the walk with the list's index failure, which the
    // dispatcher logs; appended bindings wait for the next event.
    void RunEntries(TriggerKind kind, UiEventRecord* record);

    BindingList* bindings = nullptr;
};
} // namespace TavixEngine::EventSystems
