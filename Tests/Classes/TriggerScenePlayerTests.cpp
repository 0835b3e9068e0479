#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The trigger level (Tests/Classes/TriggerScene): a row of tiles along z seen from above, the
// character with its tap controller on the tile at z = -4, and above the tiles z = -3 to 1 a drop
// trigger, a message trigger (a relay elsewhere hears it and signals the lamp), a chain trigger over
// three links, a dock trigger hung from its carrier and a reload trigger. The second drop list holds
// the named piece that a destroyer below takes out, and a persistent object stands aside. Played
// headless on the replay's 30 Hz clock, the character walks into each trigger by taps; the game
// test's recorder logs every frame.
namespace
{
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr int kCentreX = 320;
constexpr int kPixelsPerUnit = 116; // on the tiles' top faces
constexpr int kRowZ0 = 568;
constexpr float kTolerance = 1e-3f;

struct Sample
{
    float z = 0, dropA = 0, dropB = 0, dropC = 0, linkA = 0, linkB = 0, linkC = 0, carrierY = 0;
    int inputOn = 0, ready = 0, dissolving = 0, lamp = 0;
    std::string carrierParent;
};

// The samples of the level's first start; later lines belong to the reloaded level.
std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "triggers ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        char parent[64] = {};
        if (std::sscanf(log.c_str() + at, "triggers %d: at %f taps %d %d drops %f %f %f dissolving %d lamp %d links %f %f %f carrier %63s %f", &frame,
                        &s.z, &s.inputOn, &s.ready, &s.dropA, &s.dropB, &s.dropC, &s.dissolving, &s.lamp, &s.linkA, &s.linkB, &s.linkC, parent,
                        &s.carrierY) == 14)
        {
            s.carrierParent = parent;
            samples.emplace(frame, s);
        }
    }
    return samples;
}

std::string Tap(int frame, int z)
{
    const std::string at = R"(, "finger": 0, "x": )" + std::to_string(kCentreX) + R"(, "y": )" + std::to_string(kRowZ0 - kPixelsPerUnit * z) + "},";
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "touchBegan")" + at + R"({"frame": )" + std::to_string(frame + 1) +
           R"(, "type": "touchEnded")" + at;
}

// The first frame from `from` on whose sample meets the test; -1 when none does.
template <class Test>
int FirstFrame(const std::map<int, Sample>& samples, int from, Test test)
{
    for (auto it = samples.lower_bound(from); it != samples.end(); ++it)
        if (test(it->second))
            return it->first;
    return -1;
}

constexpr int kDropTap = 10, kExitTap = 150, kChainTap = 240, kDockTap = 270, kReloadTap = 300, kQuit = 370;
} // namespace

TEST(TriggerScenePlayer, TheCharacterWalksIntoEachTriggerByTaps)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path scene = std::filesystem::path(TAVIX_GAMETEST_DATA).parent_path().parent_path() / "TriggerScene";
    std::string log;
    ASSERT_TRUE(harness.Build({{"level0", ScenePlayHarness::ReadText(scene / "level0.json")},
                               {"globalgamemanagers.assets", ScenePlayHarness::ReadText(scene / "globalgamemanagers.assets.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const std::string events = Tap(kDropTap, -3) + Tap(kExitTap, -2) + Tap(kChainTap, -1) + Tap(kDockTap, 0) + Tap(kReloadTap, 1) +
                               R"({"frame": )" + std::to_string(kQuit) + R"(, "type": "quit"})";
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [)" + events + "]}");
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_GT(samples.size(), 300u) << play.log;
    const Sample start = samples.begin()->second;
    EXPECT_NEAR(start.z, -4.0f, kTolerance);

    // The drop trigger: the taps go off when the character enters it; each first-list object sinks
    // ten units, the one three units higher a second later. Every landing gives the taps back 0.2 s
    // later, so they are off from the entry until just after the first landing.
    const int entered = FirstFrame(samples, kDropTap, [](const Sample& s) { return s.inputOn == 0; });
    ASSERT_GT(entered, kDropTap) << play.log;
    const int aMoves = FirstFrame(samples, entered, [&](const Sample& s) { return s.dropA < start.dropA - kTolerance; });
    const int bMoves = FirstFrame(samples, entered, [&](const Sample& s) { return s.dropB < start.dropB - kTolerance; });
    const int aLands = FirstFrame(samples, entered, [&](const Sample& s) { return s.dropA < start.dropA - 10.0f + kTolerance; });
    const int bLands = FirstFrame(samples, entered, [&](const Sample& s) { return s.dropB < start.dropB - 10.0f + kTolerance; });
    ASSERT_GT(aMoves, 0);
    ASSERT_GT(bLands, 0);
    EXPECT_LE((aMoves - entered) * kFrameSeconds, 0.5 + 3 * kFrameSeconds);
    EXPECT_GE((bMoves - entered) * kFrameSeconds, 1.0);
    EXPECT_LE((bMoves - entered) * kFrameSeconds, 1.5 + 3 * kFrameSeconds);
    EXPECT_NEAR((aLands - aMoves) * kFrameSeconds, 2.0, 2 * kFrameSeconds);
    EXPECT_NEAR((bLands - bMoves) * kFrameSeconds, 2.0, 2 * kFrameSeconds);
    const int firstLanding = std::min(aLands, bLands);
    for (int frame = entered; frame < firstLanding; ++frame)
        ASSERT_EQ(samples.at(frame).inputOn, 0) << frame;
    const int released = FirstFrame(samples, entered, [](const Sample& s) { return s.inputOn == 1; });
    EXPECT_NEAR((released - firstLanding) * kFrameSeconds, 0.2, 2 * kFrameSeconds);
    EXPECT_EQ(samples.at(kExitTap - 1).dropC, start.dropC);

    // Leaving it drops the second list: the named piece falls through the destroyer and is gone,
    // the other lands. The message trigger on the next tile reaches the relay: the lamp shows.
    const Sample walked = samples.at(kChainTap - 1);
    EXPECT_NEAR(walked.z, -2.0f, kTolerance);
    EXPECT_NEAR(walked.dropC, start.dropC - 10.0f, kTolerance);
    EXPECT_EQ(walked.dissolving, 0);
    EXPECT_EQ(start.dissolving, 1);
    EXPECT_EQ(walked.lamp, 1);
    EXPECT_EQ(start.lamp, 0);
    EXPECT_EQ(walked.inputOn, 1);

    // The chain: its links pop up 0.2, 0.3 and 0.4 s after the character enters (each wait may end a
    // frame late).
    const int chainEntered = FirstFrame(samples, kChainTap, [](const Sample& s) { return s.z > -1.5f; });
    int pops[3];
    pops[0] = FirstFrame(samples, kChainTap, [](const Sample& s) { return s.linkA < 1.0f - kTolerance; });
    pops[1] = FirstFrame(samples, kChainTap, [](const Sample& s) { return s.linkB < 1.0f - kTolerance; });
    pops[2] = FirstFrame(samples, kChainTap, [](const Sample& s) { return s.linkC < 1.0f - kTolerance; });
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_GT(pops[i], 0) << play.log;
        const double after = (pops[i] - chainEntered) * kFrameSeconds;
        EXPECT_GE(after, 0.2 + 0.1 * i - 2 * kFrameSeconds);
        EXPECT_LE(after, 0.2 + 0.1 * i + (i + 3) * kFrameSeconds);
    }
    EXPECT_NEAR(samples.at(kReloadTap - 1).linkC, 1.0f, kTolerance); // popped back to full scale

    // The dock: its carrier hangs under the character's tile at once and glides onto it in 0.9 s.
    EXPECT_EQ(samples.at(kDockTap - 1).carrierParent, "none");
    const Sample docked = samples.at(kReloadTap - 1 + 5);
    EXPECT_EQ(docked.carrierParent, "Tile0");
    EXPECT_NEAR(docked.carrierY, 1.0f, kTolerance);

    // The reload trigger: the level starts again 0.9 s after the character enters it.
    const int reloadEntered = FirstFrame(samples, kReloadTap, [](const Sample& s) { return s.z > 0.5f; });
    ASSERT_GT(reloadEntered, 0);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "trigger level start"), 2u) << play.log;
    const size_t second = play.log.find("trigger level start", play.log.find("trigger level start") + 1);
    int restartFrame = 0;
    int kept = 0;
    int controllers = 0;
    ASSERT_EQ(std::sscanf(play.log.c_str() + second, "trigger level start at frame %d with %d kept, %d tap controllers", &restartFrame, &kept,
                          &controllers),
              3);
    EXPECT_NEAR((restartFrame - reloadEntered) * kFrameSeconds, 0.9, 3 * kFrameSeconds);
    // The first load's persistent object outlived the reload beside the new one; the rest went.
    EXPECT_NE(play.log.find("trigger level start at frame 1 with 1 kept, 1 tap controllers"), std::string::npos) << play.log;
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(controllers, 1);
}
