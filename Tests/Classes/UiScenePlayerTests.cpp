#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// Scenes with UI components played in the test player (Tests/Classes/UiScene): built from their
// sources, driven by a replay of touches, read back through the log and the saved frame.
namespace
{
ScenePlayHarness::Play PlayUiScene(ScenePlayHarness& harness, const std::string& replay, int screenshotFrame)
{
    const std::filesystem::path scene(TAVIX_UI_SCENES);
    std::map<std::string, std::string> sources;
    for (const char* stem : {"globalgamemanagers.assets", "level0"})
        sources[stem] = ScenePlayHarness::ReadText(scene / (std::string(stem) + ".json"));
    std::string log;
    EXPECT_TRUE(harness.Build(sources, {"TavixEngine.UI.dll", "UiSceneTest.dll"}, log)) << log;
    return harness.Run(replay, screenshotFrame);
}

// "ProcessFrame by <system> at frame <n>: touches <count>" lines, in order.
struct ProcessedFrame
{
    std::string system;
    int frame;
    int touches;
};

std::vector<ProcessedFrame> ProcessedFrames(const std::string& log)
{
    std::vector<ProcessedFrame> frames;
    const std::string mark = "\nProcessFrame by ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        const size_t nameEnd = log.find(" at frame ", at);
        ProcessedFrame frame{log.substr(at + mark.size(), nameEnd - at - mark.size()), 0, 0};
        if (std::sscanf(log.c_str() + nameEnd, " at frame %d: touches %d", &frame.frame, &frame.touches) == 2)
            frames.push_back(frame);
    }
    return frames;
}

constexpr auto& Count = ScenePlayHarness::CountIn;
} // namespace

// Two event systems in one scene: the first enabled runs, switches to its module in a frame that
// processes nothing, then lets it process every frame, reading the replayed touches through the input
// source. The second system and its module stay idle.
TEST(UiScenePlayer, OneEventSystemChoosesItsModuleAndRunsItUnderAReplay)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const ScenePlayHarness::Play play = PlayUiScene(harness, R"({"events": [
        {"frame": 6, "type": "touchBegan", "finger": 0, "x": 100, "y": 200},
        {"frame": 7, "type": "touchBegan", "finger": 1, "x": 300, "y": 40},
        {"frame": 8, "type": "touchEnded", "finger": 0, "x": 100, "y": 200},
        {"frame": 9, "type": "touchEnded", "finger": 1, "x": 300, "y": 40},
        {"frame": 12, "type": "quit"}]})", 4);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(Count(play.log, "its system is active yes, drag threshold 8, initial selection Main Camera"), 1u) << play.log;
    EXPECT_EQ(Count(play.log, "its system is active no"), 1u) << play.log;
    EXPECT_EQ(play.log.find("script on this Behaviour is missing"), std::string::npos) << play.log;

    // The switch frame, then one processed frame per frame by the first system alone.
    ASSERT_EQ(Count(play.log, "module switch to "), 1u) << play.log;
    int switchFrame = -1;
    ASSERT_EQ(std::sscanf(play.log.c_str() + play.log.find("module switch to First Events at frame "),
                          "module switch to First Events at frame %d", &switchFrame),
              1)
        << play.log;
    EXPECT_EQ(switchFrame, 1) << "the first frame the scene updates";
    const std::vector<ProcessedFrame> frames = ProcessedFrames(play.log);
    ASSERT_GE(frames.size(), 8u) << play.log;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].system, "First Events");
        EXPECT_EQ(frames[i].frame, switchFrame + 1 + static_cast<int>(i)) << "no input in the switch frame, then every frame";
    }
    // The touches as the scripts see them, two engine frames after their replay frame.
    std::map<int, int> touchesAt;
    for (const ProcessedFrame& frame : frames)
        touchesAt[frame.frame] = frame.touches;
    EXPECT_EQ(touchesAt[7], 0);
    EXPECT_EQ(touchesAt[8], 1);
    EXPECT_EQ(touchesAt[9], 2);
    EXPECT_EQ(touchesAt[10], 2); // finger 0 ended, finger 1 stationary
    EXPECT_EQ(touchesAt[11], 1);
    EXPECT_NE(play.log.find(": touches 2 (0:3, 1:2)"), std::string::npos) << play.log;

    // The saved frame shows the scene's camera clearing to its colour.
    ASSERT_EQ(play.frame.width, 640) << play.log;
    ASSERT_EQ(play.frame.height, 1136);
    const uint8_t* corner = play.frame.Pixel(4, 4);
    EXPECT_NEAR(corner[0], 64, 1);
    EXPECT_NEAR(corner[1], 128, 1);
    EXPECT_NEAR(corner[2], 191, 1);
}
