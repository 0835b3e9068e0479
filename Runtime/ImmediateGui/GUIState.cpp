/*
 * Hands out control ids, filters event types for controls and works out where the keyboard focus
 * moves next. BeginOnGUI attaches a behaviour's state, GetControlID walks its entries and, on
 * key-down events, notes the focus neighbours, and EndOnGUI detaches it. NextKeyboardControl reads
 * those notes across behaviours, so it needs a key-down pass to have run first. Begin and End have
 * to be paired, as they count the nesting depth.
 */
#include "Runtime/ImmediateGui/GUIState.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/InputEvents/InputEvent.h"

GUIState::GUIState(int display, SharedGUIState* sharedState)
    : shared(sharedState), event(TAVIX_NEW(InputEvent, MemoryLabel::EditorGui, display)), displayIndex(display)
{
}

GUIState::~GUIState()
{
    if (ownsEvent)
        TAVIX_DELETE(event, MemoryLabel::EditorGui);
}

// From here on the event belongs to the caller: ownsEvent is false, so neither a later SetEvent
// nor the destructor deletes it.
void GUIState::SetEvent(InputEvent* newEvent)
{
    if (ownsEvent)
        TAVIX_DELETE(event, MemoryLabel::EditorGui);
    event = newEvent;
    ownsEvent = false;
}

int GUIState::GetControlID(int hint, int focusType, const Rectf* rect)
{
    BehaviourGUIState* owner = behaviourGUIState;
    // Without a behaviour there is nowhere to remember ids, so each request gets a fresh one.
    if (owner == nullptr)
        return shared->nextControlID++;
    const int type = event != nullptr ? event->type : kEventIgnore;
    if (type == kEventUsed)
        return -1;
    // So 1, 3 and 4 are focusable, 0 and 2 are not.
    const bool focusable = (focusType & 1) != 0 || focusType > 2;

    // The first entry with this hint from the cursor on: IDs stay stable while a behaviour asks in
    // the same order in every pass.
    ControlIDEntry* entry = nullptr;
    for (size_t i = owner->cursor; i < owner->entries.size(); ++i)
    {
        if (owner->entries[i].hint == hint)
        {
            owner->cursor = i + 1;
            if (owner->entries[i].id != 0)
                entry = &owner->entries[i];
            break;
        }
    }
    if (entry == nullptr)
    {
        // Appending sends the cursor to the end. With hints 7 and 9 stored, asking 5, 7, 9 makes
        // three new entries, since the old two now lie behind the cursor; the next pass in that
        // order finds the new ones.
        owner->entries.push_back(ControlIDEntry{hint, shared->nextControlID++, focusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)});
        owner->cursor = owner->entries.size();
        entry = &owner->entries.back();
    }
    const int id = entry->id;

    // With ids 4, 5, 6 and 5 focused, this leaves first 4, previous 4, next 6 and last 6. If the
    // focused id is not met, previous ends as the last focusable one and next stays -1.
    if (type == kEventKeyDown && enabled == 1 && focusable)
    {
        if (owner->tabState == BehaviourGUIState::kTabFoundFocused)
        {
            owner->nextFocusable = id;
            owner->tabState = BehaviourGUIState::kTabFoundNext;
        }
        else if (owner->tabState == BehaviourGUIState::kTabSearching)
        {
            if (owner->firstFocusable == -1)
                owner->firstFocusable = id;
            if (id == keyboardControl)
            {
                owner->tabState = BehaviourGUIState::kTabFoundFocused;
                owner->keyboardControlSeen = true;
            }
            else
                owner->previousFocusable = id;
        }
        owner->lastFocusable = id;
    }
    // Layout events leave the rectangle alone, so a new entry keeps its -1 values until another
    // event brings one.
    if (rect != nullptr && focusable && type != kEventLayout && type != kEventUsed)
        entry->rect = *rect;
    return id;
}

int GUIState::FilteredTypeWithoutHotControl(int t) const
{
    if (enabled)
    {
        // Relies on the numeric order of the event types: those above kEventDragExited pass
        // wherever the mouse is.
        if (clipStack.IsMouseInsideClip() || t > kEventDragExited)
            return t;
        if (t == kEventMouseDown || t == kEventMouseUp || t == kEventDragUpdated || t == kEventDragPerform || t == kEventDragExited)
            return kEventIgnore;
        return t;
    }
    if (t == kEventRepaint || t == kEventLayout || t == kEventUsed)
        return t;
    return kEventIgnore;
}

int GUIState::GetEventTypeForControl(const InputEvent& e, int controlID) const
{
    const int t = e.type;
    const int hot = shared->hotControl;
    if (hot == 0)
        return FilteredTypeWithoutHotControl(t);
    if (t >= kEventRepaint)
        return t;
    const bool inside = clipStack.IsMouseInsideClip();
    if (t >= kEventKeyDown && t <= kEventScroll)
    {
        if (!enabled)
            return kEventIgnore;
        if (inside || controlID == hot || controlID == keyboardControl)
            return t;
        return kEventIgnore;
    }
    if (!enabled)
        return kEventIgnore;
    // The hot control still gets its events outside the clip, so a drag begun inside can end
    // outside.
    return inside || controlID == hot ? t : kEventIgnore;
}

int GUIState::GetFilteredEventType(const InputEvent& e) const
{
    return FilteredTypeWithoutHotControl(e.type);
}

void BeginOnGUI(GUIState& state, BehaviourGUIState* behaviourState)
{
    state.behaviourGUIState = behaviourState;
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    if (behaviourState != nullptr)
    {
        // The entries are kept and only the cursor rewinds, which is how ids carry over from pass
        // to pass.
        behaviourState->cursor = 0;
        behaviourState->firstFocusable = behaviourState->lastFocusable = -1;
        behaviourState->previousFocusable = behaviourState->nextFocusable = -1;
        behaviourState->keyboardControlSeen = false;
        behaviourState->tabState = BehaviourGUIState::kTabSearching;
    }
    ++state.onGUIDepth;
}

void EndOnGUI(GUIState& state)
{
    state.behaviourGUIState = nullptr;
    --state.onGUIDepth;
}

int NextKeyboardControl(const BehaviourGUIState* const* states, int count, bool forward)
{
    int seen = -1;
    for (int i = 0; i < count; ++i)
    {
        if (states[i]->keyboardControlSeen)
        {
            seen = i;
            break;
        }
    }
    if (forward)
    {
        if (seen >= 0 && states[seen]->nextFocusable != -1)
            return states[seen]->nextFocusable;
        for (int step = 0; step < count; ++step)
        {
            // After the focused behaviour, wrapping round and ending with it; else from the first.
            const int i = seen >= 0 ? (seen + 1 + step) % count : step;
            if (states[i]->firstFocusable != -1)
                return states[i]->firstFocusable;
        }
        return 0;
    }
    if (seen >= 0 && states[seen]->previousFocusable != -1)
        return states[seen]->previousFocusable;
    for (int step = 0; step < count; ++step)
    {
        // Runs backwards, with 2 * count keeping the dividend from going negative: for count 3 and
        // seen 0 the steps visit 2, 1, 0.
        const int i = seen >= 0 ? (seen - 1 - step + 2 * count) % count : count - 1 - step;
        if (states[i]->lastFocusable != -1)
            return states[i]->lastFocusable;
    }
    // Reached when no behaviour noted a focusable control.
    return 0;
}
