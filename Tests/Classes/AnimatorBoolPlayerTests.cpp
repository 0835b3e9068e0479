#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// Level 0 in the test player with the game test's animator probe (Tests/Classes/GameTest/
// AnimatorBoolProbe.cpp) on its mover: the script holds the "Moving" bool off, sets it by name at frame
// 20 and reads it back; the headless run on the 30 Hz clock logs the cube's x after every frame, which
// follows the slide clip weighed by the quarter-second transition.
namespace
{
namespace fs = std::filesystem;

constexpr int kSetFrame = 20;
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr float kBlendSeconds = 0.25f; // Idle -> Slide
constexpr float kIdleX = -1.0f;
constexpr float kSlideSpeed = 4.0f; // the slide clip's x per second over its first half
constexpr int kSlideExitFrame = 15;  // the slide's exit time, 0.5 s

std::map<int, float> MoverXs(const std::string& log)
{
    std::map<int, float> xs;
    const std::string mark = "mover frame ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        float x = 0.0f;
        if (std::sscanf(log.c_str() + at, "mover frame %d x %f", &frame, &x) == 2)
            xs[frame] = x;
    }
    return xs;
}
} // namespace

TEST(AnimatorBoolPlayer, AScriptSetsTheMoversBoolByNameAndTheCubeSlidesThroughTheTransition)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string level = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / "Data" / "level0.json");
    const std::string moverComponents = R"("m_Component": [{"component": {"ref": 61}}, {"component": {"ref": 62}}])";
    const size_t at = level.find(moverComponents);
    ASSERT_NE(at, std::string::npos) << "level 0's mover has changed its form";
    level.replace(at, moverComponents.size(),
                  R"("m_Component": [{"component": {"ref": 61}}, {"component": {"ref": 62}}, {"component": {"ref": 7901}}])");
    level.insert(level.rfind(']'), R"(, {"id": 7901, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 60}, "m_Enabled": 1,
        "m_Script": {"ref": 4, "file": "globalgamemanagers.assets"}, "m_SetFrame": )" + std::to_string(kSetFrame) + "}}\n");
    std::string log;
    ASSERT_TRUE(harness.Build({{"level0", level},
                               {"globalgamemanagers.assets",
                                ScenePlayHarness::ReadText(fs::path(TAVIX_GAMETEST_DATA) / "globalgamemanagers.assets.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 40, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("Moving set at frame " + std::to_string(kSetFrame) + ", read back True"), std::string::npos) << play.log;

    const std::map<int, float> xs = MoverXs(play.log);
    ASSERT_TRUE(xs.count(kSetFrame) != 0 && xs.count(kSetFrame + kSlideExitFrame) != 0) << play.log;
    for (const auto& [frame, x] : xs)
    {
        SCOPED_TRACE(frame);
        if (frame < kSetFrame)
        {
            // The controller's first step runs on the stored default (on): that slide ends at its exit
            // time, half a second in, and from then the bool the script holds off keeps the cube idle.
            if (frame > kSlideExitFrame)
            {
                EXPECT_EQ(x, kIdleX) << "the bool held off keeps the cube idle";
            }
            continue;
        }
        // Transition frame j: Slide has played the frames since the blend began, weighed by as many.
        const int j = frame - kSetFrame + 1;
        const float slideTime = float(j - 1) * kFrameSeconds;
        if (slideTime > 0.5f)
            break;
        const float weight = std::min(1.0f, float(j - 1) * kFrameSeconds / kBlendSeconds);
        EXPECT_NEAR(x, kIdleX + weight * kSlideSpeed * slideTime, 1e-3f);
    }
}
