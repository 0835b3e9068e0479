/*
 * Runs an editable text control and registers its types and members with the script runtime. Key
 * events flow from PumpQueuedEvents to HandleKey, which moves the selection or edits; typed and
 * pasted characters go through AppendChar, where a check may alter or refuse them, and on to
 * InsertChar. Text assigned by scripts is conformed as a whole instead. These paths share
 * currentText and the two selection ends, anchorPos and focusPos. The ends can also count an
 * input-method composition that the text does not hold, so they are cut to the text's length
 * before being used as positions in it. An edit stores the text and settles the ends before
 * listeners are told.
 */
#include "Scripts/UI/Controls/InputField.h"

#include <algorithm>
#include <type_traits>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
using FormerName = TavixEngine::Serialization::FormerlySerializedAsAttribute;
constexpr uint32_t kShared = kVortanMethodAttrPublic | kVortanMethodAttrStatic;
constexpr uint32_t kSizeProperty = kVortanMethodSlot | kVortanMethodAttrSpecialName;
constexpr const char* kRenamedValueEvent = "onValueChange has been renamed to onValueChanged";
constexpr const char* kScreenToLocalObsolete =
    "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.";

// Word movement stops after any of these.
constexpr char16_t kWordSeparators[] = u" .,;:\t";
constexpr int32_t kWordSeparatorCount = 6;
// The array holds the six separators and the literal's terminator, so 7 elements match 6 + 1.
// Changing the literal without the count stops the build; otherwise the constructor, which sizes
// and fills the script array by the count, would drop a separator or read past the end.
static_assert(sizeof(kWordSeparators) / sizeof(char16_t) == kWordSeparatorCount + 1);
// Removed from one-line text beside the line feed.
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kTab = u'\t';
constexpr char16_t kEndOfText = 3; // what some keyboards send for keypad Enter
constexpr char16_t kDeleteChar = 127;
constexpr char16_t kFirstPrintable = u' ';
constexpr const char16_t* kSelectAllCommand = u"SelectAll";

// Modifier flags and key codes of the engine's events.
constexpr int32_t kShiftFlag = 1;
// Each flag is a bit of its own, so one modifiers value can carry several keys: 3 is Shift with
// Control, 5 is Shift with Alt.
constexpr int32_t kControlFlag = 2;
constexpr int32_t kAltFlag = 4;
constexpr int32_t kCommandFlag = 8;
constexpr int32_t kMacFamily = 1;
constexpr int32_t kKeyDownType = 4;
// These are compared with an event's key code, not with the character it carries. The letters
// share the codes of lower-case ASCII (97 is 'a'), while the arrows and keypad Enter lie above
// 255, outside that range.
enum KeyCode : int32_t
{
    kKeyBackspace = 8,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyA = 97,
    kKeyC = 99,
    kKeyV = 118,
    kKeyX = 120,
    // The same number as kDeleteChar, but this one is a key that HandleKey acts on, while the
    // other is a character that IsDrawableChar refuses.
    kKeyDelete = 127,
    kKeyUp = 273,
    kKeyDown = 274,
    kKeyRight = 275,
    kKeyLeft = 276,
    kKeyPadEnter = 271,
    kKeyHome = 278,
    kKeyEnd = 279,
};

// Makes a new script string from the units. The length is passed along, so the view need not end
// in a terminator and may be a slice of a longer text.
System::String* StringOf(std::u16string_view units)
{
    return System::String::New(units.data(), static_cast<int32_t>(units.size()));
}
} // namespace

// Every kind but UserDefined stands for a preset that ApplyContentKind copies into the separate
// settings. UserDefined marks settings chosen one by one, and the control switches to it by itself
// when a setting is changed away from its preset.
VORTAN_ENUM_BEGIN(InputContentKind, UI::kImage, "TavixEngine.UI", "InputContentKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(FreeText);
    VORTAN_ENUM_VALUE(FreeTextCorrected);
    VORTAN_ENUM_VALUE(WholeNumber);
    VORTAN_ENUM_VALUE(FractionalNumber);
    VORTAN_ENUM_VALUE(LettersAndDigits);
    VORTAN_ENUM_VALUE(PersonName);
    VORTAN_ENUM_VALUE(MailAddress);
    VORTAN_ENUM_VALUE(SecretText);
    VORTAN_ENUM_VALUE(SecretDigits);
    VORTAN_ENUM_VALUE(UserDefined);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(InputLineMode, UI::kImage, "TavixEngine.UI", "InputLineMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(OneLine);
    // Enter ends editing here just as it does for OneLine, yet line breaks in assigned text
    // survive, since ConformText strips them for OneLine alone.
    VORTAN_ENUM_VALUE(ManyLinesEnterSubmits);
    // The one mode in which Enter falls through to the character path of HandleKey and becomes a
    // line feed in the text.
    VORTAN_ENUM_VALUE(ManyLinesEnterBreaks);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(InputEntryKind, UI::kImage, "TavixEngine.UI", "InputEntryKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(PlainEntry);
    VORTAN_ENUM_VALUE(CorrectedEntry);
    // Besides how it is shown, this kind affects the clipboard: copy and cut put an empty string
    // there in place of the selection.
    VORTAN_ENUM_VALUE(MaskedEntry);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(CharacterRule, UI::kImage, "TavixEngine.UI", "CharacterRule", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(RuleNone);
    VORTAN_ENUM_VALUE(RuleSignedInteger);
    VORTAN_ENUM_VALUE(RuleSignedDecimal);
    VORTAN_ENUM_VALUE(RuleLettersDigits);
    VORTAN_ENUM_VALUE(RuleCapitalisedName);
    VORTAN_ENUM_VALUE(RuleMailAddress);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(EditOutcome, UI::kImage, "TavixEngine.UI", "EditOutcome", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(KeepEditing);
    // Tells PumpQueuedEvents to call EndEditing and to leave the rest of the event queue unread.
    VORTAN_ENUM_VALUE(StopEditing);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(InputEndEditEvent, UI::kImage, "TavixEngine.UI", "InputEndEditEvent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(InputChangedEvent, UI::kImage, "TavixEngine.UI", "InputChangedEvent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(CharacterCheck, UI::kImage, "TavixEngine.UI", "CharacterCheck", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(InputField, UI::kImage, "TavixEngine.UI", "InputField", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Input Field", 31);
    VORTAN_IMPLEMENTS(SelectedTickReceiver);
    VORTAN_IMPLEMENTS(DragStartReceiver);
    VORTAN_IMPLEMENTS(DragReceiver);
    VORTAN_IMPLEMENTS(DragEndReceiver);
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(SubmitReceiver);
    VORTAN_IMPLEMENTS(IRebuildable);
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_FIELD(textView, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    // Lets data saved under the name "text" load into this field. Dropping such an attribute would
    // leave the field unset when older data is read, and one field may list several earlier names,
    // as onSubmit does.
    VORTAN_FIELD_ATTRIBUTE(textView, FormerName, "text");
    VORTAN_FIELD(emptyHint, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD(contentKind, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(inputType, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(asteriskChar, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(keyboardType, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(lineMode, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(hideMobileInput, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(validation, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(characterLimit, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(onSubmit, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(onSubmit, FormerName, "m_OnSubmit");
    VORTAN_FIELD_ATTRIBUTE(onSubmit, FormerName, "m_EndEdit");
    VORTAN_FIELD(onValueChanged, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(onValueChanged, FormerName, "onValueChange");
    VORTAN_FIELD_ATTRIBUTE(onValueChanged, FormerName, "m_OnValueChange");
    VORTAN_FIELD(onValidateInput, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(caretTint, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(useOwnCaretTint, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(selectionColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(currentText, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(currentText, FormerName, "mValue");
    VORTAN_FIELD(blinkRate, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // The range is declared for the field, but set_blinkRate hands its value on without clamping,
    // so code that reads the rate cannot count on 0 to 4.
    VORTAN_FIELD_ATTRIBUTE(blinkRate, TavixEngine::RangeLimitAttribute, 0.0f, 4.0f);
    VORTAN_FIELD(caretThickness, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(caretThickness, TavixEngine::RangeLimitAttribute, 1.0f, 5.0f);
    VORTAN_FIELD(isReadOnly, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // From here down the fields carry no SerializeField: they hold the state of a running edit,
    // not settings kept with the scene.
    VORTAN_FIELD(keyboard, kVortanFieldAttrFamily);
    VORTAN_FIELD(anchorPos, kVortanFieldAttrFamily);
    VORTAN_FIELD(focusPos, kVortanFieldAttrFamily);
    VORTAN_FIELD(caretRect, kVortanFieldAttrFamily);
    VORTAN_FIELD(caretRenderer, kVortanFieldAttrPrivate);
    VORTAN_FIELD(caretVertices, kVortanFieldAttrFamily);
    VORTAN_FIELD(caretMesh, kVortanFieldAttrPrivate);
    VORTAN_FIELD(layoutGenerator, kVortanFieldAttrPrivate);
    VORTAN_FIELD(labelRefreshing, kVortanFieldAttrPrivate);
    VORTAN_FIELD(editing, kVortanFieldAttrPrivate);
    VORTAN_FIELD(activateNextUpdate, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragging, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragOutside, kVortanFieldAttrPrivate);
    VORTAN_FIELD(caretShown, kVortanFieldAttrFamily);
    VORTAN_FIELD(blinkRoutine, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragRoutine, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blinkStart, kVortanFieldAttrPrivate);
    VORTAN_FIELD(windowStart, kVortanFieldAttrFamily);
    VORTAN_FIELD(windowEnd, kVortanFieldAttrFamily);
    VORTAN_FIELD(textAtActivation, kVortanFieldAttrPrivate);
    VORTAN_FIELD(editCanceled, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pressedLookDone, kVortanFieldAttrPrivate);
    // One event object, made in the constructor and refilled by each PopEvent, so draining the
    // queue allocates no event per key. Its contents last until the next pop.
    VORTAN_FIELD(eventScratch, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(caretDirtyListener, kVortanFieldAttrPrivate);
    VORTAN_FIELD(labelListener, kVortanFieldAttrPrivate);
    // Shared by all instances and filled by the first constructor to run.
    VORTAN_STATIC_FIELD(wordSeparators, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_currentText, kVortanMethodProperty);
    VORTAN_METHOD(set_currentText, kVortanMethodProperty);
    VORTAN_METHOD(get_editing, kVortanMethodProperty);
    VORTAN_METHOD(get_blinkRate, kVortanMethodProperty);
    VORTAN_METHOD(set_blinkRate, kVortanMethodProperty);
    VORTAN_METHOD(get_caretThickness, kVortanMethodProperty);
    VORTAN_METHOD(set_caretThickness, kVortanMethodProperty);
    VORTAN_METHOD(get_textView, kVortanMethodProperty);
    VORTAN_METHOD(set_textView, kVortanMethodProperty);
    VORTAN_METHOD(get_emptyHint, kVortanMethodProperty);
    VORTAN_METHOD(set_emptyHint, kVortanMethodProperty);
    VORTAN_METHOD(get_caretTint, kVortanMethodProperty);
    VORTAN_METHOD(set_caretTint, kVortanMethodProperty);
    VORTAN_METHOD(get_useOwnCaretTint, kVortanMethodProperty);
    VORTAN_METHOD(set_useOwnCaretTint, kVortanMethodProperty);
    VORTAN_METHOD(get_selectionColor, kVortanMethodProperty);
    VORTAN_METHOD(set_selectionColor, kVortanMethodProperty);
    VORTAN_METHOD(get_onSubmit, kVortanMethodProperty);
    VORTAN_METHOD(set_onSubmit, kVortanMethodProperty);
    VORTAN_METHOD(get_onValueChanged, kVortanMethodProperty);
    VORTAN_METHOD(set_onValueChanged, kVortanMethodProperty);
    // The old property name stays registered beside the new one, so scripts using it still bind
    // and get the renaming message.
    VORTAN_METHOD(get_onValueChange, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(get_onValueChange, System::ObsoleteAttribute, kRenamedValueEvent);
    VORTAN_METHOD(set_onValueChange, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(set_onValueChange, System::ObsoleteAttribute, kRenamedValueEvent);
    VORTAN_METHOD(get_onValidateInput, kVortanMethodProperty);
    VORTAN_METHOD(set_onValidateInput, kVortanMethodProperty);
    VORTAN_METHOD(get_characterLimit, kVortanMethodProperty);
    VORTAN_METHOD(set_characterLimit, kVortanMethodProperty);
    VORTAN_METHOD(get_contentKind, kVortanMethodProperty);
    VORTAN_METHOD(set_contentKind, kVortanMethodProperty);
    VORTAN_METHOD(get_lineMode, kVortanMethodProperty);
    VORTAN_METHOD(set_lineMode, kVortanMethodProperty);
    VORTAN_METHOD(get_inputType, kVortanMethodProperty);
    VORTAN_METHOD(set_inputType, kVortanMethodProperty);
    VORTAN_METHOD(get_keyboardType, kVortanMethodProperty);
    VORTAN_METHOD(set_keyboardType, kVortanMethodProperty);
    VORTAN_METHOD(get_validation, kVortanMethodProperty);
    VORTAN_METHOD(set_validation, kVortanMethodProperty);
    VORTAN_METHOD(get_isReadOnly, kVortanMethodProperty);
    VORTAN_METHOD(set_isReadOnly, kVortanMethodProperty);
    VORTAN_METHOD(get_hideMobileInput, kVortanMethodProperty);
    VORTAN_METHOD(set_hideMobileInput, kVortanMethodProperty);
    VORTAN_METHOD(get_asteriskChar, kVortanMethodProperty);
    VORTAN_METHOD(set_asteriskChar, kVortanMethodProperty);
    VORTAN_METHOD(get_multiLine, kVortanMethodProperty);
    VORTAN_METHOD(get_editCanceled, kVortanMethodProperty);
    VORTAN_METHOD(get_cursorIndex, kVortanMethodProperty);
    VORTAN_METHOD(set_cursorIndex, kVortanMethodProperty);
    VORTAN_METHOD(get_anchorIndex, kVortanMethodProperty);
    VORTAN_METHOD(set_anchorIndex, kVortanMethodProperty);
    VORTAN_METHOD(get_focusIndex, kVortanMethodProperty);
    VORTAN_METHOD(set_focusIndex, kVortanMethodProperty);
    VORTAN_METHOD(get_ClipboardText, kShared | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_ClipboardText, kShared | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ClampIndex, kVortanMethodAttrFamily);
    VORTAN_METHOD(SelectEverything, kVortanMethodAttrPublic);
    VORTAN_METHOD(JumpToEnd, kVortanMethodAttrPublic);
    VORTAN_METHOD(JumpToStart, kVortanMethodAttrPublic);
    VORTAN_METHOD(NextWordStart, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PreviousWordStart, kVortanMethodAttrPrivate);
    VORTAN_METHOD(StepLeft, kVortanMethodAttrPublic);
    VORTAN_METHOD(StepRight, kVortanMethodAttrPublic);
    // The native name and the script name are given separately because StepUp and StepUpToFirst
    // both appear to scripts as "StepUp", as overloads with different parameters. StepDown is
    // registered the same way.
    VORTAN_METHOD_NAMED(StepUp, "StepUp", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(StepDown, "StepDown", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(StepUpToFirst, "StepUp", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(StepDownToLast, "StepDown", kVortanMethodAttrPublic);
    VORTAN_METHOD(DeleteSelection, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EraseBackward, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EraseForward, kVortanMethodAttrPrivate);
    VORTAN_METHOD(InsertChar, kVortanMethodAttrPrivate);
    // AppendText, AppendChar and EditsInPlace are hooks that a script class may override. Native
    // callers therefore go through VortanCallVirtual; a plain C++ call would pass the override by.
    VORTAN_METHOD(AppendText, kVortanMethodHook);
    VORTAN_METHOD(AppendChar, kVortanMethodHook);
    VORTAN_METHOD(SelectedText, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EditsInPlace, kVortanMethodHook);
    VORTAN_METHOD(HandleKey, kVortanMethodAttrFamily);
    VORTAN_METHOD(ProcessKeyEvent, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsDrawableChar, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RaiseValueChanged, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RaiseEndEdit, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RaiseValueChangedAndRefresh, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SelectedTick, kVortanMethodSlot);
    VORTAN_METHOD(ScreenToLocal, kVortanMethodAttrFamily);
    VORTAN_METHOD_ATTRIBUTE(ScreenToLocal, System::ObsoleteAttribute, kScreenToLocalObsolete);
    VORTAN_METHOD(CheckCharacter, kVortanMethodHook);
    VORTAN_METHOD(ForceRefreshLabel, kVortanMethodAttrPublic);
    VORTAN_METHOD(MarkCaretDirty, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LineUpIndex, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LineDownIndex, kVortanMethodAttrPrivate);
    VORTAN_METHOD(IndexAtPoint, kVortanMethodAttrFamily);
    VORTAN_METHOD(DragStarted, kVortanMethodSlot);
    VORTAN_METHOD(Dragged, kVortanMethodSlot);
    VORTAN_METHOD(DragEnded, kVortanMethodSlot);
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodSlot);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodSlot);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodSlot);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(get_minimumWidth, kSizeProperty);
    VORTAN_METHOD(get_desiredWidth, kSizeProperty);
    VORTAN_METHOD(get_growWidth, kSizeProperty);
    VORTAN_METHOD(get_minimumHeight, kSizeProperty);
    VORTAN_METHOD(get_desiredHeight, kSizeProperty);
    VORTAN_METHOD(get_growHeight, kSizeProperty);
    VORTAN_METHOD(get_sizePriority, kSizeProperty);
    VORTAN_METHOD(ActivateEditing, kVortanMethodAttrPublic);
    VORTAN_METHOD(EndEditing, kVortanMethodAttrPublic);
    VORTAN_METHOD(LateUpdate, kVortanMethodHook);
    VORTAN_METHOD(Selected, kVortanMethodSlot);
    VORTAN_METHOD(Deselected, kVortanMethodSlot);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
    VORTAN_METHOD(Submitted, kVortanMethodSlot);
    VORTAN_METHOD(Pressed, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnDestroy, kVortanMethodHook);
    VORTAN_METHOD(ApplyState, kVortanMethodHook);
VORTAN_CLASS_END()

// --- Construction -----------------------------------------------------------------------------------------
InputField::InputField()
    : onSubmit(VortanNew<InputEndEditEvent>()), onValueChanged(VortanNew<InputChangedEvent>()),
      caretTint(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f),
      selectionColor(168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f), currentText(System::String::Empty()),
      textAtActivation(System::String::Empty()), eventScratch(VortanNew<Event>())
{
    // The separator array is static, so the first instance creates it and later ones find it
    // filled. IsSeparator reads it without a null check and relies on this having run. The colours
    // above are bytes scaled to 0..1: 192 / 255 gives a selection alpha of about 0.75.
    if (wordSeparators == nullptr)
    {
        wordSeparators = System::ArrayOf<char16_t>::New(kWordSeparatorCount);
        std::copy_n(kWordSeparators, kWordSeparatorCount, wordSeparators->Data());
    }
}

// Replaces the stored string and does nothing else: no rule or limit is applied, the ends are not
// moved and no event is raised. Callers see to those themselves, so after a shortening store the
// ends may lie past the new text.
void InputField::StoreText(std::u16string_view units)
{
    currentText = StringOf(units);
}

// Searches the script array by its own length, not by the native constant, and so follows whatever
// the array holds.
bool InputField::IsSeparator(char16_t c)
{
    const char16_t* first = wordSeparators->Data();
    return std::find(first, first + wordSeparators->Length(), c) != first + wordSeparators->Length();
}

// --- Accessors --------------------------------------------------------------------------------------------
template <class T>
void InputField::ChangeThen(T& field, T value, void (InputField::*then)())
{
    // Shared body of the setters: assign, then run the follow-up step if the value really
    // differed. Setting an equal value thus costs no caret rebuild or label refresh, and it does
    // not turn a preset content kind into UserDefined.
    bool changed;
    if constexpr (std::is_same_v<T, Color>)
        changed = ValueAssign::AssignColorIfChanged(field, value);
    else
        changed = ValueAssign::AssignValueIfChanged(field, value);
    if (changed)
        (this->*then)();
}

void InputField::set_blinkRate(float value) { ChangeThen(blinkRate, value, &InputField::EnsureBlinking); } // nothing unless editing
void InputField::set_caretThickness(int32_t value) { ChangeThen(caretThickness, value, &InputField::MarkCaretDirty); }
void InputField::set_caretTint(Color value) { ChangeThen(caretTint, value, &InputField::MarkCaretDirty); }
void InputField::set_useOwnCaretTint(bool value) { ChangeThen(useOwnCaretTint, value, &InputField::MarkCaretDirty); }
void InputField::set_selectionColor(Color value) { ChangeThen(selectionColor, value, &InputField::MarkCaretDirty); }
// Negative limits become 0, which ConformText and InsertChar both read as no limit. The clamp
// comes before the comparison, so setting -5 over 0 counts as no change.
void InputField::set_characterLimit(int32_t value) { ChangeThen(characterLimit, std::max(0, value), &InputField::RefreshLabel); }
// ApplyContentKind runs after the kind is stored and picks the preset from the field, not from an
// argument.
void InputField::set_contentKind(InputContentKind value) { ChangeThen(contentKind, value, &InputField::ApplyContentKind); }
// Unlike the three setters below, this one lets the two free-text kinds stand, because their
// presets leave the line mode open.
void InputField::set_lineMode(InputLineMode value) { ChangeThen(lineMode, value, &InputField::MarkUserDefinedUnlessFreeText); }
void InputField::set_inputType(InputEntryKind value) { ChangeThen(inputType, value, &InputField::MarkUserDefined); }
void InputField::set_keyboardType(int32_t value) { ChangeThen(keyboardType, value, &InputField::MarkUserDefined); }
void InputField::set_validation(CharacterRule value) { ChangeThen(validation, value, &InputField::MarkUserDefined); }
void InputField::set_asteriskChar(char16_t value) { ChangeThen(asteriskChar, value, &InputField::RefreshLabel); }

void InputField::set_textView(Text* value)
{
    ValueAssign::AssignIfChanged(textView, value);
}

void InputField::set_emptyHint(Graphic* value)
{
    ValueAssign::AssignIfChanged(emptyHint, value);
}

// The caret follows the text's colour unless its own tint is switched on. With no live text view
// there is no colour to follow, so the own tint serves as the fallback.
Color InputField::get_caretTint()
{
    if (useOwnCaretTint || !Object::IsAlive(textView))
        return caretTint;
    return VortanCallVirtual<&Graphic::GetVertexColor>(textView);
}

// Puts both ends at one index, which leaves a caret and no selected range. During a composition
// both calls are ignored, so the caret stays where it was.
void InputField::set_cursorIndex(int32_t value)
{
    set_anchorIndex(value);
    set_focusIndex(value);
}

void InputField::set_anchorIndex(int32_t value)
{
    // While an input method is composing, the ends are frozen: moving one would shift the place in
    // the text at which the composition is shown and later inserted.
    if (CompositionLength() > 0)
        return;
    anchorPos = value;
    ClampIndex(anchorPos);
}

void InputField::set_focusIndex(int32_t value)
{
    if (CompositionLength() > 0)
        return;
    focusPos = value;
    // Out-of-range values are pulled in, not refused: with a text of 5, setting 9 gives 5 and
    // setting -1 gives 0.
    ClampIndex(focusPos);
}

// --- Content kinds ----------------------------------------------------------------------------------------
void InputField::ApplyContentKind()
{
    // The row is filled in completely before any field is touched, so a kind without a preset can
    // return from the switch with every setting as it was.
    struct Preset
    {
        bool oneLine;
        InputEntryKind entry;
        int32_t keyboard;
        CharacterRule rule;
    };
    Preset preset{};
    switch (contentKind)
    {
        case InputContentKind::FreeText: preset = {false, InputEntryKind::PlainEntry, kKeyboardDefault, CharacterRule::RuleNone}; break;
        case InputContentKind::FreeTextCorrected:
            preset = {false, InputEntryKind::CorrectedEntry, kKeyboardDefault, CharacterRule::RuleNone};
            break;
        case InputContentKind::WholeNumber:
            preset = {true, InputEntryKind::PlainEntry, kKeyboardNumberPad, CharacterRule::RuleSignedInteger};
            break;
        case InputContentKind::FractionalNumber:
            preset = {true, InputEntryKind::PlainEntry, kKeyboardNumbersAndPunctuation, CharacterRule::RuleSignedDecimal};
            break;
        case InputContentKind::LettersAndDigits:
            preset = {true, InputEntryKind::PlainEntry, kKeyboardAsciiCapable, CharacterRule::RuleLettersDigits};
            break;
        case InputContentKind::PersonName:
            preset = {true, InputEntryKind::PlainEntry, kKeyboardDefault, CharacterRule::RuleCapitalisedName};
            break;
        case InputContentKind::MailAddress:
            preset = {true, InputEntryKind::PlainEntry, kKeyboardEmailAddress, CharacterRule::RuleMailAddress};
            break;
        case InputContentKind::SecretText: preset = {true, InputEntryKind::MaskedEntry, kKeyboardDefault, CharacterRule::RuleNone}; break;
        // Shares the keyboard and rule of WholeNumber and differs from it in being masked.
        case InputContentKind::SecretDigits:
            preset = {true, InputEntryKind::MaskedEntry, kKeyboardNumberPad, CharacterRule::RuleSignedInteger};
            break;
        default: return; // UserDefined, and values no kind has, keep the four settings
    }
    // A preset that is not one-line leaves lineMode alone instead of forcing many lines, so free
    // text keeps whichever mode was chosen.
    if (preset.oneLine)
        lineMode = InputLineMode::OneLine;
    // The fields are written directly. Going through set_inputType, set_keyboardType or
    // set_validation would call MarkUserDefined and undo the kind being applied.
    inputType = preset.entry;
    keyboardType = preset.keyboard;
    validation = preset.rule;
}

// Runs after a single setting was changed by hand. Switching the kind calls ApplyContentKind
// again, which returns at once for UserDefined, so the value just set survives and the chain ends
// there.
void InputField::MarkUserDefined()
{
    if (contentKind != InputContentKind::UserDefined)
        set_contentKind(InputContentKind::UserDefined);
}

// For example, giving a WholeNumber field many lines makes it UserDefined, while a FreeText field
// stays FreeText.
void InputField::MarkUserDefinedUnlessFreeText()
{
    MarkUserDefinedUnless(InputContentKind::FreeText, InputContentKind::FreeTextCorrected);
}

void InputField::MarkUserDefinedUnless(InputContentKind first, InputContentKind second)
{
    if (contentKind == InputContentKind::UserDefined || contentKind == first || contentKind == second)
        return;
    set_contentKind(InputContentKind::UserDefined);
}

// --- Setting the text -------------------------------------------------------------------------------------
void InputField::set_currentText(System::String* value)
{
    // An equal value leaves before any conforming, event or refresh. This also stops a listener
    // that assigns the same text back from causing an endless round of change events.
    if (currentText == nullptr ? value == nullptr : System::String::op_Equality(currentText, value))
        return;
    // A null value is stored as an empty string. What is stored is the conformed text, which may
    // be shorter than the value given.
    StoreText(ConformText(value != nullptr ? std::u16string_view(value->Chars(), static_cast<size_t>(value->Length()))
                                           : std::u16string_view()));
    // The on-screen keyboard receives the conformed text, so it does not go on showing characters
    // that were refused here.
    if (keyboard != nullptr)
        keyboard->set_text(currentText);
    // Both ends must fit the new text. With 3 units left, anchor 5 and focus 2 both become 3,
    // whereas anchor 2 and focus 5 keep the anchor and pull the focus to 3.
    const int32_t newLength = TextLength();
    if (anchorPos > newLength)
        anchorPos = focusPos = newLength;
    else if (focusPos > newLength)
        focusPos = newLength;
    // Listeners run once the text, the keyboard and the ends agree, so a handler that reads the
    // field sees one consistent state.
    RaiseValueChanged();
    RefreshLabel();
}

// Returns the value as the field's settings allow it: line breaks removed for one line, length cut
// to the limit, each character checked where checks apply. On the checking path it also empties
// currentText and moves both ends, so a caller must store the result and must save the ends first
// if it needs them.
std::u16string InputField::ConformText(std::u16string_view value)
{
    // A private copy, needed because units are erased from it and because currentText, which the
    // value may come from, is replaced further down.
    std::u16string given(value);
    if (lineMode == InputLineMode::OneLine)
        std::erase_if(given, [](char16_t c) { return c == kLineFeed || c == kCarriageReturn; });
    // A limit below 0 read from scene data counts as none.
    const int32_t limit = std::max(0, characterLimit);
    const int32_t length = static_cast<int32_t>(given.size());
    // With no check in force the text is cut as a whole, and currentText and the ends are left
    // alone.
    if (!ChecksCharacters())
    {
        if (limit > 0 && length > limit)
            given.resize(static_cast<size_t>(limit));
        return given;
    }
    // The rule reads the ends: they stand at the value's end while it is offered.
    currentText = System::String::Empty();
    anchorPos = focusPos = length;
    // The limit counts characters offered, not characters kept. With a limit of 5 and "12a34b5",
    // the units "12a34" are offered; if the check refuses 'a' the result is "1234", and the later
    // '5' is not used to fill the gap.
    const int32_t offered = limit > 0 ? std::min(limit, length) : length;
    std::u16string built;
    for (int32_t i = 0; i < offered; ++i)
    {
        // Each character is judged against what has been accepted so far and at the position it
        // would take there, as if the text were being typed. The check may return a different
        // character, or 0 to refuse it.
        const char16_t c = CheckIncoming(StringOf(built), static_cast<int32_t>(built.size()), given[static_cast<size_t>(i)]);
        if (c != 0)
            built.push_back(c);
    }
    return built;
}

// Applies the present settings to text that is already stored. ConformText may overwrite the ends,
// so they are saved first and then clamped into the result, which may be shorter. No change event
// is raised and no label refreshed here.
void InputField::ConformStoredText()
{
    const std::u16string stored(Units());
    const int32_t anchor = anchorPos, focus = focusPos;
    const std::u16string conformed = ConformText(stored);
    StoreText(conformed);
    anchorPos = std::clamp(anchor, 0, TextLength());
    focusPos = std::clamp(focus, 0, TextLength());
}

// --- Selection --------------------------------------------------------------------------------------------
void InputField::ClampIndex(int32_t& index)
{
    index = std::clamp(index, 0, TextLength());
}

// No composition string at all counts as length 0, so callers can test for a running composition
// with a single comparison.
int32_t InputField::CompositionLength()
{
    System::String* composition = CompositionText();
    return composition != nullptr ? composition->Length() : 0;
}

// The anchor goes to the end and the focus to the start. Code that needs a range must therefore
// order the two ends, as the anchor is the larger one here.
void InputField::SelectEverything()
{
    set_anchorWithComposition(TextLength());
    set_focusWithComposition(0);
}

// The ends may be in either order: in "hello", anchor 4 and focus 1 give start 1 and end 4, hence
// "ell".
System::String* InputField::SelectedText()
{
    if (!HasSelection())
        return System::String::Empty();
    const int32_t a = anchorWithComposition(), f = focusWithComposition();
    // The ends count the composition, which is not in the text: cut to what the text holds.
    const std::u16string_view units = Units();
    const size_t start = static_cast<size_t>(std::clamp(std::min(a, f), 0, TextLength()));
    const size_t end = static_cast<size_t>(std::clamp(std::max(a, f), 0, TextLength()));
    return StringOf(units.substr(start, end - start));
}

void InputField::JumpToEnd(bool extend)
{
    int32_t target = TextLength();
    if (!extend)
    {
        set_anchorWithComposition(TextLength());
        // The anchor is read back after being set, so the focus gets the value the setter settled
        // on and both ends meet even if it was adjusted or ignored.
        target = anchorWithComposition();
    }
    set_focusWithComposition(target);
    RefreshLabel();
}

void InputField::JumpToStart(bool extend)
{
    // When extending, the anchor stays put and the focus alone moves, so the selection grows from
    // where it began.
    if (extend)
        set_focusWithComposition(0);
    else
    {
        set_anchorWithComposition(0);
        set_focusWithComposition(anchorWithComposition());
    }
    RefreshLabel();
}

// Finds the index just past the next separator, or the text's end. In "ab cd" with the focus at 0,
// the search starts at 1, meets the space at 2 and returns 3, the start of "cd".
int32_t InputField::NextWordStart()
{
    const std::u16string_view units = Units();
    // The unit right after the focus is skipped, so a separator standing there does not end the
    // search: from 2 in "ab cd" the result is 5, not 3.
    const int32_t from = focusWithComposition() + 1;
    if (from >= TextLength())
        return TextLength();
    for (int32_t i = std::max(from, 0); i < TextLength(); ++i)
        if (IsSeparator(units[static_cast<size_t>(i)]))
            return i + 1;
    return TextLength();
}

// Searches backward and returns the index after the separator found, or 0. In "ab cd" with the
// focus at 5, the search starts at 3, meets the space at 2 and returns 3.
int32_t InputField::PreviousWordStart()
{
    const std::u16string_view units = Units();
    // Going back two steps over the separator just before the caret. From 3 in "ab cd" the search
    // begins at 1 and ends at 0; one step back would find the space at 2 and return 3 again,
    // leaving the caret stuck.
    const int32_t from = focusWithComposition() - 2;
    if (from < 0)
        return 0;
    // The focus may count a composition beyond the stored text, so the start is cut to the last
    // unit before indexing.
    for (int32_t i = std::min(from, TextLength() - 1); i >= 0; --i)
        if (IsSeparator(units[static_cast<size_t>(i)]))
            return i + 1;
    return 0;
}

void InputField::StepLeft(bool extend, bool byWord)
{
    // Without extending, a selection collapses to its left edge and the step ends there: anchor 1
    // and focus 4 both become 1, not 3. The same holds for a word step.
    if (HasSelection() && !extend)
    {
        const int32_t left = std::min(anchorWithComposition(), focusWithComposition());
        set_anchorWithComposition(left);
        set_focusWithComposition(left);
        return;
    }
    const int32_t target = byWord ? PreviousWordStart() : focusWithComposition() - 1;
    // Moving the anchor along with the focus keeps a plain step from leaving a selection behind.
    if (!extend)
        set_anchorWithComposition(target);
    set_focusWithComposition(target);
}

void InputField::StepRight(bool extend, bool byWord)
{
    // The mirror of StepLeft: the selection collapses to its right edge and no further step is
    // taken, so anchor 1 and focus 4 both become 4.
    if (HasSelection() && !extend)
    {
        const int32_t right = std::max(anchorWithComposition(), focusWithComposition());
        set_anchorWithComposition(right);
        set_focusWithComposition(right);
        return;
    }
    const int32_t target = byWord ? NextWordStart() : focusWithComposition() + 1;
    if (!extend)
        set_anchorWithComposition(target);
    set_focusWithComposition(target);
}

void InputField::StepUp(bool extend, bool toFirst)
{
    // Unlike the sideways steps, this does not return after collapsing. The line move that follows
    // starts from the selection's lower edge.
    if (HasSelection() && !extend)
    {
        const int32_t low = std::min(anchorWithComposition(), focusWithComposition());
        set_anchorWithComposition(low);
        set_focusWithComposition(low);
    }
    // One-line text has no line above, so Up goes to the very start; StepDown goes to the very end
    // for the same reason.
    const int32_t target = get_multiLine() ? LineUpIndex(focusWithComposition(), toFirst) : 0;
    if (!extend)
        set_anchorWithComposition(target);
    set_focusWithComposition(target);
}

void InputField::StepDown(bool extend, bool toLast)
{
    // Collapses to the upper edge, so that the move down is measured from the last selected place,
    // and then carries on.
    if (HasSelection() && !extend)
    {
        const int32_t high = std::max(anchorWithComposition(), focusWithComposition());
        set_anchorWithComposition(high);
        set_focusWithComposition(high);
    }
    const int32_t target = get_multiLine() ? LineDownIndex(focusWithComposition(), toLast) : TextLength();
    set_focusWithComposition(target);
    if (!extend)
        set_anchorWithComposition(target);
}

// --- Editing primitives -----------------------------------------------------------------------------------
void InputField::DeleteSelection()
{
    if (isReadOnly || !HasSelection())
        return;
    // The ends may count a composition the text does not hold: cut within the text, and leave both
    // ends inside it.
    const std::u16string_view units = Units();
    const int32_t a = std::clamp(anchorWithComposition(), 0, TextLength());
    const int32_t f = std::clamp(focusWithComposition(), 0, TextLength());
    // In "hello" with anchor 4 and focus 1, low is 1 and high is 4: "h" and "o" are kept, and the
    // anchor then drops to 1 to meet the focus.
    const int32_t low = std::min(a, f), high = std::max(a, f);
    std::u16string kept(units.substr(0, static_cast<size_t>(low)));
    kept.append(units.substr(static_cast<size_t>(high)));
    StoreText(kept);
    if (anchorWithComposition() < focusWithComposition())
        set_focusWithComposition(anchorWithComposition());
    else
        set_anchorWithComposition(focusWithComposition());
    // The ends were joined by their uncut values, which may still exceed the shortened text, so
    // both are clamped last.
    ClampIndex(anchorPos);
    ClampIndex(focusPos);
}

void InputField::EraseBackward()
{
    if (isReadOnly)
        return;
    // With a selection, Backspace removes just the selection and no extra character before it.
    if (HasSelection())
    {
        DeleteSelection();
        RaiseValueChanged();
        RefreshLabel();
        return;
    }
    // The position is cut to the text because the anchor may count a composition. For "abc" with
    // the caret at 2, unit 1 is erased, leaving "ac" with both ends at 1. At the start nothing
    // happens and no event is raised.
    const int32_t at = std::min(anchorWithComposition(), TextLength());
    if (at <= 0)
        return;
    std::u16string units(Units());
    units.erase(static_cast<size_t>(at - 1), 1);
    StoreText(units);
    set_anchorWithComposition(at - 1);
    set_focusWithComposition(at - 1);
    RaiseValueChanged();
    RefreshLabel();
}

void InputField::EraseForward()
{
    if (isReadOnly)
        return;
    if (HasSelection())
    {
        DeleteSelection();
        RaiseValueChanged();
        RefreshLabel();
        return;
    }
    const int32_t at = anchorWithComposition();
    // At the end of the text there is nothing to erase, so it returns without an event.
    if (at < 0 || at >= TextLength())
        return;
    std::u16string units(Units());
    // The erased unit lies after the caret, so neither end needs to move: "abc" with the caret at
    // 1 becomes "ac" with the caret still at 1.
    units.erase(static_cast<size_t>(at), 1);
    StoreText(units);
    RaiseValueChanged();
    RefreshLabel();
}

// Puts a character that has already been accepted at the caret, replacing a selection if there is
// one. It announces the change but leaves the label to its caller; for typed keys that is
// PumpQueuedEvents, which refreshes once after the queue.
void InputField::InsertChar(char16_t c)
{
    if (isReadOnly)
        return;
    // The selection goes before the limit is tested, so a full field can still be typed over: with
    // a limit of 5 and "ell" selected in "hello", 2 units remain and the new character fits.
    DeleteSelection();
    if (characterLimit > 0 && TextLength() >= characterLimit)
        return;
    std::u16string units(Units());
    // The clamp matters because std::u16string::insert throws for a position past the end.
    units.insert(static_cast<size_t>(std::clamp(anchorPos, 0, TextLength())), 1, c);
    StoreText(units);
    // Both ends move past the new character: 'X' typed at 1 in "abc" gives "aXbc" with the caret
    // at 2.
    const int32_t next = anchorWithComposition() + 1;
    set_anchorWithComposition(next);
    set_focusWithComposition(next);
    RaiseValueChanged();
}

// Feeds a text, such as a paste, through AppendChar unit by unit, so it meets the same check and
// limit as typing. Each character inserted that way raises its own change event.
void InputField::AppendText(System::String* text)
{
    if (isReadOnly || !VortanCallVirtual<&InputField::EditsInPlace>(this) || text == nullptr)
        return;
    // Read by index: an override of AppendChar may change the text given.
    for (int32_t i = 0; i < text->Length(); ++i)
    {
        // Control characters below the space are dropped, except tab, line feed and carriage
        // return, which can belong to ordinary text.
        const char16_t c = text->Chars()[i];
        if (c >= kFirstPrintable || c == kTab || c == kLineFeed || c == kCarriageReturn)
            VortanCallVirtual<&InputField::AppendChar>(this, c);
    }
}

void InputField::AppendChar(char16_t c)
{
    if (isReadOnly || !VortanCallVirtual<&InputField::EditsInPlace>(this))
        return;
    // The check sees the whole current text and the caret position, with any selection still in
    // place, because InsertChar deletes it afterwards. A result of 0 means the character is
    // refused, and the selection then survives.
    if (ChecksCharacters())
        c = CheckIncoming(currentText, anchorWithComposition(), c);
    if (c != 0)
        InsertChar(c);
}

System::String* InputField::get_ClipboardText()
{
    return GUIUtility::get_systemCopyBuffer();
}

void InputField::set_ClipboardText(System::String* value)
{
    GUIUtility::set_systemCopyBuffer(value);
}

// Where a touch keyboard is supported, this returns false and AppendText and AppendChar ignore
// what they are given. As it is a hook, a derived class can decide otherwise.
bool InputField::EditsInPlace()
{
    return !TouchScreenKeyboard::IsSupported();
}

// --- Events -----------------------------------------------------------------------------------------------
void InputField::RaiseValueChanged()
{
    // The event object can be replaced through its property, so it may be null; the change then
    // goes unannounced.
    if (onValueChanged != nullptr)
        onValueChanged->Invoke(currentText);
}

void InputField::RaiseEndEdit()
{
    if (onSubmit != nullptr)
        onSubmit->Invoke(currentText);
}

void InputField::RaiseValueChangedAndRefresh()
{
    RaiseValueChanged();
    RefreshLabel();
}

// --- Keys -------------------------------------------------------------------------------------------------
EditOutcome InputField::HandleKey(Event* event)
{
    const int32_t modifiers = event->get_modifiers();
    const bool shift = (modifiers & kShiftFlag) != 0;
    const bool alt = (modifiers & kAltFlag) != 0;
    // Shortcuts and word steps use Command on a Mac and Control elsewhere, so the bit to test is
    // chosen at run time.
    const int32_t commandFlag = SystemInfo::get_operatingSystemFamily() == kMacFamily ? kCommandFlag : kControlFlag;
    const bool command = (modifiers & commandFlag) != 0;
    // Letter shortcuts need the command key without Shift or Alt. Off the Mac, modifiers 2 with A
    // selects everything, while 3 fails the test and the key goes on to the character path.
    const bool shortcut = command && !shift && !alt;
    switch (event->get_keyCode())
    {
        case kKeyBackspace: EraseBackward(); return EditOutcome::KeepEditing;
        case kKeyDelete: EraseForward(); return EditOutcome::KeepEditing;
        case kKeyHome: JumpToStart(shift); return EditOutcome::KeepEditing;
        case kKeyEnd: JumpToEnd(shift); return EditOutcome::KeepEditing;
        // The command key turns the arrow into a word step, and Shift extends the selection; the
        // two can be combined.
        case kKeyLeft: StepLeft(shift, command); return EditOutcome::KeepEditing;
        case kKeyRight: StepRight(shift, command); return EditOutcome::KeepEditing;
        case kKeyUp: StepUp(shift, true); return EditOutcome::KeepEditing;
        case kKeyDown: StepDown(shift, true); return EditOutcome::KeepEditing;
        case kKeyA:
            if (!shortcut)
                break;
            SelectEverything();
            return EditOutcome::KeepEditing;
        case kKeyC:
        case kKeyX:
            if (!shortcut)
                break;
            // A masked entry never gives its text away.
            set_ClipboardText(inputType == InputEntryKind::MaskedEntry ? System::String::Empty() : SelectedText());
            // Cut shares the copy step above and then deletes. For a masked entry the selection is
            // still removed, though the clipboard received an empty string.
            if (event->get_keyCode() == kKeyX)
            {
                DeleteSelection();
                RaiseValueChanged();
                RefreshLabel();
            }
            return EditOutcome::KeepEditing;
        case kKeyV:
            if (!shortcut)
                break;
            VortanCallVirtual<&InputField::AppendText>(this, get_ClipboardText());
            return EditOutcome::KeepEditing;
        case kKeyReturn:
        case kKeyPadEnter:
            // Where Enter breaks lines, the key leaves the switch, and its character is stored as
            // a line feed further down.
            if (lineMode == InputLineMode::ManyLinesEnterBreaks)
                break;
            return EditOutcome::StopEditing;
        // The flag is set before returning because the caller ends the edit on this result, and by
        // then it must be known that the edit was cancelled.
        case kKeyEscape: editCanceled = true; return EditOutcome::StopEditing;
        default: break;
    }
    char16_t c = event->get_character();
    if (!get_multiLine())
    {
        // One-line fields swallow tabs and line breaks here, so those keys leave no character in
        // the text.
        if (c == kTab || c == kLineFeed || c == kCarriageReturn)
            return EditOutcome::KeepEditing;
        if (c == kEndOfText)
            c = kLineFeed;
    }
    else if (c == kCarriageReturn || c == kEndOfText)
        c = kLineFeed;
    if (IsDrawableChar(c))
        VortanCallVirtual<&InputField::AppendChar>(this, c);
    // A key with no character can still belong to a composition in progress. That text is not in
    // currentText, so the label is refreshed although nothing was inserted.
    if (c == 0 && CompositionLength() > 0)
        RefreshLabel();
    return EditOutcome::KeepEditing;
}

bool InputField::IsDrawableChar(char16_t c)
{
    if (c == kDeleteChar)
        return false;
    // Tab and line feed are accepted without asking the font, since they lay out text and need no
    // glyph of their own.
    if (c == kTab || c == kLineFeed)
        return true;
    // A missing view or font is the script layer's null reference, not a crash.
    return VortanNotNull(VortanNotNull(textView)->GetFont())->HasCharacter(c);
}

// Drains the engine's event queue while the field is being edited. When it is not, it returns
// before popping anything, so the queue and the record stay untouched for others.
void InputField::PumpQueuedEvents(UiEventRecord* record)
{
    if (!editing)
        return;
    bool consumed = false;
    while (Event::PopEvent(eventScratch))
    {
        const int32_t raw = eventScratch->get_rawType();
        if (raw == kKeyDownType)
        {
            consumed = true;
            if (HandleKey(eventScratch) == EditOutcome::StopEditing)
            {
                // Editing is over, so the loop stops at once and events still queued are not
                // applied to this field.
                EndEditing();
                break;
            }
            continue;
        }
        const int32_t type = eventScratch->get_type();
        // Handles both the validate and the execute form of the command. If both arrive, the
        // second sets the same ends again and changes nothing.
        if (type == Event::kValidateCommand || type == Event::kExecuteCommand)
        {
            System::String* name = eventScratch->get_commandName();
            if (name != nullptr && name->Length() == static_cast<int32_t>(std::char_traits<char16_t>::length(kSelectAllCommand)) &&
                std::u16string_view(name->Chars(), static_cast<size_t>(name->Length())) == kSelectAllCommand)
            {
                SelectEverything();
                consumed = true;
            }
        }
    }
    // The label is refreshed once after the loop, so a burst of keys costs a single refresh here,
    // and steps such as StepLeft that do not refresh by themselves still become visible.
    if (consumed)
        RefreshLabel();
    // The record is consumed even if the queue held no key for the field: while it is edited, the
    // update counts as handled.
    record->Consume();
}

// Converts a screen point to the text view's local space. With no live canvas there is nothing to
// convert by, so the point comes back unchanged.
Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    Canvas* canvas = VortanNotNull(textView)->GetCanvas();
    if (!Object::IsAlive(canvas))
        return screen;
    Vector3 local(0.0f, 0.0f, 0.0f);
    constexpr int32_t kOverlayMode = 0;
    Transform* view = textView->get_transform();
    // On an overlay canvas screen positions serve directly as world positions, so the point needs
    // no camera and goes in with z = 0.
    if (canvas->get_renderMode() == kOverlayMode)
        local = view->InverseTransformPoint(Vector3(screen.x, screen.y, 0.0f));
    else
    {
        Camera* camera = canvas->get_worldCamera();
        // Other modes need the canvas camera to project the point. Without one, or if the point
        // does not reach the view's plane below, the result is (0, 0).
        if (!Object::IsAlive(camera))
            return Vector2(0.0f, 0.0f);
        Vector3 world;
        if (RectTransformUtility::ScreenToWorldInRect(textView->GetRectTransform(), screen, camera, world))
            local = view->InverseTransformPoint(world);
    }
    return Vector2(local.x, local.y);
}
