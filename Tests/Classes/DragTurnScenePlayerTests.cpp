#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "Tests/Classes/ScenePlayHarness.h"

// The drag-turn level (Tests/Classes/DragTurnScene): a 3 x 3 x 3 board of cubes under a board root
// seen from above, orange on top and teal below, the drag controller on a child of the root, the
// character with its tap controller on the top corner piece (-1, 1, -1), a walker with three
// waypoints, a sound holder and a tint cube. Played headless in the test player with replayed touches;
// the game test's probe reports every piece's pose, the tap flags and the tint after the frames it is
// given, and the frame's pixels show the top faces.
namespace
{
// Where the top faces of the column x = 1 land on the 640 x 1136 frame (116 pixels a unit).
constexpr int kColumnX1 = 436;
constexpr int kColumnX0 = 320;
constexpr int kRowZ1 = 452;
constexpr int kRowZ0 = 568;
constexpr int kReportFrame = 40;
constexpr int kNoSlice = 2; // no piece stands at x = 2

struct Pose
{
    float x = 0, y = 0, z = 0, ax = 0, ay = 0, az = 0;
    std::string parent;
};
using Start = std::tuple<int, int, int>;

std::map<Start, Pose> Poses(const std::string& log)
{
    std::map<Start, Pose> poses;
    const std::string mark = "piece Piece ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int x = 0, y = 0, z = 0;
        Pose pose;
        char parent[64] = {};
        if (std::sscanf(log.c_str() + at, "piece Piece %d %d %d at %f %f %f angles %f %f %f under %63s", &x, &y, &z, &pose.x, &pose.y, &pose.z,
                        &pose.ax, &pose.ay, &pose.az, parent) == 10)
        {
            pose.parent = parent;
            poses[{x, y, z}] = pose;
        }
    }
    return poses;
}

bool OnGrid(float value, float grid)
{
    return std::fabs(value / grid - std::nearbyint(value / grid)) < 1e-3f;
}

// Every piece rests under the board on quarter turns and the thousandth grid; the slice x = sliceX
// has turned a quarter turn forward about x ((y, z) -> (-z, y)), every other piece is where it began.
void ExpectSliceTurned(const std::map<Start, Pose>& poses, int sliceX)
{
    ASSERT_EQ(poses.size(), 27u);
    for (const auto& [start, pose] : poses)
    {
        const auto [x, y, z] = start;
        SCOPED_TRACE(testing::Message() << "piece " << x << " " << y << " " << z);
        EXPECT_EQ(pose.parent, "Board");
        for (const float angle : {pose.ax, pose.ay, pose.az})
            EXPECT_TRUE(OnGrid(angle, 90.0f)) << angle;
        for (const float c : {pose.x, pose.y, pose.z})
            EXPECT_TRUE(OnGrid(c, 0.001f)) << c;
        const bool turned = x == sliceX;
        EXPECT_FLOAT_EQ(pose.x, static_cast<float>(x));
        EXPECT_NEAR(pose.y, turned ? -z : y, 1e-3f);
        EXPECT_NEAR(pose.z, turned ? y : z, 1e-3f);
        EXPECT_NEAR(std::fmod(pose.ax + 360.0f, 360.0f), turned ? 90.0f : 0.0f, 1e-3f);
    }
}

bool Differs(const ScenePlayHarness::Frame& a, const ScenePlayHarness::Frame& b, int x, int y)
{
    int difference = 0;
    for (int channel = 0; channel < 3; ++channel)
        difference += std::abs(a.Pixel(x, y)[channel] - b.Pixel(x, y)[channel]);
    return difference > 60;
}

std::string Touch(int frame, const char* type, int finger, int x, int y)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + R"(", "finger": )" + std::to_string(finger) + R"(, "x": )" +
           std::to_string(x) + R"(, "y": )" + std::to_string(y) + "},";
}
std::string Quit(int frame)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"})";
}

// A press 40 pixels below and right of the top face of (1, 1, 1), so that the drag onto the face
// points at 120 degrees (a top x turn), then the pointer moves left 12 pixels a frame: on the replay's
// 30 Hz clock about 90 degrees in all.
std::string DragAt120(int fingers)
{
    std::string events;
    for (int finger = 0; finger < fingers; ++finger)
        events += Touch(10, "touchBegan", finger, 456 - 200 * finger, 487);
    events += Touch(11, "touchMoved", 0, kColumnX1, kRowZ1);
    int x = kColumnX1;
    for (int frame = 12; frame < 24; ++frame)
        events += Touch(frame, "touchMoved", 0, x -= 12, kRowZ1);
    for (int finger = 0; finger < fingers; ++finger)
        events += Touch(24, "touchEnded", finger, finger == 0 ? x : 256, finger == 0 ? kRowZ1 : 487);
    return events;
}

class DragTurnScenePlayer : public testing::Test
{
protected:
    // The scene with the probe's frames; false with the builder's log when the build failed.
    bool Build(int autoTurnFrame, int midFrame, int reportFrame)
    {
        const std::filesystem::path scene = std::filesystem::path(TAVIX_GAMETEST_DATA).parent_path().parent_path() / "DragTurnScene";
        std::string level = ScenePlayHarness::ReadText(scene / "level0.json");
        const std::string probe = R"("autoTurnFrame": 0, "midFrame": 0, "reportFrame": 0)";
        const size_t at = level.find(probe);
        EXPECT_NE(at, std::string::npos) << "the probe's fields have changed their form";
        if (at == std::string::npos)
            return false;
        level.replace(at, probe.size(),
                      R"("autoTurnFrame": )" + std::to_string(autoTurnFrame) + R"(, "midFrame": )" + std::to_string(midFrame) +
                          R"(, "reportFrame": )" + std::to_string(reportFrame));
        std::string log;
        const bool built = m_Harness.Build({{"level0", level}, {"globalgamemanagers.assets", ScenePlayHarness::ReadText(scene / "globalgamemanagers.assets.json")}},
                                           {"GameTest.dll"}, log);
        EXPECT_TRUE(built) << log;
        return built;
    }
    ScenePlayHarness::Play Play(const std::string& events, int screenshotFrame = 0)
    {
        ScenePlayHarness::Play play = m_Harness.Run(R"({"events": [)" + events + R"(]})", screenshotFrame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
        return play;
    }
    static size_t Count(const ScenePlayHarness::Play& play, const std::string& text) { return ScenePlayHarness::CountIn(play.log, text); }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

// A drag over a top face at 120 degrees turns the x slice through the picked piece and snaps it on a
// quarter turn: the slice's top faces show teal where orange was, the column beside it is unchanged.
TEST_F(DragTurnScenePlayer, ADragAt120DegreesTurnsTheXSliceAndSnapsIt)
{
    ASSERT_TRUE(Build(0, 0, kReportFrame));
    const ScenePlayHarness::Play before = Play(Quit(kReportFrame + 5), kReportFrame);
    const ScenePlayHarness::Play after = Play(DragAt120(1) + Quit(kReportFrame + 5), kReportFrame);
    EXPECT_EQ(Count(after, "turn started at frame"), 1u) << after.log;
    EXPECT_EQ(Count(after, "turn finished at frame"), 1u) << after.log;
    ExpectSliceTurned(Poses(after.log), 1);
    EXPECT_NE(after.log.find("taps at frame 40: True True"), std::string::npos) << after.log;

    ASSERT_EQ(before.frame.width, 640);
    ASSERT_EQ(after.frame.width, 640);
    EXPECT_TRUE(Differs(before.frame, after.frame, kColumnX1, kRowZ0)) << "the middle top face of the slice turned away";
    EXPECT_FALSE(Differs(before.frame, after.frame, kColumnX1, kRowZ1)) << "the old top face of the far edge came round to the top";
    for (const int row : {kRowZ1, kRowZ0})
        EXPECT_EQ(std::memcmp(before.frame.Pixel(kColumnX0, row), after.frame.Pixel(kColumnX0, row), 3), 0) << "the middle column stays";
}

// A drag in a dead sector posts only turn-started, once a held frame; a second finger stops
// everything after the release handling. Neither turns anything or takes the taps.
TEST_F(DragTurnScenePlayer, ADeadSectorDragOrATwoFingerTouchTurnsNothing)
{
    ASSERT_TRUE(Build(0, 0, kReportFrame));
    const std::string deadSector = Touch(10, "touchBegan", 0, kColumnX1, kRowZ1 + 40) + Touch(11, "touchMoved", 0, kColumnX1, kRowZ1) +
                                   Touch(15, "touchEnded", 0, kColumnX1, kRowZ1);
    struct Case
    {
        const char* what;
        std::string events;
        bool started;
    };
    for (const Case& c : {Case{"dead sector at 90 degrees", deadSector, true}, Case{"two fingers", DragAt120(2), false}})
    {
        SCOPED_TRACE(c.what);
        const ScenePlayHarness::Play play = Play(c.events + Quit(kReportFrame + 5));
        if (c.started)
        {
            EXPECT_GE(Count(play, "turn started at frame"), 2u) << play.log;
        }
        else
        {
            EXPECT_EQ(Count(play, "turn started at frame"), 0u) << play.log;
        }
        EXPECT_EQ(Count(play, "turn finished at frame"), 0u) << play.log;
        ExpectSliceTurned(Poses(play.log), kNoSlice);
        EXPECT_NE(play.log.find("taps at frame 40: True True"), std::string::npos) << play.log;
    }
}

// The walker hands the character's piece to the controller: the x slice under the character turns
// by itself while the tint fades towards the piece's colour, and ends on a quarter turn, white again.
TEST_F(DragTurnScenePlayer, TheWalkersAutomaticTurnEndsOnAQuarterTurnWithTheTintWhite)
{
    constexpr int kSetUpFrame = 10;
    ASSERT_TRUE(Build(kSetUpFrame, kSetUpFrame + 6, 50));
    const ScenePlayHarness::Play play = Play(Quit(55));
    EXPECT_NE(play.log.find("auto turn set up at frame 10"), std::string::npos) << play.log;
    EXPECT_EQ(Count(play, "DragRotator: automatic turn finished."), 1u) << play.log;
    EXPECT_EQ(Count(play, "turn finished at frame"), 1u) << play.log;
    EXPECT_EQ(Count(play, "tint at frame 16: 1 1 1"), 0u) << "half-way the tint has left white";
    EXPECT_NE(play.log.find("tint at frame 50: 1 1 1"), std::string::npos) << play.log;
    EXPECT_NE(play.log.find("taps at frame 50: True True"), std::string::npos) << play.log;
    ExpectSliceTurned(Poses(play.log), -1);
}
