#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Tests/Tools/LevelTool/LevelFixture.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
using LevelFixture::kColumn;
using LevelFixture::kOriginSlices;

// A long row, the walk along it to the far end.
const std::string kLongRow = R"("tiles": [{"at": [-4, 0, 0]}, {"at": [-3, 0, 0]}, {"at": [-2, 0, 0]}, {"at": [-1, 0, 0]}, {"at": [0, 0, 0]},
  {"at": [1, 0, 0]}, {"at": [2, 0, 0]}, {"at": [3, 0, 0]}, {"at": [4, 0, 0]}, {"at": [5, 0, 0]}, {"at": [6, 0, 0]}],
  "character": {"tile": [-4, 0, 0], "up": "+y", "facing": "+x"}, "goal": {"tile": [6, 0, 0], "face": "+y"})";
// Level 1's bridge: the column swings down about z into the gap, carrying (0, 2, 0) to (2, 0, 0).
const std::string kBridge = std::string(R"("tiles": [)") + kColumn + R"(, {"at": [2, 0, -1]}, {"at": [2, 0, 1]}, {"at": [2, 0, 2]}],
  "character": {"tile": [2, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [2, 0, 2], "face": "+y"}, )" + kOriginSlices +
                            R"(, "mechanics": ["turn"])";
// The step onto the raise switch lifts the tile beyond x = 1.5 by three, the goal lies beyond it.
const std::string kRaise = R"("tiles": [{"at": [-1, 0, 0]}, {"at": [0, 0, 0], "kind": "raise switch"}, {"at": [1, 0, 0]}, {"at": [2, 0, 0]}],
  "character": {"tile": [-1, 0, 0], "up": "+y", "facing": "+x"}, "goal": {"tile": [1, 0, 0], "face": "+y"},
  "mechanics": [{"name": "raise switch", "offsets": {"+x": 3}}])";

struct Span
{
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
};

// Where the shown tiles' corners reach on the screen over every board of the solution.
Span Reach(const LevelSource::Level& level, const LevelSolver::Result& solved)
{
    const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
    Span span;
    for (const LevelSolver::Board& board : LevelSolver::Boards(level, solved.solution))
    {
        for (size_t i = 0; i < board.tiles.size(); ++i)
        {
            for (int c = 0; c < 8 && board.shown[i]; ++c)
            {
                const LevelGrid::Cell& t = board.tiles[i];
                const auto p = camera.ExactScreenPoint({t.x + (c & 1 ? 0.5 : -0.5), t.y + (c & 2 ? 0.5 : -0.5), t.z + (c & 4 ? 0.5 : -0.5)});
                span.left = std::min(span.left, p[0]);
                span.right = std::max(span.right, p[0]);
                span.top = std::min(span.top, p[1]);
                span.bottom = std::max(span.bottom, p[1]);
            }
        }
    }
    return span;
}
} // namespace

// The frame fits the boards of the whole solution into the free area (inside the margins, below the
// band), filling it along one side: a wide row touches the side margins, the bridge fits its column
// standing at the start and lying after the turn, the raise fits the tile it lifts; the source's
// own size plays no part.
TEST(LevelFraming, TheFrameFitsEveryBoardOfTheSolutionIntoTheFreeArea)
{
    constexpr double kPixel = 1.5;
    for (const std::string* body : {&kLongRow, &kBridge, &kRaise})
    {
        for (int sourceSize : {2, 9})
        {
            LevelSource::Level level = LevelFixture::Level(*body, sourceSize);
            const LevelSolver::Result solved = LevelFraming::SolveFramed(level);
            ASSERT_EQ(solved.status, LevelSolver::Status::Solvable) << solved.reason;
            const Span span = Reach(level, solved);
            SCOPED_TRACE("size " + std::to_string(sourceSize) + ": " + std::to_string(span.left) + " to " + std::to_string(span.right) + ", " +
                         std::to_string(span.top) + " to " + std::to_string(span.bottom));
            EXPECT_GE(span.left, LevelFraming::kMargin - kPixel);
            EXPECT_LE(span.right, LevelView::kScreenWidth - LevelFraming::kMargin + kPixel);
            EXPECT_GE(span.top, LevelFraming::kTopBand + LevelFraming::kMargin - kPixel);
            EXPECT_LE(span.bottom, LevelView::kScreenHeight - LevelFraming::kMargin + kPixel);
            // Centred across the free area.
            EXPECT_NEAR(span.left + span.right, LevelView::kScreenWidth, 2 * kPixel + 8);
            std::string error;
            EXPECT_TRUE(LevelFraming::CheckFrame(level, solved.solution, error)) << error;
        }
    }
    LevelSource::Level row = LevelFixture::Level(kLongRow);
    const Span wide = Reach(row, LevelFraming::SolveFramed(row));
    // The row is wider than tall on the screen: the side margins hold it, to a hundredth of the size.
    EXPECT_NEAR(wide.left, LevelFraming::kMargin, 4);
    EXPECT_NEAR(wide.right, LevelView::kScreenWidth - LevelFraming::kMargin, 4);
}

// The check on a camera that does not frame the board: each rule fails, naming the level, the step
// (or the start) and what left: a tile off the screen at the start, the goal's pad off it, a tile in
// the top band, and a tile the raise switch lifts into the band at the first step.
TEST(LevelFraming, TheCheckNamesTheStepAndThePieceThatLeavesTheScreenOrEntersTheBand)
{
    struct Case
    {
        const char* name;
        const std::string* body;
        float size;
        float target[3];
        std::string error;
    };
    const Case kCases[] = {
        {"a tile off the screen", &kLongRow, 10, {2, -6, 0}, "fixture.json: framing: at the start: the tile at (-4, 0, 0) ((-4, 0, 0) at the start) leaves the screen"},
        {"the pad off the screen", &kLongRow, 10, {0, -6, 0}, "fixture.json: framing: at the start: the goal pad on (6, 0, 0) leaves the screen"},
        {"a tile in the band", &kLongRow, 10, {1, -8, 0}, "fixture.json: framing: at the start: the tile at (-4, 0, 0) ((-4, 0, 0) at the start) enters the top band"},
        {"the raised tile", &kRaise, 5, {0.5f, -2.5f, 0}, "fixture.json: framing: step 1 (tap (0, 0, 0) +y): the tile at (2, 3, 0) ((2, 0, 0) at the start) enters the top band"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        LevelSource::Level level = LevelFixture::Level(*c.body);
        const LevelSolver::Result solved = LevelSolver::Solve(level, LevelSolver::kDefaultStateLimit, LevelSolver::TapReach::AnywhereInView);
        ASSERT_EQ(solved.status, LevelSolver::Status::Solvable) << solved.reason;
        level.cameraSize = c.size;
        std::copy(c.target, c.target + 3, level.cameraTarget);
        std::string error;
        EXPECT_FALSE(LevelFraming::CheckFrame(level, solved.solution, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The arrival check: the bridge's walk arrives on the goal's top; a pad on its +x side is named with
// the face the walk arrives on; on a board that turns the goal's tile, the pad's face at the start
// is the one the turns bring under the arrival.
TEST(LevelFraming, TheArrivalCheckNamesTheFaceTheSolutionArrivesOn)
{
    LevelSource::Level level = LevelFixture::Level(kBridge);
    LevelSolver::Result solved = LevelFraming::SolveFramed(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    std::string error;
    EXPECT_TRUE(LevelFraming::CheckArrival(level, solved.solution, error)) << error;
    level.goalFace = LevelGrid::Direction::PlusX;
    EXPECT_FALSE(LevelFraming::CheckArrival(level, solved.solution, error));
    EXPECT_EQ(error, "fixture.json: goal.face: the solution arrives on the goal tile's +y face, the pad lies on +x there (+x at the start; +y would be under "
                     "the arrival)");

    // The goal on the column's top, walked onto after the column turns down onto the row's level:
    // the tile turns about x, so its top at the start is never under the arrival, its -z side is.
    const std::string turned = std::string(R"("tiles": [)") + kColumn + R"(, {"at": [1, 0, 0]}],
      "character": {"tile": [1, 0, 0], "up": "+y", "facing": "-x"}, "goal": {"tile": [0, 2, 0], "face": "+y"}, )" +
                               kOriginSlices + R"(, "mechanics": ["turn"])";
    LevelSource::Level tall = LevelFixture::Level(turned);
    solved = LevelFraming::SolveFramed(tall);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable) << solved.reason;
    EXPECT_FALSE(LevelFraming::CheckArrival(tall, solved.solution, error));
    EXPECT_NE(error.find("the pad lies on +z there (+y at the start; -z would be under the arrival)"), std::string::npos) << error;
    tall.goalFace = LevelGrid::Direction::MinusZ;
    EXPECT_TRUE(LevelFraming::CheckArrival(tall, solved.solution, error)) << error;
}
