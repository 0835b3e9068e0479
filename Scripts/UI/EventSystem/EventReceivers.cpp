/*
 * Registers the receiver interfaces with the script runtime, so that an interface's operation can
 * be found by name on its class. Each event interface is entered as public and abstract, with a
 * single abstract method that takes a pointer to the event's record and returns nothing. That
 * entry is what DeclaredSlot searches for, by operation name and a parameter count of one, when
 * the interface's Deliver first runs. The interface and operation names must therefore match those
 * in the header's list.
 */
#include "Scripts/UI/EventSystem/EventReceivers.h"

#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

// Registered without a method: this base has no operation to deliver, and receivers implement it
// beside the interface of their event.
VORTAN_CLASS_BEGIN(UiEventReceiver, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiEventReceiver",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
VORTAN_CLASS_END()

#define TAVIX_UI_RECEIVER_CLASS(Interface, Operation, Record)                                                     \
    VORTAN_CLASS_BEGIN(Interface, TavixEngine::UI::kImage, "TavixEngine.EventSystems", #Interface,            \
                       kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)              \
        VORTAN_ABSTRACT_METHOD(Operation, void(Record*), kVortanMethodAttrPublic);                               \
    VORTAN_CLASS_END()

TAVIX_UI_RECEIVER_CLASS(HoverEnterReceiver, HoverEntered, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(HoverExitReceiver, HoverExited, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(PressReceiver, Pressed, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(ReleaseReceiver, Released, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(ClickReceiver, Clicked, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(DragArmReceiver, DragArmed, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(DragStartReceiver, DragStarted, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(DragReceiver, Dragged, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(DragEndReceiver, DragEnded, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(DropReceiver, DroppedOn, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(ScrollReceiver, Scrolled, PointerEventRecord)
TAVIX_UI_RECEIVER_CLASS(SelectedTickReceiver, SelectedTick, UiEventRecord)
TAVIX_UI_RECEIVER_CLASS(SelectReceiver, Selected, UiEventRecord)
TAVIX_UI_RECEIVER_CLASS(DeselectReceiver, Deselected, UiEventRecord)
TAVIX_UI_RECEIVER_CLASS(MoveReceiver, Moved, AxisEventRecord)
TAVIX_UI_RECEIVER_CLASS(SubmitReceiver, Submitted, UiEventRecord)
TAVIX_UI_RECEIVER_CLASS(CancelReceiver, Cancelled, UiEventRecord)
