#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The level-exit scenes played headless on the replay's 30 Hz clock: the burst scene (build index
// 0, a tappable object with a child and eight pieces), the two-tap scene (1) and an end scene (2).
// A probe logs each scene's start, the tapped object's pitch with the stored reached scene, and the
// button's presses.
namespace
{
namespace fs = std::filesystem;

constexpr int kHeight = 1136;
constexpr int kCentreX = 320;

// A touch at the screen's centre, over the scene's tappable object.
std::string Tap(int frame)
{
    return ScenePlayHarness::TapEvents(frame, kCentreX, kHeight / 2);
}
} // namespace

// Six taps raise the pitch by 0.5 each; the sixth stores build index 1 under the reached-scene key
// and the two-tap scene follows. There a press turns and pulses the button, a press during its 1.8 s
// without collider does nothing, and a press after it loads the end scene.
TEST(LevelExitsPlayer, SixTapsAdvanceAndTwoPressesContinue)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const fs::path data(TAVIX_GAMETEST_DATA);
    std::string managers = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = ReplacedOnce(managers, R"("scenes": ["Assets/Scenes/Start.tavix"])",
                            R"("scenes": ["Assets/Scenes/Burst.tavix", "Assets/Scenes/TwoTap.tavix", "Assets/Scenes/End.tavix"])");
    managers = ReplacedOnce(managers, R"("m_AssemblyNames": ["TavixEngine.dll")", R"("m_AssemblyNames": ["TavixEngine.dll", "GameTest.dll")");
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers", managers},
                               {"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "LevelExitsAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "LevelExitsBurstScene.json")},
                               {"level1", ScenePlayHarness::ReadText(data / "LevelExitsTwoTapScene.json")},
                               {"level2", ScenePlayHarness::ReadText(data / "LevelExitsEndScene.json")}},
                              {}, log))
        << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    std::string events;
    for (int tap = 0; tap < 6; ++tap)
        events += Tap(10 + 10 * tap);
    // The two-tap scene starts a few frames after the sixth tap (frame 60).
    events += Tap(90) + Tap(110) + Tap(160) + R"({"frame": 200, "type": "quit"})";
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [)" + events + "]}");
    ASSERT_EQ(play.status, 0) << play.log;
    const std::string& out = play.log;

    for (const char* pitch : {"pitch 1.5 at", "pitch 2 at", "pitch 2.5 at", "pitch 3 at", "pitch 3.5 at"})
        EXPECT_NE(out.find(std::string(pitch) + " frame"), std::string::npos) << pitch << "\n" << out;
    EXPECT_EQ(ScenePlayHarness::CountIn(out, ", reached scene 0"), 5u) << out;
    EXPECT_NE(out.find("pitch 4 at frame"), std::string::npos) << out;
    const size_t sixth = out.find("pitch 4 at frame");
    EXPECT_NE(out.find("reached scene 1", sixth), std::string::npos) << "stored in the sixth tap's frame: " << out;

    const int burstStart = ScenePlayHarness::FrameOf(out, "scene 0 started");
    const int twoTapStart = ScenePlayHarness::FrameOf(out, "scene 1 started");
    EXPECT_EQ(burstStart, 1) << out;
    ASSERT_GT(twoTapStart, 60) << out;
    ASSERT_LT(twoTapStart, 90) << out;
    EXPECT_EQ(ScenePlayHarness::CountIn(out, "scene 1 started"), 1u) << "one load only: " << out;

    EXPECT_EQ(ScenePlayHarness::CountIn(out, "presses 1 at"), 1u) << out;
    EXPECT_EQ(ScenePlayHarness::CountIn(out, "presses 3 at"), 0u) << "the press during the wait missed the switched-off collider: " << out;
    const int second = ScenePlayHarness::FrameOf(out, "presses 2 at");
    EXPECT_GE(second, 160) << out;
    const int endStart = ScenePlayHarness::FrameOf(out, "scene 2 started");
    // 0.3 s after the second press, plus the asynchronous load's frames.
    EXPECT_GE(endStart, second + 9) << out;
    EXPECT_LE(endStart, second + 14) << out;
    EXPECT_EQ(ScenePlayHarness::CountIn(out, "Exception"), 0u) << out;

    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << out;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    EXPECT_NE(stored.find(R"("ReachedScene":1)"), std::string::npos) << stored;
}
