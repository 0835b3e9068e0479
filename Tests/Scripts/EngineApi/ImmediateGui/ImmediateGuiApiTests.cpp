// The immediate-mode GUI's script classes without drawing: events, styles and their parts, skins,
// the GUI pass calls and the field state record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/ImmediateGui/GUIPassTest.h"

namespace Api = TavixEngine;
using EngineApiTests::Raised;
using EngineApiTests::Text;

namespace
{
// Image name under which both test classes below are registered.
constexpr const char* kTestImage = "ImmediateGuiApiTests.dll";

// A class whose GUI method carries the display mask 6, and one whose GUI method carries none.
class TargetedGUI : public System::Object
{
    VORTAN_CLASS(TargetedGUI, System::Object)
public:
    void OnGUI() {}
};

class PlainGUI : public System::Object
{
    VORTAN_CLASS(PlainGUI, System::Object)
public:
    void OnGUI() {}
};
} // namespace

// OnGUI is public in C++ so that the registration can reach it, but its script metadata says
// private; the attribute lookup must therefore find non-public methods too.
VORTAN_CLASS_BEGIN(TargetedGUI, kTestImage, "Game", "TargetedGUI", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
    // PlainGUI registers the same method without this line, which is what separates the expected 6
    // from the expected -1.
    VORTAN_METHOD_ATTRIBUTE(OnGUI, TavixEngine::GUITargetAttribute, 6);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(PlainGUI, kTestImage, "Game", "PlainGUI", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Views the native record behind a script event, letting tests set fields directly. The event must
// not have been cleaned up, because Cleanup sets m_Ptr to null.
InputEvent& Native(Api::Event* event)
{
    return *static_cast<InputEvent*>(event->m_Ptr);
}

// Builds an event by writing straight into its native record. The key code is cut to its low 16
// bits on the way in, as the record's field is narrower than the int parameter.
Api::Event* MakeEvent(int type, int modifiers = 0, int keyCode = 0, Vector2f mouse = Vector2f(0.0f, 0.0f))
{
    Api::Event* event = Api::Event::New(0);
    InputEvent& native = Native(event);
    native.type = type;
    native.modifiers = modifiers;
    native.keyCode = uint16_t(keyCode);
    native.mousePosition = mouse;
    return event;
}

::GUIStyle& Record(Api::GUIStyle* style)
{
    return *static_cast<::GUIStyle*>(style->m_NativePtr);
}

// [[gnu::noinline]] helpers keep the dropped objects off the test's own frame.
[[gnu::noinline]] void ClearStack()
{
    volatile char scratch[16384];
    for (char& byte : const_cast<char(&)[16384]>(scratch))
        byte = 0;
}

// Clears stale stack slots, then collects and runs finalizers three times, since an object let go
// by a finalizer in one round may become collectable in the next.
void Collect()
{
    ClearStack();
    for (int i = 0; i < 3; ++i)
    {
        VortanApiGCCollect();
        VortanApiGCRunPendingFinalizers();
    }
}

// A style reachable only through its normal state: the state is held strongly, the style weakly.
[[gnu::noinline]] void MakeStateOfDroppedStyle(VortanGCHandle& state, VortanGCHandle& style)
{
    Api::GUIStyle* made = VortanNew<Api::GUIStyle>();
    Api::GUIStyleState* normal = made->get_normal();
    // This colour is a marker: the test reads it back through the native record after the
    // collection.
    normal->set_textColor(Api::Color(0.25f, 0.5f, 0.75f, 1.0f));
    state = VortanApiGCHandleNew(normal, false);
    style = VortanApiGCHandleNewWeakRef(made);
}

} // namespace

// --- Event ------------------------------------------------------------------------------------------

TEST(ScriptEvent, NewEventsAndTheirNativeRecords)
{
    Api::Event* event = Api::Event::New(3);
    EXPECT_EQ(event->get_rawType(), 11);
    EXPECT_EQ(event->get_commandName()->ToUtf8(), "");
    // The display passed to New is kept in the record, where it later decides which GUI state the
    // event belongs to.
    EXPECT_EQ(Native(event).displayIndex, 3);
    event->Cleanup();
    event->Cleanup(); // the record is gone: a second clean-up frees nothing
    EXPECT_EQ(event->m_Ptr, nullptr);
    // A cleaned-up event and a null argument fail alike, with a script exception instead of a
    // native crash.
    EXPECT_EQ(Raised([&] { event->get_type(); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([] { Api::Event::PopEvent(nullptr); }), "System.NullReferenceException: GetRef");
}

// Pins down which fields take part in equality and hashing for key, mouse and other events. Events
// that compare equal must also hash equal, so a change to one rule has to be checked against the
// other.
TEST(ScriptEvent, EqualityAndHashRules)
{
    // Key events: modifiers may differ in bit 0x20 only; the key codes decide.
    EXPECT_TRUE(MakeEvent(4, 0x1, 65)->Equals(MakeEvent(4, 0x21, 65)));
    // 0x1 and 0x21 above differ in 0x20 and still match; 0x1 and 0x3 differ in 0x2, which counts.
    EXPECT_FALSE(MakeEvent(4, 0x1, 65)->Equals(MakeEvent(4, 0x3, 65)));
    EXPECT_FALSE(MakeEvent(4, 0, 65)->Equals(MakeEvent(4, 0, 66)));
    // Same key, but types 4 and 5 differ, and the type is compared as well.
    EXPECT_FALSE(MakeEvent(4, 0, 65)->Equals(MakeEvent(5, 0, 65)));
    // Mouse events compare positions; other events are equal only to themselves.
    EXPECT_TRUE(MakeEvent(0, 0, 0, Vector2f(3, 4))->Equals(MakeEvent(0, 0, 0, Vector2f(3, 4))));
    EXPECT_FALSE(MakeEvent(0, 0, 0, Vector2f(3, 4))->Equals(MakeEvent(0, 0, 0, Vector2f(3, 5))));
    Api::Event* repaint = MakeEvent(7);
    EXPECT_FALSE(repaint->Equals(MakeEvent(7)));
    EXPECT_TRUE(repaint->Equals(repaint));
    EXPECT_FALSE(repaint->Equals(nullptr));
    // An object of another class gives false instead of a cast error.
    EXPECT_FALSE(repaint->Equals(Text("Repaint")));

    // Only the key code's low 16 bits count; a mouse event hashes its position times 37.
    Api::Event* wide = MakeEvent(4, 0, 65);
    // 65601 is 65536 + 65, so its low 16 bits are 65 and the hash must match that of key code 65.
    Native(wide).keyCode = uint16_t(65601);
    EXPECT_EQ(wide->GetHashCode(), MakeEvent(4, 0, 65)->GetHashCode());
    // Multiplication binds tighter than the bitwise or: 65 * 37 = 2405, and 2405 | 2 = 2407.
    EXPECT_EQ(MakeEvent(4, 2, 65)->GetHashCode(), 65 * 37 | 2);
    // The product is taken in unsigned arithmetic, where overflow wraps; a signed product could
    // overflow, which C++ leaves undefined.
    EXPECT_EQ(MakeEvent(0, 0, 0, Vector2f(3, 4))->GetHashCode(), int32_t(uint32_t(Api::Vector2(3, 4).GetHashCode()) * 37u));
    // Type 7 adds neither a key code nor a position, so 37 is left. It is odd, so or-ing in
    // modifier 1 still gives 37.
    EXPECT_EQ(MakeEvent(7, 1)->GetHashCode(), 37 | 1);

    // The negative types catch a check that tests just an upper limit, as -1 and -7 would pass for
    // mouse types there.
    for (int type : {-1, -7, 4, 7})
        EXPECT_FALSE(MakeEvent(type)->get_isMouse()) << type;
    for (int type : {0, 3})
        EXPECT_TRUE(MakeEvent(type)->get_isMouse()) << type;
}

TEST(ScriptEvent, TextForms)
{
    // An event that is neither key nor command prints as its type number alone.
    EXPECT_EQ(MakeEvent(7)->ToString()->ToUtf8(), "7");
    Api::Event* key = MakeEvent(4, 1, 97);
    EXPECT_NE(key->ToString()->ToUtf8().find("97"), std::string::npos);
    Native(key).character = 'a';
    // The key code and the character 'a' are both 97, so the label has to be part of the search
    // text to tell them apart.
    EXPECT_NE(key->ToString()->ToUtf8().find("Character:97"), std::string::npos);
    Api::Event* command = MakeEvent(14);
    Native(command).SetText("Copy");
    EXPECT_NE(command->ToString()->ToUtf8().find("\"Copy\""), std::string::npos);
}

TEST_F(GUIPassTest, TheMasterEventIsMadeOnceAndMadeCurrentForTheDisplay)
{
    Api::Event* master = Api::Event::s_MasterEvent;
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(Api::Event::get_current(), master);
    EXPECT_EQ(GetGUIState(0)->event, master->m_Ptr);
    // The same master event moves to display 2: its display index is rewritten and state 2 now
    // reads its record, with no second event made.
    Api::Event::Internal_MakeMasterEventCurrent(2);
    EXPECT_EQ(Api::Event::s_MasterEvent, master);
    EXPECT_EQ(Native(master).displayIndex, 2);
    EXPECT_EQ(GetGUIState(2)->event, master->m_Ptr);
    // The master event is static and outlives this test, so it goes back to display 0 for the
    // tests that follow.
    Api::Event::Internal_MakeMasterEventCurrent(0);
}

// An event a state still reads leaves the state with an event of its own when it is cleaned up.
TEST_F(GUIPassTest, CleaningUpACurrentEventGivesTheStateItsOwnBack)
{
    Api::Event* event = Api::Event::New(1);
    // The call gets nothing but the record, so the record's display index, 1, picks the state that
    // receives it.
    Api::Event::Internal_SetNativeEvent(event->m_Ptr);
    EXPECT_EQ(GetGUIState(1)->event, event->m_Ptr);
    event->Cleanup();
    ASSERT_NE(GetGUIState(1)->event, nullptr);
    // The state owns the replacement, so the event's clean-up leaves no dangling pointer. Type 11
    // shows that it is a fresh record and not a copy of a used one.
    EXPECT_TRUE(GetGUIState(1)->ownsEvent);
    EXPECT_EQ(GetGUIState(1)->event->type, 11);
}

// --- GUIStyle ---------------------------------------------------------------------------------------

TEST(ScriptGUIStyle, DefaultsAndPlainProperties)
{
    Api::GUIStyle* style = VortanNew<Api::GUIStyle>();
    EXPECT_TRUE(style->get_richText());
    EXPECT_TRUE(style->get_stretchWidth());
    EXPECT_FALSE(style->get_stretchHeight());
    EXPECT_EQ(style->GetFontInternal(), nullptr);
    // A null font is accepted and reads back as null.
    style->SetFontInternal(nullptr);
    EXPECT_EQ(style->get_font(), nullptr);
    style->set_name(Text("Heading"));
    style->set_fixedWidth(12.5f);
    style->set_contentOffset(Api::Vector2(1.0f, -2.0f));
    EXPECT_EQ(style->get_name()->ToUtf8(), "Heading");
    EXPECT_EQ(Record(style).m_FixedWidth, 12.5f);
    EXPECT_EQ(style->get_contentOffset().y, -2.0f);
    EXPECT_EQ(style->ToString()->ToUtf8(), "GUIStyle 'Heading'");

    Api::GUIStyle* copy = Api::GUIStyle::NewCopy(style);
    EXPECT_EQ(copy->get_name()->ToUtf8(), "Heading");
    // The copy has a native record of its own, so changing or finalizing one style does not touch
    // the other.
    EXPECT_NE(copy->m_NativePtr, style->m_NativePtr);
    EXPECT_EQ(Raised([] { Api::GUIStyle::NewCopy(nullptr); }), "System.NullReferenceException: GetRef");
    // The record has eight states and four offsets; an index outside is refused.
    void* state = nullptr;
    // Valid state indexes run from 0 to 7, so 8 is the first one outside. Searching backwards from
    // position 0 can match at the start alone, which makes this a prefix test that leaves the rest
    // of the message open.
    EXPECT_EQ(Raised([&] { Api::GUIStyle::INTERNAL_CALL_GetStyleStatePtr(style, 8, state); }).rfind("System.ArgumentException", 0), 0u);
    // The offset pointer is a valid one, so the index -1 is the sole reason for the refusal.
    EXPECT_EQ(Raised([&] { style->AssignRectOffset(-1, style->GetRectOffsetPtr(0)); }).rfind("System.ArgumentException", 0), 0u);
}

TEST(ScriptGUIStyle, StatesAndOffsetsAreCachedAndAssignmentsCopy)
{
    Api::GUIStyle* style = VortanNew<Api::GUIStyle>();
    // The script wrapper for a state is not made until its getter is first called; later calls
    // return the same object.
    EXPECT_EQ(style->m_Normal, nullptr);
    Api::GUIStyleState* normal = style->get_normal();
    EXPECT_EQ(style->get_normal(), normal);
    EXPECT_EQ(normal->m_SourceStyle, style);
    // The wrapper points into the style's record and has no memory of its own, which is why it
    // must also hold the style through m_SourceStyle.
    EXPECT_EQ(normal->m_NativePtr, &Record(style).m_Normal);
    EXPECT_EQ(style->get_onFocused()->m_NativePtr, &Record(style).m_OnFocused);
    EXPECT_EQ(style->get_padding()->m_NativePtr, &Record(style).m_Padding);
    EXPECT_EQ(style->get_margin()->m_NativePtr, &Record(style).m_Margin);

    Api::GUIStyle* other = VortanNew<Api::GUIStyle>();
    other->get_normal()->set_textColor(Api::Color(1.0f, 0.0f, 0.0f, 1.0f));
    // Assigning copies the values into the existing state. The wrapper obtained earlier stays
    // valid and shows the new colour.
    style->set_normal(other->get_normal());
    EXPECT_EQ(style->get_normal(), normal);
    EXPECT_EQ(Record(style).m_Normal.m_TextColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Changing the source after the assignment must not reach the style, which would happen if the
    // setter had kept a reference.
    other->get_normal()->set_textColor(Api::Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(Record(style).m_Normal.m_TextColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    Api::RectOffset* own = VortanNew<Api::RectOffset>();
    own->set_left(7);
    style->set_border(own);
    EXPECT_EQ(style->get_border()->get_left(), 7);
    // The border's left edge reads 7, yet the object is not the one assigned: offsets are copied
    // in the same way as states.
    EXPECT_NE(style->get_border(), own);
    EXPECT_EQ(own->ToString()->ToUtf8(), "RectOffset (l:7 r:0 t:0 b:0)");
    EXPECT_EQ(Raised([&] { style->set_hover(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
}

// A state taken from a style keeps the style's record alive after the style itself is dropped; the
// state never frees what it points into, and the style frees its record once.
TEST(ScriptGUIStyle, AStateOutlivesNothingItPointsInto)
{
    VortanGCHandle stateHandle = 0, styleHandle = 0;
    MakeStateOfDroppedStyle(stateHandle, styleHandle);
    // The helper has returned, so the strong handle on the state is what has to keep both objects
    // alive here.
    Collect();
    auto* state = static_cast<Api::GUIStyleState*>(VortanApiGCHandleGetTarget(stateHandle));
    ASSERT_NE(state, nullptr);
    EXPECT_NE(VortanApiGCHandleGetTarget(styleHandle), nullptr) << "the state holds its style";
    ASSERT_NE(state->m_SourceStyle->m_NativePtr, nullptr) << "the style's record is still there";
    EXPECT_EQ(static_cast<GUIStyleState*>(state->m_NativePtr)->m_TextColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    state->set_textColor(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));

    // The state's finaliser never frees the style's record; the style's runs once.
    Api::GUIStyle* style = state->m_SourceStyle;
    // The finalizers are called by hand to fix their order. The state goes first and, having a
    // source style, leaves the record alone.
    state->Finalize();
    EXPECT_NE(style->m_NativePtr, nullptr);
    style->Finalize();
    // The first call freed the record and set the pointer to null, so this one finds nothing to
    // free.
    style->Finalize();
    EXPECT_EQ(style->m_NativePtr, nullptr);
    VortanApiGCHandleFree(stateHandle);
    VortanApiGCHandleFree(styleHandle);

    // One made by its own constructor owns its record and frees it.
    Api::GUIStyleState* own = VortanNew<Api::GUIStyleState>();
    // A null source style marks a state that owns its record, in contrast to one handed out by a
    // style.
    EXPECT_EQ(own->m_SourceStyle, nullptr);
    own->Finalize();
    EXPECT_EQ(own->m_NativePtr, nullptr);
}

TEST(ScriptGUIStyle, ScreenSizesAndWidthDependence)
{
    Api::GUIStyle* style = VortanNew<Api::GUIStyle>();
    Api::RectOffset* padding = style->get_padding();
    padding->set_left(2);
    padding->set_right(3);
    padding->set_top(1);
    padding->set_bottom(1);
    // The width is 10.2 + 2 + 3 = 15.2, rounded up to 16; the height is 7 + 1 + 1 = 9.
    EXPECT_EQ(style->CalcScreenSize(Api::Vector2(10.2f, 7.0f)), Api::Vector2(16.0f, 9.0f));
    style->set_fixedWidth(40.0f);
    // A fixed width replaces the computed one outright: the result is 40, without the padding of 5
    // and whatever the content's 500.
    EXPECT_EQ(style->CalcScreenSize(Api::Vector2(500.0f, 7.0f)).x, 40.0f);

    struct Case
    {
        float fixedHeight;
        bool wordWrap;
        int imagePosition;
        bool depends;
    };
    // Height depends on width when the fixed height is 0, word wrap is on and the image position
    // is not 2. Each false case breaks one of these conditions, while position 3 shows that other
    // image positions still count.
    for (const Case& c : {Case{0, true, 0, true}, Case{0, true, 3, true}, Case{5, true, 0, false}, Case{0, false, 0, false},
                          Case{0, true, 2, false}})
    {
        style->set_fixedHeight(c.fixedHeight);
        style->set_wordWrap(c.wordWrap);
        style->set_imagePosition(c.imagePosition);
        EXPECT_EQ(style->get_heightDependsOnWidth(), c.depends) << c.fixedHeight << " " << c.wordWrap << " " << c.imagePosition;
    }
}

TEST(ScriptGUIStyle, NoneIsSharedAndFromNameNeedsASkin)
{
    EXPECT_EQ(Api::GUIStyle::get_none(), Api::GUIStyle::get_none());
    Api::GUISkin* kept = Api::GUISkin::current;
    // With no current skin the lookup has nothing to search, so it logs an error and answers the
    // shared error style instead of null.
    Api::GUISkin::current = nullptr;
    LogCapture log;
    EXPECT_EQ(Api::GUIStyle::FromName(Text("button")), Api::GUISkin::get_error());
    EXPECT_EQ(log.CountContaining("no GUISkin active", kLogTypeError), 1u);
    // The current skin is static, so it is put back for later tests.
    Api::GUISkin::current = kept;
}

// --- GUISkin ----------------------------------------------------------------------------------------

TEST(ScriptGUISkin, StyleCacheByNameIgnoringCase)
{
    Api::GUISkin* skin = Api::ScriptableObject::CreateInstance<Api::GUISkin>();
    ASSERT_TRUE(Api::Object::IsAlive(skin));
    // Enabling built the cache: twenty styles named after their slots.
    ASSERT_NE(skin->m_Label, nullptr);
    EXPECT_EQ(skin->m_Label->get_name()->ToUtf8(), "label");
    EXPECT_EQ(skin->FindStyle(Text("LABEL")), skin->m_Label);
    EXPECT_EQ(skin->FindStyle(Text("missing")), nullptr);
    // Adding 0 passes a temporary value, as EXPECT_EQ takes its arguments by reference. With no
    // custom styles set yet, the built-in slots are the whole cache.
    EXPECT_EQ(skin->GetStyles()->Length(), Api::GUISkin::kSlotCount + 0);

    // Custom styles: null elements skipped, a built-in name taken over, the later of two names wins.
    Api::GUIStyle* ownLabel = VortanNew<Api::GUIStyle>();
    ownLabel->set_name(Text("Label"));
    Api::GUIStyle* first = VortanNew<Api::GUIStyle>();
    first->set_name(Text("title"));
    Api::GUIStyle* second = VortanNew<Api::GUIStyle>();
    second->set_name(Text("TITLE"));
    auto* custom = System::ArrayOf<Api::GUIStyle*>::New(4);
    custom->Data()[0] = ownLabel;
    custom->Data()[1] = nullptr;
    custom->Data()[2] = first;
    custom->Data()[3] = second;
    skin->set_customStyles(custom);
    EXPECT_EQ(skin->FindStyle(Text("label")), ownLabel);
    EXPECT_NE(skin->m_Label, ownLabel) << "the slot keeps its own style";
    // Keys ignore case, so "title" and "TITLE" share one entry, and element 3 replaces element 2
    // in it.
    EXPECT_EQ(skin->FindStyle(Text("Title")), second);

    // A slot setter rebuilds at once and names the style after its slot.
    Api::GUIStyle* button = VortanNew<Api::GUIStyle>();
    skin->set_button(button);
    // The button was given no name above; the slot setter supplied it, and lookup by name depends
    // on that.
    EXPECT_EQ(button->get_name()->ToUtf8(), "button");
    EXPECT_EQ(skin->FindStyle(Text("Button")), button);
    // Every slot has its property: slot 7 is the one inserted fifth, between slots 4 and 5.
    Api::GUIStyle* seventh = VortanNew<Api::GUIStyle>();
    // Getter, field, name lookup and style name must all agree on this one object, so a property
    // wired to a neighbouring slot would fail at least one of the checks.
    skin->set_style7(seventh);
    EXPECT_EQ(skin->get_style7(), seventh);
    EXPECT_EQ(skin->m_Style7, seventh);
    EXPECT_EQ(skin->FindStyle(Text(Api::GUISkin::SlotName(7))), seventh);
    EXPECT_EQ(seventh->get_name()->ToUtf8(), Api::GUISkin::SlotName(7));
    constexpr int32_t kPublicInstance = System::Reflection::kBindingInstance | System::Reflection::kBindingPublic;
    // Script code reaches these properties by reflection, so the exact signatures matter: a getter
    // takes no parameters, a setter takes one GUIStyle.
    for (const char* getter : {"get_style1", "get_style13", "get_style20"})
        EXPECT_NE(VortanFindMethodExact(Api::GUISkin::StaticClass(), getter, kPublicInstance, {}), nullptr) << getter;
    for (const char* setter : {"set_style1", "set_style13", "set_style20"})
        EXPECT_NE(VortanFindMethodExact(Api::GUISkin::StaticClass(), setter, kPublicInstance, {Api::GUIStyle::StaticClass()}), nullptr)
            << setter;

    LogCapture log;
    // Null is allowed and noted with a plain log entry. The custom "Label" drops out of the cache,
    // so the name leads back to the slot's own style.
    skin->set_customStyles(nullptr);
    EXPECT_EQ(log.CountContaining("custom styles is null", kLogTypeLog), 1u);
    EXPECT_EQ(skin->FindStyle(Text("label")), skin->m_Label);
    Api::Object::DestroyImmediate(skin, false);
}

TEST(ScriptGUISkin, MissingStylesAndDestroyedSkins)
{
    // This test runs without the GUIPassTest fixture, so it makes the master event current itself.
    Api::Event::Internal_MakeMasterEventCurrent(0);
    Api::GUISkin* skin = Api::ScriptableObject::CreateInstance<Api::GUISkin>();
    LogCapture log;
    Api::GUIStyle* error = skin->GetStyle(Text("nothing"));
    EXPECT_EQ(error, Api::GUISkin::get_error());
    EXPECT_TRUE(error->get_stretchHeight());
    // The error style is red and stretches in height, so a missing style shows on screen.
    EXPECT_EQ(Record(error).m_Normal.m_TextColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(log.CountContaining("Unable to find style 'nothing'", kLogTypeWarning), 1u);

    Api::Object::DestroyImmediate(skin, false);
    // The script object still exists after its destruction, so the call gets through; it logs an
    // error and answers null.
    EXPECT_EQ(skin->FindStyle(Text("label")), nullptr);
    // Counted before the next call, so the single entry belongs to FindStyle.
    EXPECT_EQ(log.CountContaining("GUISkin is missing", kLogTypeError), 1u);
    // GetStyle still hands a destroyed skin's caller the error style, where FindStyle gives null.
    EXPECT_EQ(skin->GetStyle(Text("label")), error);
}

TEST(ScriptGUISkin, SettingsAndTheirFlashSpeed)
{
    Api::GUISettings* settings = VortanNew<Api::GUISettings>();
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    settings->m_CursorFlashSpeed = 0.75f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.75f);
    settings->m_CursorFlashSpeed = std::nanf("");
    // NaN fails every ordered comparison, so a getter that merely looked for negative speeds would
    // pass it on. The default of 2 has to come back instead.
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    EXPECT_EQ(settings->get_selectionColor().b, 1.0f);
    EXPECT_EQ(settings->get_cursorColor().a, 1.0f);
}

// --- The GUI pass -----------------------------------------------------------------------------------

TEST_F(GUIPassTest, BeginGUIInstallsTheDefaultSkinAndGUICallsNeedAPass)
{
    // Outside a pass the GUI call is refused with an argument exception; the same call inside the
    // pass below raises nothing.
    EXPECT_EQ(Raised([] { Api::GUI::get_skin(); }).rfind("System.ArgumentException", 0), 0u);
    Api::GUISkin* skin = nullptr;
    EXPECT_EQ(InPass(kEventRepaint, [&] { skin = Api::GUI::get_skin(); }), "nothing");
    ASSERT_TRUE(Api::Object::IsAlive(skin));
    EXPECT_EQ(Api::GUISkin::current, skin);
    // FromName works here after the pass has ended, because the current skin stays installed.
    EXPECT_EQ(Api::GUIStyle::FromName(Text("label")), skin->m_Label);

    // A skin set in one pass is replaced by the default at the next.
    Api::GUISkin* own = Api::ScriptableObject::CreateInstance<Api::GUISkin>();
    InPass(kEventRepaint, [&] { Api::GUI::set_skin(own); });
    // Ending a pass leaves the current skin in place; the default returns when the next pass
    // begins.
    EXPECT_EQ(Api::GUISkin::current, own);
    InPass(kEventRepaint, [&] { skin = Api::GUI::get_skin(); });
    EXPECT_NE(skin, own);
    // A destroyed skin installs the default.
    Api::Object::DestroyImmediate(own, false);
    InPass(kEventRepaint, [&] {
        // The script reference is not null, merely destroyed, so the setter has to test whether
        // the object is alive.
        Api::GUI::set_skin(own);
        skin = Api::GUI::get_skin();
    });
    EXPECT_TRUE(Api::Object::IsAlive(skin));
}

TEST_F(GUIPassTest, ControlIDsFocusAndTheCopyBuffer)
{
    int first = 0, second = 0;
    InPass(kEventLayout, [&] {
        // Hint and focus type are the same in both calls, so the ids must differ by the order of
        // the calls within the pass.
        first = Api::GUIUtility::GetControlID(1, 2);
        second = Api::GUIUtility::GetControlID(1, 2);
    });
    EXPECT_NE(first, second);
    // Focus is written into display 0's state between the passes, and the next pass must read it
    // from there.
    GetGUIState(0)->keyboardControl = second;
    int keyboard = 0;
    float pixels = 0.0f;
    InPass(kEventRepaint, [&] {
        keyboard = Api::GUIUtility::get_keyboardControl();
        pixels = Api::GUIUtility::get_pixelsPerPoint();
    });
    EXPECT_EQ(keyboard, second);
    EXPECT_EQ(pixels, 1.0f);

    // Null is stored as an empty string, so the getter does not answer null.
    Api::GUIUtility::set_systemCopyBuffer(nullptr);
    EXPECT_EQ(Api::GUIUtility::get_systemCopyBuffer()->ToUtf8(), "");
    // The é takes two bytes in UTF-8, which shows that the text survives the conversion both ways.
    Api::GUIUtility::set_systemCopyBuffer(Text("copied é"));
    EXPECT_EQ(Api::GUIUtility::get_systemCopyBuffer()->ToUtf8(), "copied é");
}

TEST_F(GUIPassTest, EndGUIClearsTheScratchContentsAndTheModuleRecognisesExitExceptions)
{
    Api::GUIContent* scratch = nullptr;
    InPass(kEventRepaint, [&] { scratch = Api::GUIContent::TempText(Text("kept until the end")); });
    // The object outlives the pass but its text does not, so a caller must not keep a scratch
    // content for later use.
    EXPECT_EQ(scratch->m_Text, nullptr);
    // Both calls return one shared object, so a second call overwrites the text of the first. The
    // order in which the arguments are evaluated is unspecified, so just the identity is compared
    // here.
    EXPECT_EQ(Api::GUIContent::TempText(Text("a")), Api::GUIContent::TempText(Text("b")));
    EXPECT_EQ(Api::GUIContent::TempText(Text("c"))->m_Text->ToUtf8(), "c");

    // Reflection calls wrap what the callee threw in this exception type, so an exit exception can
    // arrive inside one or more of them.
    auto wrap = [](System::Exception* inner) {
        auto* outer = VortanNewException<System::Reflection::TargetInvocationException>("wrapped");
        outer->_innerException = inner;
        return outer;
    };
    System::Exception* exit = VortanNew<Api::GUIExitException>();
    EXPECT_TRUE(Api::GUIUtility::IsExitGUIException(exit));
    // Two layers deep, so unwrapping once is not enough; the null inner exception below checks
    // that the search ends.
    EXPECT_TRUE(Api::GUIUtility::IsExitGUIException(wrap(wrap(exit))));
    EXPECT_FALSE(Api::GUIUtility::IsExitGUIException(wrap(nullptr)));
    EXPECT_FALSE(Api::GUIUtility::IsExitGUIException(nullptr));
    EXPECT_FALSE(Api::GUIUtility::IsExitGUIException(VortanNewException<System::ArgumentException>("other")));
    // True tells the caller that the exception was an exit request and has been dealt with; false
    // leaves any other exception to it.
    EXPECT_TRUE(Api::GUIUtility::EndGUIFromException(wrap(exit)));
    EXPECT_FALSE(Api::GUIUtility::EndGUIFromException(VortanNewException<System::ArgumentException>("other")));

    // Outside a pass there is no current event to end against.
    Api::Event* kept = Api::Event::s_Current;
    Api::Event::s_Current = nullptr;
    EXPECT_EQ(Raised([] { Api::GUIUtility::EndGUI(1); }).rfind("System.NullReferenceException", 0), 0u);
    // The static is restored so that the fixture and later tests find a current event again.
    Api::Event::s_Current = kept;
}

// No GUI window ever exists: every id's rectangle is four zeros, before and after a move.
TEST_F(GUIPassTest, NoWindowHasARectangle)
{
    InPass(kEventRepaint, [] {
        for (int32_t id : {0, 7, -1})
        {
            // The rectangle starts with non-zero values, so zeros afterwards prove that the call
            // wrote them.
            Rectf rect(3.0f, 4.0f, 5.0f, 6.0f);
            VortanCallInternal<GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect>(id, rect);
            EXPECT_EQ(rect, Rectf(0.0f, 0.0f, 0.0f, 0.0f)) << id;
            Rectf target(10.0f, 10.0f, 50.0f, 40.0f);
            VortanCallInternal<GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>(id, target);
            EXPECT_EQ(target, Rectf(10.0f, 10.0f, 50.0f, 40.0f)) << "the caller's rectangle is left alone";
            // Filled again before the second read; otherwise the zeros from the first would hide a
            // call that writes nothing.
            rect = Rectf(1.0f, 1.0f, 1.0f, 1.0f);
            VortanCallInternal<GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect>(id, rect);
            EXPECT_EQ(rect, Rectf(0.0f, 0.0f, 0.0f, 0.0f)) << id;
        }
    });
}

TEST_F(GUIPassTest, BoxesOnlyDrawOnRepaintButAlwaysTakeAControlID)
{
    int before = 0, after = 0;
    InPass(kEventLayout, [&] {
        before = Api::GUIUtility::GetControlID(0, 2);
        Api::GUI::Box(Api::Rect(0, 0, 10, 10), Api::GUIContent::get_none(), Api::GUIStyle::get_none());
        after = Api::GUIUtility::GetControlID(0, 2);
    });
    // With ids handed out one by one, before = n, the box takes n + 1 and after = n + 2. The box
    // takes its id in a layout pass too, which keeps later controls' ids the same across event
    // types.
    EXPECT_EQ(after, before + 2);
    // A null style raises once the box has to draw.
    EXPECT_EQ(InPass(kEventRepaint, [&] { Api::GUI::Box(Api::Rect(0, 0, 10, 10), Text("x"), nullptr); }).rfind(
                  "System.NullReferenceException", 0),
              0u);
    LogCapture log;
    // Null content, unlike a null style, is reported in the log and raises nothing.
    InPass(kEventRepaint, [&] { Api::GUIStyle::get_none()->Draw(Api::Rect(0, 0, 4, 4), nullptr, 1); });
    EXPECT_EQ(log.CountContaining("GUIContent that is null", kLogTypeError), 1u);
}

TEST(ScriptGUITarget, AttributeMaskOfAMethod)
{
    EXPECT_EQ(Api::GUITargetAttribute::GetGUITargetAttrValue(VortanApiClassGetSystemType(TargetedGUI::StaticClass()), Text("OnGUI")), 6);
    EXPECT_EQ(Api::GUITargetAttribute::GetGUITargetAttrValue(VortanApiClassGetSystemType(PlainGUI::StaticClass()), Text("OnGUI")), -1);
    // PlainGUI has no Update method, and the answer is the same -1 as for a method without the
    // attribute.
    EXPECT_EQ(Api::GUITargetAttribute::GetGUITargetAttrValue(VortanApiClassGetSystemType(PlainGUI::StaticClass()), Text("Update")), -1);
}

TEST(ScriptGuiFieldState, SharesTheEmptyStyleAndStartsItsLastIndexAtMinusOne)
{
    Api::GuiFieldState* a = VortanNew<Api::GuiFieldState>();
    Api::GuiFieldState* b = VortanNew<Api::GuiFieldState>();
    EXPECT_EQ(a->m_Style, Api::GUIStyle::get_none());
    // The empty style is one object shared by all field states, so changing it through one of them
    // would show in the others; the content is separate for each.
    EXPECT_EQ(b->m_Style, a->m_Style);
    EXPECT_NE(a->m_Content, b->m_Content);
    // Minus one lies outside any valid index, so index 0 can be told from no index yet.
    EXPECT_EQ(a->m_LastIndex, -1);
    EXPECT_EQ(a->m_Cursor, 0);
    EXPECT_EQ(a->m_ScrollOffset, Api::Vector2(0.0f, 0.0f));
}
