/*
 * Exercises a text entry field end to end: stored text and its filtering, key handling, caret and
 * selection drawing, pointer input, input-method composition and the on-screen keyboard. Fixtures
 * build a field over a text view, start editing in two steps (a request, then the sync that
 * carries it out) and feed it key events through the engine's queue. Two static logs collect the
 * change and submit events of the fields built, so the order in which a test builds fields and
 * clears logs matters. Most tests use a field that edits in place; the keyboard fixture uses the
 * plain field, whose text is mirrored to and from a keyboard object. Layout expectations are
 * computed from the text generators' own records instead of fixed pixel numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/Platform/iOS/TouchScreenKeyboard.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/EventSystem/StandaloneInputModule.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;
namespace Api = TavixEngine;

namespace
{
// A field whose platform has no on-screen keyboard: keys are handled in place.
class InPlaceField : public InputField
{
    VORTAN_CLASS(InPlaceField, InputField)

public:
    bool EditsInPlace() { return true; }
};

// A null string becomes a visible marker, so a comparison with "" fails for null instead of
// mistaking it for empty text.
std::string Utf8(System::String* text)
{
    return text != nullptr ? text->ToUtf8() : std::string("<null>");
}

// An input source whose composition is set by the test, keeping what the field asks of it.
class ScriptedSource : public UiInputSource
{
    VORTAN_CLASS(ScriptedSource, UiInputSource)

public:
    System::String* get_compositionString() { return composition; }
    Api::IMECompositionMode get_imeCompositionMode() { return mode; }
    void set_imeCompositionMode(Api::IMECompositionMode value) { mode = value; }
    void set_compositionCursorPos(Vector2 value) { cursor = value; }

    System::String* composition = System::String::Empty();
    // Starts as Off, so both the On expected when editing begins and the Auto expected when it
    // ends show that the field really called the setter.
    Api::IMECompositionMode mode = Api::IMECompositionMode::Off;
    // A negative start makes it visible whether the field has written a position.
    Vector2 cursor{-1.0f, -1.0f};
};

System::String* Str(const char* text)
{
    return System::String::New(text);
}

// The event listeners are lambdas without captures, so they write to this static list. All fields
// of a test share it: entries don't tell which field raised them.
std::vector<std::string>& Changes()
{
    static std::vector<std::string> s_Changes;
    return s_Changes;
}
// Shared like the change log, but NewFieldOf does not clear it. A test that edits two fields has
// to drop the first one's entries itself.
std::vector<std::string>& Submits()
{
    static std::vector<std::string> s_Submits;
    return s_Submits;
}

constexpr int32_t kKeyDown = 4;
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kPointSize = 16;

class InputFieldSuite : public ControlsSuite
{
protected:
    void SetUp() override
    {
        m_Input = NewObject<InputManager>();
        m_Input->Reset();
        // The manager is in its slot before the base fixture runs, so whatever that fixture builds
        // can already find it.
        SetManagerBySlot(kInputManagerSlot, m_Input);
        ControlsSuite::SetUp();
        m_FontNative = MakeDynamicFont(kPointSize);
        // Two handles to one font: fields take the scripting object, while the native pointer is
        // kept because DestroyFont needs it in TearDown.
        m_Font = static_cast<Api::Font*>(GetScriptingObjectForNative(m_FontNative));
        Changes().clear();
        Submits().clear();
        // The queue belongs to the engine, not to the fixture. An event left over from an earlier
        // test would otherwise be handled together with the first key of this one.
        GetInputEventQueue()->Clear();
    }
    void TearDown() override
    {
        // The base fixture is torn down while the font and the input manager still exist. The slot
        // is emptied before the manager is freed, so it never points at freed memory.
        ControlsSuite::TearDown();
        DestroyFont(m_FontNative);
        SetManagerBySlot(kInputManagerSlot, nullptr);
        DestroyAndFreeObject(m_Input);
    }
    // A field over a text view of the given size, the view its only child, listened to.
    InPlaceField* NewField(const char* text = "", Vector2 size = Vector2(200.0f, 30.0f), InputLineMode mode = InputLineMode::OneLine)
    {
        return NewFieldOf<InPlaceField>(text, size, mode);
    }
    // Builds the node, its background graphic and the child view, then configures the field and
    // attaches the two logs. Field is a template parameter so the same setup serves both the
    // in-place field and the plain one that uses the keyboard.
    template <class Field>
    Field* NewFieldOf(const char* text, Vector2 size = Vector2(200.0f, 30.0f), InputLineMode mode = InputLineMode::OneLine)
    {
        Node* object = NewRectObject("field", Vector2(0.0f, 0.0f), size);
        object->AddComponentOfType<Api::CanvasRenderer>();
        object->AddComponentOfType<PlainGraphic>();
        Node* viewObject = NewRectObject("view", Vector2(0.0f, 0.0f), size, object);
        viewObject->AddComponentOfType<Api::CanvasRenderer>();
        // Overwritten by each new field, so m_View is the view of the field built last. Checks on
        // the view of an earlier field need their own pointer.
        m_View = viewObject->AddComponentOfType<Text>();
        m_View->SetFont(m_Font);
        m_View->SetPointSize(kPointSize);
        m_View->SetMarkupEnabled(false);
        auto* field = object->AddComponentOfType<Field>();
        // Adding the component leaves it enabled with no view. It is switched off while the view
        // and modes are set, and enabling it again lets it start with all of them in place.
        field->set_enabled(false);
        field->set_textView(m_View);
        field->set_lineMode(mode);
        field->set_hideMobileInput(true); // the phone's keyboard line would stand in for the caret
        field->set_enabled(true);
        // Comes after the line mode, because the mode decides whether line feeds in the text are
        // kept.
        field->set_currentText(Str(text));
        // Added after the text is set, so the starting text itself is not logged.
        field->get_onValueChanged()->AddListener(VortanDelegateForCallable<Api::Events::ScriptActionOf<System::String*>, void, System::String*>(
            [](System::String* value) { Changes().push_back(Utf8(value)); }));
        field->get_onSubmit()->AddListener(VortanDelegateForCallable<Api::Events::ScriptActionOf<System::String*>, void, System::String*>(
            [](System::String* value) { Submits().push_back(Utf8(value)); }));
        // Drops changes logged by fields built earlier in the same test. The submit log is left
        // alone.
        Changes().clear();
        return field;
    }
    // ActivateEditing only requests editing and KeyboardSync carries it out, so both calls are
    // needed. For an in-place field the whole text is selected afterwards, with the anchor at the
    // end and the focus at 0; tests that need a caret set both ends next. The ASSERT returns from
    // this helper, not from the calling test.
    void StartEditing(InputField* field)
    {
        field->ActivateEditing();
        field->KeyboardSync();
        ASSERT_TRUE(field->get_editing());
    }
    // One key-down through the engine's queue and the selected tick.
    void Key(InputField* field, int32_t code, int32_t modifiers = 0, char16_t character = 0)
    {
        // The event travels the same way as a real one: pushed to the queue, then taken out by the
        // field's tick while it is selected. Code and character are separate, so a test can send a
        // shortcut, a plain character or both.
        InputEvent event(0);
        event.type = kKeyDown;
        event.keyCode = static_cast<uint16_t>(code);
        event.modifiers = modifiers;
        event.character = character;
        ASSERT_TRUE(GetInputEventQueue()->Push(event));
        // Raised gives the text of a script exception, or "nothing" when there was none, so an
        // exception inside the field fails here and not in some later check.
        EXPECT_EQ(EngineApiTests::Raised([&] { field->SelectedTick(VortanNew<UiEventRecord>(m_System)); }), "nothing");
    }
    // Sends each character with key code 0, so it is handled as typed text and not as a named key.
    // Each byte becomes one UTF-16 unit, which is right for ASCII text only.
    void Type(InputField* field, const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            Key(field, 0, 0, static_cast<char16_t>(*c));
    }

    // Created in SetUp and freed by TearDown.
    InputManager* m_Input = nullptr;
    TextRendering::Font* m_FontNative = nullptr;
    Api::Font* m_Font = nullptr;
    Text* m_View = nullptr;
};

VORTAN_CLASS_BEGIN(ScriptedSource, kTestImage, "ControlsTests", "ScriptedSource", kVortanTypeAttrPublic)
    constexpr uint32_t kProperty = kVortanMethodSlot | kVortanMethodAttrSpecialName;
    // The string is the one object reference this class holds, and it is registered as a field;
    // the mode and the cursor are plain values and stay unregistered.
    VORTAN_FIELD(composition, kVortanFieldAttrPublic);
    VORTAN_METHOD(get_compositionString, kProperty);
    VORTAN_METHOD(get_imeCompositionMode, kProperty);
    VORTAN_METHOD(set_imeCompositionMode, kProperty);
    VORTAN_METHOD(set_compositionCursorPos, kProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(InPlaceField, kTestImage, "ControlsTests", "InPlaceField", kVortanTypeAttrPublic)
    VORTAN_METHOD(EditsInPlace, kVortanMethodHook);
VORTAN_CLASS_END()
} // namespace

// --- 17.140: the data model -------------------------------------------------------------------------------
TEST_F(InputFieldSuite, ContentKindsSetTheirFourSettingsAndOwnChangesMakeTheKindUserDefined)
{
    // One row gives the four settings a content kind must produce.
    struct Case
    {
        InputContentKind kind;
        InputLineMode mode;
        InputEntryKind entry;
        int32_t keyboard;
        CharacterRule rule;
    };
    // Every field below starts in ManyLinesEnterBreaks, so a row that expects OneLine shows that
    // the kind forced it, and the last row shows that a free kind left the mode alone.
    const Case cases[] = {
        {InputContentKind::WholeNumber, InputLineMode::OneLine, InputEntryKind::PlainEntry, 4, CharacterRule::RuleSignedInteger},
        {InputContentKind::FractionalNumber, InputLineMode::OneLine, InputEntryKind::PlainEntry, 2, CharacterRule::RuleSignedDecimal},
        {InputContentKind::LettersAndDigits, InputLineMode::OneLine, InputEntryKind::PlainEntry, 1, CharacterRule::RuleLettersDigits},
        {InputContentKind::PersonName, InputLineMode::OneLine, InputEntryKind::PlainEntry, 0, CharacterRule::RuleCapitalisedName},
        {InputContentKind::MailAddress, InputLineMode::OneLine, InputEntryKind::PlainEntry, 7, CharacterRule::RuleMailAddress},
        {InputContentKind::SecretText, InputLineMode::OneLine, InputEntryKind::MaskedEntry, 0, CharacterRule::RuleNone},
        {InputContentKind::SecretDigits, InputLineMode::OneLine, InputEntryKind::MaskedEntry, 4, CharacterRule::RuleSignedInteger},
        // The free kinds keep the line mode.
        {InputContentKind::FreeTextCorrected, InputLineMode::ManyLinesEnterBreaks, InputEntryKind::CorrectedEntry, 0, CharacterRule::RuleNone},
    };
    for (const Case& c : cases)
    {
        InputField* field = NewField("", Vector2(200.0f, 30.0f), InputLineMode::ManyLinesEnterBreaks);
        field->set_contentKind(c.kind);
        EXPECT_EQ(field->get_lineMode(), c.mode) << static_cast<int>(c.kind);
        EXPECT_EQ(field->get_inputType(), c.entry) << static_cast<int>(c.kind);
        EXPECT_EQ(field->get_keyboardType(), c.keyboard) << static_cast<int>(c.kind);
        EXPECT_EQ(field->get_validation(), c.rule) << static_cast<int>(c.kind);
        EXPECT_EQ(field->get_contentKind(), c.kind);
    }
    InputField* field = NewField();
    field->set_contentKind(InputContentKind::WholeNumber);
    // WholeNumber had chosen keyboard 4. Changing one of the settings that a kind fixes means the
    // kind no longer describes the field, so it turns into UserDefined.
    field->set_keyboardType(0);
    EXPECT_EQ(field->get_contentKind(), InputContentKind::UserDefined);
    field->set_contentKind(InputContentKind::FreeText);
    // A free kind does not fix the line mode, so changing the mode keeps the kind. PersonName
    // below fixes it to one line, and there the same call makes the kind UserDefined.
    field->set_lineMode(InputLineMode::ManyLinesEnterSubmits);
    EXPECT_EQ(field->get_contentKind(), InputContentKind::FreeText);
    field->set_contentKind(InputContentKind::PersonName);
    field->set_lineMode(InputLineMode::ManyLinesEnterSubmits);
    EXPECT_EQ(field->get_contentKind(), InputContentKind::UserDefined);
}

TEST_F(InputFieldSuite, SettingTheTextFiltersLineFeedsChecksEveryCharacterAndHonoursTheLimit)
{
    struct Case
    {
        InputLineMode mode;
        CharacterRule rule;
        int32_t limit;
        const char* given;
        const char* stored;
    };
    // Each row is text as given and as stored. In the fifth row the limit of 3 offers '1', 'a' and
    // '2' to the rule, the letter is refused and "12" remains; the digits after them are never
    // looked at.
    const Case cases[] = {
        {InputLineMode::OneLine, CharacterRule::RuleNone, 0, "a\nb\r", "ab"},
        {InputLineMode::ManyLinesEnterBreaks, CharacterRule::RuleNone, 0, "a\nb", "a\nb"},
        {InputLineMode::OneLine, CharacterRule::RuleSignedInteger, 0, "12a3", "123"},
        {InputLineMode::OneLine, CharacterRule::RuleNone, 3, "abcdef", "abc"},
        // The limit counts the characters offered to the rule, not those kept.
        {InputLineMode::OneLine, CharacterRule::RuleSignedInteger, 3, "1a2345", "12"},
        {InputLineMode::OneLine, CharacterRule::RuleCapitalisedName, 0, "blue river", "Blue River"},
    };
    for (const Case& c : cases)
    {
        InputField* field = NewField("", Vector2(200.0f, 30.0f), c.mode);
        // Written straight to the member, not through a setter, so the rule changes without
        // touching the content kind.
        field->validation = c.rule;
        field->set_characterLimit(c.limit);
        field->set_currentText(Str(c.given));
        EXPECT_EQ(Utf8(field->get_currentText()), c.stored) << c.given;
        // One assignment raises one event carrying the filtered text, however many characters were
        // checked or dropped on the way.
        EXPECT_EQ(Changes(), std::vector<std::string>{c.stored}) << c.given;
        Changes().clear();
        // The stored text passes through the filter unchanged, equals what the field holds and so
        // must not raise a second event.
        field->set_currentText(Str(c.stored));
        EXPECT_TRUE(Changes().empty()) << "no event for the same text: " << c.given;
    }
    // The ends go to the value's length first, then are cut back to the text's.
    InputField* field = NewField();
    field->validation = CharacterRule::RuleSignedInteger;
    field->set_currentText(Str("12a3"));
    // "12a3" has four characters, so both ends go to 4 and are then cut to 3, the length of "123".
    EXPECT_EQ(field->anchorPos, 3);
    EXPECT_EQ(field->focusPos, 3);
    // A negative limit is stored as 0, and 0 means that there is no limit.
    field->set_characterLimit(-5);
    EXPECT_EQ(field->get_characterLimit(), 0);
    // Null is accepted and stored as empty text, so a reader never gets null back.
    field->set_currentText(nullptr);
    EXPECT_EQ(Utf8(field->get_currentText()), "");
}

TEST_F(InputFieldSuite, StoredTextUnderItsFormerNameTakesTheRuleAndTheLimitWhenTheFieldWakes)
{
    // Rows hold serialized fields as JSON, the text under its older key, with the text and the
    // limit expected once the field has been enabled.
    struct Case
    {
        const char* json;
        const char* text;
        int32_t limit;
    };
    const Case cases[] = {
        // The limit counts the characters offered to the rule: "12a-" of which "12" pass.
        {R"({"mValue": "12a-3456", "validation": 1, "characterLimit": 4})", "12", 4},
        // A limit below 0 is no limit.
        {R"({"mValue": "abcdef", "characterLimit": -3})", "abcdef", 0},
        {R"({"mValue": "one\ntwo", "lineMode": 0})", "onetwo", 0},
    };
    for (const Case& c : cases)
    {
        InputField* field = NewField();
        // Reading the JSON writes the members directly, without filtering. The field is off during
        // that time, so enabling it is the step that applies the rule, the limit and the line mode
        // to the loaded text.
        field->set_enabled(false);
        JsonTransferReader reader(c.json);
        TransferScriptFields(reader, field, ScriptingObjectGetClass(field), nullptr);
        field->set_enabled(true);
        EXPECT_EQ(Utf8(field->get_currentText()), c.text) << c.json;
        EXPECT_EQ(field->get_characterLimit(), c.limit) << c.json;
        // The view must show the cleaned text at once, with no further refresh by the test.
        EXPECT_EQ(Utf8(m_View->GetContent()), c.text) << c.json;
        EXPECT_TRUE(Changes().empty()) << "waking raises no event: " << c.json;
    }
}

TEST_F(InputFieldSuite, TheKeyTableEditsMovesAndEndsAsEachKeyAsks)
{
    // A row is a starting text and selection, one key press, and the text, selection, editing
    // state and number of change events expected after it. Anchor is the fixed end of a selection
    // and focus the moving one; equal values mean a bare caret.
    struct Case
    {
        const char* text;
        int32_t anchor, focus;
        int32_t key, modifiers;
        char16_t character;
        const char* after;
        int32_t afterAnchor, afterFocus;
        bool stillEditing;
        int32_t changes;
    };
    // The word rows show where a word begins: from 0 in "ab cd.ef" the next word starts at 3,
    // after the space, and from 8 the previous one starts at 6, after the dot. Select all puts the
    // anchor at the end and the focus at 0, so 3, 0 and not 0, 3.
    const Case cases[] = {
        {"abc", 3, 3, 8, 0, 0, "ab", 2, 2, true, 1},               // backspace
        {"abc", 0, 0, 8, 0, 0, "abc", 0, 0, true, 0},              // backspace at the start: no event
        {"abc", 0, 3, 8, 0, 0, "", 0, 0, true, 1},                 // backspace over a selection
        {"abc", 1, 1, 127, 0, 0, "ac", 1, 1, true, 1},             // delete
        {"abc", 3, 3, 127, 0, 0, "abc", 3, 3, true, 0},            // delete at the end
        {"abc", 2, 2, 278, 0, 0, "abc", 0, 0, true, 0},            // home
        {"abc", 1, 1, 279, kShift, 0, "abc", 1, 3, true, 0},       // shift end extends
        {"abc", 2, 2, 276, 0, 0, "abc", 1, 1, true, 0},            // left
        {"abc", 0, 3, 276, 0, 0, "abc", 0, 0, true, 0},            // left collapses a selection, no further
        {"abc", 3, 0, 275, 0, 0, "abc", 3, 3, true, 0},            // right collapses to the right end
        {"ab cd.ef", 0, 0, 275, kControl, 0, "ab cd.ef", 3, 3, true, 0}, // a word right
        {"ab cd.ef", 8, 8, 276, kControl, 0, "ab cd.ef", 6, 6, true, 0}, // a word left
        {"abc", 1, 1, 273, 0, 0, "abc", 0, 0, true, 0},            // up on one line: the start
        {"abc", 1, 1, 274, kShift, 0, "abc", 1, 3, true, 0},       // shift down: to the end
        {"abc", 1, 1, 97, kControl, 0, "abc", 3, 0, true, 0},      // select all
        {"abc", 1, 1, 97, 0, u'a', "aabc", 2, 2, true, 1},         // the letter without the shortcut types
        {"abc", 1, 1, 13, 0, u'\n', "abc", 0, 0, false, 0},        // return ends editing
        {"abc", 1, 1, 0, 0, u'\t', "abc", 1, 1, true, 0},          // a tab on one line is dropped
        {"abc", 3, 3, 0, 0, 127, "abc", 3, 3, true, 0},            // the delete character is not drawable
    };
    for (const Case& c : cases)
    {
        InputField* field = NewField(c.text);
        StartEditing(field);
        // Starting to edit selected the whole text, so the row's own ends must be set afterwards.
        field->anchorPos = c.anchor;
        field->focusPos = c.focus;
        // From here on the log counts only what the key itself changes.
        Changes().clear();
        Key(field, c.key, c.modifiers, c.character);
        const std::string what = std::string(c.text) + " key " + std::to_string(c.key);
        EXPECT_EQ(Utf8(field->get_currentText()), c.after) << what;
        EXPECT_EQ(field->get_editing(), c.stillEditing) << what;
        // The ends have no meaning to check once editing is over, so the row for return leaves
        // them out.
        if (c.stillEditing)
        {
            EXPECT_EQ(field->anchorPos, c.afterAnchor) << what;
            EXPECT_EQ(field->focusPos, c.afterFocus) << what;
        }
        EXPECT_EQ(static_cast<int32_t>(Changes().size()), c.changes) << what;
    }
}

TEST_F(InputFieldSuite, ReturnBreaksTheLineInEnterBreaksModeAndEscapeRestoresTheText)
{
    InputField* lines = NewField("ab", Vector2(200.0f, 60.0f), InputLineMode::ManyLinesEnterBreaks);
    StartEditing(lines);
    // Puts the caret at the end. Without this the selection made by activation would still stand
    // and the line break would replace "ab".
    lines->anchorPos = lines->focusPos = 2;
    Key(lines, 13, 0, u'\r');
    EXPECT_TRUE(lines->get_editing());
    // The key delivers a carriage return, but the text stores a line feed.
    EXPECT_EQ(Utf8(lines->get_currentText()), "ab\n");

    InputField* field = NewField("before");
    StartEditing(field);
    Submits().clear(); // the first field ended editing when this one took the selection
    Type(field, "x");
    EXPECT_EQ(Utf8(field->get_currentText()), "x"); // activation selected everything
    // Escape puts back the text from the moment editing began. That is a change of its own, so the
    // log gets "before" after "x", and a submit is raised even though the edit was canceled.
    Key(field, 27);
    EXPECT_FALSE(field->get_editing());
    EXPECT_TRUE(field->get_editCanceled());
    EXPECT_EQ(Utf8(field->get_currentText()), "before");
    EXPECT_EQ(Changes(), (std::vector<std::string>{"x", "before"}));
    EXPECT_EQ(Submits(), std::vector<std::string>{"before"});
}

TEST_F(InputFieldSuite, CopyCutAndPasteGoThroughTheSystemCopyBufferAndTheRule)
{
    InputField* field = NewField("12-34");
    // The rule is set after the text on purpose. A sign in the middle of "12-34" would be refused
    // if the text were assigned under this rule.
    field->validation = CharacterRule::RuleSignedInteger;
    StartEditing(field);
    field->anchorPos = 1;
    field->focusPos = 4;
    // Characters 1 to 3 are selected. Removing them leaves '1' and '4', with the caret collapsed
    // at the left end of the cut.
    Key(field, 120, kControl); // cut "2-3"
    EXPECT_EQ(Utf8(Api::GUIUtility::get_systemCopyBuffer()), "2-3");
    EXPECT_EQ(Utf8(field->get_currentText()), "14");
    EXPECT_EQ(field->anchorPos, 1);
    EXPECT_EQ(field->focusPos, 1);
    // Pasting "2-3" at index 1 checks each character in turn: '2' goes in at 1, '-' is refused
    // there, '3' goes in at 2. The caret ends up behind the inserted digits, at 3.
    Key(field, 118, kControl); // paste: the sign is refused away from the start
    EXPECT_EQ(Utf8(field->get_currentText()), "1234");
    EXPECT_EQ(field->anchorPos, 3);

    // A pasted text with control characters and more than the limit keeps only what the limit allows.
    field->validation = CharacterRule::RuleNone;
    field->set_characterLimit(6);
    // The literal is split because a hex escape takes in every hex digit that follows; joined, the
    // 'b' and the 'c' would become part of the escapes. Four characters are already in the field,
    // so the limit of 6 leaves room for two: the control characters are skipped without using it
    // up, and 'a' and 'b' go in at 3.
    Api::GUIUtility::set_systemCopyBuffer(Str("a\x01" "b\x7f" "cdef"));
    Key(field, 118, kControl);
    EXPECT_EQ(Utf8(field->get_currentText()), "123ab4");

    InputField* secret = NewField("hidden");
    secret->set_contentKind(InputContentKind::SecretText);
    StartEditing(secret);
    // Everything is selected, yet copying from a masked field must not reveal the text. The buffer
    // still held the last pasted text, so the empty result shows that the copy overwrites it.
    Key(secret, 99, kControl);
    EXPECT_EQ(Utf8(Api::GUIUtility::get_systemCopyBuffer()), "");
}

TEST_F(InputFieldSuite, TheLimitRefusesTypingButKeepsADeletedSelectionDeleted)
{
    // The field is already full at its limit of 3. Typing over the selection works because the
    // selected characters are removed before the limit is checked, which leaves room for the new
    // one.
    InputField* field = NewField("abc");
    field->set_characterLimit(3);
    StartEditing(field);
    Type(field, "x"); // everything selected: replaced
    EXPECT_EQ(Utf8(field->get_currentText()), "x");
    // Fills the field again and sets a bare caret, so the next character finds no selection to
    // replace and no room. It has to be refused without a change event.
    field->set_currentText(Str("abc"));
    field->anchorPos = field->focusPos = 3;
    Changes().clear();
    Type(field, "y");
    EXPECT_EQ(Utf8(field->get_currentText()), "abc");
    EXPECT_TRUE(Changes().empty());
    // Read-only is switched on in the middle of editing and must block deleting too, not just
    // typing.
    field->set_isReadOnly(true);
    Key(field, 8);
    EXPECT_EQ(Utf8(field->get_currentText()), "abc");
}

TEST_F(InputFieldSuite, CaretAndSelectionNeverPassTheTextsEndWhileAComposedEndIsCut)
{
    // Ends set past the text (as a composition's count can leave them) are cut before editing.
    InputField* field = NewField("abcd");
    StartEditing(field);
    // The anchor at 9 is cut to 4, the length of "abcd", so delete removes characters 2 and 3.
    // Without the cut the removal would reach past the end of the string.
    field->anchorPos = 9;
    field->focusPos = 2;
    Key(field, 127);
    EXPECT_EQ(Utf8(field->get_currentText()), "ab");
    EXPECT_LE(field->anchorPos, field->TextLength());
    EXPECT_LE(field->focusPos, field->TextLength());
    // The index setters clamp to the two-character text: 40 becomes 2 and -3 becomes 0. The anchor
    // now lies behind the focus, and the selected text must still read from left to right.
    field->set_anchorIndex(40);
    field->set_focusIndex(-3);
    EXPECT_EQ(field->anchorPos, 2);
    EXPECT_EQ(field->focusPos, 0);
    EXPECT_EQ(Utf8(field->SelectedText()), "ab");
}

// --- 17.141: character rules ------------------------------------------------------------------------------
TEST_F(InputFieldSuite, TheBuiltInRulesReadTheCharacterAtAndAfterTheIndex)
{
    // The rule is asked about ch going into text at index. The answer is the character to store,
    // which may differ from the one offered, or 0 to refuse it.
    struct Case
    {
        CharacterRule rule;
        const char16_t* text;
        int32_t index;
        char16_t ch;
        char16_t answer;
        // Equal ends away from 0 stand for a caret with no selection at the start, so a row that
        // does not name its ends is judged by the text and the index alone.
        int32_t anchor = 5, focus = 5;
    };
    // Neighbours matter, not only the character. A digit is refused in front of the sign of "-12"
    // but accepted behind it, and a dot is refused in "a.b" at 1 because a dot already stands
    // there. A sign at index 2 of "12" is accepted when the selection runs from 0, since it will
    // then be the first character.
    const Case cases[] = {
        {CharacterRule::RuleSignedInteger, u"-12", 0, u'5', 0},
        {CharacterRule::RuleSignedInteger, u"-12", 1, u'5', u'5'},
        {CharacterRule::RuleSignedInteger, u"", 0, u'-', u'-'},
        {CharacterRule::RuleSignedInteger, u"12", 2, u'-', 0},
        {CharacterRule::RuleSignedInteger, u"12", 2, u'-', u'-', 0, 2}, // the whole text selected from 0
        {CharacterRule::RuleSignedInteger, u"1", 1, u'.', 0},
        {CharacterRule::RuleSignedDecimal, u"1", 1, u'.', u'.'},
        {CharacterRule::RuleSignedDecimal, u"1.5", 3, u'.', 0},
        {CharacterRule::RuleLettersDigits, u"", 0, u'Q', u'Q'},
        {CharacterRule::RuleLettersDigits, u"", 0, u'_', 0},
        {CharacterRule::RuleLettersDigits, u"", 0, u'\u00e9', 0},
        {CharacterRule::RuleCapitalisedName, u"", 0, u'j', u'J'},
        {CharacterRule::RuleCapitalisedName, u"Jo", 2, u'H', u'h'},
        {CharacterRule::RuleCapitalisedName, u"Jo", 2, u' ', u' '},
        {CharacterRule::RuleCapitalisedName, u"Jo ", 3, u' ', 0},
        {CharacterRule::RuleCapitalisedName, u"Jo ", 3, u'\u00e9', u'\u00c9'}, // letters beyond ASCII
        {CharacterRule::RuleCapitalisedName, u"O", 1, u'\'', u'\''},
        {CharacterRule::RuleCapitalisedName, u"O'b", 3, u'\'', 0},
        {CharacterRule::RuleCapitalisedName, u"Jo", 2, u'7', 0},
        {CharacterRule::RuleCapitalisedName, u"Jo", 2, 0xD83D, 0}, // half of a pair is no letter
        {CharacterRule::RuleMailAddress, u"a", 1, u'@', u'@'},
        {CharacterRule::RuleMailAddress, u"a@b", 3, u'@', 0},
        {CharacterRule::RuleMailAddress, u"", 0, u'.', u'.'},
        {CharacterRule::RuleMailAddress, u"ab", 1, u'.', u'.'},
        {CharacterRule::RuleMailAddress, u"a.b", 1, u'.', 0},
        {CharacterRule::RuleMailAddress, u"a", 1, u'+', u'+'},
        {CharacterRule::RuleMailAddress, u"a", 1, u' ', 0},
    };
    // One field serves all rows, as CheckCharacter gets the text as an argument and takes the rule
    // and the selection from the field.
    InputField* field = NewField();
    for (const Case& c : cases)
    {
        field->validation = c.rule;
        field->anchorPos = c.anchor;
        field->focusPos = c.focus;
        System::String* text = System::String::New(c.text, static_cast<int32_t>(std::char_traits<char16_t>::length(c.text)));
        // Compared as integers so that a failure prints character codes.
        EXPECT_EQ(static_cast<int>(field->CheckCharacter(text, c.index, c.ch)), static_cast<int>(c.answer))
            << static_cast<int>(c.rule) << " '" << text->ToUtf8() << "' " << c.index << " " << static_cast<int>(c.ch);
    }
}

TEST_F(InputFieldSuite, TheCallbackReplacesTheRuleAlsoOnADisabledField)
{
    InputField* field = NewField();
    field->validation = CharacterRule::RuleSignedInteger;
    field->set_enabled(false);
    EXPECT_EQ(field->CheckCharacter(Str(""), 0, u'x'), u'x'); // a disabled field's rule lets everything in
    // The callback moves a character up by one for the first two places and refuses the rest: 'a'
    // becomes 'b', 'b' becomes 'c', then 'c' and 'd' are offered at index 2 and dropped. The field
    // is still disabled, so unlike the rule the callback is used in that state as well.
    field->set_onValidateInput(VortanDelegateForCallable<CharacterCheck, char16_t, System::String*, int32_t, char16_t>(
        [](System::String*, int32_t index, char16_t c) -> char16_t { return index < 2 ? static_cast<char16_t>(c + 1) : 0; }));
    field->set_currentText(Str("abcd"));
    EXPECT_EQ(Utf8(field->get_currentText()), "bc");
}

// --- 17.142: display, caret and selection -----------------------------------------------------------------
TEST_F(InputFieldSuite, AOneLineFieldScrollsSoTheCaretEndsTheWindowAtTheLeftmostCharacterThatFits)
{
    const char* text = "the quick brown fox jumps over the lazy dog";
    InputField* field = NewField(text, Vector2(120.0f, 30.0f));
    StartEditing(field);
    // Select all leaves the focus at 0, so the window begins at the start of the text although the
    // anchor is at its end.
    EXPECT_EQ(field->windowStart, 0);
    Key(field, 279); // end
    const int32_t length = field->TextLength();
    EXPECT_EQ(field->windowEnd, length);
    // From the layout of the whole text: the characters that fit left of the caret.
    auto* characters = field->layoutGenerator->get_characters();
    float width = 0.0f;
    int32_t start = length;
    // Steps left from the end as long as the next character still fits into the field's width of
    // 120. The index it stops at is the leftmost character that can be shown with the caret at the
    // right edge.
    while (start > 0 && width + characters->get_Item(start - 1).charWidth <= 120.0f)
        width += characters->get_Item(--start).charWidth;
    // Guards the test itself: if the whole text fitted, nothing would scroll and the checks below
    // would prove nothing.
    EXPECT_GT(start, 0);
    EXPECT_EQ(field->windowStart, start);
    EXPECT_EQ(Utf8(m_View->GetContent()), std::string(text).substr(static_cast<size_t>(start)));
    Key(field, 278); // home scrolls back
    EXPECT_EQ(field->windowStart, 0);
    EXPECT_EQ(Utf8(m_View->GetContent()).front(), 't');
}

TEST_F(InputFieldSuite, MaskedTextShowsMaskCharactersAndAnEmptyTextShowsTheHint)
{
    InputField* field = NewField("abc");
    Node* hintObject = NewRectObject("hint", Vector2(0.0f, 0.0f), Vector2(100.0f, 30.0f));
    hintObject->AddComponentOfType<Api::CanvasRenderer>();
    auto* hint = hintObject->AddComponentOfType<PlainGraphic>();
    field->set_emptyHint(hint);
    field->set_inputType(InputEntryKind::MaskedEntry);
    // The entry kind is followed by an explicit refresh of the view; the mask character and the
    // text further down update it by themselves.
    field->ForceRefreshLabel();
    EXPECT_EQ(Utf8(m_View->GetContent()), "***");
    EXPECT_FALSE(hint->get_enabled());
    field->set_asteriskChar(u'#');
    EXPECT_EQ(Utf8(m_View->GetContent()), "###");
    // Emptying the text turns the hint on and brings both ends of the visible window back to 0.
    field->set_currentText(Str(""));
    EXPECT_TRUE(hint->get_enabled());
    EXPECT_EQ(field->windowStart, 0);
    EXPECT_EQ(field->windowEnd, 0);
}

TEST_F(InputFieldSuite, TheCaretQuadStandsAtTheGeneratorsCursorAndASelectionCoversItsCharacters)
{
    InputField* field = NewField("hello world", Vector2(300.0f, 30.0f));
    // A rate of 0 gives a caret that is always shown, so a frame cannot happen to fall into the
    // dark half of a blink.
    field->set_blinkRate(0.0f);
    StartEditing(field);
    field->anchorPos = field->focusPos = 5;
    // The ends were written directly to the members, which does not refresh anything, so the label
    // is rebuilt before the frame draws the caret.
    field->ForceRefreshLabel();
    Frame();
    ASSERT_NE(field->caretRenderer, nullptr);
    EXPECT_EQ(field->caretRenderer->get_gameObject()->get_hideFlags(), Api::HideFlags::DontSave);
    EXPECT_EQ(field->caretRect->GetParent()->GetChild(0), static_cast<Api::Transform*>(field->caretRect)); // behind the text view
    EXPECT_EQ(field->blinkRoutine, nullptr);            // a steady caret runs no routine
    Api::TextGenerator* gen = m_View->GetTextGenerator();
    // Generator positions are in pixels and mesh vertices in the view's own units, so every
    // expected value is divided by this factor.
    const float pixelsPerUnit = m_View->TextPixelsPerUnit();
    const float cursor = gen->get_characters()->get_Item(5).cursorPos.x / pixelsPerUnit;
    const Api::UILineInfo line = gen->get_lines()->get_Item(0);
    auto* vertices = field->caretMesh->GetVertices();
    // A caret is a single quad one unit wide. Corners 0 and 1 are its lower left and lower right,
    // and corner 2 lies on the top edge of the line.
    ASSERT_EQ(vertices->Length(), 4);
    EXPECT_NEAR(vertices->Data()[0].x, cursor, 1e-3f);
    EXPECT_NEAR(vertices->Data()[1].x, cursor + 1.0f, 1e-3f);
    EXPECT_NEAR(vertices->Data()[2].y, line.topY / pixelsPerUnit, 1e-3f);
    EXPECT_NEAR(vertices->Data()[0].y, (line.topY - static_cast<float>(line.height)) / pixelsPerUnit, 1e-3f);

    field->focusPos = 11; // "world" selected
    // A direct write to focusPos does not tell the field to redraw, so the caret mesh has to be
    // marked by hand.
    field->MarkCaretDirty();
    Frame();
    vertices = field->caretMesh->GetVertices();
    ASSERT_EQ(vertices->Length(), 4);
    // The selection runs from 5 up to but not including 11, so its right edge is the right side of
    // character 10. On one line this is still one quad, now as wide as the selected characters.
    const Api::UICharInfo last = gen->get_characters()->get_Item(10);
    EXPECT_NEAR(vertices->Data()[0].x, cursor, 1e-3f);
    EXPECT_NEAR(vertices->Data()[1].x, (last.cursorPos.x + last.charWidth) / pixelsPerUnit, 1e-3f);
    field->EndEditing();
    Frame();
    EXPECT_EQ(field->caretMesh->GetVertices()->Length(), 0); // not editing: an empty mesh
}

TEST_F(InputFieldSuite, ManyLineQueriesMoveByLineAndMapPointsOnTheGeneratorsLayout)
{
    InputField* field = NewField("first line\nsecond\nthird line", Vector2(300.0f, 200.0f), InputLineMode::ManyLinesEnterBreaks);
    StartEditing(field);
    // Index 14 lies on the second line, whose first character is 11.
    field->anchorPos = field->focusPos = 14; // "seco|nd"
    Key(field, 273); // up: the first character of line 0 at or right of that x
    Api::TextGenerator* gen = field->layoutGenerator;
    auto* characters = gen->get_characters();
    const float x = characters->get_Item(14).cursorPos.x;
    int32_t expected = 0;
    // Finds the first character that does not lie left of x. The loop needs no bound, because
    // character 14 itself ends it at the latest.
    while (characters->get_Item(expected).cursorPos.x < x)
        ++expected;
    EXPECT_EQ(field->focusPos, expected);
    // The first press returns from the first line to the second, the next one reaches the third.
    Key(field, 274);
    Key(field, 274); // down twice: onto the third line
    EXPECT_EQ(InputField::LineOfChar(field->focusPos, gen), 2);
    Key(field, 274); // down on the last line: the end
    EXPECT_EQ(field->focusPos, field->TextLength());

    // Points: left of the first character maps to it; below the last line to the visible count.
    Key(field, 278);
    Frame(); // the view lays out what it shows
    Api::TextGenerator* view = m_View->GetTextGenerator();
    const float pixelsPerUnit = m_View->TextPixelsPerUnit();
    // Points are resolved on the view's layout, whereas the key moves above were checked on the
    // layout generator, so the line records come from a different object here.
    const Api::UILineInfo second = view->get_lines()->get_Item(1);
    // Y grows upwards, so half the height is taken away from the top to land in the middle of the
    // line.
    const float midSecond = (second.topY - static_cast<float>(second.height) * 0.5f) / pixelsPerUnit;
    const float left = view->get_characters()->get_Item(second.startCharIdx).cursorPos.x / pixelsPerUnit;
    EXPECT_EQ(field->IndexAtPoint(Vector2(left - 20.0f, midSecond)), second.startCharIdx);
    EXPECT_EQ(field->IndexAtPoint(Vector2(left, -1000.0f)), view->get_characterCountVisible());
}

TEST_F(InputFieldSuite, LoneSurrogatesAndZeroUnitsReachTheGeneratorOneForOne)
{
    // A zero in the middle and surrogates without partners, which a converting or zero-terminated
    // path would cut or replace.
    const char16_t units[] = {u'a', 0xD800, u'b', 0, u'c', 0xDC00};
    InputField* field = NewField();
    // The length is passed explicitly; a string that ended at the first zero would hold three
    // units.
    field->set_currentText(System::String::New(units, 6));
    field->set_blinkRate(0.0f);
    StartEditing(field);
    // The caret goes behind the last unit, which needs a seventh record with a position from the
    // generator.
    field->anchorPos = field->focusPos = 6;
    field->ForceRefreshLabel();
    Frame();
    EXPECT_EQ(m_View->GetContent()->Length(), 6);
    // One record per unit plus the end: the caret after the last unit has a place.
    EXPECT_EQ(field->layoutGenerator->get_characterCountVisible(), 6);
    EXPECT_EQ(m_View->GetTextGenerator()->get_characterCountVisible(), 6);
    // Four vertices show that the caret was drawn, so its index was within the generator's
    // records.
    EXPECT_EQ(field->caretMesh->GetVertices()->Length(), 4);
}

TEST_F(InputFieldSuite, TheCaretBlinksOnUnscaledTime)
{
    InputField* field = NewField("abc");
    field->set_blinkRate(1.0f); // half a second on, half off
    StartEditing(field);
    EXPECT_NE(field->blinkRoutine, nullptr);
    // Stops scaled time. A routine that waited on it would never switch the caret off again.
    m_Clock.time->SetTimeScale(0.0f);
    std::vector<bool> shown;
    // Twenty frames of 0.05 s make one second, a full blink at this rate, so the dark half must
    // show up among them.
    for (int i = 0; i < 20; ++i)
    {
        Frame();
        shown.push_back(field->caretShown);
    }
    // 0.05 s frames: ten frames on, ten off, whatever the time scale.
    EXPECT_NE(std::find(shown.begin(), shown.end(), false), shown.end());
    EXPECT_EQ(shown.front(), true);
    field->EndEditing();
    // The routine ends itself on a later step after editing stops, so it gets two frames before
    // the check.
    Frames(2);
    EXPECT_EQ(field->blinkRoutine, nullptr);
}

// --- 17.143: activation -----------------------------------------------------------------------------------
TEST_F(InputFieldSuite, APressWhileEditingPlacesTheCaretAndTheStartingPressKeepsTheSelectAll)
{
    InputField* field = NewField("abcdef", Vector2(300.0f, 30.0f));
    PointerEventRecord* press = NewPointer(field->get_gameObject());
    // Screen point of the view's local x for character 3 (overlay canvas: local (0,0) at the centre).
    EXPECT_EQ(EngineApiTests::Raised([&] { field->Pressed(press); }), "nothing");
    // A press on an idle field only asks for activation; the sync below performs it and selects
    // everything.
    EXPECT_TRUE(field->activateNextUpdate);
    field->KeyboardSync();
    ASSERT_TRUE(field->get_editing());
    EXPECT_EQ(field->anchorPos, 6);
    EXPECT_EQ(field->focusPos, 0);
    EXPECT_EQ(m_System->get_currentSelection(), field->get_gameObject());
    Frame(); // the view lays out what it shows

    Api::TextGenerator* gen = m_View->GetTextGenerator();
    const float pixelsPerUnit = m_View->TextPixelsPerUnit();
    const Api::UICharInfo third = gen->get_characters()->get_Item(3);
    // A quarter of the way into character 3 is nearer to its left edge than to its right one, so
    // the caret belongs at 3 and not at 4.
    const Vector2 local((third.cursorPos.x + 0.25f * third.charWidth) / pixelsPerUnit, 0.0f);
    const Vector3 world = m_View->get_transform()->TransformPoint(Vector3(local.x, local.y, 0.0f));
    // World and screen coordinates agree on this canvas, so the position is used without a camera.
    press->screenPoint = Vector2(world.x, world.y);
    EXPECT_EQ(EngineApiTests::Raised([&] { field->Pressed(press); }), "nothing");
    // This press finds the field already editing, so it places the caret and drops the selection
    // instead of selecting everything again.
    EXPECT_EQ(field->anchorPos, 3);
    EXPECT_EQ(field->focusPos, 3);
    EXPECT_TRUE(press->IsConsumed());
}

TEST_F(InputFieldSuite, DisablingWhileEditingEndsEditingAndRaisesSubmitFirst)
{
    InputField* field = NewField("kept");
    StartEditing(field);
    field->set_enabled(false);
    EXPECT_FALSE(field->get_editing());
    // The submit carries the text as it stood when the field was switched off.
    EXPECT_EQ(Submits(), std::vector<std::string>{"kept"});
    // Disabling also lets go of the caret mesh, unlike EndEditing, which leaves an empty one in
    // place.
    EXPECT_EQ(field->caretMesh, nullptr);
}

TEST_F(InputFieldSuite, ThePressedLookShowsOnceThenTheFieldStaysHighlighted)
{
    InputField* field = NewField("abc");
    field->ApplyState(InteractionState::StatePressed, true);
    EXPECT_TRUE(field->pressedLookDone);
    ExpectColor(Shown(field), field->colors.pressedColor, "pressed");
    // Once the pressed look has been shown, the normal state is drawn in the highlighted colour,
    // until the end of an editing session resets the flag.
    field->ApplyState(InteractionState::StateNormal, true);
    ExpectColor(Shown(field), field->colors.highlightedColor, "highlighted after the press");
    StartEditing(field);
    field->EndEditing();
    EXPECT_FALSE(field->pressedLookDone);
}

TEST_F(InputFieldSuite, WithoutAnEventSystemEditingDoesNotBegin)
{
    InputField* field = NewField("abc");
    // The active system is a static, so it is saved here and put back at the end. The checks in
    // between are EXPECTs, which do not return early and cannot skip that step.
    EventSystem* active = EventSystem::get_ActiveSystem();
    EventSystem::set_ActiveSystem(nullptr);
    field->ActivateEditing();
    field->KeyboardSync();
    EXPECT_FALSE(field->get_editing());
    // The request is dropped and not kept for later: editing must not begin by itself once an
    // event system appears.
    EXPECT_FALSE(field->activateNextUpdate);
    EventSystem::set_ActiveSystem(active);
}

// --- 17.143: the on-screen keyboard (this player answers as the phone: the keyboard is supported) -------
namespace
{
class KeyboardFieldSuite : public InputFieldSuite
{
protected:
    void TearDown() override
    {
        InputFieldSuite::TearDown();
        // The delegate is one shared instance that would carry its state into the next test. It is
        // asked for first, because Destroy is meant for an instance that was created.
        if (KeyboardDelegate::Exists())
            KeyboardDelegate::Destroy();
    }
    InputField* NewKeyboardField(const char* text, InputLineMode mode = InputLineMode::OneLine)
    {
        // Uses the plain field type, since InPlaceField answers that it edits in place and would
        // not open a keyboard.
        return NewFieldOf<InputField>(text, Vector2(200.0f, 60.0f), mode);
    }
    // Editing begins at the late update after the activation; the keyboard opens with the text.
    Api::TouchScreenKeyboard* Open(InputField* field)
    {
        field->ActivateEditing();
        field->KeyboardSync();
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_TRUE(field->get_editing());
        EXPECT_NE(field->keyboard, nullptr);
        ShowPendingKeyboard(); // as the shell's repaint does
        // Callers keep this pointer, as the field clears its own one when it lets go of the
        // keyboard and tests read the keyboard after that.
        return field->keyboard;
    }
};
} // namespace

TEST_F(KeyboardFieldSuite, TheKeyboardOpensWithTheFieldsTextAndSettingsAndTheCaretAtTheEnd)
{
    InputField* field = NewKeyboardField("hello");
    field->set_contentKind(InputContentKind::SecretDigits);
    // Both the kind and the text are set before opening, as the keyboard takes its text and traits
    // from the field at that moment.
    field->set_currentText(Str("123"));
    Api::TouchScreenKeyboard* keyboard = Open(field);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(Utf8(keyboard->get_text()), "123");
    // With a keyboard the caret starts at the end of the text, whereas editing in place begins
    // with everything selected.
    EXPECT_EQ(field->anchorPos, 3);
    EXPECT_EQ(field->focusPos, 3);
    EXPECT_TRUE(KeyboardDelegate::Instance().TextField().traits.secureTextEntry);
    EXPECT_EQ(KeyboardDelegate::Instance().TextField().traits.keyboardType, 4);
    EXPECT_EQ(KeyboardDelegate::Instance().TextField().traits.autocorrectionType, 1) << "masked entry: no correction";
}

TEST_F(KeyboardFieldSuite, TheKeyboardsTextIsMirroredThroughTheRuleAndTheLimitAndWrittenBack)
{
    InputField* field = NewKeyboardField("");
    field->validation = CharacterRule::RuleLettersDigits;
    field->set_characterLimit(5);
    Api::TouchScreenKeyboard* keyboard = Open(field);
    keyboard->set_text(Str("ab-cdefgh"));
    // Text put into the keyboard reaches the field at the next sync, not when it is set.
    field->KeyboardSync();
    // Here the limit counts characters that were kept: '-' is refused and costs nothing, so five
    // letters arrive. Assigning the same text to the field directly would count the '-' and stop
    // at "abcd".
    EXPECT_EQ(Utf8(field->get_currentText()), "abcde");
    // The filtered text goes back to the keyboard, so both sides hold the same string and the next
    // sync finds no difference.
    EXPECT_EQ(Utf8(keyboard->get_text()), "abcde");
    EXPECT_EQ(field->anchorPos, 5);
    EXPECT_EQ(Changes(), std::vector<std::string>{"abcde"});
    // Text from outside with a lone surrogate and a control character goes through the same rule.
    const char16_t typed[] = {u'x', 0xD800, 1, u'y'};
    // The lone surrogate and the control character are both refused by the rule, which leaves 'x'
    // and 'y'.
    keyboard->set_text(System::String::New(typed, 4));
    field->KeyboardSync();
    EXPECT_EQ(Utf8(field->get_currentText()), "xy");
}

TEST_F(KeyboardFieldSuite, AReadOnlyFieldUndoesTheKeyboardsTyping)
{
    InputField* field = NewKeyboardField("fixed");
    field->set_isReadOnly(true);
    Api::TouchScreenKeyboard* keyboard = Open(field);
    keyboard->set_text(Str("fixedxyz"));
    field->KeyboardSync();
    // The field wins: its text is written over what was typed, and no change event is raised.
    EXPECT_EQ(Utf8(keyboard->get_text()), "fixed");
    EXPECT_EQ(Utf8(field->get_currentText()), "fixed");
    EXPECT_TRUE(Changes().empty());
}

TEST_F(KeyboardFieldSuite, ALineFeedOfAnEnterSubmitsFieldEndsEditingWithTheTextBeforeIt)
{
    InputField* field = NewKeyboardField("", InputLineMode::ManyLinesEnterSubmits);
    Api::TouchScreenKeyboard* keyboard = Open(field);
    // A carriage return counts as a line feed here. What stands before it becomes the text, the
    // rest is dropped, and the same sync submits and closes the keyboard.
    keyboard->set_text(Str("first\rsecond"));
    field->KeyboardSync();
    EXPECT_FALSE(field->get_editing());
    EXPECT_EQ(Utf8(field->get_currentText()), "first");
    EXPECT_EQ(Utf8(keyboard->get_text()), "first");
    EXPECT_EQ(Submits(), std::vector<std::string>{"first"});
    EXPECT_EQ(field->keyboard, nullptr);

    // The text submitted by the line feed keeps the limit as well.
    field->set_characterLimit(3);
    keyboard = Open(field);
    // The text is first cut at the line feed to "abcdef" and then by the limit to "abc".
    keyboard->set_text(Str("abcdef\nxyz"));
    field->KeyboardSync();
    EXPECT_EQ(Utf8(field->get_currentText()), "abc");
}

TEST_F(KeyboardFieldSuite, CancelingRestoresTheTextRaisesTheChangeThenSubmits)
{
    InputField* field = NewKeyboardField("old");
    Api::TouchScreenKeyboard* keyboard = Open(field);
    // Typing goes through the delegate, as from the shell, and is appended to the text the
    // keyboard was opened with.
    ASSERT_TRUE(KeyboardDelegate::Instance().TypeText("er"));
    field->KeyboardSync();
    EXPECT_EQ(Utf8(field->get_currentText()), "older");
    ASSERT_TRUE(KeyboardDelegate::Instance().PressKey("escape"));
    EXPECT_TRUE(keyboard->get_wasCanceled());
    // The cancel is noticed at this sync. The original text comes back first and raises a change,
    // then the submit carries the restored text.
    field->KeyboardSync();
    EXPECT_FALSE(field->get_editing());
    EXPECT_TRUE(field->get_editCanceled());
    EXPECT_EQ(Utf8(field->get_currentText()), "old");
    EXPECT_EQ(Changes(), (std::vector<std::string>{"older", "old"}));
    EXPECT_EQ(Submits(), std::vector<std::string>{"old"});
}

TEST_F(KeyboardFieldSuite, AFieldLetsGoOfItsKeyboardWhenDisabledEvenWhenNotInteractive)
{
    InputField* field = NewKeyboardField("text");
    Api::TouchScreenKeyboard* keyboard = Open(field);
    field->SetCanInteract(false); // leaves the selection: editing ends but keeps the keyboard
    EXPECT_FALSE(field->get_editing());
    EXPECT_NE(field->keyboard, nullptr);
    // Releasing the keyboard must not depend on editing still being active, or a field switched
    // off in this state would leave it open.
    field->set_enabled(false);
    EXPECT_EQ(field->keyboard, nullptr);
    EXPECT_FALSE(keyboard->get_active());
    field->set_enabled(true);
    field->KeyboardSync(); // nothing left to read
    EXPECT_FALSE(field->get_editing());
}

TEST_F(InputFieldSuite, ACompositionIsShownAtTheCaretButStaysOutOfTheText)
{
    InputField* field = NewField("ab");
    StartEditing(field);
    field->anchorPos = field->focusPos = 1;
    // No input module is active here, so the field reads the composition from the input manager.
    m_Input->SetCompositionString("KA");
    Key(field, 0); // a key without a character while composing refreshes the label
    EXPECT_EQ(Utf8(m_View->GetContent()), "aKAb");
    EXPECT_EQ(Utf8(field->get_currentText()), "ab");
    // The caret sits at 1 in the text and the composition adds its two characters, which gives 3.
    // The stored ends do not move, as the check on anchorPos below confirms.
    EXPECT_EQ(field->get_cursorIndex(), 3);
    field->set_cursorIndex(0); // ignored while composing
    EXPECT_EQ(field->anchorPos, 1);
    m_Input->SetCompositionString("");
    // A mode the field did not choose, so a reset at the end of editing would be noticed.
    m_Input->SetIMECompositionMode(2);
    field->EndEditing();
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 2) << "without an input source the mode is left as it is";
}

TEST_F(InputFieldSuite, ADragOutsideAOneLineFieldGrowsTheSelectionEveryTwentiethOfASecond)
{
    InputField* field = NewField("the quick brown fox jumps over the lazy dog", Vector2(120.0f, 30.0f));
    StartEditing(field);
    // Replaces the select all by a caret at the start, where the window has room to scroll right.
    field->anchorPos = field->focusPos = 0;
    field->ForceRefreshLabel();
    Frame();
    PointerEventRecord* drag = NewPointer(field->get_gameObject());
    // Local x 200 lies well outside a view that is 120 wide.
    const Vector3 outside = m_View->get_transform()->TransformPoint(Vector3(200.0f, 0.0f, 0.0f));
    drag->screenPoint = Vector2(outside.x, outside.y);
    field->DragStarted(drag);
    field->Dragged(drag);
    EXPECT_TRUE(drag->IsConsumed());
    // Taken after the first drag call, so a jump made by the call itself is not counted as
    // scrolling.
    const int32_t start = field->focusPos;
    EXPECT_EQ(field->anchorPos, 0);
    // Four frames add up to 0.2 s, about four steps of one character. One step more or less is
    // allowed, since a step may fall on either side of a frame.
    Frames(4); // 0.05 s each
    EXPECT_GE(field->focusPos - start, 3);
    EXPECT_LE(field->focusPos - start, 5);
    field->DragEnded(drag);
    // Gives the scrolling routine time to see the end of the drag before the resting position is
    // read.
    Frames(2);
    const int32_t stopped = field->focusPos;
    Frames(3);
    EXPECT_EQ(field->focusPos, stopped) << "the scroll ends with the drag";
    EXPECT_EQ(field->anchorPos, 0);
}

TEST_F(InputFieldSuite, AKeyOrAPointWithoutATextViewIsANullReferenceNotACrash)
{
    InputField* field = NewField("abc");
    field->set_textView(nullptr);
    InputEvent event(0);
    event.type = kKeyDown;
    event.character = u'x';
    ASSERT_TRUE(GetInputEventQueue()->Push(event));
    // ProcessKeyEvent is called directly, without the tick that would fetch the event, so it is
    // moved into the field's scratch event by hand.
    ASSERT_TRUE(Api::Event::PopEvent(field->eventScratch));
    const std::string key = EngineApiTests::Raised([&] { field->ProcessKeyEvent(field->eventScratch); });
    // Looks for the exception's name at position 0, that is as a prefix, because the message that
    // follows it is not of interest.
    EXPECT_EQ(key.rfind("System.NullReferenceException", 0), 0u) << key;
    const std::string point = EngineApiTests::Raised([&] { field->IndexAtPoint(Vector2(0.0f, 0.0f)); });
    EXPECT_EQ(point.rfind("System.NullReferenceException", 0), 0u) << point;
    // The failed key must not leave a half-made edit behind.
    EXPECT_EQ(Utf8(field->get_currentText()), "abc");
}

TEST_F(InputFieldSuite, TheFieldAsksForTheSizeOfItsWholeText)
{
    InputField* field = NewField("a field of some width", Vector2(80.0f, 30.0f));
    // The view shows the window that fits; the field asks for the whole text.
    EXPECT_GT(field->get_desiredWidth(), 80.0f);
    // The view asks for the width of the cut text it holds, so it must ask for less than the
    // field.
    EXPECT_GT(field->get_desiredWidth(), m_View->get_desiredWidth());
    // Wide enough for everything, the view shows the whole text and asks as much as the field.
    VortanAs<Api::RectTransform>(m_View->get_transform())->set_sizeDelta(Vector2(400.0f, 30.0f));
    // Resizing alone does not choose a new window of text; the refresh does.
    field->ForceRefreshLabel();
    EXPECT_EQ(Utf8(m_View->GetContent()), "a field of some width");
    EXPECT_FLOAT_EQ(field->get_desiredWidth(), m_View->get_desiredWidth());
    EXPECT_EQ(field->get_sizePriority(), 1);
    field->set_textView(nullptr);
    // Without a view there is nothing to measure, and the answer is 0 instead of an exception.
    EXPECT_EQ(field->get_desiredWidth(), 0.0f);
}

TEST_F(InputFieldSuite, CompositionRunsThroughTheActiveModulesInputSource)
{
    Node* events = m_System->get_gameObject();
    auto* source = events->AddComponentOfType<ScriptedSource>();
    auto* module = events->AddComponentOfType<StandaloneInputModule>();
    // The field finds its source through the event system's active module, so both links are set
    // before editing begins.
    module->defaultInput = source;
    m_System->activeModule = module;
    InputField* field = NewField("ab");
    field->set_blinkRate(0.0f);
    StartEditing(field);
    EXPECT_EQ(source->mode, Api::IMECompositionMode::On) << "editing in place turns composition on";
    field->anchorPos = field->focusPos = 2;
    source->composition = Str("xy");
    field->ForceRefreshLabel();
    // The composition is shown at the caret, behind "ab", as part of the label.
    EXPECT_EQ(Utf8(m_View->GetContent()), "abxy");
    Frame(); // the caret is drawn after the composition and tells the source where
    Api::TextGenerator* gen = m_View->GetTextGenerator();
    // Two characters of text and two of composition put the cursor at character 4.
    const float afterComposition = gen->get_characters()->get_Item(4).cursorPos.x / m_View->TextPixelsPerUnit();
    EXPECT_NEAR(source->cursor.x, afterComposition, 1e-3f);
    // Cleared before editing ends, so the last check concerns the mode alone.
    source->composition = System::String::Empty();
    field->EndEditing();
    EXPECT_EQ(source->mode, Api::IMECompositionMode::Auto);
    // Unhooks the module from the event system before the fixture is torn down.
    m_System->activeModule = nullptr;
}
