/*
 * Carries input events and repaints from the player loop to the GUI code of each registered
 * behaviour. DispatchGUIEvents feeds queued events, and RepaintGUI a made-up repaint event, into
 * GUIManager::DoGUI, which copies the event into the display's state and calls the behaviours.
 * IMGUIModule::DoGUI then brackets one behaviour's code with the clip stack and the script begin
 * and end calls. These stages communicate through the display's GUIState, above all its event,
 * depth and keyboard control. InitializeIMGUI must run first; before it and after CleanupIMGUI the
 * manager is null and dispatching does nothing.
 */
#include "Runtime/ImmediateGui/IMGUIModule.h"

#include <algorithm>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/ModuleCallbacks.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLogException.h"

namespace
{
// The layout types the manager passes: 0 without GUI layout, 1 with.
constexpr int kLayoutTypeNone = 0;
constexpr int kLayoutTypeLayout = 1;
constexpr int kSkinModeGame = 0;
constexpr uint16_t kCharacterTab = 9;
constexpr uint16_t kCharacterBackTab = 25;
constexpr int kModifierShift = 1;
constexpr float kLockedMousePosition = -10000.0f;

// The shared record, states, manager and module are created by InitializeIMGUI and owned here
// until CleanupIMGUI deletes them and sets them back to null.
SharedGUIState* s_Shared = nullptr;
GUIState* s_States[kGUIDisplayCount] = {};
GUIManager* s_Manager = nullptr;
IMGUIModule* s_Module = nullptr;
// Both sources are set from outside and are not reset by CleanupIMGUI, so they stay in place if
// the module is initialised again.
GUIManager::ModalDialogSource s_ModalDialogSource = nullptr;
GUIManager::CursorLockedSource s_CursorLockedSource = nullptr;

int s_DisplayStack[kCurrentDisplayStackCapacity];
int s_DisplayStackSize = 0;

// Null until the script runtime is up, so callers check the result before picking a method from
// it.
const IMGUIScriptingClasses* ScriptClasses()
{
    return VortanApiIsInitialized() ? &GetIMGUIScriptingClasses() : nullptr;
}

void RepaintRenderStepDisplay()
{
    RepaintGUI(GetRenderStepDisplay());
}
} // namespace

// --- Current display ---

bool PushCurrentDisplay(int displayIndex)
{
    // A refused push adds nothing, so a caller that gets false must not pop.
    if (s_DisplayStackSize >= kCurrentDisplayStackCapacity)
    {
        ErrorString("GUI dispatch nested too deeply: the current display stack is full");
        return false;
    }
    s_DisplayStack[s_DisplayStackSize++] = displayIndex;
    return true;
}

void PopCurrentDisplay()
{
    if (s_DisplayStackSize > 0)
        --s_DisplayStackSize;
}

int GetCurrentDisplayDepth()
{
    return s_DisplayStackSize;
}

// The innermost dispatch decides; with none running the answer is display 0.
int GetCurrentDisplayIndex()
{
    return s_DisplayStackSize > 0 ? s_DisplayStack[s_DisplayStackSize - 1] : 0;
}

GUIState* GetGUIState(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return nullptr;
    return s_States[displayIndex];
}

GUIState* GetCurrentGUIState()
{
    return GetGUIState(GetCurrentDisplayIndex());
}

// --- Module ---

void InitializeIMGUI()
{
    // A second call changes nothing, so existing states and registered behaviours survive it.
    if (s_Module != nullptr)
        return;
    s_Module = TAVIX_NEW(IMGUIModule, MemoryLabel::EditorGui);
    SetIIMGUI(s_Module);
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table.entries[kLoopGuiEventDispatch] = &DispatchGUIEvents;
    table.entries[kHookGuiRepaint] = &RepaintRenderStepDisplay;
    s_Manager = TAVIX_NEW(GUIManager, MemoryLabel::EditorGui);
    // The shared record must exist before the states, because each one is constructed with a
    // pointer to it.
    s_Shared = TAVIX_NEW(SharedGUIState, MemoryLabel::EditorGui);
    for (int display = 0; display < kGUIDisplayCount; ++display)
        s_States[display] = TAVIX_NEW(GUIState, MemoryLabel::EditorGui, display, s_Shared);
}

void CleanupIMGUI()
{
    if (s_Module == nullptr)
        return;
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    // A slot is cleared only if it still holds this module's function, so a callback installed by
    // someone else is left alone.
    if (table.entries[kLoopGuiEventDispatch] == &DispatchGUIEvents)
        table.entries[kLoopGuiEventDispatch] = nullptr;
    if (table.entries[kHookGuiRepaint] == &RepaintRenderStepDisplay)
        table.entries[kHookGuiRepaint] = nullptr;
    // The states go before the shared record they were given.
    for (GUIState*& state : s_States)
    {
        TAVIX_DELETE(state, MemoryLabel::EditorGui);
        state = nullptr;
    }
    // The manager allocated these events but they are freed here, and this must happen while the
    // manager still exists.
    for (InputEvent*& event : s_Manager->lastEvent)
    {
        TAVIX_DELETE(event, MemoryLabel::EditorGui);
        event = nullptr;
    }
    // Behaviours still registered keep their nodes; they only leave the list.
    ListElement& head = s_Manager->GetGUIBehaviours();
    while (!head.IsEmptyHead())
        head.next->RemoveFromList();
    TAVIX_DELETE(s_Manager, MemoryLabel::EditorGui);
    s_Manager = nullptr;
    TAVIX_DELETE(s_Shared, MemoryLabel::EditorGui);
    s_Shared = nullptr;
    SetIIMGUI(nullptr);
    TAVIX_DELETE(s_Module, MemoryLabel::EditorGui);
    s_Module = nullptr;
    s_DisplayStackSize = 0;
}

bool IsIMGUIInitialized()
{
    return s_Module != nullptr;
}

GUIManager* GetGUIManager()
{
    return s_Manager;
}

VortanClass* IMGUIModule::GetGUIStyleClass()
{
    const IMGUIScriptingClasses* classes = ScriptClasses();
    return classes != nullptr ? classes->guiStyle : nullptr;
}

void IMGUIModule::RegisterGUIObject(GUIBehaviourNode& node)
{
    if (s_Manager == nullptr)
        return;
    // Unlinking first makes registering twice harmless: the behaviour moves to the end instead of
    // being linked in two places.
    node.RemoveFromList();
    s_Manager->GetGUIBehaviours().PushBack(node);
}

// Setup runs in the order clip stack, native begin, script begin, and a normal finish undoes it in
// reverse. The display's event must already be in its state, since the GUI code works on that
// event and the result is read from its type.
bool IMGUIModule::DoGUI(int displayIndex, BehaviourGUIState* behaviourState, int layoutType, int skinMode, OnGUIFunction onGUI,
                        void* target, int32_t instanceID)
{
    GUIState* state = GetGUIState(displayIndex);
    if (state == nullptr || state->event == nullptr)
        return false;
    InputEvent& event = *state->event;
    state->clipStack.Begin(event);
    BeginOnGUI(*state, behaviourState);
    const IMGUIScriptingClasses* classes = ScriptClasses();
    ScriptingInvokeStaticWithInts(classes != nullptr ? classes->guiUtilityBeginGUI : nullptr, {skinMode, instanceID, layoutType});

    // A null function counts as code that raised nothing, so the begin and end calls still run as
    // a pair.
    ScriptingException* exception = onGUI != nullptr ? onGUI(target) : nullptr;
    if (exception != nullptr)
    {
        bool handled = false;
        // The script side decides whether the exception is one it handles itself. Without script
        // classes or the method, it counts as unhandled.
        if (ScriptingMethod* method = classes != nullptr ? classes->guiUtilityEndGUIFromException : nullptr)
        {
            ScriptingInvocation invocation(method);
            invocation.AddObject(exception);
            ScriptingException* inner = nullptr;
            handled = invocation.InvokeBool(&inner);
        }
        // Code cut short by an exception may have left clips open, so the stack is cleared instead
        // of ended normally.
        state->clipStack.Clear();
        EndOnGUI(*state);
        // An unhandled exception is logged and answers false even if the event was used before it
        // was raised. A handled one goes on to the normal check of the event's type.
        if (!handled)
        {
            ScriptingLogException(exception, instanceID, nullptr);
            return false;
        }
    }
    else
    {
        ScriptingInvokeStaticWithInts(classes != nullptr ? classes->guiUtilityEndGUI : nullptr, {layoutType});
        EndOnGUI(*state);
        state->clipStack.End(*state->event);
    }
    return state->event->type == kEventUsed;
}

// --- Manager ---

GUIManager::GUIManager()
{
    m_GUIBehaviours.InitAsHead();
    // Every display gets an event up front, which lets RepaintGUI read it without a null check
    // even before any input has arrived.
    for (int display = 0; display < kGUIDisplayCount; ++display)
        lastEvent[display] = TAVIX_NEW(InputEvent, MemoryLabel::EditorGui, display);
}

void GUIManager::SetModalDialogSource(ModalDialogSource source)
{
    s_ModalDialogSource = source;
}

void GUIManager::SetCursorLockedSource(CursorLockedSource source)
{
    s_CursorLockedSource = source;
}

int GUIManager::GetBehaviourCount() const
{
    int count = 0;
    for (const ListElement* it = m_GUIBehaviours.next; it != &m_GUIBehaviours; it = it->next)
        ++count;
    return count;
}

// Runs one event in three stages: behaviours without layout in list order, then a layout pass that
// also collects depths, then the event itself by depth. Keyboard control is loaded from
// displaySlot at the start and stored back at the end, so it carries over between dispatches.
void GUIManager::DoGUI(InputEvent& incoming, bool isInputEvent)
{
    // The state arrays hold eight displays: an event of any other display reaches nobody.
    const int d = incoming.displayIndex;
    GUIState* state = GetGUIState(d);
    if (state == nullptr || state->event == nullptr)
        return;
    const IMGUIScriptingClasses* classes = ScriptClasses();
    ScriptingInvokeStaticWithInts(classes != nullptr ? classes->eventInternalMakeMasterEventCurrent : nullptr, {d});
    *state->event = incoming;
    // Nothing has been pushed when this fails, so it returns without a pop and the caller's event
    // keeps its type.
    if (!PushCurrentDisplay(d))
        return;
    InputEvent& event = *state->event;

    state->keyboardControl = displaySlot[d];
    state->pixelsPerPoint = 1.0f;
    GUIBehaviourNode* modal = s_ModalDialogSource != nullptr ? s_ModalDialogSource() : nullptr;
    // With nobody to call, the dispatch ends early but still has to balance the push and reset the
    // mouse flag.
    if (modal == nullptr && m_GUIBehaviours.IsEmptyHead())
    {
        displaySlot[d] = state->keyboardControl;
        mouseUsedLastDispatch = 0;
        PopCurrentDisplay();
        return;
    }
    if (s_CursorLockedSource != nullptr && s_CursorLockedSource())
        event.mousePosition = Vector2f(kLockedMousePosition, kLockedMousePosition);

    // Kept aside because the layout pass overwrites the type in the event that the behaviours
    // share.
    const int incomingType = event.type;
    int tabDirection = 0;
    // Shift alone sets the direction, whichever of the two tab characters arrived.
    if (incomingType == kEventKeyDown && (event.character == kCharacterTab || event.character == kCharacterBackTab))
        tabDirection = (event.modifiers & kModifierShift) != 0 ? -1 : 1;

    // Behaviours with GUI layout wait for the layout pass; the others run now, until one uses the event.
    dynamic_array<GUIBehaviourNode*> layoutBehaviours(MemoryLabel::TempAlloc);
    bool used = false;
    // A modal dialog replaces the whole list: it is handled as a layout behaviour whatever its
    // display mask or layout setting says, and must be linked in a list to be called.
    if (modal != nullptr)
        layoutBehaviours.push_back(modal);
    else
    {
        layoutBehaviours.reserve(size_t(GetBehaviourCount()));
        for (ListElement* it = m_GUIBehaviours.next; it != nullptr && it != &m_GUIBehaviours;)
        {
            // The next element is taken first: a behaviour may leave the list during its own call.
            ListElement* next = it->next;
            GUIBehaviourNode* behaviour = static_cast<GUIBehaviourNode*>(it);
            // A mask of 5 has bits 0 and 2 set, so such a behaviour runs on displays 0 and 2 only.
            if ((behaviour->GetGUITargetDisplays() & (1 << d)) != 0)
            {
                if (behaviour->UsesGUILayout())
                    layoutBehaviours.push_back(behaviour);
                else if (!used)
                    used = behaviour->DoGUI(kLayoutTypeNone, kSkinModeGame, d);
            }
            // Nodes that left stay allocated until the dispatch ends; a next node that left ends the walk
            // unless the current one is still linked.
            if (it->IsInList())
                next = it->next;
            else if (!next->IsInList() && next != &m_GUIBehaviours)
                break;
            // The successor was read again after the call if the behaviour is still linked, so one
            // registered during that call is reached in the same walk.
            it = next;
        }
    }

    m_DepthList.clear();
    if (!layoutBehaviours.empty())
    {
        m_DepthList.reserve(layoutBehaviours.size());
        event.type = kEventLayout;
        for (GUIBehaviourNode* behaviour : layoutBehaviours)
        {
            // GUI code run earlier in this dispatch may have removed the behaviour, so the link is
            // checked again before each call here and in the later passes.
            if (!behaviour->IsInList())
                continue;
            behaviour->DoGUI(kLayoutTypeLayout, kSkinModeGame, d);
            // The depth is read straight after the call because all behaviours of the display
            // share this one field.
            m_DepthList.push_back(GUIDepthEntry{state->depth, behaviour});
        }
        // Equal depths keep their list order: A, B and C with depths 1, 0 and 1 become B, A, C.
        // Input visits them in that order, while repaint goes backwards as C, A, B, so the lowest
        // depth is drawn last and receives input first.
        std::stable_sort(m_DepthList.begin(), m_DepthList.end(),
                         [](const GUIDepthEntry& a, const GUIDepthEntry& b) { return a.depth < b.depth; });
        event.type = incomingType;
    }

    if (isInputEvent)
    {
        state->mouseUsed = mouseUsedLastDispatch;
        for (const GUIDepthEntry& entry : m_DepthList)
        {
            if (used)
                break;
            if (entry.behaviour->IsInList())
                used = entry.behaviour->DoGUI(kLayoutTypeLayout, kSkinModeGame, d);
        }
        // A press that no behaviour used, such as a click on empty space, drops the keyboard
        // focus.
        if (incomingType == kEventMouseDown && !used)
            state->keyboardControl = 0;
        // Only presses and releases can add to the flag. Once set, it is carried through later
        // input events by mouseUsedLastDispatch until a repaint clears it.
        if (incomingType == kEventMouseDown || incomingType == kEventMouseUp)
            state->mouseUsed |= used ? 1 : 0;
    }
    else
    {
        state->mouseUsed = 0;
        mouseUsedLastDispatch = 0;
        for (size_t i = m_DepthList.size(); i-- > 0;)
        {
            if (m_DepthList[i].behaviour->IsInList())
                m_DepthList[i].behaviour->DoGUI(kLayoutTypeLayout, kSkinModeGame, d);
        }
    }

    // Focus moves only if no control took the Tab for itself. The states are passed in depth
    // order, which sets the order in which behaviours are visited.
    if (tabDirection != 0 && !used && !m_DepthList.empty())
    {
        dynamic_array<const BehaviourGUIState*> states(MemoryLabel::TempAlloc);
        states.reserve(m_DepthList.size());
        for (const GUIDepthEntry& entry : m_DepthList)
        {
            if (const BehaviourGUIState* behaviourState = entry.behaviour->GetBehaviourGUIState())
                states.push_back(behaviourState);
        }
        if (!states.empty())
            state->keyboardControl = NextKeyboardControl(states.data(), int(states.size()), tabDirection > 0);
    }

    displaySlot[d] = state->keyboardControl;
    mouseUsedLastDispatch = state->mouseUsed != 0 ? 1 : 0;
    if (state->mouseUsed != 0)
        ScriptingInvokeStaticWithInts(classes != nullptr ? classes->sendMouseEventsSetMouseMoved : nullptr, {});
    // Hands the final type back to the caller; DispatchGUIEventsFrom reads it to decide whether
    // the event leaves the queue.
    incoming.type = state->event->type;
    m_DepthList.clear();
    PopCurrentDisplay();
    // This comes last because the depth list, emptied just above, held pointers to nodes that the
    // purge may free.
    IMGUIModule::PurgeRemovedScriptGUIBehaviours();
}

// --- Dispatch ---

void DispatchGUIEventsFrom(InputEventQueue& queue, float realtimeSinceStartup)
{
    if (s_Manager == nullptr)
        return;
    // The last events are recorded before dispatching, since used events are erased from the queue
    // and the next repaint still needs their data. A display without a new event keeps its
    // previous one.
    for (int display = 0; display < kGUIDisplayCount; ++display)
    {
        if (const InputEvent* last = queue.FindLastForDisplay(display))
            *s_Manager->lastEvent[display] = *last;
    }
    dynamic_array<int> usedIndices(MemoryLabel::TempAlloc);
    for (int j = 0; j < queue.Count(); ++j)
    {
        const InputEvent* queued = queue.At(j);
        if (queued == nullptr || queued->type == kEventMouseMove)
            continue;
        // The index comes from the event and may lie outside the arrays, so it is checked before
        // the input time is stored.
        const int display = queued->displayIndex;
        if ((queued->type == kEventMouseDown || queued->type == kEventMouseUp || queued->type == kEventKeyDown) && display >= 0 &&
            display < kGUIDisplayCount)
            s_Manager->lastInputTime[display] = realtimeSinceStartup;
        // Dispatch changes the event's type, so it works on a copy and the queued event stays as
        // it was.
        InputEvent copy = *queued;
        s_Manager->DoGUI(copy, true);
        if (copy.type == kEventUsed)
            usedIndices.push_back(j);
    }
    // Erasing from the back keeps the remaining indices valid: with 1 and 3 used, removing 3 first
    // leaves 1 where it was.
    for (size_t i = usedIndices.size(); i-- > 0;)
        queue.EraseAt(usedIndices[i]);
}

void DispatchGUIEvents()
{
    InputEventQueue* queue = GetInputEventQueue();
    if (queue == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    // Without a time manager, input times are recorded as 0.
    DispatchGUIEventsFrom(*queue, time != nullptr ? float(time->GetRealtimeSinceStart()) : 0.0f);
}

void RepaintGUI(int displayIndex)
{
    if (s_Manager == nullptr || displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return;
    // Starting from the display's last event gives the repaint a current mouse position and
    // modifiers; only the type and display are replaced.
    InputEvent repaint = *s_Manager->lastEvent[displayIndex];
    repaint.type = kEventRepaint;
    repaint.displayIndex = displayIndex;
    s_Manager->DoGUI(repaint, false);
}

void RegisterModule_IMGUI(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeIMGUI, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupIMGUI, nullptr, nullptr);
}
