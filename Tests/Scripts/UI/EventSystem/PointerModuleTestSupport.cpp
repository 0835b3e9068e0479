/*
 * Implements the scripted input and the column raycaster of the pointer-module tests, and declares
 * the test components to the script runtime. Each recorder's block pairs the receiver interfaces
 * it has with the methods that answer them, and these sets decide which object takes a press,
 * click, drag, drop or navigation event. Changing a set therefore changes the event orders that
 * the tests expect.
 */
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Tests/Scripts/UI/EventSystem/PointerModuleTestSupport.h"

#include <cmath>
#include <string>

namespace EventSystemTests
{
void ScriptedInput::SetTouches(std::initializer_list<TavixEngine::Touch> touches)
{
    // Starting from zero replaces the former list; older entries past the new count stay in the
    // array but are no longer counted. The tests pass at most three touches, well within
    // kMaxTouches.
    m_TouchCount = 0;
    for (const TavixEngine::Touch& touch : touches)
        m_Touches[m_TouchCount++] = touch;
}

float ScriptedInput::GetAxisRaw(System::String* axis)
{
    // Other axes rest at zero, so this source gives no vertical movement.
    return axis->ToUtf8() == "Horizontal" ? m_Horizontal : 0.0f;
}

bool ScriptedInput::GetButtonDown(System::String* button)
{
    const std::string name = button->ToUtf8();
    // Names are matched exactly, and a button with another name reads as not pressed.
    return (name == "Horizontal" && m_HorizontalDown) || (name == "Submit" && m_SubmitDown) || (name == "Cancel" && m_CancelDown);
}

void ColumnRaycaster::CastPointer(PointerEventRecord* record, HitList* results)
{
    const float x = record->screenPoint.x;
    // The negated comparison turns away NaN along with negative x, before the conversion to an
    // integer.
    if (!(x >= 0.0f))
        return;
    // A column includes its left edge and not its right one: 250 and 299.9 give 2, 300 gives 3.
    // The y plays no part.
    const int32_t column = static_cast<int32_t>(std::floor(x / kColumnWidth));
    // Past the last column or at a null entry, the results stay as they were.
    if (column >= m_Columns->get_Count() || m_Columns->get_Item(column) == nullptr)
        return;
    RaycastResult hit{};
    hit.m_GameObject = m_Columns->get_Item(column);
    hit.raycaster = this;
    // The count is taken before the hit is added, so the first hit in an empty list gets index 0.
    hit.hitIndex = static_cast<float>(results->get_Count());
    hit.screenPoint = record->screenPoint;
    results->Add(hit);
}

void PressRecorder::Clicked(PointerEventRecord* record)
{
    Note(this, "click");
    // Kept beside the trace, which holds just the event's word. A release without a click leaves
    // the older value.
    m_LastStreak = record->clickStreak;
}

TavixEngine::Touch MakeTouch(int32_t finger, float x, TavixEngine::TouchPhase phase)
{
    TavixEngine::Touch touch{};
    touch.m_FingerId = finger;
    // The y can be fixed because the columns depend on x alone.
    touch.m_Position = TavixEngine::Vector2(x, 10.0f);
    touch.m_Phase = phase;
    touch.m_Type = TavixEngine::TouchType::Direct;
    return touch;
}
} // namespace EventSystemTests

using namespace EventSystemTests;

VORTAN_CLASS_BEGIN(ScriptedInput, kTestImage, "EventSystemTests", "ScriptedInput", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_mousePresent, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    // SetTouches is not among the listed methods; the tests call it directly in C++.
    VORTAN_METHOD(get_touchSupported, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_touchCount, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetTouch, kVortanMethodSlot);
    VORTAN_METHOD(get_mousePosition, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_mouseScrollDelta, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetMouseButtonDown, kVortanMethodSlot);
    VORTAN_METHOD(GetMouseButtonUp, kVortanMethodSlot);
    VORTAN_METHOD(GetMouseButton, kVortanMethodSlot);
    VORTAN_METHOD(GetAxisRaw, kVortanMethodSlot);
    VORTAN_METHOD(GetButtonDown, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ColumnRaycaster, kTestImage, "EventSystemTests", "ColumnRaycaster", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Columns, kVortanFieldAttrPublic);
    VORTAN_METHOD(CastPointer, kVortanMethodSlot);
    VORTAN_METHOD(get_castCamera, kVortanMethodSlot | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

#define TEST_RECEIVER_OPERATION(Name) VORTAN_METHOD(Name, kVortanMethodSlot)

VORTAN_CLASS_BEGIN(PressRecorder, kTestImage, "EventSystemTests", "PressRecorder", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    // There is no drag interface here, so a search for a drag receiver that starts at Grip goes on
    // up to Rail.
    VORTAN_IMPLEMENTS(PressReceiver);
    VORTAN_IMPLEMENTS(ReleaseReceiver);
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(HoverEnterReceiver);
    VORTAN_IMPLEMENTS(HoverExitReceiver);
    TEST_RECEIVER_OPERATION(Pressed);
    TEST_RECEIVER_OPERATION(Released);
    TEST_RECEIVER_OPERATION(Clicked);
    TEST_RECEIVER_OPERATION(HoverEntered);
    TEST_RECEIVER_OPERATION(HoverExited);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ClickOnlyRecorder, kTestImage, "EventSystemTests", "ClickOnlyRecorder", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    // The click interface alone is enough for Panel to take a press and be clicked, but no press
    // event is sent to it.
    VORTAN_IMPLEMENTS(ClickReceiver);
    TEST_RECEIVER_OPERATION(Clicked);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DragRecorder, kTestImage, "EventSystemTests", "DragRecorder", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    // With no press or click interface, Handle shows up in traces with drag events alone.
    VORTAN_IMPLEMENTS(DragArmReceiver);
    VORTAN_IMPLEMENTS(DragStartReceiver);
    VORTAN_IMPLEMENTS(DragReceiver);
    VORTAN_IMPLEMENTS(DragEndReceiver);
    TEST_RECEIVER_OPERATION(DragArmed);
    TEST_RECEIVER_OPERATION(DragStarted);
    TEST_RECEIVER_OPERATION(Dragged);
    TEST_RECEIVER_OPERATION(DragEnded);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DropRecorder, kTestImage, "EventSystemTests", "DropRecorder", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(DropReceiver);
    TEST_RECEIVER_OPERATION(DroppedOn);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(NavRecorder, kTestImage, "EventSystemTests", "NavRecorder", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(SelectedTickReceiver);
    // Unlike the tick, the move, submit and cancel events stop when navigation events are switched
    // off.
    VORTAN_IMPLEMENTS(MoveReceiver);
    VORTAN_IMPLEMENTS(SubmitReceiver);
    VORTAN_IMPLEMENTS(CancelReceiver);
    TEST_RECEIVER_OPERATION(SelectedTick);
    TEST_RECEIVER_OPERATION(Moved);
    TEST_RECEIVER_OPERATION(Submitted);
    TEST_RECEIVER_OPERATION(Cancelled);
VORTAN_CLASS_END()
