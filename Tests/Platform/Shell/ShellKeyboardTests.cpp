/*
 * Drives the keyboard delegate through the shell's free functions and the delegate's own
 * notifications, and checks the text, flags, frames and covered area that result. Most tests call
 * Open(), which sets the parameters and shows the keyboard, then type, press keys or send a
 * notification. The delegate is a single instance, created when first needed and destroyed after
 * each fixture test, so no session carries over. The emoji test calls the text functions directly
 * and needs no keyboard.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellTouch.h"

namespace
{
// Static because the lambda that fills it captures nothing. Calls are kept in the order they
// arrive.
std::vector<std::pair<ShellView*, int>> s_TouchModes;

// A 320x568 host view: the band is 216 points tall at y 352.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_TouchModes.clear();
        m_Host = ShellView::Create(0, 0, 320, 568);
        ShellKeyboardSetHostView(m_Host);
        // Set before any delegate exists, because creating one reports its toolbars at once.
        ShellKeyboardSetTouchModeFunction([](ShellView* view, int mode) { s_TouchModes.emplace_back(view, mode); });
    }
    void TearDown() override
    {
        // The delegate goes first, while its host view is still alive. The view is released last,
        // when the shell no longer refers to it.
        KeyboardDelegate::Destroy();
        ShellKeyboardSetHostView(nullptr);
        ShellKeyboardSetTouchModeFunction(nullptr);
        // Single tests change this switch and the device model. Putting them back here also covers
        // a test that stopped early.
        ShellKeyboardSetTextWorkaroundEnabled(false);
        ShellSetDeviceModel(nullptr);
        m_Host->Release();
    }
    static void Open(const char* text, int type = 0, bool multiline = false)
    {
        ShellKeyboardSetParams(type, true, multiline, false, false, text, "name");
        ShellKeyboardShow();
    }
    static KeyboardDelegate& K() { return KeyboardDelegate::Instance(); }

    ShellView* m_Host = nullptr;
};

std::u16string U(const char16_t* text)
{
    return std::u16string(text);
}
} // namespace

TEST_F(KeyboardTest, CallsBeforeTheDelegateExistDoNothing)
{
    // None of these calls may create the delegate, and the getters have to answer without one. K()
    // is avoided here because it would create it.
    ShellKeyboardShow();
    ShellKeyboardHide();
    ShellKeyboardSetText("x");
    EXPECT_FALSE(KeyboardDelegate::Exists());
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "");
}

TEST_F(KeyboardTest, CreationBuildsTheEditorsAndFilesTheToolbarsAsIgnoredForTouches)
{
    const KeyboardDelegate& k = K();
    EXPECT_EQ(k.TextView().Frame(), (KeyboardRect{0, 480, 480, 30}));
    EXPECT_TRUE(k.TextView().hidden);
    EXPECT_EQ(k.TextView().fontSize, 18.0);
    EXPECT_EQ(k.TextField().Frame(), (KeyboardRect{0, 0, 120, 30}));
    EXPECT_EQ(k.TextField().borderStyle, 3);
    EXPECT_EQ(k.TextField().clearButtonMode, 1);
    ASSERT_EQ(k.FieldToolbarItems().size(), 3u);
    EXPECT_EQ(k.FieldToolbarItems()[0].kind, kToolbarItemView);
    EXPECT_EQ(k.FieldToolbarItems()[1].kind, kToolbarItemDone);
    EXPECT_EQ(k.FieldToolbarItems()[2].kind, kToolbarItemCancel);
    EXPECT_EQ(k.ViewToolbarItems().size(), 2u);
    // Creation alone makes two reports, and the second is for the field toolbar.
    ASSERT_EQ(s_TouchModes.size(), 2u);
    EXPECT_EQ(s_TouchModes[0].second, 0);
    EXPECT_EQ(s_TouchModes[1].first, k.FieldToolbar().view);
}

TEST(KeyboardDeathTest, ASecondDelegateOrALateInitializeFailsItsAssertion)
{
    // The statement runs in a child process, so the delegate made there does not exist for the
    // tests that follow. The pattern is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(
        {
            KeyboardDelegate::Instance();
            KeyboardDelegate::Initialize();
        },
        "\\[KeyboardDelegate Initialize\\] called after creating keyboard");
}

TEST_F(KeyboardTest, OpeningShowsTheFieldAboveTheBandAndKeepsTraits)
{
    ShellKeyboardSetParams(7, false, false, true, true, "a@b", "mail");
    // Setting the parameters is enough to make the keyboard active. The frames and the first
    // responder are checked after ShellKeyboardShow().
    EXPECT_TRUE(ShellKeyboardIsActive());
    const KeyboardEditor& field = K().TextField();
    EXPECT_EQ(field.traits.keyboardType, 7);
    EXPECT_EQ(field.traits.autocorrectionType, 1);
    EXPECT_TRUE(field.traits.secureTextEntry);
    EXPECT_EQ(field.traits.keyboardAppearance, 1);
    EXPECT_EQ(field.traits.autocapitalizationType, 0);
    EXPECT_EQ(field.placeholder, "mail");
    ShellKeyboardShow();
    EXPECT_TRUE(field.firstResponder);
    // The band starts at 352 and the toolbar is 40 tall, so the area starts at 352 - 40 = 312 and
    // is 216 + 40 = 256 tall.
    EXPECT_EQ(K().queryArea(), (KeyboardRect{0, 312, 320, 256})) << "the band and the toolbar above it";
    EXPECT_EQ(K().FieldToolbar().Frame(), (KeyboardRect{0, 312, 320, 40}));
    EXPECT_EQ(field.Frame().width, 320 - 154);
    EXPECT_FALSE(K().FieldToolbar().hidden);
    EXPECT_EQ(ShellKeyboardGetText(), "a@b");
}

TEST_F(KeyboardTest, MultilineEditorHeightFollowsTheScreenDensity)
{
    struct Case
    {
        const char* model;
        double height;
    } const cases[] = {{"iPad2,1", 100.0}, {"iPhone9,3", 75.0}};
    for (const Case& c : cases)
    {
        // Set before Open(), so that the layout is worked out with this model's density.
        ShellSetDeviceModel(c.model);
        Open("one\ntwo", 0, true);
        ASSERT_TRUE(K().IsMultiline());
        // The editor's lower edge rests on the band: it starts at 252 for a height of 100 and at
        // 277 for 75, and both end at 352.
        EXPECT_EQ(K().TextView().Frame(), (KeyboardRect{0, 352 - c.height, 320, c.height})) << c.model << " dpi " << ShellScreenDPI();
        EXPECT_EQ(K().TextView().inputAccessory, &K().ViewToolbar());
        EXPECT_EQ(K().TextField().traits.autocapitalizationType, 0) << "the field keeps its own traits";
        EXPECT_EQ(K().TextView().traits.autocapitalizationType, 2);
        ShellKeyboardHide();
    }
}

TEST_F(KeyboardTest, ReturnConfirmsEscapeCancelsAndCancelRestoresTheOpeningText)
{
    Open("start");
    EXPECT_TRUE(K().TypeText("ed"));
    EXPECT_EQ(ShellKeyboardGetText(), "started");
    EXPECT_TRUE(K().PressKey("backspace"));
    EXPECT_EQ(ShellKeyboardGetText(), "starte");
    // Return keeps the edited text: "start" became "started", and backspace left "starte".
    EXPECT_TRUE(K().PressKey("return"));
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_EQ(ShellKeyboardGetText(), "starte");
    EXPECT_EQ(K().queryArea(), KeyboardRect{});
    EXPECT_FALSE(K().TypeText("late")) << "a hidden keyboard takes no typing";

    Open("first");
    K().TypeText(" typed");
    // Escape sets the done flag as well as the canceled flag, so done alone does not tell a caller
    // that the text was accepted. The typed " typed" is dropped.
    EXPECT_TRUE(K().PressKey("escape"));
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "first");
}

TEST_F(KeyboardTest, OpeningWhileActiveHidesTheFirstAndResetsTheFlags)
{
    Open("one");
    // The first session ends with a cancel, so the second Open() has to clear the flags it left.
    K().textInputCancel();
    Open("two");
    EXPECT_TRUE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "two");
}

TEST_F(KeyboardTest, HiddenInputOnlyForTheListedKeyboardTypes)
{
    // Requested before any keyboard is open, and kept for the openings that follow.
    ShellKeyboardSetInputHidden(true);
    struct Case
    {
        int type;
        // Types 4, 5 and 6 keep their editor visible in spite of the request.
        bool hidden;
    } const cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, true}};
    for (const Case& c : cases)
    {
        Open("", c.type);
        EXPECT_EQ(K().IsInputHidden(), c.hidden) << c.type;
        EXPECT_EQ(K().FieldToolbar().hidden, c.hidden) << c.type;
        EXPECT_EQ(K().TextField().traits.returnKeyType, c.hidden ? 9 : 0) << c.type;
        // With the input hidden only the band is covered, 216 points from y 352. Otherwise the 40
        // points of toolbar are added on top.
        EXPECT_EQ(K().queryArea(), c.hidden ? (KeyboardRect{0, 352, 320, 216}) : (KeyboardRect{0, 312, 320, 256})) << c.type;
    }
    // A request while active applies at once.
    ShellKeyboardSetInputHidden(false);
    Open("", 0);
    EXPECT_FALSE(K().IsInputHidden());
}

TEST_F(KeyboardTest, KeyboardTypesOutsideTheTableAreTheDefault)
{
    // Both ends are tried, since a negative type is as much outside the table as 8, the first
    // value past it. The last entry is the lowest int, written as a difference because 2147483648
    // does not fit an int.
    for (int type : {-1, 8, 1000, -2147483647 - 1})
    {
        Open("", type);
        EXPECT_EQ(K().TextField().traits.keyboardType, 0) << type;
    }
}

TEST_F(KeyboardTest, AFrameBelowTheViewHidesTheEditorAndClearsTheArea)
{
    Open("x");
    // The frame starts at 568, the lower edge of the host view, so it covers nothing. That counts
    // as the keyboard having gone away, and the session ends.
    const KeyboardRect below{0, 568, 320, 216};
    K().keyboardDidChangeFrame(&below);
    EXPECT_EQ(K().queryArea(), KeyboardRect{});
    EXPECT_TRUE(K().FieldToolbar().hidden);
    EXPECT_FALSE(ShellKeyboardIsActive());
    // A host view that grows moves the band with it.
    Open("x");
    m_Host->SetFrame(0, 0, 320, 800);
    // The delegate is told of the new size by this call. The band moves to 800 - 216 = 584, and
    // the toolbar above it starts at 544.
    K().HostViewResized();
    EXPECT_EQ(K().queryArea(), (KeyboardRect{0, 544, 320, 256}));
}

TEST_F(KeyboardTest, ReorientationKeepsTheStateThroughTheSystemHide)
{
    Open("x");
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(K().IsRotating());
    // During a reorientation this notification must not end the session. The same call after
    // FinishReorientation() does.
    K().keyboardWillHide();
    EXPECT_TRUE(ShellKeyboardIsActive());
    EXPECT_NE(K().queryArea(), KeyboardRect{});
    KeyboardDelegate::FinishReorientation();
    K().keyboardWillHide();
    EXPECT_FALSE(ShellKeyboardIsActive());
}

TEST_F(KeyboardTest, NullAndInvalidTextBecomeTextNotNothing)
{
    Open(nullptr);
    EXPECT_EQ(ShellKeyboardGetText(), "");
    // Each invalid byte becomes one replacement character, EF BF BD in UTF-8, so two bad bytes
    // give two of them and the valid text around them stays.
    ShellKeyboardSetText("ok\xff\xfe!");
    EXPECT_EQ(ShellKeyboardGetText(), "ok\xEF\xBF\xBD\xEF\xBF\xBD!");
    // Switching the workaround on must not change the text that is read back.
    ShellKeyboardSetTextWorkaroundEnabled(true);
    ShellKeyboardSetText("swap");
    EXPECT_EQ(ShellKeyboardGetText(), "swap");
}

TEST_F(KeyboardTest, EmojiInTypedTextIsRefusedAsAWhole)
{
    Open("");
    K().TypeText("a\xE2\x98\x85");             // U+2605 is no emoji
    // The whole call is dropped, including the harmless "hi " before the face, just as the "1"
    // goes with its keycap below. Only the first call leaves text.
    K().TypeText("hi \xF0\x9F\x98\x80");       // a face
    K().TypeText("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"); // a flag
    K().TypeText("1\xE2\x83\xA3");             // a keycap
    EXPECT_EQ(ShellKeyboardGetText(), "a\xE2\x98\x85");
}

TEST(KeyboardEmoji, ComposedSequencesAndTheEmojiRules)
{
    struct Case
    {
        std::u16string text;
        bool emoji;
    } const cases[] = {
        {U(u"plain text"), false},
        {U(u"\u2605"), false},
        {U(u"\u00A9"), true},
        {U(u"x\u2764\uFE0F"), true},
        {U(u"\U0001F600"), true},
        {U(u"\U0001F1EB\U0001F1F7"), true},
        {U(u"#\u20E3"), true},
        {U(u"\U0001FA00"), false},     // past U+1F9FF
        {U(u"\U0001D11E"), true},      // U+1D000 and up
        {U(u"e\u0301"), false},
        {std::u16string(1, char16_t(0xD83D)), false},                           // a lone high surrogate at the end
        {std::u16string{char16_t(0xD83D), char16_t(0x0301)}, false},            // a lone high surrogate with a mark
        {std::u16string{u'a', char16_t(0xDE00)}, false},                        // a lone low surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardTextContainsEmoji(c.text.data(), c.text.size()), c.emoji) << testing::PrintToString(std::vector<int>(c.text.begin(), c.text.end()));

    const std::u16string family = U(u"\U0001F468\u200D\U0001F469\u200D\U0001F467!");
    // Three people of two units each and two joiners make 8 units. The "!" is the ninth and is not
    // part of the sequence.
    EXPECT_EQ(ComposedSequenceLength(family.data(), family.size(), 0), family.size() - 1);
    const std::u16string lone(1, char16_t(0xD800));
    // A lone surrogate still has length 1, so a loop over the text moves on. At the end of the
    // text the length is 0.
    EXPECT_EQ(ComposedSequenceLength(lone.data(), lone.size(), 0), 1u);
    EXPECT_EQ(ComposedSequenceLength(lone.data(), lone.size(), 1), 0u);
}
