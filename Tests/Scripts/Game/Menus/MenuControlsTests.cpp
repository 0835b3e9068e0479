#include <gtest/gtest.h>

#include "Runtime/Audio/AudioManager.h"
#include "Scripts/Game/Menus/MenuControls.h"
#include "Scripts/UI/Controls/Button.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Menus/MenuScene.h"

using namespace MenuTests;
using EngineApiTests::Raised;
using Game::ChapterButtonUnlocker;
using Game::TitleMenu;

namespace
{
// With the engine's audio manager, whose listener pause the sound toggle flips.
class MenuControlsTest : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        m_Audio = NewObject<AudioManager>();
        SetManagerBySlot(kAudioManagerSlot, m_Audio);
    }
    void TearDown() override
    {
        MenuScene::TearDown();
        SetManagerBySlot(kAudioManagerSlot, nullptr);
        DestroyAndFreeObject(m_Audio);
        if (m_Font != nullptr)
            DestroyFont(m_Font);
    }
    // The title menu with its three panels, click sound, extra panel, message text and flying object.
    TitleMenu* BuildTitleMenu()
    {
        auto* menu = UiObject("Title Menu", 0.0f, 0.0f)->AddComponentOfType<TitleMenu>();
        menu->panelA = UiObject("Panel A", 0.0f, 0.0f);
        menu->panelB = UiObject("Panel B", 0.0f, 0.0f);
        menu->panelC = UiObject("Panel C", 0.0f, 0.0f);
        menu->panelA->set_active(false);
        menu->clickSound = UiObject("Click", 0.0f, 0.0f)->AddComponentOfType<Api::AudioSource>();
        menu->extraPanel = UiObject("Extra", 0.0f, 0.0f);
        menu->extraPanel->set_active(false);
        menu->messageObject = UiObject("Message", 0.0f, 0.0f);
        menu->messageObject->AddComponentOfType<Api::UI::Text>();
        menu->flyingObject = UiObject("Flying", 1.0f, 2.0f);
        menu->messageA = Text("first|second|third");
        menu->messageB = Text("one|two");
        return menu;
    }
    Api::UI::Text* MessageText(TitleMenu* menu) { return menu->messageObject->GetComponentOfType<Api::UI::Text>(); }

    AudioManager* m_Audio = nullptr;
    TextRendering::Font* m_Font = nullptr;
};
} // namespace

// Each chapter opens at its first level's unlock; nothing is ever made non-interactable.
TEST_F(MenuControlsTest, ChapterButtonsOpenAtEightSixteenTwentyFourAndThirtyTwo)
{
    const struct
    {
        int32_t unlocked;
        int opened;
    } cases[] = {{-5, 0}, {0, 0}, {7, 0}, {8, 1}, {15, 1}, {16, 2}, {24, 3}, {31, 3}, {32, 4}, {40, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unlocked);
        Store(Texts::kUnlockedLevelKey, c.unlocked);
        auto* unlocker = UiObject("Unlocker", 0.0f, 0.0f)->AddComponentOfType<ChapterButtonUnlocker>();
        Api::UI::Selectable* buttons[4];
        for (int b = 0; b < 4; ++b)
        {
            buttons[b] = UiObject("Chapter Button", 0.0f, 0.0f)->AddComponentOfType<Api::UI::Button>();
            buttons[b]->SetCanInteract(false);
        }
        unlocker->chapter2Button = buttons[0];
        unlocker->chapter3Button = buttons[1];
        unlocker->chapter4Button = buttons[2];
        unlocker->chapter5Button = buttons[3];
        buttons[3]->SetCanInteract(true); // the scene's own state stays where no threshold is reached
        Frame();
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(buttons[b]->get_canInteract(), b < c.opened || b == 3) << "chapter " << b + 2;
    }
}

// A missing button for a reached threshold ends the unlock there; the ones before it are open.
TEST_F(MenuControlsTest, AMissingChapterButtonStopsTheUnlockAtIt)
{
    Store(Texts::kUnlockedLevelKey, 40);
    auto* unlocker = UiObject("Unlocker", 0.0f, 0.0f)->AddComponentOfType<ChapterButtonUnlocker>();
    unlocker->chapter2Button = UiObject("Chapter 2", 0.0f, 0.0f)->AddComponentOfType<Api::UI::Button>();
    unlocker->chapter2Button->SetCanInteract(false);
    EXPECT_NE(Raised([&] { unlocker->UnlockChapterButtons(); }).find("NullReferenceException"), std::string::npos);
    EXPECT_TRUE(unlocker->chapter2Button->get_canInteract());
}

// The pause and the key are each flipped: from a fresh start they run out of step only when the key
// was never stored.
TEST_F(MenuControlsTest, TheSoundToggleFlipsThePauseAndTheKeyEach)
{
    const struct
    {
        const char* what;
        bool paused;
        int32_t key; // -1: missing
        bool pausedAfter;
        int32_t keyAfter;
    } cases[] = {
        {"after a start", false, 1, true, 0},
        {"toggled once", true, 0, false, 1},
        {"never started through the loader", false, -1, true, 1},
        {"a stray value", true, 7, false, 1},
    };
    TitleMenu* menu = BuildTitleMenu();
    for (const auto& c : cases)
    {
        UserDefaults::Standard().RemoveAll();
        if (c.key >= 0)
            Store(Texts::kSoundPreferenceKey, c.key);
        Api::AudioListener::set_pause(c.paused);
        menu->ToggleSound();
        EXPECT_EQ(Api::AudioListener::get_pause(), c.pausedAfter) << c.what;
        EXPECT_EQ(Stored(Texts::kSoundPreferenceKey), c.keyAfter) << c.what;
    }
}

// Both messages break their lines at the marker, play the click at pitch 1.4 and show panel A alone;
// only the first sets the font, and only when one is given.
TEST_F(MenuControlsTest, TheMessagesBreakTheirLinesAndOnlyTheFirstTakesTheFont)
{
    TitleMenu* menu = BuildTitleMenu();
    Api::Font* sceneFont = MessageText(menu)->GetFont();
    menu->ShowMessageA();
    EXPECT_EQ(MessageText(menu)->GetContent()->ToUtf8(), "first\nsecond\nthird");
    EXPECT_EQ(MessageText(menu)->GetFont(), sceneFont) << "no message font";
    EXPECT_TRUE(menu->panelA->get_activeSelf());
    EXPECT_FALSE(menu->panelB->get_activeSelf());
    EXPECT_FALSE(menu->panelC->get_activeSelf());
    EXPECT_FLOAT_EQ(menu->clickSound->get_pitch(), TitleMenu::kClickPitch);

    m_Font = MakeDynamicFont(16);
    menu->messageFont = static_cast<Api::Font*>(GetScriptingObjectForNative(m_Font));
    menu->ShowMessageB();
    EXPECT_EQ(MessageText(menu)->GetContent()->ToUtf8(), "one\ntwo");
    EXPECT_EQ(MessageText(menu)->GetFont(), sceneFont);
    menu->ShowMessageA();
    EXPECT_EQ(MessageText(menu)->GetFont(), menu->messageFont);
}

// The flying object goes to its far point in 3 s and is switched off by the tween's completion message.
TEST_F(MenuControlsTest, TheFlyAwayEndsWithTheFlyingObjectHidden)
{
    TitleMenu* menu = BuildTitleMenu();
    menu->panelA->set_active(true);
    menu->FlyAway();
    EXPECT_FALSE(menu->messageObject->get_activeSelf());
    EXPECT_FALSE(menu->panelA->get_activeSelf());
    FramesFor(2.5);
    EXPECT_TRUE(menu->flyingObject->get_activeSelf());
    FramesFor(0.7);
    EXPECT_FALSE(menu->flyingObject->get_activeSelf());
    const Api::Vector3 at = menu->flyingObject->get_transform()->get_position();
    EXPECT_NEAR(at.y, TitleMenu::kFlyY, 1e-3f);
    EXPECT_NEAR(at.z, TitleMenu::kFlyZ, 1e-3f);
}

// Scene changes: the first scene, a random level of 10 to 19 (never 20); the extra panel.
TEST_F(MenuControlsTest, TheButtonsChangeScenesAndShowThePanel)
{
    TitleMenu* menu = BuildTitleMenu();
    menu->LoadFirstScene();
    EXPECT_EQ(LoadsOf(0), 1u);
    menu->ShowExtraPanel();
    EXPECT_TRUE(menu->extraPanel->get_activeSelf());
    constexpr int kDraws = 200;
    for (int i = 0; i < kDraws; ++i)
        menu->LoadRandomLevel();
    size_t inRange = 0;
    for (int scene = TitleMenu::kRandomLevelFrom; scene < TitleMenu::kRandomLevelTo; ++scene)
    {
        EXPECT_GT(LoadsOf(scene), 0u) << scene;
        inRange += LoadsOf(scene);
    }
    EXPECT_EQ(inRange, static_cast<size_t>(kDraws));
    EXPECT_EQ(LoadsOf(TitleMenu::kRandomLevelTo), 0u);
}
