#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The decoration scene (build index 0) and a menu scene (1), played headless on the replay's 30 Hz
// clock under an orthographic camera ten units high: a circle line turned to face the camera, a 5 x 5
// noise terrain at the origin, a target counter with its mark label, and the timed return with the
// scene's loading screen. A probe logs the cube count and the marks, and sends the target-done
// message from frame 30 every ten frames.
namespace
{
namespace fs = std::filesystem;

constexpr int kShotFrame = 20;
constexpr int kQuitFrame = 360;
constexpr int kFramesPerSecond = 30;

class DecorationsPlayer : public testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path data(TAVIX_GAMETEST_DATA);
        std::string managers = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
        managers = ReplacedOnce(managers, R"("scenes": ["Assets/Scenes/Start.tavix"])",
                                R"("scenes": ["Assets/Scenes/Decorations.tavix", "Assets/Scenes/Menu.tavix"])");
        managers = ReplacedOnce(managers, R"("m_AssemblyNames": ["TavixEngine.dll")",
                                R"("m_AssemblyNames": ["TavixEngine.dll", "TavixEngine.UI.dll", "GameTest.dll")");
        std::string log;
        ASSERT_TRUE(m_Harness.Build({{"globalgamemanagers", managers},
                                     {"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "DecorationsAssets.json")},
                                     {"level0", ScenePlayHarness::ReadText(data / "DecorationsScene.json")},
                                     {"level1", ScenePlayHarness::ReadText(data / "DecorationsMenuScene.json")}},
                                    {}, log))
            << log;
        const fs::path home = m_Harness.Scratch() / "home";
        fs::create_directories(home);
        m_Home.emplace(home);
        m_Play = m_Harness.Run(R"({"events": [{"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})", kShotFrame);
        ASSERT_EQ(m_Play.status, 0) << m_Play.log;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    std::optional<ScopedHome> m_Home;
    ScenePlayHarness::Play m_Play;
};

// World (x, y) under the camera to the frame's pixel, the top row first: ten units high.
const uint8_t* PixelAt(const ScenePlayHarness::Frame& frame, float x, float y)
{
    const float halfWidth = 5.0f * static_cast<float>(frame.width) / static_cast<float>(frame.height);
    const int column = static_cast<int>((x / halfWidth * 0.5f + 0.5f) * static_cast<float>(frame.width));
    const int row = static_cast<int>((0.5f - y / 10.0f) * static_cast<float>(frame.height));
    return frame.Pixel(column, row);
}

bool Background(const uint8_t* pixel)
{
    return pixel[0] < 20 && pixel[2] > 110;
}

bool White(const uint8_t* pixel)
{
    return pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
}
} // namespace

// The circle (radius 2 about (0, 2.5)) is drawn where its points lie and leaves its centre clear; the
// terrain's white cubes stand only within a unit of the origin in x, at noise heights (up to 10 / 5).
TEST_F(DecorationsPlayer, TheCircleLineAndTheNoiseTerrainAreDrawnWhereTheyWereBuilt)
{
    const ScenePlayHarness::Frame& frame = m_Play.frame;
    ASSERT_GT(frame.width, 0) << m_Play.log;
    EXPECT_NE(m_Play.log.find("cubes 36"), std::string::npos) << m_Play.log;
    for (const auto& [x, y] : {std::pair{-2.0f, 2.5f}, std::pair{2.0f, 2.5f}, std::pair{0.0f, 4.5f}, std::pair{0.0f, 0.5f}})
    {
        EXPECT_FALSE(Background(PixelAt(frame, x, y))) << "the line at " << x << ", " << y;
    }
    EXPECT_TRUE(Background(PixelAt(frame, 0.0f, 2.5f))) << "the circle's centre";
    EXPECT_TRUE(Background(PixelAt(frame, -2.0f, -2.0f)));

    int inside = 0, outside = 0;
    for (int row = 0; row < frame.height; ++row)
    {
        for (int column = 0; column < frame.width; ++column)
        {
            if (!White(frame.Pixel(column, row)))
                continue;
            const float halfWidth = 5.0f * static_cast<float>(frame.width) / static_cast<float>(frame.height);
            const float x = (static_cast<float>(column) / static_cast<float>(frame.width) - 0.5f) * 2.0f * halfWidth;
            const float y = (0.5f - static_cast<float>(row) / static_cast<float>(frame.height)) * 10.0f;
            (x > -0.2f && x < 1.2f && y > -0.2f && y < 2.2f ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 100) << "the terrain's cubes";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(ScenePlayHarness::CountIn(m_Play.log, "Exception"), 0u) << m_Play.log;
}

// Three targets, one marker and one extra: five marks at size 28, one fewer per target-done message;
// the fifth switches the completion object on.
TEST_F(DecorationsPlayer, TheCounterShowsItsMarksAndSwitchesTheCompletionObjectOnAtZero)
{
    const char* const rows[] = {"marks 'IIIII' remaining 5 size 28 done False", "marks 'IIII' remaining 4 size 28 done False",
                                "marks 'III' remaining 3 size 28 done False",   "marks 'II' remaining 2 size 28 done False",
                                "marks 'I' remaining 1 size 28 done False",     "marks '' remaining 0 size 28 done True"};
    size_t at = 0;
    for (const char* row : rows)
    {
        at = m_Play.log.find(row, at);
        ASSERT_NE(at, std::string::npos) << row << "\n" << m_Play.log;
    }
    EXPECT_EQ(ScenePlayHarness::CountIn(m_Play.log, "TargetCounter: all targets done."), 1u) << m_Play.log;
}

// Eleven seconds of the player's frame clock after the start the loading screen loads the menu, once.
TEST_F(DecorationsPlayer, TheTimedReturnBringsTheMenuAfterElevenSecondsOnce)
{
    const int menu = ScenePlayHarness::FrameOf(m_Play.log, "scene 1 started");
    EXPECT_GE(menu, 11 * kFramesPerSecond) << m_Play.log;
    EXPECT_LE(menu, 11 * kFramesPerSecond + 6) << m_Play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(m_Play.log, "scene 1 started"), 1u) << m_Play.log;
}
