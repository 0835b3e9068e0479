#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The engine's start-up splash and the development watermark in the test player, on the pointer scene
// (Tests/Classes/PointerScene: three cubes; a tap on cube A hides cube B), with the bundled managers
// turned into a development build or a build that shows the splash.
namespace
{
constexpr int kRow = 568;
constexpr int kCubeA = 128;
constexpr int kCubeB = 512;
// The watermark's plate (34 x 20) one pixel in from the right of the 640-wide frame, 3 from the top;
// its text begins 3 pixels in. The "V" has ink in its top rows' first column and none in its last
// rows' first column, so these two tell an upright image from a mirrored one.
constexpr int kPlateX = 606;
constexpr int kPlateY = 4;
constexpr int kInkX = 628;
constexpr int kInkTopY = 6;
constexpr int kInkBottomY = 18;

std::string Quit(int frame)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"})";
}

// The scene camera's clear colour (0.25, 0.5, 0.75).
bool IsClearColour(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* pixel = frame.Pixel(x, y);
    return std::abs(pixel[0] - 64) <= 1 && std::abs(pixel[1] - 128) <= 1 && std::abs(pixel[2] - 191) <= 1;
}
int Brightness(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* pixel = frame.Pixel(x, y);
    return pixel[0] + pixel[1] + pixel[2];
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class StartupSplashPlayer : public testing::Test
{
protected:
    // The pointer scene built with the bundled managers as a development build or not, showing the
    // engine's splash or not.
    void Build(bool development, bool splash)
    {
        const std::filesystem::path scene = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "PointerScene";
        std::map<std::string, std::string> sources;
        for (const char* stem : {"globalgamemanagers.assets", "level0"})
            sources[stem] = ScenePlayHarness::ReadText(scene / (std::string(stem) + ".json"));
        std::string managers = ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
        Replace(managers, R"("m_ShowTavixSplashScreen": false)", splash ? R"("m_ShowTavixSplashScreen": true)" : R"("m_ShowTavixSplashScreen": false)");
        Replace(managers, R"("isDebugBuild": false)", development ? R"("isDebugBuild": true)" : R"("isDebugBuild": false)");
        Replace(managers, R"("m_AssemblyNames": ["TavixEngine.dll")", R"("m_AssemblyNames": ["TavixEngine.dll", "TavixEngine.UI.dll")");
        sources["globalgamemanagers"] = managers;
        std::string log;
        // A harness builds one content: each build gets its own.
        m_Harness = std::make_unique<ScenePlayHarness>(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
        m_Built = m_Harness->Build(sources, {}, log);
        ASSERT_TRUE(m_Built) << log;
    }
    ScenePlayHarness::Play Play(const std::string& events, int screenshotFrame)
    {
        ScenePlayHarness::Play play = m_Harness->Run(R"({"events": [)" + events + R"(]})", screenshotFrame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(play.log.find("could not be loaded from the resource file"), std::string::npos) << play.log;
        EXPECT_EQ(play.frame.width, 640) << play.log;
        return play;
    }

    std::unique_ptr<ScenePlayHarness> m_Harness;
    bool m_Built = false;
};
} // namespace

TEST_F(StartupSplashPlayer, ADevelopmentBuildDrawsTheWatermarkUprightAtTheTopRightAndAReleaseBuildNone)
{
    for (const bool development : {true, false})
    {
        SCOPED_TRACE(development ? "development build" : "release build");
        Build(development, false);
        if (!m_Built)
            return;
        const ScenePlayHarness::Play play = Play(Quit(10), 5);
        if (play.frame.width != 640)
            return;
        EXPECT_NE(IsClearColour(play.frame, kPlateX, kPlateY), development) << "the plate's corner";
        EXPECT_NE(IsClearColour(play.frame, kInkX, kInkTopY), development);
        if (development)
        {
            // Half grey at half opacity: the ink lighter than the plate, the frame still showing through.
            EXPECT_GT(Brightness(play.frame, kInkX, kInkTopY), Brightness(play.frame, kInkX, kInkBottomY) + 60);
            EXPECT_GT(Brightness(play.frame, kPlateX, kPlateY), 100) << "not opaque";
        }
        // Outside the watermark's rectangle the frame is the scene's.
        for (const auto& [x, y] : {std::pair{kPlateX - 2, kPlateY}, std::pair{639, kPlateY}, std::pair{kPlateX, 2}, std::pair{kPlateX, 24}})
            EXPECT_TRUE(IsClearColour(play.frame, x, y)) << x << "," << y;
    }
}

TEST_F(StartupSplashPlayer, TouchesWaitForTheSplashWhichEndsAtTheSameFrameEveryRun)
{
    Build(false, true);
    if (!m_Built)
        return;
    // Engine logo 2 s, closing 0.5 s: at 30 frames a second input starts near frame 76. A tap before
    // is dropped with the input set-up's reset; one after hides cube B.
    const ScenePlayHarness::Play early = Play(ScenePlayHarness::TapEvents(5, kCubeA, kRow) + Quit(90), 85);
    if (early.frame.width == 640)
    {
        EXPECT_FALSE(IsClearColour(early.frame, kCubeB, kRow)) << "the tap during the splash did nothing";
    }

    const std::string late = ScenePlayHarness::TapEvents(80, kCubeA, kRow) + Quit(90);
    const ScenePlayHarness::Play first = Play(late, 85);
    const ScenePlayHarness::Play second = Play(late, 85);
    if (first.frame.width != 640 || second.frame.width != 640)
        return;
    EXPECT_TRUE(IsClearColour(first.frame, kCubeB, kRow)) << "the tap after the splash hid cube B";
    EXPECT_EQ(first.frame.rgba, second.frame.rgba) << "the replay's frames are the same every run";

    // Without the splash the same early tap acts.
    Build(false, false);
    if (!m_Built)
        return;
    const ScenePlayHarness::Play without = Play(ScenePlayHarness::TapEvents(5, kCubeA, kRow) + Quit(12), 10);
    if (without.frame.width == 640)
    {
        EXPECT_TRUE(IsClearColour(without.frame, kCubeB, kRow));
    }
}
