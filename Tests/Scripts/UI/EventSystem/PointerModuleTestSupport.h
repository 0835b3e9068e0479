/*
 * Feeds scripted input to an input module and records the events that come out. A test writes the
 * input source's public fields, the module reads them through its getters and casts through the
 * raycaster, and a receiver that is reached passes a short word to Note, which shows in the trace
 * as, for example, Button:press. The doubles don't reset themselves: fields keep their values
 * until a test or its fixture changes them.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Scripts/UI/EventSystem/PointerInputModuleBase.h"
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

// The pointer-module suites' doubles: an input source the test scripts frame by frame (the touches,
// the mouse, the navigation axes and buttons), a raycaster that finds objects by screen column, and
// receivers of the pointer events that write into the shared trace.
namespace EventSystemTests
{
// The defaults describe a device with touch support, no mouse and nothing pressed, so a test sets
// just what differs.
class ScriptedInput : public UiInputSource
{
    VORTAN_CLASS(ScriptedInput, UiInputSource)

public:
    bool get_mousePresent() { return m_MousePresent; }
    bool get_touchSupported() { return m_TouchSupported; }
    int32_t get_touchCount()
    {
        // Counted so that a test can tell how often a frame asks.
        ++m_TouchCountReads;
        return m_TouchCount;
    }
    // Meant for an index below m_TouchCount; later entries may be left over from an earlier list.
    TavixEngine::Touch GetTouch(int32_t index) { return m_Touches[index]; }
    void SetTouches(std::initializer_list<TavixEngine::Touch> touches);
    TavixEngine::Vector2 get_mousePosition() { return m_Mouse; }
    TavixEngine::Vector2 get_mouseScrollDelta() { return m_Wheel; }
    // The three button queries answer for button 0; other buttons are never pressed.
    bool GetMouseButtonDown(int32_t button) { return button == 0 && m_Down; }
    bool GetMouseButtonUp(int32_t button) { return button == 0 && m_Up; }
    bool GetMouseButton(int32_t button) { return button == 0 && m_Held; }
    float GetAxisRaw(System::String* axis);
    bool GetButtonDown(System::String* button);

    static constexpr int32_t kMaxTouches = 10;
    TavixEngine::Touch m_Touches[kMaxTouches] = {};
    int32_t m_TouchCount = 0;
    int32_t m_TouchCountReads = 0;
    bool m_MousePresent = false;
    bool m_TouchSupported = true;
    TavixEngine::Vector2 m_Mouse{0.0f, 0.0f};
    TavixEngine::Vector2 m_Wheel{0.0f, 0.0f};
    // Down and up are the edges of a press and held is its duration. None is derived from another,
    // so a test sets each one it needs.
    bool m_Down = false;
    bool m_Up = false;
    bool m_Held = false;
    float m_Horizontal = 0.0f;
    bool m_HorizontalDown = false;
    bool m_SubmitDown = false;
    bool m_CancelDown = false;
};

// Finds the object whose column (100 pixels wide, from x 0) holds the pointer.
class ColumnRaycaster : public UiRaycasterBase
{
    VORTAN_CLASS(ColumnRaycaster, UiRaycasterBase)

public:
    static constexpr float kColumnWidth = 100.0f;

    // The list exists as soon as the component does, so columns can be added right away.
    ColumnRaycaster() : m_Columns(System::Collections::Generic::List<GameObject*>::New()) {}

    void CastPointer(PointerEventRecord* record, HitList* results);
    TavixEngine::Camera* get_castCamera() { return nullptr; }

    // An entry's index is its column number, and a null entry leaves a gap where nothing is found.
    System::Collections::Generic::List<GameObject*>* m_Columns;
};

// Press, release, click and hover.
class PressRecorder : public UiBehaviourBase
{
    VORTAN_CLASS(PressRecorder, UiBehaviourBase)

public:
    void Pressed(PointerEventRecord*) { Note(this, "press"); }
    void Released(PointerEventRecord*) { Note(this, "release"); }
    void Clicked(PointerEventRecord* record);
    void HoverEntered(PointerEventRecord*) { Note(this, "enter"); }
    void HoverExited(PointerEventRecord*) { Note(this, "exit"); }

    // The streak of the last click, or 0 before the first one.
    int32_t m_LastStreak = 0;
};

// Has no press handler, so its object can take a press silently and appear in the trace with the
// click alone.
class ClickOnlyRecorder : public UiBehaviourBase
{
    VORTAN_CLASS(ClickOnlyRecorder, UiBehaviourBase)

public:
    void Clicked(PointerEventRecord*) { Note(this, "click"); }
};

// Arming comes with the press. Start and drag follow once the movement passes the threshold; a
// press that stays within it brings no end event either.
class DragRecorder : public UiBehaviourBase
{
    VORTAN_CLASS(DragRecorder, UiBehaviourBase)

public:
    void DragArmed(PointerEventRecord*) { Note(this, "arm"); }
    void DragStarted(PointerEventRecord*) { Note(this, "start"); }
    void Dragged(PointerEventRecord*) { Note(this, "drag"); }
    void DragEnded(PointerEventRecord*) { Note(this, "end"); }
};

class DropRecorder : public UiBehaviourBase
{
    VORTAN_CLASS(DropRecorder, UiBehaviourBase)

public:
    void DroppedOn(PointerEventRecord*) { Note(this, "drop"); }
};

// The keyboard-style events of a selected object.
class NavRecorder : public UiBehaviourBase
{
    VORTAN_CLASS(NavRecorder, UiBehaviourBase)

public:
    void SelectedTick(UiEventRecord*) { Note(this, "tick"); }
    void Moved(AxisEventRecord*) { Note(this, "move"); }
    void Submitted(UiEventRecord*) { Note(this, "submit"); }
    void Cancelled(UiEventRecord*) { Note(this, "cancel"); }
};

TavixEngine::Touch MakeTouch(int32_t finger, float x, TavixEngine::TouchPhase phase);
} // namespace EventSystemTests
