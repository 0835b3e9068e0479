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

// The drawing scenes (Tests/Classes/UiScene/Drawing): a pixel-perfect overlay canvas over a black
// camera, its drawables keeping the base quad at rectangles given in pixels from the bottom left.
namespace
{
ScenePlayHarness::Play PlayDrawingScene(ScenePlayHarness& harness, const char* scene, const std::string& replay, int screenshotFrame)
{
    const std::filesystem::path folder = std::filesystem::path(TAVIX_UI_SCENES).parent_path() / "Drawing";
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = ScenePlayHarness::ReadText(folder / "globalgamemanagers.assets.json");
    sources["level0"] = ScenePlayHarness::ReadText(folder / (std::string(scene) + ".json"));
    std::string log;
    EXPECT_TRUE(harness.Build(sources, {"TavixEngine.UI.dll", "UiSceneTest.dll"}, log)) << log;
    return harness.Run(replay, screenshotFrame);
}

void ExpectRgb(const ScenePlayHarness::Frame& frame, int x, int y, std::vector<int> expected)
{
    const std::vector<int> got = frame.RgbFromBottom(x, y);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], 2) << "at (" << x << ", " << y << ") channel " << i;
}

constexpr const char* kTouchAtFrame4 = R"({"events": [
    {"frame": 4, "type": "touchBegan", "finger": 0, "x": 600, "y": 600},
    {"frame": 5, "type": "touchEnded", "finger": 0, "x": 600, "y": 600},
    {"frame": 9, "type": "quit"}]})";
} // namespace

TEST(UiScenePlayer, DrawablesShowTheirQuadsAndAColourChangeRebuildsOnlyItsGraphic)
{
    ScenePlayHarness first(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const ScenePlayHarness::Play before = PlayDrawingScene(first, "level0", kTouchAtFrame4, 3);
    ASSERT_EQ(before.status, 0) << before.log;
    ASSERT_EQ(before.frame.width, 640) << before.log;
    ASSERT_EQ(before.frame.height, 1136);
    const ScenePlayHarness::Frame& shot = before.frame;
    // Red from 40.3 with width 100.4, snapped to whole pixels: 40 to 141.
    ExpectRgb(shot, 39, 90, {0, 0, 0});
    ExpectRgb(shot, 40, 90, {255, 0, 0});
    ExpectRgb(shot, 140, 90, {255, 0, 0});
    ExpectRgb(shot, 141, 90, {0, 0, 0});
    ExpectRgb(shot, 90, 39, {0, 0, 0});
    ExpectRgb(shot, 90, 40, {255, 0, 0});
    ExpectRgb(shot, 90, 139, {255, 0, 0});
    ExpectRgb(shot, 90, 140, {0, 0, 0});
    ExpectRgb(shot, 220, 90, {0, 255, 0});
    ExpectRgb(shot, 275, 90, {0, 128, 128}); // half blue over green
    ExpectRgb(shot, 320, 90, {0, 0, 128});   // half blue over black
    ExpectRgb(shot, 351, 90, {0, 0, 0});

    ScenePlayHarness second(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const ScenePlayHarness::Play after = PlayDrawingScene(second, "level0", kTouchAtFrame4, 8);
    ASSERT_EQ(after.status, 0) << after.log;
    ASSERT_EQ(after.frame.width, 640) << after.log;
    ExpectRgb(after.frame, 90, 90, {255, 255, 0});
    ExpectRgb(after.frame, 220, 90, {0, 255, 0});
    EXPECT_EQ(Count(after.log, "recoloured Red at frame "), 1u) << after.log;
    EXPECT_EQ(Count(after.log, "rebuilt Red at frame "), 2u) << after.log;
    EXPECT_EQ(Count(after.log, "rebuilt Green at frame "), 1u) << after.log;
    EXPECT_EQ(Count(after.log, "rebuilt Blue at frame "), 1u) << after.log;
    // The change is rebuilt in the frame that made it.
    int recoloured = -1;
    ASSERT_EQ(std::sscanf(after.log.c_str() + after.log.find("recoloured Red at frame "), "recoloured Red at frame %d", &recoloured), 1);
    EXPECT_NE(after.log.find("rebuilt Red at frame " + std::to_string(recoloured)), std::string::npos) << after.log;
}

TEST(UiScenePlayer, ALayoutSizeChangedInAFrameIsLaidOutBeforeThatFramesPixels)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::string replay = R"({"events": [
        {"frame": 4, "type": "touchBegan", "finger": 0, "x": 600, "y": 600},
        {"frame": 5, "type": "touchEnded", "finger": 0, "x": 600, "y": 600},
        {"frame": 12, "type": "quit"}]})";
    ScenePlayHarness::Play first = PlayDrawingScene(harness, "layout0", replay, 3);
    ASSERT_EQ(first.status, 0) << first.log;
    ASSERT_EQ(first.frame.width, 640) << first.log;
    ExpectRgb(first.frame, 50, 60, {255, 255, 255});
    ExpectRgb(first.frame, 150, 60, {0, 0, 0});

    ScenePlayHarness again(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    // Find the frame the widening happens in, then save exactly that frame.
    ScenePlayHarness::Play probe = PlayDrawingScene(again, "layout0", replay, 0);
    int widened = -1;
    const size_t at = probe.log.find("widened Bar at frame ");
    ASSERT_NE(at, std::string::npos) << probe.log;
    ASSERT_EQ(std::sscanf(probe.log.c_str() + at, "widened Bar at frame %d", &widened), 1);
    EXPECT_NE(probe.log.find("arranged Canvas at frame " + std::to_string(widened)), std::string::npos) << probe.log;
    ScenePlayHarness third(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    ScenePlayHarness::Play shown = PlayDrawingScene(third, "layout0", replay, widened);
    ASSERT_EQ(shown.frame.width, 640) << shown.log;
    ExpectRgb(shown.frame, 250, 60, {255, 255, 255});
    ExpectRgb(shown.frame, 301, 60, {0, 0, 0});
    // The frame before still has the old width: the saved frame is the one the scripts counted.
    ScenePlayHarness fourth(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    ScenePlayHarness::Play earlier = PlayDrawingScene(fourth, "layout0", replay, widened - 1);
    ASSERT_EQ(earlier.frame.width, 640) << earlier.log;
    ExpectRgb(earlier.frame, 150, 60, {0, 0, 0});
}
