/*
 * Drives one LoadingScreen through its fades, its scene loads and the progress it stores, checking
 * overlay alpha, log lines and preference keys. The fixture puts the screen and its image on one
 * object, and the tests either step whole frames or call the screen's methods directly. The frame
 * tests depend on exact counts, so a change to fade speed or thresholds shifts their numbers.
 * Progress tests call RecordProgress themselves, because a finish in this build raises at its
 * load, before the current level is stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "Platform/Shell/UserDefaults.h"

#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/UI/Core/Image.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using Game::LoadingScreen;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
constexpr const char* kNullReference = "System.NullReferenceException";

System::String* Key(const char* key)
{
    return System::String::New(key);
}

// A missing key reads as 0 too, so tests that must tell a stored 0 from no entry also ask HasKey.
int32_t Stored(System::String* key)
{
    return Api::PlayerPrefs::GetIntOrZero(key);
}

// A loading screen on its overlay image, on the 60 Hz clock of the tap-to-move scene, with the
// preferences in a file of the test's own (the screen saves them). The test's build has no scenes,
// so every load answers no operation.
class LoadingScreenTest : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        // The process id in the name keeps test processes running side by side from sharing one
        // preferences file.
        m_Preferences = std::filesystem::temp_directory_path() / ("tavix-loading-screen-" + std::to_string(getpid()) + ".json");
        std::string error;
        // A failure here leaves SetUp at once with m_Overlay and m_Screen still null; GoogleTest
        // then skips the test body but still runs TearDown.
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_Preferences.string(), error)) << error;
        UserDefaults::Standard().RemoveAll();
        // A UI object: its transform is a rect transform.
        GameObject* native = CreateGameObject("Overlay", {"RectTransform", "CanvasRenderer"});
        m_GameObjects.push_back(native->GetInstanceID());
        auto* object = static_cast<Api::GameObject*>(GetScriptingObjectForNative(native));
        // The image shares the screen's object because the screen works on the image it finds
        // there; without one its steps raise.
        m_Overlay = object->AddComponentOfType<Api::UI::Image>();
        m_Overlay->SetVertexColor(Api::Color::Black());
        m_Screen = object->AddComponentOfType<LoadingScreen>();
    }
    void TearDown() override
    {
        // The defaults are one object for the whole process, so they are emptied before the file
        // goes; otherwise values would carry over into the next test.
        UserDefaults::Standard().RemoveAll();
        std::filesystem::remove(m_Preferences);
        TapToMoveScene::TearDown();
    }
    float Alpha() const { return m_Overlay->GetVertexColor().a; }
    // The count runs from the fixture's construction and is never reset, so a raise in each of two
    // frames reads 1, then 2.
    size_t RaisedInFrames() const { return m_Log.CountContaining(kNullReference); }

    std::filesystem::path m_Preferences;
    Api::UI::Image* m_Overlay = nullptr;
    LoadingScreen* m_Screen = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(LoadingScreenTest, TheFadeInEndsOnItsFiftiethFrameWithTheOverlayOff)
{
    Frames(49);
    EXPECT_TRUE(m_Screen->fadingIn);
    EXPECT_GT(Alpha(), LoadingScreen::kFadedInAlpha);
    EXPECT_TRUE(m_Overlay->get_enabled());
    Frame();
    EXPECT_FALSE(m_Screen->fadingIn);
    // Compared exactly: the last step has to land on 0 itself, not merely drop to kFadedInAlpha or
    // just below it.
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(m_Overlay->get_enabled());
}

// Without an operation the release raises, which marks the frame it comes in; the preferences are
// saved just before.
TEST_F(LoadingScreenTest, AFadeOutFromClearReleasesTheActivationOnItsThirtyFourthFrame)
{
    // Ending the fade-in by hand and clearing the colour starts the fade-out from alpha 0, so the
    // count of 34 frames has no fade-in frames in it.
    m_Screen->fadingIn = false;
    m_Overlay->SetVertexColor(Api::Color::Clear());
    m_Screen->BeginFadeOut();
    Frames(33);
    EXPECT_LT(Alpha(), LoadingScreen::kReleaseAlpha);
    EXPECT_EQ(RaisedInFrames(), 0u);
    Frame();
    EXPECT_GE(Alpha(), LoadingScreen::kReleaseAlpha);
    EXPECT_EQ(RaisedInFrames(), 1u);
    Frame();
    EXPECT_EQ(RaisedInFrames(), 2u) << "the release is asked for every frame until the scene goes";
}

TEST_F(LoadingScreenTest, AFadeOutAskedForDuringTheFadeInEndsTheFadeIn)
{
    Frames(10);
    const float alpha = Alpha();
    m_Screen->BeginFadeOut();
    Frame();
    EXPECT_FALSE(m_Screen->fadingIn);
    // One frame after the request the alpha already rises, so the two fades never pull against
    // each other.
    EXPECT_GT(Alpha(), alpha);
    EXPECT_TRUE(m_Overlay->get_enabled());
}

TEST_F(LoadingScreenTest, EveryStepMessageCountsAMoveAlsoAfterTheFadeOutBegan)
{
    Frame(); // Start registers with the hub
    Game::MessageHub* hub = Game::MessageHub::GetInstance();
    hub->Post(nullptr, Key(Texts::kStepMessage));
    hub->Post(nullptr, Key(Texts::kStepMessage));
    m_Screen->BeginFadeOut();
    // No frame runs between the posts and the check, so each message has to be counted inside Post
    // itself.
    hub->Post(nullptr, Key(Texts::kStepMessage));
    EXPECT_EQ(m_Screen->moveCount, 3);
}

TEST_F(LoadingScreenTest, TheFirstExitFlagInItsOrderDecidesTheExitScene)
{
    struct Case
    {
        // In the order exitScene43 to exitScene46, which is also their precedence: with 44, 45 and
        // 46 all set, 44 wins.
        bool flags[4];
        int32_t scene;
    };
    const Case cases[] = {{{false, false, false, false}, LoadingScreen::kMenuScene},
                          {{false, false, false, true}, LoadingScreen::kExitScene46},
                          {{false, true, true, true}, LoadingScreen::kExitScene44},
                          {{true, true, false, true}, LoadingScreen::kExitScene43},
                          {{false, false, true, true}, LoadingScreen::kExitScene45}};
    for (const Case& c : cases)
    {
        m_Screen->exitScene43 = c.flags[0];
        m_Screen->exitScene44 = c.flags[1];
        m_Screen->exitScene45 = c.flags[2];
        m_Screen->exitScene46 = c.flags[3];
        EXPECT_EQ(m_Screen->ExitScene(), c.scene);
    }
}

// One player's finishes in order: each row the active scene, the moves and what the keys hold after.
TEST_F(LoadingScreenTest, FinishingRecordsTheProgressKeysAndKeepsOnlyALowerBest)
{
    // Rows build on the keys left by the rows before them, so they can't be reordered or run
    // alone. The level is the scene index less one while levelOffset is 0: scene 4 stores level 3.
    struct Case
    {
        const char* what;
        int32_t active;
        int32_t moves;
        int32_t current, highest, best; // best: level 3's record
    };
    const Case cases[] = {
        {"the first finish stores its count", 4, 9, 3, 3, 9},
        {"a higher count is not kept", 4, 12, 3, 3, 9},
        {"a lower count is kept", 4, 6, 3, 3, 6},
        {"an equal count keeps the record", 4, 6, 3, 3, 6},
        {"an earlier level leaves the highest", 2, 5, 1, 3, 6},
        {"a scene outside the levels stores no best", 43, 1, 42, 42, 6},
        {"the menu gives a current level of 0", 1, 0, 0, 42, 6},
    };
    System::String* best = LoadingScreen::BestMovesKey(4);
    for (const Case& c : cases)
    {
        m_Screen->moveCount = c.moves;
        m_Screen->RecordProgress(c.active);
        EXPECT_EQ(Stored(Key(Texts::kCurrentLevelKey)), c.current) << c.what;
        EXPECT_EQ(Stored(Key(Texts::kHighestLevelKey)), c.highest) << c.what;
        EXPECT_EQ(Stored(best), c.best) << c.what;
        EXPECT_EQ(Stored(Key(Texts::kLevelCompleteKey)), 1) << c.what;
    }
    // Sweeps every level scene, so a best written under a wrong key shows up; only the finishes in
    // scenes 2 and 4 may have left one.
    for (int32_t scene = LoadingScreen::kFirstLevelScene; scene <= LoadingScreen::kLastLevelScene; ++scene)
        EXPECT_EQ(Api::PlayerPrefs::HasKey(LoadingScreen::BestMovesKey(scene)), scene == 2 || scene == 4) << scene;
    EXPECT_EQ(Stored(LoadingScreen::BestMovesKey(2)), 5);
}

TEST_F(LoadingScreenTest, ABestOfZeroReadsAsNoRecordAndTheOffsetCanMakeTheLevelNegative)
{
    m_Screen->moveCount = 0;
    m_Screen->RecordProgress(LoadingScreen::kLastLevelScene);
    System::String* best = LoadingScreen::BestMovesKey(LoadingScreen::kLastLevelScene);
    EXPECT_TRUE(Api::PlayerPrefs::HasKey(best));
    EXPECT_EQ(Stored(best), 0);
    // Seven is higher than the stored 0 and would be refused against a real record; it is kept
    // because 0 counts as none.
    m_Screen->moveCount = 7;
    m_Screen->RecordProgress(LoadingScreen::kLastLevelScene);
    EXPECT_EQ(Stored(best), 7);

    // The offset is subtracted as well: 2 - 1 - 3 gives -2, stored without clamping.
    m_Screen->levelOffset = 3;
    m_Screen->RecordProgress(LoadingScreen::kFirstLevelScene);
    EXPECT_EQ(Stored(Key(Texts::kCurrentLevelKey)), -2);
}

// A stored best or highest level out of range counts as none, with a warning: the finish stores its own.
TEST_F(LoadingScreenTest, AStoredBestOrHighestOutOfRangeIsIgnoredAndReplacedByTheFinish)
{
    LogCapture log;
    // Taken as a record, -3 could never be beaten by a real move count; likewise 1000 below would
    // keep any real level from becoming the highest.
    Api::PlayerPrefs::SetIntOrThrow(LoadingScreen::BestMovesKey(4), -3);
    Api::PlayerPrefs::SetIntOrThrow(Key(Texts::kHighestLevelKey), 1000);
    m_Screen->moveCount = 9;
    m_Screen->RecordProgress(4);
    EXPECT_EQ(Stored(LoadingScreen::BestMovesKey(4)), 9);
    EXPECT_EQ(Stored(Key(Texts::kHighestLevelKey)), 3);
    EXPECT_EQ(log.CountContaining("The stored value -3 of \"BestMoves3\" is outside"), 1u);
    EXPECT_EQ(log.CountContaining("The stored value 1000 of \"UnlockedLevel\" is outside 0 to 45"), 1u);
    EXPECT_EQ(LoadingScreen::ReadBestMoves(4), 9) << "in range: read as stored";
}

TEST_F(LoadingScreenTest, TheFortyLevelsHaveFortyKeys)
{
    // A set drops duplicates, so two scenes sharing a key would leave fewer than 40 entries.
    std::set<std::string> keys;
    for (int32_t scene = LoadingScreen::kFirstLevelScene; scene <= LoadingScreen::kLastLevelScene; ++scene)
        keys.insert(LoadingScreen::BestMovesKey(scene)->ToUtf8());
    EXPECT_EQ(keys.size(), 40u);
}

// A build index outside the build gives no operation: the load ends with the null-reference error,
// the overlay on, and nothing after that step done.
TEST_F(LoadingScreenTest, ALoadOutsideTheBuildRaisesAndStoresNothingAfterIt)
{
    Frames(50); // faded in, the overlay off
    // Seeded with 1 so that a write to this key after the failed load would show.
    Api::PlayerPrefs::SetIntOrThrow(Key(Texts::kLevelCompleteKey), 1);
    // rfind with position 0 matches only at the start, so the raised text must begin with the
    // exception's name.
    EXPECT_EQ(Raised([&] { m_Screen->LoadLevel(99); }).rfind(kNullReference, 0), 0u);
    EXPECT_EQ(m_Screen->sceneIndex, 99);
    EXPECT_TRUE(m_Overlay->get_enabled());
    EXPECT_FALSE(m_Screen->fadingOut);
    EXPECT_EQ(Stored(Key(Texts::kLevelCompleteKey)), 1);

    EXPECT_EQ(Raised([&] { m_Screen->FinishLevel(); }).rfind(kNullReference, 0), 0u);
    // Unlike LoadLevel, FinishLevel sets fadingOut before its load raises, so the flag stays on
    // although no progress was stored.
    EXPECT_TRUE(m_Screen->fadingOut);
    EXPECT_FALSE(Api::PlayerPrefs::HasKey(Key(Texts::kCurrentLevelKey)));
}

TEST_F(LoadingScreenTest, AnObjectWithoutItsImageRaisesTheNullReferenceError)
{
    Api::GameObject* bare = Object("Bare");
    LoadingScreen* screen = bare->AddComponentOfType<LoadingScreen>();
    EXPECT_EQ(Raised([&] { screen->FadeInStep(); }).rfind(kNullReference, 0), 0u);
    EXPECT_EQ(Raised([&] { screen->LoadMenu(); }).rfind(kNullReference, 0), 0u);
}
