#include <gtest/gtest.h>

#include <vector>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Menus/MenuScene.h"

using namespace MenuTests;
using EngineApiTests::Raised;
using Game::LevelSelectMenu;

namespace
{
constexpr float kAlphaEpsilon = 1e-6f;

class LevelSelectMenuTest : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        BuildMenu();
    }
    void ExpectNeighbourAlphas(const float (&alphas)[4]) const
    {
        for (int child = 0; child < 4; ++child)
            EXPECT_NEAR(Alpha(child), alphas[child], kAlphaEpsilon) << "child " << child;
    }
    std::string LabelText(Api::UI::Text* label) const { return label->GetContent()->ToUtf8(); }
};
} // namespace

// Start steps 2 and 3 with the mended negative level: a stored level below 0 or at or past the last
// picture opens at level 0 (here 41 pictures: the last picture index is 40).
TEST(LevelSelectMenuStart, TheStoredProgressDecidesTheOpeningLevel)
{
    const struct
    {
        const char* what;
        int32_t unlocked, current, flag, level;
    } cases[] = {
        {"fresh install", 0, 0, 0, 0},
        {"back from the newest level: the newly unlocked one", 5, 4, 0, 5},
        {"the finish animation still to play keeps the current level", 5, 4, 1, 4},
        {"an older level", 9, 4, 0, 4},
        {"a level at the last picture wraps", 40, 40, 0, 0},
        {"a level beyond the last picture wraps", 3, 77, 1, 0},
        {"the level before the last picture stays", 40, 39, 0, 40},
        {"a negative level opens at the first", 0, -1, 0, 0},
        {"a negative level with level 1 unlocked opens at it", 1, -3, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelSelectMenu::StartLevel(c.unlocked, c.current, c.flag, 41), c.level) << c.what;
}

TEST(LevelSelectMenuNumbers, LevelNumbersAreRomanNumeralsOfTheLevelPlusOne)
{
    const struct
    {
        int32_t level;
        const char* text;
    } cases[] = {{-1, ""}, {0, "I"}, {1, "II"}, {3, "IV"}, {8, "IX"}, {13, "XIV"}, {38, "XXXIX"}, {39, "XL"}, {40, "XLI"}, {48, "XLIX"}, {1993, "MCMXCIV"}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelSelectMenu::LevelNumberText(c.level)->ToUtf8(), c.text) << c.level;
}

// A fresh install: level 0, its picture in the centre, the missing left neighbours invisible, the
// locked right ones faint, and the labels; the negative stored level of a finish opens the same way
// instead of ending the start on its picture.
TEST_F(LevelSelectMenuTest, AFreshStartAndANegativeStoredLevelOpenAtLevelZero)
{
    for (int32_t stored : {0, -1})
    {
        SCOPED_TRACE(stored);
        Store(Texts::kCurrentLevelKey, stored);
        m_Menu->started = false;
        m_Menu->OpenAtStoredLevel();
        EXPECT_TRUE(m_Menu->started);
        EXPECT_EQ(m_Menu->currentLevel, 0);
        EXPECT_EQ(PictureOf(4), m_Pictures[0]);
        ExpectNeighbourAlphas({0.0f, 0.05f, 0.0f, 0.05f});
        EXPECT_EQ(LabelText(m_Menu->currentNumberLabel), "I");
        EXPECT_EQ(LabelText(m_Menu->previousNumberLabel), "");
        EXPECT_EQ(LabelText(m_Menu->nextNumberLabel), "II");
        EXPECT_EQ(LabelText(m_Menu->titleLabel), "Title 0");
        EXPECT_FLOAT_EQ(CarouselX(), kCentreX);
    }
}

// The transparency list after the pictures, the unlocked tests last.
TEST_F(LevelSelectMenuTest, NeighbourTransparencyFollowsTheLevelAndTheUnlockedLevel)
{
    const struct
    {
        int32_t level, unlocked;
        float alphas[4];
    } cases[] = {
        {1, 5, {0.4f, 0.4f, 0.0f, 0.4f}},
        {2, 5, {0.4f, 0.4f, 0.4f, 0.4f}},
        {4, 5, {0.4f, 0.4f, 0.4f, 0.05f}},
        {5, 5, {0.4f, 0.05f, 0.4f, 0.05f}},
        {38, 40, {0.4f, 0.4f, 0.4f, 0.0f}},
        {39, 40, {0.4f, 0.0f, 0.4f, 0.05f}},
        {39, 39, {0.4f, 0.05f, 0.4f, 0.05f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        m_Menu->unlockedLevelIndex = c.unlocked;
        m_Menu->ShowLevel(c.level);
        ExpectNeighbourAlphas(c.alphas);
        if (c.level >= 2)
        {
            EXPECT_EQ(PictureOf(2), m_Pictures[c.level - 2]) << "second previous";
        }
        if (c.level + 2 < m_Menu->levelImages->Length())
        {
            EXPECT_EQ(PictureOf(3), m_Pictures[c.level + 2]) << "second next";
        }
    }
}

// Forward steps re-read the unlocked key and stop at it; the last level only hides its right side;
// backward steps stop at level 0. A refused step plays no sound.
TEST_F(LevelSelectMenuTest, StepsStayWithinTheUnlockedLevelsAndTheLevelRange)
{
    m_Menu->OpenAtStoredLevel();
    Api::AudioSource* sound = m_MenuObject->GetComponentOfType<Api::AudioSource>();
    sound->Stop();
    m_Menu->ShowNextLevel();
    EXPECT_EQ(m_Menu->currentLevel, 0) << "level 1 is locked";
    m_Menu->ShowPreviousLevel();
    EXPECT_EQ(m_Menu->currentLevel, 0);

    Store(Texts::kUnlockedLevelKey, 2);
    m_Menu->ShowNextLevel();
    m_Menu->ShowNextLevel();
    m_Menu->ShowNextLevel();
    EXPECT_EQ(m_Menu->currentLevel, 2) << "progress stored meanwhile counts";
    EXPECT_EQ(LabelText(m_Menu->currentNumberLabel), "III");
    EXPECT_EQ(LabelText(m_Menu->titleLabel), "Title 2");
    EXPECT_EQ(PictureOf(4), m_Pictures[2]);
    EXPECT_EQ(PictureOf(2), m_Pictures[0]);
    m_Menu->ShowPreviousLevel();
    EXPECT_EQ(m_Menu->currentLevel, 1);

    Store(Texts::kUnlockedLevelKey, 40);
    m_Menu->ShowLevel(39);
    m_Items[1]->SetVertexColor(Api::Color(1.0f, 1.0f, 1.0f, 0.5f));
    m_Menu->ShowNextLevel();
    EXPECT_EQ(m_Menu->currentLevel, 39) << "no level past the last";
    EXPECT_EQ(Alpha(1), 0.0f);
    EXPECT_EQ(Alpha(3), 0.0f);
}

// A press and release under 10 pixels apart open level + 2 through the loading screen found by its
// name; 10 pixels is a swipe. The test's build has no scenes: the load ends with its null reference.
TEST_F(LevelSelectMenuTest, ATapUnderTenPixelsOpensTheLevelThroughTheLoadingScreen)
{
    Api::GameObject* screenObject = UiObject(Texts::kLoadingScreenObjectName, 0.0f, 0.0f);
    screenObject->AddComponentOfType<Api::UI::Image>();
    auto* screen = screenObject->AddComponentOfType<Game::LoadingScreen>();
    m_Menu->currentLevel = 3;
    m_Menu->pressPosition = Api::Vector2(100.0f, 100.0f);
    m_Menu->releasePosition = Api::Vector2(106.0f, 108.0f); // 10 pixels
    EXPECT_EQ(Raised([&] { m_Menu->OpenCurrentLevel(); }), "nothing");
    EXPECT_EQ(screen->sceneIndex, 0);
    m_Menu->releasePosition = Api::Vector2(109.0f, 100.0f);
    EXPECT_NE(Raised([&] { m_Menu->OpenCurrentLevel(); }).find("NullReferenceException"), std::string::npos);
    EXPECT_EQ(screen->sceneIndex, 5);
}

// Held still: the first step 1 s after the start, then one every 0.2 s, on the engine's clock; a
// pointer 7 pixels away cancels at the next repetition.
TEST_F(LevelSelectMenuTest, AHeldArrowRepeatsOnTheEnginesClockUntilThePointerStrays)
{
    Store(Texts::kUnlockedLevelKey, 30);
    Store(Texts::kCurrentLevelKey, 10);
    Store(Texts::kLevelFinishedKey, 1);
    PlayerFrame();
    ASSERT_EQ(m_Menu->currentLevel, 10);
    Pointer(300.0f, 300.0f);
    PlayerFrame();
    m_Menu->RecordPress();
    const float start = Api::Time::get_time();
    m_Menu->StartRepeatNext();
    std::vector<float> steps;
    for (int frame = 0; frame < 90; ++frame)
    {
        const int32_t before = m_Menu->currentLevel;
        PlayerFrame();
        if (m_Menu->currentLevel != before)
            steps.push_back(Api::Time::get_time() - start);
    }
    ASSERT_EQ(steps.size(), 3u);
    const float expected[] = {1.0f, 1.2f, 1.4f};
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], expected[i], kFrameTime + 1e-4) << i;

    Pointer(300.0f, 307.0f);
    PlayerFrames(60);
    EXPECT_EQ(m_Menu->currentLevel, 13) << "the repetition ended";
    Pointer(300.0f, 300.0f);
    PlayerFrames(60);
    EXPECT_EQ(m_Menu->currentLevel, 13) << "and stays ended";

    m_Menu->StartRepeatPrevious();
    PlayerFrames(66);
    m_Menu->StopRepeatPrevious();
    PlayerFrames(60);
    EXPECT_EQ(m_Menu->currentLevel, 12) << "one backward step before the stop";
}

// More than 40 taps without a release flip the progress and reload the menu; a release restarts the count.
TEST_F(LevelSelectMenuTest, TheFortyFirstHiddenTapFlipsTheProgressAndReloads)
{
    Store(Texts::kUnlockedLevelKey, 12);
    for (int tap = 0; tap < 40; ++tap)
        m_Menu->CountHiddenTap();
    m_Menu->RecordRelease();
    EXPECT_EQ(m_Menu->hiddenTapCount, 0);
    for (int tap = 0; tap < 40; ++tap)
        m_Menu->CountHiddenTap();
    EXPECT_EQ(Stored(Texts::kUnlockedLevelKey), 12);
    EXPECT_EQ(Loads(), 0u);
    EXPECT_EQ(m_Log.CountContaining("40"), 2u) << "each tap logs its count";
    m_Menu->CountHiddenTap();
    EXPECT_EQ(Stored(Texts::kUnlockedLevelKey), 40);
    EXPECT_EQ(Loads(), 1u);

    m_Menu->hiddenTapCount = 0;
    for (int tap = 0; tap < 41; ++tap)
        m_Menu->CountHiddenTap();
    EXPECT_EQ(Stored(Texts::kUnlockedLevelKey), 3);
    EXPECT_EQ(Stored(Texts::kCurrentLevelKey), 2);
    EXPECT_EQ(Loads(), 2u);
}
