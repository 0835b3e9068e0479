#pragma once

// The immediate-mode GUI module: eight GUI states (one per display) and their shared record, the
// manager that hands each input event and each display's repaint to the registered GUI behaviours
// (a layout pass, then the event pass by GUI depth), the current-display stack, and the OnGUI call
// that brackets one behaviour's GUI code with the clip stack and the script side's GUI begin and
// end. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/Objects/ListNode.h"

struct InputEvent;
class InputEventQueue;
#include "Runtime/Objects/ScriptingTypes.h"

// A behaviour with GUI code as the manager walks it; the behaviour embeds the node (it is the list
// element RegisterGUIObject links).
class GUIBehaviourNode : public ListElement
{
public:
    virtual ~GUIBehaviourNode() = default;
    // Runs the behaviour's GUI code for the current event; true when the event ended used.
    virtual bool DoGUI(int layoutType, int skinMode, int displayIndex) = 0;
    virtual BehaviourGUIState* GetBehaviourGUIState() = 0;
    // Bit d set: the behaviour's GUI runs on display d.
    virtual int GetGUITargetDisplays() const = 0;
    virtual bool UsesGUILayout() const = 0;
    virtual int32_t GetInstanceID() const = 0;
};

// One behaviour's GUI code: runs it, answers the exception it raised or null.
using OnGUIFunction = ScriptingException* (*)(void* target);

struct GUIDepthEntry
{
    int32_t depth;
    GUIBehaviourNode* behaviour;
};

class GUIManager
{
public:
    GUIManager();
    // One event for all GUI behaviours of its display; the event's type becomes the type it ended with.
    void DoGUI(InputEvent& event, bool isInputEvent);

    ListElement& GetGUIBehaviours() { return m_GUIBehaviours; }
    int GetBehaviourCount() const;

    uint8_t mouseUsedLastDispatch = 0;
    float lastInputTime[kGUIDisplayCount] = {};
    InputEvent* lastEvent[kGUIDisplayCount] = {};
    int32_t displaySlot[kGUIDisplayCount] = {};

    // Where the manager finds a modal dialog behaviour that takes every event (none by default).
    using ModalDialogSource = GUIBehaviourNode* (*)();
    static void SetModalDialogSource(ModalDialogSource source);
    // The screen's cursor-lock query (locked: the mouse is moved out of every control).
    using CursorLockedSource = bool (*)();
    static void SetCursorLockedSource(CursorLockedSource source);

private:
    ListElement m_GUIBehaviours;
    dynamic_array<GUIDepthEntry> m_DepthList{MemoryLabel::PoolAlloc};
};

class IMGUIModule : public IIMGUI
{
public:
    // The OnGUI call of one behaviour; true when the event ended used.
    static bool DoGUI(int displayIndex, BehaviourGUIState* behaviourState, int layoutType, int skinMode, OnGUIFunction onGUI,
                      void* target, int32_t instanceID);
    // Unlinks the node if linked, then appends it to the GUI behaviours.
    static void RegisterGUIObject(GUIBehaviourNode& node);
    VortanClass* GetGUIStyleClass() override;
    // Script behaviours take part through a node the module keeps for each (GUIScriptBehaviours.cpp).
    void AddScriptGUIBehaviour(VortanBehaviour* behaviour) override;
    void RemoveScriptGUIBehaviour(VortanBehaviour* behaviour) override;
    ~IMGUIModule() override;
    // Frees the nodes of behaviours that left while no dispatch was running.
    static void PurgeRemovedScriptGUIBehaviours();
    static int GetScriptGUIBehaviourCount();
};

// Module start-up and cleanup (the module's initialise and cleanup callbacks).
void InitializeIMGUI();
void CleanupIMGUI();
bool IsIMGUIInitialized();
GUIManager* GetGUIManager();

// Player-loop slot 45 over the process's input queue, and the repaint hook of a display.
void DispatchGUIEvents();
// The same over a given queue at a given real time since start-up.
void DispatchGUIEventsFrom(InputEventQueue& queue, float realtimeSinceStartup);
void RepaintGUI(int displayIndex);

// The displays being dispatched: pushed for each dispatch (at most 128 deep; a push beyond is
// refused with an error and answers false).
constexpr int kCurrentDisplayStackCapacity = 128;
bool PushCurrentDisplay(int displayIndex);
void PopCurrentDisplay();
// How many dispatches are running (0 outside any).
int GetCurrentDisplayDepth();
