#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// A scene of three lit cubes under a camera with the physics raycaster (Tests/Classes/PointerScene),
// played in the test player with replayed touches. Cube A's event trigger hides cube B on a click;
// cube C's hides B when a drag starts and A when it ends. The listeners are stored in the scene and
// bound by reflection to GameObject.SetActive.
namespace
{
// Where the cubes' centres land on the 640 x 1136 frame, on its middle row.
constexpr int kRow = 568;
constexpr int kCubeA = 128;
constexpr int kCubeB = 512;
constexpr int kCubeC = 320;
constexpr int kBelowTheCubes = 868;

bool BuildPointerScene(ScenePlayHarness& harness)
{
    const std::filesystem::path scene = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "PointerScene";
    std::map<std::string, std::string> sources;
    for (const char* stem : {"globalgamemanagers.assets", "level0"})
        sources[stem] = ScenePlayHarness::ReadText(scene / (std::string(stem) + ".json"));
    std::string log;
    const bool built = harness.Build(sources, {"TavixEngine.UI.dll"}, log);
    EXPECT_TRUE(built) << log;
    EXPECT_EQ(log.find("Error while reading"), std::string::npos) << log;
    return built;
}

std::string Touch(int frame, const char* type, int x, int y)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + R"(", "finger": 0, "x": )" + std::to_string(x) +
           R"(, "y": )" + std::to_string(y) + "},";
}
std::string Quit(int frame)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"})";
}

// The clear colour of the scene's camera (0.25, 0.5, 0.75).
bool IsClearColour(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* pixel = frame.Pixel(x, y);
    return std::abs(pixel[0] - 64) <= 1 && std::abs(pixel[1] - 128) <= 1 && std::abs(pixel[2] - 191) <= 1;
}

class PointerScenePlayer : public testing::Test
{
protected:
    ScenePlayHarness::Play Play(const std::string& events, int screenshotFrame)
    {
        if (!m_Built)
            m_Built = BuildPointerScene(m_Harness);
        ScenePlayHarness::Play play = m_Harness.Run(R"({"events": [)" + events + R"(]})", screenshotFrame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
        EXPECT_EQ(play.frame.width, 640) << play.log;
        return play;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    bool m_Built = false;
};
} // namespace

TEST_F(PointerScenePlayer, ATapOnACubeClicksThroughThePhysicsRaycasterAndItsTriggerHidesTheOtherCube)
{
    const ScenePlayHarness::Play play = Play(Touch(5, "touchBegan", kCubeA, kRow) + Touch(6, "touchEnded", kCubeA, kRow) + Quit(10), 8);
    if (play.frame.width != 640)
        return;
    EXPECT_TRUE(IsClearColour(play.frame, kCubeB, kRow)) << "cube B is hidden";
    EXPECT_FALSE(IsClearColour(play.frame, kCubeA, kRow)) << "cube A is still drawn";
    EXPECT_FALSE(IsClearColour(play.frame, kCubeC, kRow));
}

TEST_F(PointerScenePlayer, APressThatLeavesTheCubeAndEndsOverEmptySpaceClicksNothing)
{
    const ScenePlayHarness::Play play = Play(Touch(5, "touchBegan", kCubeA, kRow) + Touch(6, "touchMoved", kCubeA, kBelowTheCubes) +
                                                 Touch(7, "touchEnded", kCubeA, kBelowTheCubes) + Quit(11),
                                             9);
    if (play.frame.width != 640)
        return;
    EXPECT_FALSE(IsClearColour(play.frame, kCubeB, kRow)) << "no click: cube B is still drawn";
    EXPECT_FALSE(IsClearColour(play.frame, kCubeA, kRow));
}

// The drag starts past the threshold (cube B goes) and ends at the release (cube A goes).
TEST_F(PointerScenePlayer, ADragFromACubeStartsPastTheThresholdAndEndsAtTheRelease)
{
    const std::string moves = Touch(5, "touchBegan", kCubeC, kRow) + Touch(6, "touchMoved", kCubeC + 4, kRow) +
                              Touch(7, "touchMoved", kCubeC, kRow + 60) + Touch(8, "touchMoved", kCubeC, kBelowTheCubes);
    const ScenePlayHarness::Play started = Play(moves + Quit(13), 11);
    if (started.frame.width != 640)
        return;
    EXPECT_TRUE(IsClearColour(started.frame, kCubeB, kRow)) << "the drag started";
    EXPECT_FALSE(IsClearColour(started.frame, kCubeA, kRow)) << "and has not ended";

    const ScenePlayHarness::Play ended = Play(moves + Touch(10, "touchEnded", kCubeC, kBelowTheCubes) + Quit(15), 13);
    if (ended.frame.width != 640)
        return;
    EXPECT_TRUE(IsClearColour(ended.frame, kCubeA, kRow)) << "the release ended the drag";
    EXPECT_FALSE(IsClearColour(ended.frame, kCubeC, kRow));
}
