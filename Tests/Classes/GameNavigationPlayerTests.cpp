#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's navigation scenes played headless on the replay's virtual 30 Hz clock: a title scene
// (build index 0) with the corner-tap navigation, a spinning wheel, an obstacle crate falling through
// an occupancy zone and a pop-up piece falling through a pop-up pad, and an end card (build index 1) that asks for its fixed scene after a second. A
// reporter logs the active build index when its scene starts and every tenth frame.
namespace
{
// The headless surface is 640 x 1136; touches count y from the top.
constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kFramesPerSecond = 30;

std::string Tap(int frame, int x, int yFromBottom)
{
    return ScenePlayHarness::TapEvents(frame, x, kHeight - yFromBottom);
}

class GameNavigationPlayer : public testing::Test
{
protected:
    ScenePlayHarness::Play Play(const std::string& events)
    {
        const std::filesystem::path data(TAVIX_GAMETEST_DATA);
        std::string managers = ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
        managers = ReplacedOnce(managers, R"("scenes": ["Assets/Scenes/Start.tavix"])",
                                R"("scenes": ["Assets/Scenes/Title.tavix", "Assets/Scenes/EndCard.tavix"])");
        managers = ReplacedOnce(managers, R"("m_AssemblyNames": ["TavixEngine.dll")", R"("m_AssemblyNames": ["TavixEngine.dll", "GameTest.dll")");
        std::string log;
        const bool built = m_Harness.Build({{"globalgamemanagers", managers},
                                            {"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "NavigationAssets.json")},
                                            {"level0", ScenePlayHarness::ReadText(data / "NavigationTitleScene.json")},
                                            {"level1", ScenePlayHarness::ReadText(data / "NavigationEndCardScene.json")},
                                            {"sharedassets1.assets", ScenePlayHarness::ReadText(data / "sharedassets1.assets.json")}},
                                           {}, log);
        EXPECT_TRUE(built) << log;
        ScenePlayHarness::Play play = m_Harness.Run(R"({"events": [)" + events + R"(]})");
        EXPECT_EQ(play.status, 0) << play.log;
        return play;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

// In the first scene a bottom-left release asks for build index -1: the scene manager refuses it and
// the title stays. A bottom-middle release only logs its point; a bottom-right one loads the end card.
TEST_F(GameNavigationPlayer, CornerTapsStepThroughTheBuildAndTheFirstScenesPreviousIsRefused)
{
    const ScenePlayHarness::Play play = Play(Tap(5, 20, 20) + Tap(15, kWidth / 2, 20) + Tap(35, kWidth - 20, 20) +
                                             R"({"frame": 90, "type": "quit"})");
    const std::string& log = play.log;
    EXPECT_NE(log.find("scene 0 started at frame"), std::string::npos) << log;
    EXPECT_NE(log.find("(0.03, 0.02, 0.00)"), std::string::npos) << log;
    EXPECT_EQ(ScenePlayHarness::CountIn(log, "invalid build index -1"), 1u) << log;
    EXPECT_NE(log.find("scene 0 at frame 30"), std::string::npos) << "the title is still playing: " << log;
    EXPECT_NE(log.find("(0.50, 0.02, 0.00)"), std::string::npos) << log;
    EXPECT_EQ(ScenePlayHarness::CountIn(log, "couldn't be loaded"), 1u) << "only the end card's request is refused: " << log;

    const int cardStart = ScenePlayHarness::FrameOf(log, "scene 1 started");
    ASSERT_GT(cardStart, 36) << log;
    EXPECT_LE(cardStart, 40) << log;
    // One second into the end card it asks for build index 42, which this build lacks: the card stays.
    const size_t refusal = log.find("Scene with build index: 42 couldn't be loaded");
    ASSERT_NE(refusal, std::string::npos) << log;
    const std::string secondBefore = "scene 1 at frame " + std::to_string((cardStart + kFramesPerSecond - 2) / 10 * 10) + ":";
    EXPECT_LT(log.find(secondBefore), refusal) << log;
    EXPECT_GT(log.find("scene 1 at frame 90"), refusal) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}

// The wheel turns 10 turns a minute, 2 degrees a frame; the falling obstacle crate is tracked while it
// passes through the zone.
TEST_F(GameNavigationPlayer, TheWheelSpinsAndTheZoneTracksTheFallingCrate)
{
    const ScenePlayHarness::Play play = Play(R"({"frame": 45, "type": "quit"})");
    const std::string& log = play.log;
    float at10 = 0.0f, at20 = 0.0f;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("scene 0 at frame 10"), "scene 0 at frame 10: wheel %f", &at10), 1) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("scene 0 at frame 20"), "scene 0 at frame 20: wheel %f", &at20), 1) << log;
    EXPECT_NEAR(at20 - at10, 20.0f, 1e-2f) << log;

    const int entered = ScenePlayHarness::FrameOf(log, "zone occupied True");
    const int left = ScenePlayHarness::FrameOf(log, "zone occupied False");
    EXPECT_NE(log.find("zone occupied True at frame " + std::to_string(entered) + " with 1 inside"), std::string::npos) << log;
    EXPECT_NE(log.find("zone occupied False at frame " + std::to_string(left) + " with 0 inside"), std::string::npos) << log;
    // From 3 units up, the crate's lower face meets the zone's top after about 0.68 s and its upper face
    // leaves the bottom after about 0.87 s.
    EXPECT_NEAR(entered, 0.68 * kFramesPerSecond, 3) << log;
    EXPECT_NEAR(left, 0.87 * kFramesPerSecond, 3) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}

// A pop-up-tagged piece falls through the pad's tall trigger: the pad is pressed in on its arrival,
// the sign unfolds 0.3 s later and stands at 2, and the piece's departure lifts the pad and folds the
// sign over 0.3 s, which is then hidden.
TEST_F(GameNavigationPlayer, AFallingPopupPiecePressesThePadAndUnfoldsItsSignUntilItLeaves)
{
    const ScenePlayHarness::Play play = Play(R"({"frame": 65, "type": "quit"})");
    const std::string& log = play.log;
    struct Pad
    {
        float depth = 0.0f;
        char shown[8] = {};
        float height = 0.0f;
    };
    auto padAt = [&](int frame) {
        Pad pad;
        const std::string mark = "pad at frame " + std::to_string(frame) + ":";
        const size_t at = log.find(mark);
        EXPECT_NE(at, std::string::npos) << mark << "\n" << log;
        if (at != std::string::npos)
        {
            EXPECT_EQ(std::sscanf(log.c_str() + at + mark.size(), " depth %f sign %7s %f", &pad.depth, pad.shown, &pad.height), 3) << log;
        }
        return pad;
    };
    constexpr float kRest = 0.8f;
    constexpr float kPressed = 0.5f;
    const Pad before = padAt(10);
    EXPECT_FLOAT_EQ(before.depth, kRest);
    EXPECT_STREQ(before.shown, "False");
    const Pad pressed = padAt(20);
    EXPECT_FLOAT_EQ(pressed.depth, kPressed);
    EXPECT_STREQ(pressed.shown, "False") << "still the press";
    const Pad unfolding = padAt(30);
    EXPECT_STREQ(unfolding.shown, "True");
    EXPECT_GT(unfolding.height, 0.1f);
    EXPECT_LT(unfolding.height, 2.0f);
    const Pad open = padAt(40);
    EXPECT_FLOAT_EQ(open.height, 2.0f);
    EXPECT_FLOAT_EQ(open.depth, kPressed);
    const Pad folding = padAt(50);
    EXPECT_FLOAT_EQ(folding.depth, kRest);
    EXPECT_STREQ(folding.shown, "True") << "the fold plays on the shown sign";
    EXPECT_GT(folding.height, 0.0f);
    EXPECT_LT(folding.height, 2.0f);
    const Pad closed = padAt(60);
    EXPECT_STREQ(closed.shown, "False");
    EXPECT_EQ(closed.height, 0.0f);
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
