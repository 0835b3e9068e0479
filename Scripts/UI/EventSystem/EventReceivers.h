/*
 * Declares one interface per UI event and gives each a static Deliver that runs the receiver's own
 * implementation through the script runtime. The first Deliver of an interface looks its operation
 * up by name and keeps the method in a function-local static; each call then resolves the
 * implementation for the receiver's class. A receiver whose class lacks the interface raises an
 * invalid cast there, and one that left the operation open raises the missing method.
 */
#pragma once

#include "Scripts/UI/EventSystem/DeclaredSlots.h"
#include "Scripts/UI/EventSystem/EventRecords.h"

// The receiver interfaces: a component that wants an event implements its interface (VORTAN_IMPLEMENTS
// of the interface and of UiEventReceiver) and registers the operation under the interface's name with
// the record type as its one parameter. Nothing registers anywhere else.
namespace TavixEngine::EventSystems
{
// Common base of the event interfaces. It has neither a RecordType nor a Deliver, so an event can
// only be sent through one of the interfaces derived from it.
class UiEventReceiver : public System::Object
{
    VORTAN_CLASS(UiEventReceiver, System::Object)
};

// Each interface names its operation and record; Deliver calls the receiver's implementation.
#define TAVIX_UI_RECEIVER(Interface, Operation, Record)                                                          \
    class Interface : public UiEventReceiver                                                                      \
    {                                                                                                             \
        VORTAN_CLASS(Interface, UiEventReceiver)                                                                  \
                                                                                                                  \
    public:                                                                                                       \
        using RecordType = Record;                                                                                \
        static constexpr const char* kOperation = #Operation;                                                     \
        static void Deliver(Interface* receiver, Record* record)                                                  \
        {                                                                                                         \
            static VortanMethod* const s_Operation = DeclaredSlot<Interface>(kOperation, 1);                      \
            CallDeclaredSlot<void, Record*>(s_Operation, receiver, record);                                       \
        }                                                                                                         \
    };

// Each line fixes which record an operation receives: Moved gets the axis record, the selection
// events, Submitted and Cancelled get the plain UiEventRecord, and the others get the pointer
// record. The first line, for example, yields HoverEnterReceiver with kOperation "HoverEntered",
// looked up with one parameter. A new line also needs a registration under the same names, or the
// first Deliver finds no method and raises.
TAVIX_UI_RECEIVER(HoverEnterReceiver, HoverEntered, PointerEventRecord)
TAVIX_UI_RECEIVER(HoverExitReceiver, HoverExited, PointerEventRecord)
TAVIX_UI_RECEIVER(PressReceiver, Pressed, PointerEventRecord)
TAVIX_UI_RECEIVER(ReleaseReceiver, Released, PointerEventRecord)
TAVIX_UI_RECEIVER(ClickReceiver, Clicked, PointerEventRecord)
TAVIX_UI_RECEIVER(DragArmReceiver, DragArmed, PointerEventRecord)
TAVIX_UI_RECEIVER(DragStartReceiver, DragStarted, PointerEventRecord)
TAVIX_UI_RECEIVER(DragReceiver, Dragged, PointerEventRecord)
TAVIX_UI_RECEIVER(DragEndReceiver, DragEnded, PointerEventRecord)
TAVIX_UI_RECEIVER(DropReceiver, DroppedOn, PointerEventRecord)
TAVIX_UI_RECEIVER(ScrollReceiver, Scrolled, PointerEventRecord)
TAVIX_UI_RECEIVER(SelectedTickReceiver, SelectedTick, UiEventRecord)
TAVIX_UI_RECEIVER(SelectReceiver, Selected, UiEventRecord)
TAVIX_UI_RECEIVER(DeselectReceiver, Deselected, UiEventRecord)
TAVIX_UI_RECEIVER(MoveReceiver, Moved, AxisEventRecord)
TAVIX_UI_RECEIVER(SubmitReceiver, Submitted, UiEventRecord)
TAVIX_UI_RECEIVER(CancelReceiver, Cancelled, UiEventRecord)

#undef TAVIX_UI_RECEIVER
} // namespace TavixEngine::EventSystems
