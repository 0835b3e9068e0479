#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// Two lit boxes under a main camera whose script behaviour (Tests/Classes/GameTest/TapPickProbe.cpp)
// casts Physics.Raycast along Camera.ScreenPointToRay of the pointer on each press and logs the name
// of the collider's object (Tests/Classes/TapPickScene). The taps are replayed touches, so the road
// runs from the shell's touch through the mouse emulation and the camera's ray to the physics query.
namespace
{
// Where the boxes' centres land on the 640 x 1136 frame, on its middle row; between them is empty.
constexpr int kRow = 568;
constexpr int kBoxLeft = 128;
constexpr int kBoxRight = 512;
constexpr int kBetweenTheBoxes = 320;

class TapPickScenePlayer : public testing::Test
{
protected:
    std::string PlayTaps(const std::string& taps, int quitFrame)
    {
        const std::filesystem::path scene =
            std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "TapPickScene";
        std::string log;
        EXPECT_TRUE(m_Harness.BuildSceneFolder(scene, {"GameTest.dll"}, log)) << log;
        const ScenePlayHarness::Play play =
            m_Harness.Run(R"({"events": [)" + taps + R"({"frame": )" + std::to_string(quitFrame) + R"(, "type": "quit"}]})");
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
        return play.log;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

TEST_F(TapPickScenePlayer, EachTapNamesTheBoxUnderItThroughTheScreenRayAndNothingBetweenThem)
{
    const std::string log = PlayTaps(ScenePlayHarness::TapEvents(5, kBoxLeft, kRow) +
                                         ScenePlayHarness::TapEvents(8, kBoxRight, kRow) +
                                         ScenePlayHarness::TapEvents(11, kBetweenTheBoxes, kRow),
                                     15);
    EXPECT_EQ(ScenePlayHarness::CountIn(log, "tap picked "), 3u) << log;
    const size_t left = log.find("tap picked Box Left");
    const size_t right = log.find("tap picked Box Right");
    const size_t nothing = log.find("tap picked nothing");
    ASSERT_NE(left, std::string::npos) << log;
    ASSERT_NE(right, std::string::npos) << log;
    ASSERT_NE(nothing, std::string::npos) << log;
    EXPECT_LT(left, right) << "the taps are answered in their order";
    EXPECT_LT(right, nothing);
    EXPECT_EQ(log.find("without a main camera"), std::string::npos) << log;
}
