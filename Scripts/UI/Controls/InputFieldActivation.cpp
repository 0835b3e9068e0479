/*
 * Runs an editing session from request to end. Selected and Clicked go through ActivateEditing,
 * Submitted raises the same flag directly, and KeyboardSync turns the flag into BeginEditing.
 * While an on-screen keyboard is in use, KeyboardSync copies its text into the field or, once it
 * is done, calls Deselected. Deselected and OnDisable both lead to EndEditing, which undoes a
 * cancelled edit, releases the keyboard and reports the end. These steps share keyboard, editing
 * and editCanceled, so the order in which they write them matters.
 */
#include <algorithm>
#include <string>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiInputModuleBase.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
// The engine's platform ids whose keyboards show their own text line unless the field hides it, and
// the one where selecting does not begin editing.
constexpr int32_t kPhonePlayer = 8;
constexpr int32_t kKeyboardLinePlatforms[] = {kPhonePlayer, 11, 23, 31};
constexpr int32_t kNoEditOnSelectPlatform = 31;
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kEndOfText = 3;
} // namespace

// --- Platform and input source ----------------------------------------------------------------------------
UiInputSource* InputField::InputSourceOf()
{
    // Null when there is no live event system or no live active module, so callers have to test
    // the result.
    EventSystem* system = EventSystem::get_ActiveSystem();
    if (!Object::IsAlive(system))
        return nullptr;
    UiInputModuleBase* module = system->get_ActiveModule();
    if (!Object::IsAlive(module))
        return nullptr;
    return module->InputSource();
}

System::String* InputField::CompositionText()
{
    // The active module's source comes first, so a module with its own input source decides what
    // is being composed; the engine's Input serves only when there is none.
    if (UiInputSource* source = InputSourceOf())
        return VortanCallVirtual<&UiInputSource::get_compositionString>(source);
    return Input::get_compositionString();
}

bool InputField::HideInputLine()
{
    // hideMobileInput counts only on the listed platforms: on 8 with the flag off the answer is
    // false and the keyboard's line shows. On any platform not listed the answer is true whatever
    // the flag says.
    const int32_t platform = Application::get_platform();
    if (std::find(std::begin(kKeyboardLinePlatforms), std::end(kKeyboardLinePlatforms), platform) != std::end(kKeyboardLinePlatforms))
        return hideMobileInput;
    return true;
}

bool InputField::EditsOnSelect()
{
    return Application::get_platform() != kNoEditOnSelectPlatform;
}

// --- Beginning and ending ---------------------------------------------------------------------------------
void InputField::ActivateEditing()
{
    if (!Object::IsAlive(textView) || !Object::IsAlive(textView->GetFont()) || !IsLiveOf(this) || !IsInteractiveOf(this))
        return;
    // Still editing, but the keyboard has gone inactive: the same keyboard is brought back and
    // given the current text, without a new session, so textAtActivation keeps its value.
    if (editing && keyboard != nullptr && !keyboard->get_active())
    {
        keyboard->set_active(true); // the user dismissed it
        keyboard->set_text(currentText);
    }
    activateNextUpdate = true;
}

void InputField::BeginEditing()
{
    EventSystem* system = EventSystem::get_ActiveSystem();
    // Without an event system editing does not begin, and KeyboardSync still clears the request,
    // so it is not tried again each frame.
    if (!Object::IsAlive(system))
        return;
    // Making this object the selection can call Selected, which raises activateNextUpdate again.
    // Skipped when it is selected already.
    if (!Object::Equal(system->get_currentSelection(), get_gameObject()))
        system->ChangeSelectionWithOwnRecord(get_gameObject());
    UiInputSource* source = InputSourceOf();
    if (!VortanCallVirtual<&InputField::EditsInPlace>(this))
    {
        // Set ahead of Open so that it applies to the keyboard about to appear.
        if (source != nullptr && VortanCallVirtual<&UiInputSource::get_touchSupported>(source))
            TouchScreenKeyboard::set_hideInput(HideInputLine());
        const bool masked = inputType == InputEntryKind::MaskedEntry;
        const bool corrected = !masked && inputType == InputEntryKind::CorrectedEntry;
        keyboard = TouchScreenKeyboard::Open(currentText, static_cast<TouchScreenKeyboardType>(keyboardType), corrected,
                                             get_multiLine(), masked, false, System::String::Empty());
        // The on-screen keyboard starts with the caret at the end and nothing selected, while
        // editing in place starts with everything selected.
        JumpToEnd(false);
    }
    else
    {
        if (source != nullptr)
            VortanCallVirtual<&UiInputSource::set_imeCompositionMode>(source, IMECompositionMode::On);
        SelectEverything();
    }
    editing = true;
    // Taken before any edit of this session, so a cancel returns to exactly this text.
    textAtActivation = currentText;
    editCanceled = false;
    RestartBlink();
    RefreshLabel();
}

void InputField::EndEditing()
{
    if (!editing)
        return;
    pressedLookDone = false;
    // Cleared before the setter and the end event below, so that a listener which deselects the
    // field finds editing over and does not run this twice.
    editing = false;
    if (Object::IsAlive(emptyHint))
        emptyHint->set_enabled(System::String::IsNullOrEmpty(currentText));
    // A field that has stopped being interactive skips this block: no restore, no end event, and
    // the keyboard stays held until OnDisable or OnDestroy releases it.
    if (Object::IsAlive(textView) && IsInteractiveOf(this))
    {
        // Comes before RaiseEndEdit so that the event carries the restored text.
        if (editCanceled)
            set_currentText(textAtActivation);
        ReleaseKeyboard();
        anchorPos = focusPos = 0;
        RaiseEndEdit();
        if (UiInputSource* source = InputSourceOf())
            VortanCallVirtual<&UiInputSource::set_imeCompositionMode>(source, IMECompositionMode::Auto);
    }
    MarkCaretDirty();
}

void InputField::ReleaseKeyboard()
{
    if (keyboard == nullptr)
        return;
    // The field is emptied before the keyboard is closed, so anything that runs during the close
    // already sees no keyboard.
    TouchScreenKeyboard* closing = keyboard;
    keyboard = nullptr;
    closing->set_active(false);
}

// --- Once a frame -----------------------------------------------------------------------------------------
void InputField::KeyboardSync()
{
    if (activateNextUpdate)
    {
        // Beginning takes the whole call; the keyboard's text is first read a frame later. If
        // editing is already on, the request is just dropped.
        if (!editing)
        {
            // Cleared after: the selection that beginning makes asks for activation again.
            BeginEditing();
            activateNextUpdate = false;
            return;
        }
        activateNextUpdate = false;
    }
    if (VortanCallVirtual<&InputField::EditsInPlace>(this) || !editing)
        return;
    MatchCaretToText();
    if (keyboard == nullptr || keyboard->get_done())
    {
        if (keyboard != nullptr)
        {
            // The last text is fetched here because the keyboard can finish with changes no
            // earlier frame has mirrored. It goes through the setter, and a read-only field
            // ignores it.
            if (!isReadOnly)
                set_currentText(keyboard->get_text());
            if (keyboard->get_wasCanceled())
                editCanceled = true;
        }
        VortanCallVirtual<&InputField::Deselected>(this, static_cast<UiEventRecord*>(nullptr));
        return;
    }
    System::String* typed = keyboard->get_text();
    // Compared first, so an unchanged frame raises no event and leaves the caret alone.
    if (!System::String::op_Equality(typed, currentText))
    {
        if (isReadOnly)
            keyboard->set_text(currentText);
        else
        {
            MirrorKeyboardText(typed);
            if (!editing)
                return; // a line feed of an enter-submits field ended editing
        }
    }
    // The pointer is tested again because listeners run by MirrorKeyboardText may have released
    // the keyboard.
    if (keyboard != nullptr && keyboard->get_done())
    {
        if (keyboard->get_wasCanceled())
            editCanceled = true;
        VortanCallVirtual<&InputField::Deselected>(this, static_cast<UiEventRecord*>(nullptr));
    }
}

void InputField::MirrorKeyboardText(System::String* typed)
{
    // Rebuilds the text one unit at a time. In a one-line field with limit 3 and no check, "ab", a
    // line feed and "cd" become "abcd" once the break is dropped, then "abc" after the cut. That
    // differs from what was typed, so the keyboard is given "abc".
    const int32_t length = typed != nullptr ? typed->Length() : 0;
    const char16_t* units = typed != nullptr ? typed->Chars() : nullptr;
    const int32_t limit = std::max(0, characterLimit);
    // Applied after the loop, so refused characters and dropped breaks do not use up the limit.
    const auto cutToLimit = [limit](std::u16string& text) {
        if (limit > 0 && static_cast<int32_t>(text.size()) > limit)
            text.resize(static_cast<size_t>(limit));
    };
    currentText = System::String::Empty();
    std::u16string built;
    for (int32_t i = 0; i < length; ++i)
    {
        char16_t c = units[i];
        // Carriage return and end-of-text both count as enter, so the tests below need to know
        // only the line feed.
        if (c == kCarriageReturn || c == kEndOfText)
            c = kLineFeed;
        if (ChecksCharacters())
            c = CheckIncoming(System::String::New(built.data(), static_cast<int32_t>(built.size())), static_cast<int32_t>(built.size()), c);
        // Tested after the check, so a check that refuses the line feed also prevents the submit.
        // Whatever follows the line feed is discarded, and the return comes ahead of
        // RaiseValueChanged below.
        if (c == kLineFeed && lineMode == InputLineMode::ManyLinesEnterSubmits)
        {
            cutToLimit(built); // the submitted text keeps the limit too
            currentText = System::String::New(built.data(), static_cast<int32_t>(built.size()));
            keyboard->set_text(currentText);
            VortanCallVirtual<&InputField::Deselected>(this, static_cast<UiEventRecord*>(nullptr));
            return;
        }
        // One-line text never holds a line break, whatever the keyboard sent.
        if (c == kLineFeed && lineMode == InputLineMode::OneLine)
            continue;
        if (c != 0)
            built.push_back(c);
    }
    cutToLimit(built);
    currentText = System::String::New(built.data(), static_cast<int32_t>(built.size()));
    focusPos = currentText->Length();
    ClampIndex(focusPos);
    anchorPos = currentText->Length();
    ClampIndex(anchorPos);
    // Written back only when checks, dropped breaks or the limit changed something; otherwise the
    // keyboard's own text is left untouched.
    if (!System::String::op_Equality(currentText, typed))
        keyboard->set_text(currentText);
    // Text and indices are final by now, so listeners read a consistent field.
    RaiseValueChanged();
    RefreshLabel();
}

// --- Handlers ---------------------------------------------------------------------------------------------
void InputField::Selected(UiEventRecord* record)
{
    Selectable::Selected(record);
    // Where selecting does not begin editing, a click or submit is still needed.
    if (EditsOnSelect())
        ActivateEditing();
}

void InputField::Deselected(UiEventRecord* record)
{
    // Runs before the base class handles the deselection, and does nothing if editing is already
    // over.
    EndEditing();
    Selectable::Deselected(record);
}

void InputField::Clicked(PointerEventRecord* record)
{
    if (record->buttonKind == PointerButton::Primary)
        ActivateEditing();
}

void InputField::Submitted(UiEventRecord*)
{
    if (IsLiveOf(this) && IsInteractiveOf(this) && !editing)
        activateNextUpdate = true;
}

void InputField::Pressed(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    if (EventSystem* system = EventSystem::get_ActiveSystem(); Object::IsAlive(system))
        system->ChangeSelection(get_gameObject(), record);
    // Read before the base call, so only a press on a field already being edited moves the caret;
    // the press that starts editing leaves the initial selection as it is.
    const bool wasEditing = editing;
    Selectable::Pressed(record);
    // With no active on-screen keyboard the press asks for activation through Selected and
    // returns, without placing the caret or consuming the record.
    if (!VortanCallVirtual<&InputField::EditsInPlace>(this) && (keyboard == nullptr || !keyboard->get_active()))
    {
        VortanCallVirtual<&InputField::Selected>(this, static_cast<UiEventRecord*>(record));
        return;
    }
    if (wasEditing)
    {
        Vector2 local;
        RectTransformUtility::ScreenToLocalInRect(textView->GetRectTransform(), record->screenPoint, record->pressCamera(), local);
        // The hit index is relative to the visible slice: index 3 in a window starting at 10 is
        // text index 13. Both ends get it, which drops any selection.
        anchorPos = focusPos = IndexAtPoint(local) + windowStart;
        ClampIndex(anchorPos);
        ClampIndex(focusPos);
    }
    RefreshLabel();
    record->Consume();
}

// --- Enable and disable -----------------------------------------------------------------------------------
void InputField::OnEnable()
{
    Selectable::OnEnable();
    // Has to come before the Length call below, which needs a string.
    if (currentText == nullptr)
        currentText = System::String::Empty();
    // Stored data may carry a negative limit: it means none.
    characterLimit = std::max(0, characterLimit);
    ConformStoredText();
    windowStart = 0;
    windowEnd = currentText->Length();
    if (Object::IsAlive(caretRenderer))
        caretRenderer->SetMaterialAndTexture(Graphic::DefaultUiMaterial(), Texture2D::get_whiteTexture());
    if (Object::IsAlive(textView))
    {
        // Created on the first enable with a live text view and reused later, so each disable
        // removes the very objects that were added.
        if (caretDirtyListener == nullptr)
        {
            caretDirtyListener = VortanDelegateForCallable<Graphic::Listener, void>([self = this]() { self->MarkCaretDirty(); });
            labelListener = VortanDelegateForCallable<Graphic::Listener, void>([self = this]() { self->RefreshLabel(); });
        }
        textView->AddVerticesDirtyListener(caretDirtyListener);
        textView->AddVerticesDirtyListener(labelListener);
        RefreshLabel();
    }
}

void InputField::OnDisable()
{
    blinkRoutine = nullptr;
    // Runs while the listeners and the caret mesh still exist and before the base class is
    // disabled.
    EndEditing();
    // Let go of a keyboard editing left open (a field that is not interactive keeps it through
    // EndEditing): the platform may close it while this field is gone.
    ReleaseKeyboard();
    if (Object::IsAlive(textView) && caretDirtyListener != nullptr)
    {
        textView->RemoveVerticesDirtyListener(caretDirtyListener);
        textView->RemoveVerticesDirtyListener(labelListener);
    }
    // Taken out of the rebuild queue before the mesh is destroyed, so no queued rebuild runs for a
    // disabled field.
    CanvasRebuildQueue::DequeueElement(AsRebuildable(this));
    if (Object::IsAlive(caretRenderer))
        caretRenderer->Clear();
    if (caretMesh != nullptr)
    {
        Object::DestroyImmediateNoAssets(caretMesh);
        caretMesh = nullptr;
    }
    Selectable::OnDisable();
}

void InputField::OnDestroy()
{
    ReleaseKeyboard();
    Selectable::OnDestroy();
}

void InputField::ApplyState(InteractionState state, bool instant)
{
    // The first pressed state passes through and sets the flag. From then on every state, normal
    // and pressed included, is shown as highlighted until EndEditing clears it.
    if (pressedLookDone)
        state = InteractionState::StateHighlighted;
    else if (state == InteractionState::StatePressed)
        pressedLookDone = true;
    Selectable::ApplyState(state, instant);
}
