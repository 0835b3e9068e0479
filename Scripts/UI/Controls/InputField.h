/*
 * Holds the state and interface of a text control that keeps its text in currentText and draws it
 * through a separate Text. Anchor and focus indices describe the selection, and a window of
 * indices describes the slice on show. Selection, click and submit merely request editing; the
 * next KeyboardSync, run from LateUpdate, begins it, and EndEditing closes it. EditsInPlace splits
 * the work between key events and the on-screen keyboard's text. The same object also answers the
 * canvas rebuild queue for its caret mesh and the layout system for its sizes.
 */
#pragma once

// The input field, in four files: InputField.cpp (state, accessors, content kinds, the text setter,
// selection, editing and the key table), InputFieldRules.cpp (the character rules),
// InputFieldDisplay.cpp (the shown text, scrolling, line queries, the caret and its blink, drag
// selection, layout sizes) and InputFieldActivation.cpp (editing's start and end, the on-screen
// keyboard, the handlers, enable and disable).

#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/TextGenerator.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/EventSystem/UiInputSource.h"

namespace TavixEngine::UI
{
// A preset for the line mode, entry kind, keyboard and rule.
enum class InputContentKind : int32_t
{
    FreeText = 0,
    FreeTextCorrected = 1,
    WholeNumber = 2,
    FractionalNumber = 3,
    LettersAndDigits = 4,
    PersonName = 5,
    MailAddress = 6,
    SecretText = 7,
    SecretDigits = 8,
    UserDefined = 9,
};

// Decides what a line feed from the on-screen keyboard does: OneLine drops it,
// ManyLinesEnterSubmits ends editing at it, ManyLinesEnterBreaks keeps it in the text.
enum class InputLineMode : int32_t
{
    OneLine = 0,
    ManyLinesEnterSubmits = 1,
    ManyLinesEnterBreaks = 2,
};

// BeginEditing turns this into two keyboard options, correction and masking. They exclude each
// other, so a masked entry is never opened with correction on.
enum class InputEntryKind : int32_t
{
    PlainEntry = 0,
    CorrectedEntry = 1,
    MaskedEntry = 2,
};

// RuleNone lets ChecksCharacters answer false when no callback is set either, and then characters
// from the on-screen keyboard are taken without a check.
enum class CharacterRule : int32_t
{
    RuleNone = 0,
    RuleSignedInteger = 1,
    RuleSignedDecimal = 2,
    RuleLettersDigits = 3,
    RuleCapitalisedName = 4,
    RuleMailAddress = 5,
};

// Answer of HandleKey. ProcessKeyEvent discards it, so a caller that has to act on StopEditing
// must call HandleKey itself.
enum class EditOutcome : int32_t
{
    KeepEditing = 0,
    StopEditing = 1,
};
} // namespace TavixEngine::UI
// These stand at global scope, between the two namespace blocks, which is why the names are
// written out in full.
VORTAN_DECLARE_ENUM(TavixEngine::UI::InputContentKind)
VORTAN_DECLARE_ENUM(TavixEngine::UI::InputLineMode)
VORTAN_DECLARE_ENUM(TavixEngine::UI::InputEntryKind)
VORTAN_DECLARE_ENUM(TavixEngine::UI::CharacterRule)
VORTAN_DECLARE_ENUM(TavixEngine::UI::EditOutcome)

namespace TavixEngine::UI
{
// Raised whenever editing ends, with the text.
class InputEndEditEvent : public TavixEngine::Events::ScriptEventOf<System::String*>
{
    VORTAN_CLASS(InputEndEditEvent, TavixEngine::Events::ScriptEventOf<System::String*>)

public:
    InputEndEditEvent() {}
};

// Raised after each change of the text, with the text.
class InputChangedEvent : public TavixEngine::Events::ScriptEventOf<System::String*>
{
    VORTAN_CLASS(InputChangedEvent, TavixEngine::Events::ScriptEventOf<System::String*>)

public:
    InputChangedEvent() {}
};

// (text, index, added) -> the character to insert, 0 to refuse it.
class CharacterCheck : public System::MulticastDelegate
{
    VORTAN_CLASS(CharacterCheck, System::MulticastDelegate)

public:
    // The index is the place the character would take in the text. The on-screen keyboard path
    // passes the text accepted so far and its length, so there the character is always checked as
    // an append.
    char16_t Invoke(System::String* text, int32_t index, char16_t added)
    {
        return VortanDelegateCall<char16_t, System::String*, int32_t, char16_t>(this, text, index, added);
    }
};

// Editable text shown through a separate Text: keys edit it in place where the platform has no
// on-screen keyboard; elsewhere the keyboard's whole text is mirrored in once a frame. Positions and
// lengths count UTF-16 units.
class InputField : public Selectable
{
    VORTAN_CLASS(InputField, Selectable)

public:
    using PointerEventRecord = EventSystems::PointerEventRecord;
    using UiEventRecord = EventSystems::UiEventRecord;
    using UiInputSource = EventSystems::UiInputSource;

    static constexpr char16_t kDefaultMaskChar = u'*';
    static constexpr float kDefaultBlinkRate = 0.85f;
    static constexpr int32_t kLayoutGeneratorCapacity = 50;
    // One quad's worth of vertices.
    static constexpr int32_t kCaretCorners = 4;
    static constexpr float kOneLineDragStepSeconds = 0.05f;
    static constexpr float kManyLinesDragStepSeconds = 0.1f;
    // Keyboard type numbers of the platform the content kinds pick.
    static constexpr int32_t kKeyboardDefault = 0;
    // BeginEditing casts keyboardType straight to TouchScreenKeyboardType, so these numbers have
    // to agree with that enum; nothing translates them.
    static constexpr int32_t kKeyboardAsciiCapable = 1;
    static constexpr int32_t kKeyboardNumbersAndPunctuation = 2;
    static constexpr int32_t kKeyboardNumberPad = 4;
    static constexpr int32_t kKeyboardEmailAddress = 7;

    // Fields declared below without a default, such as the two events and currentText, are left to
    // the constructor.
    InputField();

    // --- Accessors (17.140) ---
    System::String* get_currentText() { return currentText; }
    void set_currentText(System::String* value);
    bool get_editing() { return editing; }
    float get_blinkRate() { return blinkRate; }
    void set_blinkRate(float value);
    int32_t get_caretThickness() { return caretThickness; }
    void set_caretThickness(int32_t value);
    Text* get_textView() { return textView; }
    void set_textView(Text* value);
    Graphic* get_emptyHint() { return emptyHint; }
    void set_emptyHint(Graphic* value);
    Color get_caretTint();
    void set_caretTint(Color value);
    bool get_useOwnCaretTint() { return useOwnCaretTint; }
    void set_useOwnCaretTint(bool value);
    Color get_selectionColor() { return selectionColor; }
    void set_selectionColor(Color value);
    InputEndEditEvent* get_onSubmit() { return onSubmit; }
    void set_onSubmit(InputEndEditEvent* value) { onSubmit = value; }
    InputChangedEvent* get_onValueChanged() { return onValueChanged; }
    void set_onValueChanged(InputChangedEvent* value) { onValueChanged = value; }
    // A second name for the same field as onValueChanged: an event set through either pair is
    // returned by both, so there is one listener list, not two.
    InputChangedEvent* get_onValueChange() { return onValueChanged; }
    void set_onValueChange(InputChangedEvent* value) { onValueChanged = value; }
    CharacterCheck* get_onValidateInput() { return onValidateInput; }
    void set_onValidateInput(CharacterCheck* value) { onValidateInput = value; }
    int32_t get_characterLimit() { return characterLimit; }
    void set_characterLimit(int32_t value);
    InputContentKind get_contentKind() { return contentKind; }
    void set_contentKind(InputContentKind value);
    InputLineMode get_lineMode() { return lineMode; }
    void set_lineMode(InputLineMode value);
    InputEntryKind get_inputType() { return inputType; }
    void set_inputType(InputEntryKind value);
    int32_t get_keyboardType() { return keyboardType; }
    void set_keyboardType(int32_t value);
    CharacterRule get_validation() { return validation; }
    void set_validation(CharacterRule value);
    bool get_isReadOnly() { return isReadOnly; }
    // Stores the flag and nothing else. A keyboard already open picks it up at the next
    // KeyboardSync, which then writes the field's text back over whatever was typed.
    void set_isReadOnly(bool value) { isReadOnly = value; }
    bool get_hideMobileInput() { return hideMobileInput; }
    // Read when BeginEditing opens the keyboard, so a change made during editing counts from the
    // next opening.
    void set_hideMobileInput(bool value) { hideMobileInput = value; }
    char16_t get_asteriskChar() { return asteriskChar; }
    void set_asteriskChar(char16_t value);
    // True for both many-line modes, including the one where enter submits.
    bool get_multiLine() { return lineMode != InputLineMode::OneLine; }
    // Stays readable after editing has ended, since it is BeginEditing that resets it. An end-edit
    // listener can use it to tell a cancel from a normal end.
    bool get_editCanceled() { return editCanceled; }
    // Same value as get_focusIndex: the moving end of the selection, with any composition text
    // counted in.
    int32_t get_cursorIndex() { return focusWithComposition(); }
    void set_cursorIndex(int32_t value);
    int32_t get_anchorIndex() { return anchorWithComposition(); }
    void set_anchorIndex(int32_t value);
    int32_t get_focusIndex() { return focusWithComposition(); }
    void set_focusIndex(int32_t value);

    // --- Selection and editing (17.140) ---
    int32_t TextLength() { return currentText != nullptr ? currentText->Length() : 0; }
    // Changes its argument in place, so it is given the stored field itself and not a copy.
    void ClampIndex(int32_t& index);
    int32_t CompositionLength();
    // Text still being composed is not in currentText, so its length is added to the stored index.
    // With anchorPos 3 and two units in composition the result is 5.
    int32_t anchorWithComposition() { return anchorPos + CompositionLength(); }
    int32_t focusWithComposition() { return focusPos + CompositionLength(); }
    // The value is stored as a plain index, without composition units, and then clamped against
    // the text.
    void set_anchorWithComposition(int32_t value) { anchorPos = value; ClampIndex(anchorPos); }
    void set_focusWithComposition(int32_t value) { focusPos = value; ClampIndex(focusPos); }
    // Both ends gain the same composition length, so the stored indices decide. Anchor 2 with
    // focus 5, or 5 with 2, is a selection; two equal indices are a bare caret.
    bool HasSelection() { return anchorWithComposition() != focusWithComposition(); }
    void SelectEverything();
    void JumpToEnd(bool extend);
    void JumpToStart(bool extend);
    int32_t NextWordStart();
    int32_t PreviousWordStart();
    void StepLeft(bool extend, bool byWord);
    void StepRight(bool extend, bool byWord);
    void StepUp(bool extend, bool toFirst);
    void StepDown(bool extend, bool toLast);
    void StepUpToFirst(bool extend) { StepUp(extend, true); }
    void StepDownToLast(bool extend) { StepDown(extend, true); }
    void DeleteSelection();
    void EraseBackward();
    void EraseForward();
    void InsertChar(char16_t c);
    void AppendText(System::String* text);
    void AppendChar(char16_t c);
    System::String* SelectedText();
    static System::String* get_ClipboardText();
    static void set_ClipboardText(System::String* value);
    // The switch between the two input paths. BeginEditing, KeyboardSync and Pressed all ask it
    // through the virtual call, so an override redirects the three together; call it the same way
    // in new code.
    bool EditsInPlace();
    EditOutcome HandleKey(Event* event);
    void ProcessKeyEvent(Event* event) { HandleKey(event); }
    bool IsDrawableChar(char16_t c);
    void RaiseValueChanged();
    // EndEditing calls this after a cancelled edit has been put back, so listeners receive the
    // restored text and not the abandoned one.
    void RaiseEndEdit();
    void RaiseValueChangedAndRefresh();
    void SelectedTick(UiEventRecord* record) { PumpQueuedEvents(record); }
    void PumpQueuedEvents(UiEventRecord* record);
    Vector2 ScreenToLocal(Vector2 screen);
    void ApplyContentKind();
    void MarkUserDefined();
    void MarkUserDefinedUnless(InputContentKind first, InputContentKind second);
    void MarkUserDefinedUnlessFreeText();

    // --- Character rules (17.141) ---
    char16_t CheckCharacter(System::String* text, int32_t index, char16_t ch);
    // The check a character from outside goes through: the callback when set, else the rule.
    char16_t CheckIncoming(System::String* text, int32_t index, char16_t ch);
    // Asked before CheckIncoming so that MirrorKeyboardText need not build a new string for each
    // character when there is nothing to check.
    bool ChecksCharacters() { return onValidateInput != nullptr || validation != CharacterRule::RuleNone; }

    // --- Display, caret and selection (17.142) ---
    void RefreshLabel();
    void ForceRefreshLabel() { RefreshLabel(); }
    // Also runs whenever the text view's vertices become dirty, through the listener OnEnable
    // adds.
    void MarkCaretDirty();
    void FitWindowToIndex(int32_t index);
    static int32_t LineOfChar(int32_t index, TextGenerator* gen);
    static int32_t LineStartIndex(TextGenerator* gen, int32_t line);
    static int32_t LineEndIndex(TextGenerator* gen, int32_t line);
    int32_t LineUpIndex(int32_t index, bool toFirst);
    int32_t LineDownIndex(int32_t index, bool toLast);
    int32_t LineAtY(Vector2 point, TextGenerator* gen);
    // The result counts from the start of the shown text, not of currentText; Pressed adds
    // windowStart to turn it into a text index.
    int32_t IndexAtPoint(Vector2 point);
    TextGenerator* LayoutGenerator();
    void RestartBlink();
    void EnsureBlinking();
    VortanCoroutine BlinkRoutine();
    void RefreshCaretGeometry();
    void MatchCaretToText();
    void FillCaretMesh(Mesh* mesh);
    void BuildCaretQuad(VertexHelper* builder, Vector2 rounding);
    void BuildSelectionQuads(VertexHelper* builder, Vector2 rounding);
    void ResetCaretVertices();
    // Gate for Pressed: a press it refuses neither selects the field nor moves the caret.
    bool CanDrag(PointerEventRecord* record);
    void DragStarted(PointerEventRecord* record);
    void Dragged(PointerEventRecord* record);
    void DragEnded(PointerEventRecord* record);
    VortanCoroutine DragScrollRoutine(PointerEventRecord* record);

    // IRebuildable: the caret mesh is rebuilt in the late graphic phase.
    void RunRebuildPhase(RebuildPhase phase) { RebuildCaret(phase); }
    void RebuildCaret(RebuildPhase phase);
    // The two notices stay empty because all rebuild work is done in RebuildCaret.
    void OnLayoutPhasesDone() {}
    void OnGraphicPhasesDone() {}
    Transform* GetOwnerTransform() { return get_transform(); }
    bool IsDestroyedElement() { return HasBeenDestroyed(); }

    // LayoutSizeSource.
    void ComputeWidthInputs() {}
    // Nothing is gathered ahead of time; desired sizes are left to their getters.
    void ComputeHeightInputs() {}
    float get_minimumWidth() { return 0.0f; }
    float get_desiredWidth();
    float get_growWidth() { return -1.0f; }
    float get_minimumHeight() { return 0.0f; }
    float get_desiredHeight();
    float get_growHeight() { return -1.0f; }
    int32_t get_sizePriority() { return 1; }

    // --- Activation and the on-screen keyboard (17.143) ---
    UiInputSource* InputSourceOf();
    System::String* CompositionText();
    bool HideInputLine();
    bool EditsOnSelect();
    // Sets a flag and returns; editing has not begun when this comes back. Without a live text
    // view that has a font, or while the field is not interactive, the call has no effect.
    void ActivateEditing();
    void BeginEditing();
    // Does nothing when not editing, so repeated calls are harmless and raise the end event once
    // at most per session.
    void EndEditing();
    void KeyboardSync();
    void LateUpdate() { KeyboardSync(); }
    // Needs an open keyboard, because it may write corrected text back to it. It can also end
    // editing, so the caller must test editing again afterwards.
    void MirrorKeyboardText(System::String* typed);
    void Selected(UiEventRecord* record);
    void Deselected(UiEventRecord* record);
    void Clicked(PointerEventRecord* record);
    void Submitted(UiEventRecord* record);
    void Pressed(PointerEventRecord* record);
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    // Shows the pressed look once per editing session and the highlighted look after that, until
    // EndEditing resets pressedLookDone.
    void ApplyState(InteractionState state, bool instant);
    void ReleaseKeyboard();
    // Text stored in scene data takes the rule and the limit like any other, without an event.
    void ConformStoredText();

    // Stored fields, in order.
    Text* textView = nullptr;
    // Enabled by EndEditing when the text is null or empty, disabled otherwise.
    Graphic* emptyHint = nullptr;
    InputContentKind contentKind = InputContentKind::FreeText;
    InputEntryKind inputType = InputEntryKind::PlainEntry;
    char16_t asteriskChar = kDefaultMaskChar;
    int32_t keyboardType = kKeyboardDefault;
    InputLineMode lineMode = InputLineMode::OneLine;
    bool hideMobileInput = false;
    CharacterRule validation = CharacterRule::RuleNone;
    // 0 means no limit, and OnEnable turns a negative value into 0. It counts UTF-16 units, so a
    // character stored as a surrogate pair uses up two.
    int32_t characterLimit = 0;
    InputEndEditEvent* onSubmit;
    InputChangedEvent* onValueChanged;
    CharacterCheck* onValidateInput = nullptr;
    Color caretTint;
    bool useOwnCaretTint = false;
    Color selectionColor;
    // May be null until OnEnable replaces it with the empty string; TextLength and Units accept
    // null for that reason.
    System::String* currentText;
    float blinkRate = kDefaultBlinkRate;
    int32_t caretThickness = 1;
    bool isReadOnly = false;

    // Run-time state.
    TouchScreenKeyboard* keyboard = nullptr;
    // Both indices refer to currentText, not to the visible slice, and leave composition text out.
    // Clamp them after every change of the text.
    int32_t anchorPos = 0;
    int32_t focusPos = 0;
    RectTransform* caretRect = nullptr;
    CanvasRenderer* caretRenderer = nullptr;
    System::ArrayOf<UIVertex>* caretVertices = nullptr;
    Mesh* caretMesh = nullptr;
    TextGenerator* layoutGenerator = nullptr;
    bool labelRefreshing = false;
    bool editing = false;
    // Request to begin editing, used up by the next KeyboardSync.
    bool activateNextUpdate = false;
    bool dragging = false;
    bool dragOutside = false;
    bool caretShown = false;
    Coroutine* blinkRoutine = nullptr;
    Coroutine* dragRoutine = nullptr;
    float blinkStart = 0.0f;
    // Bounds of the shown slice within currentText. OnEnable resets them to the whole text: for 12
    // units that is 0 and 12.
    int32_t windowStart = 0;
    int32_t windowEnd = 0;
    // Snapshot taken by BeginEditing. EndEditing puts it back when editCanceled is set.
    System::String* textAtActivation;
    // Has to be set before Deselected is called, since EndEditing reads it there to choose between
    // keeping and restoring the text.
    bool editCanceled = false;
    bool pressedLookDone = false;
    Event* eventScratch;
    // Kept for the life of the field because removing a listener takes the same object that was
    // added.
    TavixEngine::Events::ScriptAction* caretDirtyListener = nullptr;
    TavixEngine::Events::ScriptAction* labelListener = nullptr;

    static inline System::ArrayOf<char16_t>* wordSeparators = nullptr; // static data: the collector scans it

private:
    // A view into the string's own characters, not a copy: use it only while that string is held,
    // and take a new one after currentText is replaced. Null text gives an empty view.
    std::u16string_view Units() { return currentText != nullptr ? std::u16string_view(currentText->Chars(), static_cast<size_t>(currentText->Length())) : std::u16string_view(); }
    void StoreText(std::u16string_view units);
    // Stores a value that differs, then reacts.
    template <class T>
    void ChangeThen(T& field, T value, void (InputField::*then)());
    // The text as the setter stores it: one-line text without breaks, every character through the
    // check, within the limit.
    std::u16string ConformText(std::u16string_view value);
    bool IsSeparator(char16_t c);
};
} // namespace TavixEngine::UI
