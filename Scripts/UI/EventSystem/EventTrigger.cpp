/*
 * Registers the trigger kinds, the bindings and the trigger component with the script runtime, and
 * runs the bindings when an event arrives. The handlers in the class forward their record to
 * RunEntries with a fixed kind, and RunEntries walks the list from get_triggers and invokes the
 * callbacks stored under that kind. The binding list is the one piece of state they share; it is
 * made on first use, so neither scripts nor the walk meet a null list.
 */
#include "Scripts/UI/EventSystem/EventTrigger.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_ENUM_BEGIN(TriggerKind, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "TriggerKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(HoverEnter);
    VORTAN_ENUM_VALUE(HoverExit);
    VORTAN_ENUM_VALUE(Press);
    VORTAN_ENUM_VALUE(Release);
    VORTAN_ENUM_VALUE(Click);
    VORTAN_ENUM_VALUE(Drag);
    VORTAN_ENUM_VALUE(Drop);
    VORTAN_ENUM_VALUE(Scroll);
    VORTAN_ENUM_VALUE(SelectedTick);
    VORTAN_ENUM_VALUE(Select);
    VORTAN_ENUM_VALUE(Deselect);
    VORTAN_ENUM_VALUE(Move);
    VORTAN_ENUM_VALUE(DragArm);
    VORTAN_ENUM_VALUE(DragStart);
    VORTAN_ENUM_VALUE(DragEnd);
    VORTAN_ENUM_VALUE(Submit);
    VORTAN_ENUM_VALUE(Cancel);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TriggerCallbackEvent, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "TriggerCallbackEvent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TriggerBinding, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "TriggerBinding",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(kind, kVortanFieldAttrPublic);
    VORTAN_FIELD(callback, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(EventTrigger, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "EventTrigger", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Event/Event Trigger");
    // EventTrigger derives from VortanBehaviour alone, so its receiver interfaces are declared
    // here. They hold for the whole class: a trigger receives all these kinds even when its list
    // has a binding for just one of them.
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(HoverEnterReceiver);
    VORTAN_IMPLEMENTS(HoverExitReceiver);
    VORTAN_IMPLEMENTS(DragReceiver);
    VORTAN_IMPLEMENTS(DropReceiver);
    VORTAN_IMPLEMENTS(PressReceiver);
    VORTAN_IMPLEMENTS(ReleaseReceiver);
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(SelectReceiver);
    VORTAN_IMPLEMENTS(DeselectReceiver);
    VORTAN_IMPLEMENTS(ScrollReceiver);
    VORTAN_IMPLEMENTS(MoveReceiver);
    VORTAN_IMPLEMENTS(SelectedTickReceiver);
    VORTAN_IMPLEMENTS(DragArmReceiver);
    VORTAN_IMPLEMENTS(DragStartReceiver);
    VORTAN_IMPLEMENTS(DragEndReceiver);
    VORTAN_IMPLEMENTS(SubmitReceiver);
    VORTAN_IMPLEMENTS(CancelReceiver);
    VORTAN_FIELD(bindings, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Data saved while this field was called "delegates" still loads into bindings. Dropping the
    // attribute would leave such triggers with an empty list.
    VORTAN_FIELD_ATTRIBUTE(bindings, TavixEngine::Serialization::FormerlySerializedAsAttribute, "delegates");
    VORTAN_METHOD(get_triggers, kVortanMethodProperty);
    VORTAN_METHOD(set_triggers, kVortanMethodProperty);
    VORTAN_METHOD(HoverEntered, kVortanMethodSlot);
    VORTAN_METHOD(HoverExited, kVortanMethodSlot);
    VORTAN_METHOD(Dragged, kVortanMethodSlot);
    VORTAN_METHOD(DroppedOn, kVortanMethodSlot);
    VORTAN_METHOD(Pressed, kVortanMethodSlot);
    VORTAN_METHOD(Released, kVortanMethodSlot);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
    VORTAN_METHOD(Selected, kVortanMethodSlot);
    VORTAN_METHOD(Deselected, kVortanMethodSlot);
    VORTAN_METHOD(Scrolled, kVortanMethodSlot);
    VORTAN_METHOD(Moved, kVortanMethodSlot);
    VORTAN_METHOD(SelectedTick, kVortanMethodSlot);
    VORTAN_METHOD(DragArmed, kVortanMethodSlot);
    VORTAN_METHOD(DragStarted, kVortanMethodSlot);
    VORTAN_METHOD(DragEnded, kVortanMethodSlot);
    VORTAN_METHOD(Submitted, kVortanMethodSlot);
    VORTAN_METHOD(Cancelled, kVortanMethodSlot);
    VORTAN_METHOD(RunEntries, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

EventTrigger::BindingList* EventTrigger::get_triggers()
{
    // Null before the first read and after set_triggers(nullptr). The new list is stored, so a
    // caller that adds to the returned list changes this trigger.
    if (bindings == nullptr)
        bindings = BindingList::New();
    return bindings;
}

void EventTrigger::RunEntries(TriggerKind kind, UiEventRecord* record)
{
    const int32_t count = get_triggers()->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // The list is fetched again on each pass while count stays fixed. If the callback at index
        // 0 of three swaps the list through set_triggers, indexes 1 and 2 are read from the new
        // list.
        TriggerBinding* binding = get_triggers()->get_Item(i);
        // Matching bindings all run, in list order. Null bindings and null callbacks are passed
        // over, and a stored number outside TriggerKind matches nothing.
        if (binding != nullptr && binding->kind == static_cast<int32_t>(kind) && binding->callback != nullptr)
            binding->callback->Invoke(record);
    }
}
