#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Tests/Tools/LevelTool/LevelFixture.h"
#include "Tools/LevelTool/LevelReplay.h"
#include "Tools/LevelTool/LevelRules.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
using LevelFixture::kColumn;
using LevelFixture::kOriginSlices;
using LevelReplay::Event;

constexpr int kLevelStart = 100;
constexpr double kPointTolerance = 0.01;

// The column swings down into the gap at x = 2 ("turn z=0 -"), then three taps walk across to the
// goal; the first tap lands on the column's top tile, which the turn carried to (2, 0, 0).
LevelSource::Level BridgeLevel()
{
    return LevelFixture::Level(std::string(R"("tiles": [)") + kColumn + R"(, {"at": [2, 0, -1]}, {"at": [2, 0, 1]}, {"at": [2, 0, 2]}],
        "character": {"tile": [2, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [2, 0, 2], "face": "+y"}, )" +
                               kOriginSlices + R"(, "mechanics": ["turn"])");
}

LevelReplay::Replay Written(const LevelSource::Level& level)
{
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    EXPECT_EQ(LevelFixture::Steps(solved), (std::vector<std::string>{"turn z=0 -", "tap (2, 0, 0) +y", "tap (2, 0, 1) +y", "tap (2, 0, 2) +y"}));
    LevelReplay::Replay replay;
    std::string error;
    EXPECT_TRUE(LevelReplay::Write(level, solved.solution, kLevelStart, replay, error)) << error;
    return replay;
}

// What the drag rotator makes of one drag on a top face, read from its events as it reads the
// pointer: the drag's angle (y up) at the first move at least 15 pixels from the press, the turn kind
// of that angle, and the degrees the slice turns about +z over the frames the pointer is held.
struct DragReading
{
    double angle = 0;
    double distance = 0;
    double maxDistance = 0;
    const char* kind = "none";
    double turned = 0;
};

DragReading ReadDrag(const std::vector<Event>& drag)
{
    DragReading reading;
    const Event& press = drag.front();
    bool classified = false;
    for (size_t i = 1; i < drag.size(); ++i)
    {
        const double dx = drag[i].x - press.x, dy = press.y - drag[i].y; // y up
        reading.maxDistance = std::max(reading.maxDistance, std::hypot(dx, dy));
        if (!classified && std::hypot(dx, dy) >= 15)
        {
            classified = true;
            reading.distance = std::hypot(dx, dy);
            reading.angle = std::atan2(dy, dx) * 57.29578;
            if (reading.angle < 0)
                reading.angle += 360;
            const double a = reading.angle;
            // The top-face sectors of the rotator: (105, 165] and (285, 345] turn the x slice, (15, 75]
            // and (195, 255] the z slice.
            if ((a > 105 && a <= 165) || (a > 285 && a <= 345))
                reading.kind = "top x";
            else if ((a > 15 && a <= 75) || (a > 195 && a <= 255))
                reading.kind = "top z";
        }
        if (classified && drag[i].type == Event::Type::TouchMoved)
        {
            // A top z step: dt x (dx + dy) x -150 about +z, the pointer's deltas in hundredths of the
            // screen height.
            const double frameDx = drag[i].x - drag[i - 1].x, frameDy = drag[i - 1].y - drag[i].y;
            reading.turned += (1.0 / 30.0) * (frameDx + frameDy) * 100.0 / LevelView::kScreenHeight * -150.0;
        }
    }
    return reading;
}
} // namespace

// Only the column's foot (0, 0, 0) carries a handle (it alone lies in listed slices only). The
// column's tiles stand over it, but the drag's ray meets handles only: the handle's top face, 0.45
// above the origin, shows at (320.00, 535.15) on the screen. The press lies 20 pixels before it, the
// first move lands on it, and the rotator reads a drag up and right, a top turn of the z slice, that
// turns the slice the negative way past 45 degrees (but short of 135).
TEST(LevelReplay, ATurnIsADragTheRotatorReadsAsThatSliceAndWay)
{
    const LevelReplay::Replay replay = Written(BridgeLevel());
    ASSERT_GE(replay.events.size(), 4u);
    std::vector<Event> drag;
    for (const Event& e : replay.events)
    {
        drag.push_back(e);
        if (e.type == Event::Type::TouchEnded)
            break;
    }
    ASSERT_EQ(drag.front().type, Event::Type::TouchBegan);
    EXPECT_EQ(drag.front().frame, kLevelStart + LevelReplay::FadeInFrames() + 3) << "the first step waits out the overlay's fade";
    EXPECT_NEAR(drag[1].x, 320.00, kPointTolerance);
    EXPECT_NEAR(drag[1].y, 535.15, kPointTolerance);
    for (size_t i = 1; i < drag.size(); ++i)
    {
        EXPECT_EQ(drag[i].frame, drag[i - 1].frame + 1) << "one event a frame";
        EXPECT_EQ(drag[i].type, i + 1 == drag.size() ? Event::Type::TouchEnded : Event::Type::TouchMoved);
    }

    const DragReading reading = ReadDrag(drag);
    EXPECT_STREQ(reading.kind, "top z");
    EXPECT_NEAR(reading.angle, 45.0, 0.01);
    EXPECT_GE(reading.distance, 15.0);
    EXPECT_LE(reading.maxDistance, 300.0);
    EXPECT_LT(reading.turned, -45.0) << "the snap must round it to a quarter turn the negative way";
    EXPECT_GT(reading.turned, -135.0);
}

// Each tap is a touch began and ended one frame apart on the centre of the face it aims at, where
// that face is when the tap comes: the first tap's tile was carried to (2, 0, 0) by the turn. The
// point lies well inside the face's outline on the screen, never on an edge the ray could read as
// the neighbour's. Waits: 0.2 s of snap after the drag, 0.4 s of tweens after a tap (plus the settle
// frames), the goal's 3 s and the overlay's fade before the quit.
TEST(LevelReplay, TapsAimAtFaceCentresWhereTheTurnsLeftThemAndWaitOutTheTweens)
{
    const LevelSource::Level level = BridgeLevel();
    const LevelReplay::Replay replay = Written(level);
    const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
    ASSERT_EQ(replay.stepFrames.size(), 4u);
    int release = 0;
    for (size_t i = 0; i < replay.events.size() && release == 0; ++i)
        if (replay.events[i].type == Event::Type::TouchEnded)
            release = replay.events[i].frame;

    struct Tap
    {
        LevelGrid::Cell tile;
        double x, y;
    };
    const Tap kTaps[] = {{{2, 0, 0}, 523.21, 609.36}, {{2, 0, 1}, 574.02, 531.50}, {{2, 0, 2}, 624.82, 453.65}};
    int expectedFrame = release + 6 + 3;
    size_t at = 0;
    while (replay.events[at].frame < replay.stepFrames[1])
        ++at;
    for (const Tap& tap : kTaps)
    {
        SCOPED_TRACE(LevelGrid::CellText(tap.tile));
        ASSERT_LT(at + 1, replay.events.size());
        const Event& began = replay.events[at];
        const Event& ended = replay.events[at + 1];
        EXPECT_EQ(began.type, Event::Type::TouchBegan);
        EXPECT_EQ(ended.type, Event::Type::TouchEnded);
        EXPECT_EQ(began.frame, expectedFrame);
        EXPECT_EQ(ended.frame, expectedFrame + 1);
        EXPECT_NEAR(began.x, tap.x, kPointTolerance);
        EXPECT_NEAR(began.y, tap.y, kPointTolerance);
        EXPECT_EQ(began.x, ended.x);
        EXPECT_EQ(began.y, ended.y);

        // The top face's corners on the screen: the point keeps at least a quarter of the face's
        // smaller half-width from every edge.
        std::array<std::array<double, 2>, 4> corners;
        const double kCorner[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
        for (int c = 0; c < 4; ++c)
            corners[size_t(c)] = camera.ExactScreenPoint({tap.tile.x + kCorner[c][0], tap.tile.y + 0.5, tap.tile.z + kCorner[c][1]});
        for (int c = 0; c < 4; ++c)
        {
            const auto& a = corners[size_t(c)];
            const auto& b = corners[size_t((c + 1) % 4)];
            const double edge = std::hypot(b[0] - a[0], b[1] - a[1]);
            const double distance = std::fabs((b[0] - a[0]) * (a[1] - began.y) - (a[0] - began.x) * (b[1] - a[1])) / edge;
            EXPECT_GT(distance, 15.0) << "edge " << c;
        }
        at += 2;
        expectedFrame += 1 + 12 + 3;
    }
    EXPECT_EQ(replay.finishFrame, expectedFrame + 90 + 3);
    EXPECT_EQ(replay.quitFrame, replay.finishFrame + LevelReplay::FadeOutFrames() + 2 + 3);
    ASSERT_EQ(at + 1, replay.events.size());
    EXPECT_EQ(replay.events.back().type, Event::Type::Quit);
    EXPECT_EQ(replay.events.back().frame, replay.quitFrame);
}

// The wait after a tap follows what the tap set off, from the scripts' times: the 0.4 s move (12
// frames), then the key's 2 s flight or the dock's 0.9 s glide; the move limit's failing tap waits the
// counter's 0.25 s stage and 0.5 s reload, the scene switch's 2 frames and the new scene's 25-frame
// fade. A saved checkpoint adds nothing. Each wait also holds the release frame and 3 settle frames.
TEST(LevelReplay, ATapWaitsForTheMechanismItSetsOff)
{
    const LevelSource::Level level = BridgeLevel();
    struct Case
    {
        unsigned events;
        int frames;
    };
    const Case kCases[] = {
        {0, 1 + 12 + 3},
        {LevelRules::kKeyFlown, 1 + 72 + 3},
        {LevelRules::kDocked, 1 + 39 + 3},
        {LevelRules::kCheckpointSaved, 1 + 12 + 3},
        {LevelRules::kReloaded, 1 + 23 + 2 + 25 + 3},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.events);
        LevelSolver::Step tap;
        tap.tile = {2, 0, 1};
        tap.events = c.events;
        LevelReplay::Replay replay;
        std::string error;
        ASSERT_TRUE(LevelReplay::Write(level, {tap, tap}, kLevelStart, replay, error)) << error;
        ASSERT_EQ(replay.stepFrames.size(), 2u);
        EXPECT_EQ(replay.stepFrames[1] - replay.stepFrames[0], c.frames);
    }
}

// The loading screen's lerp at 3.5 a second on 30 frames a second: (1 - 3.5 / 30)^n falls to the
// faded-in 0.05 after 25 frames, and the fade to black passes the release at 0.87 after 17.
TEST(LevelReplay, TheFadesTakeTheFramesTheOverlaysLerpNeeds)
{
    EXPECT_EQ(LevelReplay::FadeInFrames(), 25);
    EXPECT_EQ(LevelReplay::FadeOutFrames(), 17);
}

// A slice whose only pickable tiles show no face to drag on cannot be turned by the player.
TEST(LevelReplay, ATurnWithNoFaceOnTheScreenIsRefusedWithTheSlice)
{
    const LevelSource::Level level = BridgeLevel();
    LevelSolver::Step turn;
    turn.kind = LevelSolver::Step::Kind::Turn;
    turn.axis = LevelGrid::Axis::Z;
    turn.at = 5; // no tile lies in it
    LevelReplay::Replay replay;
    std::string error;
    EXPECT_FALSE(LevelReplay::Write(level, {turn}, kLevelStart, replay, error));
    EXPECT_NE(error.find("slice z=5"), std::string::npos) << error;
}

// The replay file the player's reader takes: one event a line, points with two decimals.
TEST(LevelReplay, TheJsonListsTheEventsAsThePlayerReadsThem)
{
    LevelReplay::Replay replay;
    replay.events = {{7, Event::Type::TouchBegan, 320, 385.519}, {8, Event::Type::TouchEnded, 320, 385.519}, {40, Event::Type::Quit, 0, 0}};
    EXPECT_EQ(LevelReplay::Json(replay), "{\"events\": [\n"
                                         "  {\"frame\": 7, \"type\": \"touchBegan\", \"finger\": 0, \"x\": 320.00, \"y\": 385.52},\n"
                                         "  {\"frame\": 8, \"type\": \"touchEnded\", \"finger\": 0, \"x\": 320.00, \"y\": 385.52},\n"
                                         "  {\"frame\": 40, \"type\": \"quit\"}\n"
                                         "]}\n");
}
