#pragma once

// The immediate-mode GUI state of one display, the record shared by all eight, each behaviour's
// control-ID cache, and the rules that hand out control IDs, filter events per control and move the
// keyboard focus with Tab. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/ImmediateGui/GUIClipStack.h"

struct InputEvent;

// Event types as the GUI treats them (the input event's type field).
enum GUIEventType : int32_t
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScroll = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventDragUpdated = 9,
    kEventDragPerform = 10,
    kEventIgnore = 11,
    kEventUsed = 12,
    kEventDragExited = 16,
};

constexpr int kGUIDisplayCount = 8;

struct SharedGUIState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
};

struct ControlIDEntry
{
    int32_t hint = 0;
    int32_t id = 0;
    bool focusable = false;
    Rectf rect{-1.0f, -1.0f, -1.0f, -1.0f};
};

// One behaviour's control IDs and Tab walk of the last pass.
struct BehaviourGUIState
{
    enum TabState : int32_t
    {
        kTabIdle = 0,
        kTabSearching = 1,
        kTabFoundFocused = 2,
        kTabFoundNext = 3,
    };

    int32_t tabState = kTabIdle;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    bool keyboardControlSeen = false;
    dynamic_array<ControlIDEntry> entries{MemoryLabel::EditorGui};
    size_t cursor = 0;
};

class GUIState
{
public:
    explicit GUIState(int display, SharedGUIState* sharedState);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // focusType: odd values and values above 2 are keyboard-focusable. rect: where a focusable
    // control lies (recorded outside layout and used events).
    int GetControlID(int hint, int focusType, const Rectf* rect = nullptr);
    int GetEventTypeForControl(const InputEvent& event, int controlID) const;
    int GetFilteredEventType(const InputEvent& event) const;
    // Makes a script-owned event current; the state's own event is freed.
    void SetEvent(InputEvent* event);

    int32_t keyboardControl = 0;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    BehaviourGUIState* behaviourGUIState = nullptr;
    GUIClipStack clipStack;
    int32_t mouseUsed = 0;
    SharedGUIState* shared = nullptr;
    InputEvent* event = nullptr;
    bool ownsEvent = true;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;
    int32_t displayIndex = 0;
    // The tooltip of the control under the mouse, as UTF-16 units.
    dynamic_array<uint16_t> mouseTooltip{MemoryLabel::UTF16String};

private:
    int FilteredTypeWithoutHotControl(int type) const;
};

// Per-call resets around one behaviour's OnGUI.
void BeginOnGUI(GUIState& state, BehaviourGUIState* behaviourState);
void EndOnGUI(GUIState& state);

// The control that Tab (forward) or Shift-Tab moves the focus to, over the behaviours' states in
// depth order; 0 when no behaviour has a focusable control.
int NextKeyboardControl(const BehaviourGUIState* const* states, int count, bool forward);

// The GUI state of a display (null for an index outside 0-7 or before the module starts).
GUIState* GetGUIState(int displayIndex);
// The state of the display being dispatched (display 0 outside a dispatch).
GUIState* GetCurrentGUIState();
int GetCurrentDisplayIndex();
