#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Tools/LevelTool/LevelFixture.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelView.h"

using LevelFixture::kColumn;
using LevelFixture::kOriginSlices;
using LevelFixture::Level;
using LevelFixture::Steps;
using LevelSolver::Status;


// Every tap is a move and every turn is free: the stars count the step messages only.
TEST(LevelSolver, AStraightWalkTakesOneMovePerTileAndNoTurn)
{
    const auto level = Level(R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"})");
    const auto r = LevelSolver::Solve(level);
    ASSERT_EQ(r.status, Status::Solvable);
    EXPECT_EQ(r.moves, 3);
    EXPECT_EQ(r.turns, 0);
    EXPECT_EQ(Steps(r), (std::vector<std::string>{"tap (0, 0, 0) +y", "tap (0, 0, 1) +y", "tap (0, 0, 2) +y"}));
    // The tap's pixel is the face's centre on the 640 x 1136 screen, y from the top: the camera looks
    // at the origin, so the top face of (0, 0, 0) lies on the centre line, above the centre.
    EXPECT_EQ(r.solution[0].screenX, 320);
    EXPECT_LT(r.solution[0].screenY, 568);
    EXPECT_GT(r.solution[0].screenY, 568 - 142);
}

// The column swings down into the gap: one turn, and the three taps across are the moves.
TEST(LevelSolver, ALevelThatNeedsOneTurnCountsItApartFromTheMoves)
{
    const auto level = Level(std::string(R"("tiles": [)") + kColumn + R"(, {"at": [2, 0, -1]}, {"at": [2, 0, 1]}, {"at": [2, 0, 2]}],
        "character": {"tile": [2, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [2, 0, 2], "face": "+y"}, )" +
                             kOriginSlices + R"(, "mechanics": ["turn"])");
    const auto r = LevelSolver::Solve(level);
    ASSERT_EQ(r.status, Status::Solvable);
    EXPECT_EQ(r.moves, 3);
    EXPECT_EQ(r.turns, 1);
    EXPECT_EQ(Steps(r), (std::vector<std::string>{"turn z=0 -", "tap (2, 0, 0) +y", "tap (2, 0, 1) +y", "tap (2, 0, 2) +y"}));
    EXPECT_EQ(r.mechanicsUsed, std::vector<std::string>{"turn"});
}

// The character rides the column's top down to (2, 0, 0): its up axis turns to +x, and from then on
// it walks on the +x sides of the row.
TEST(LevelSolver, RidingATurnChangesTheUpAxisTheTapsNeed)
{
    const auto level = Level(std::string(R"("tiles": [)") + kColumn + R"(, {"at": [2, 0, -1]}, {"at": [2, 0, -2]}],
        "character": {"tile": [0, 2, 0], "up": "+y", "facing": "+z"}, "goal": {"tile": [2, 0, -2], "face": "+x"}, )" +
                             kOriginSlices + R"(, "mechanics": ["turn"])");
    const auto r = LevelSolver::Solve(level);
    ASSERT_EQ(r.status, Status::Solvable);
    EXPECT_EQ(r.moves, 2);
    EXPECT_EQ(r.turns, 1);
    EXPECT_EQ(Steps(r), (std::vector<std::string>{"turn z=0 -", "tap (2, 0, -1) +x", "tap (2, 0, -2) +x"}));
}

TEST(LevelSolver, AnObstacleForcesTheDetourAroundIt)
{
    const auto level = Level(R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [1, 0, -1]}, {"at": [1, 0, 0]}, {"at": [1, 0, 1]}],
        "obstacles": [{"tile": [0, 0, 0], "face": "+y"}], "mechanics": ["obstacle"],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 1], "face": "+y"})");
    const auto r = LevelSolver::Solve(level);
    ASSERT_EQ(r.status, Status::Solvable);
    EXPECT_EQ(r.moves, 4);
    EXPECT_EQ(Steps(r), (std::vector<std::string>{"tap (1, 0, -1) +y", "tap (1, 0, 0) +y", "tap (1, 0, 1) +y", "tap (0, 0, 1) +y"}));
}

// The origin tile never moves and is alone in its z slice, but a turn of that slice swings its
// obstacle off the top face; the x and y turns move the whole row rigidly and help nothing. A state
// that forgot the obstacle's face would take the turned tile for the start and never cross.
TEST(LevelSolver, TurningACarrierChangesItsObstacleEvenWhereTheTileStays)
{
    const auto level = Level(std::string(R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}],
        "obstacles": [{"tile": [0, 0, 0], "face": "+y"}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 1], "face": "+y"}, )") +
                             kOriginSlices + R"(, "mechanics": ["turn", "obstacle"])");
    const auto r = LevelSolver::Solve(level);
    ASSERT_EQ(r.status, Status::Solvable) << LevelSolver::StatusName(r.status);
    EXPECT_EQ(r.moves, 2);
    EXPECT_EQ(r.turns, 1);
    ASSERT_EQ(r.solution.size(), 3u);
    EXPECT_EQ(Steps(r)[0].rfind("turn z=0", 0), 0u) << Steps(r)[0];
}

TEST(LevelSolver, AGoalOnAnIslandIsUnsolvableAfterTheWholeSpace)
{
    const auto level = Level(std::string(R"("tiles": [)") + kColumn + R"(, {"at": [2, 0, -1]}, {"at": [3, 3, 3]}],
        "character": {"tile": [2, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [3, 3, 3], "face": "+y"}, )" +
                             kOriginSlices + R"(, "mechanics": ["turn"])");
    const auto r = LevelSolver::Solve(level);
    EXPECT_EQ(r.status, Status::Unsolvable);
    EXPECT_GT(r.states, 1u);
    EXPECT_TRUE(r.solution.empty());
    EXPECT_EQ(r.moves, 0);
}

// Reaching the limit is neither answer, even for a level that has one past it.
TEST(LevelSolver, ASmallStateLimitLeavesASolvableLevelUndecided)
{
    const auto level = Level(std::string(R"("tiles": [)") + kColumn + R"(, {"at": [2, 0, -1]}, {"at": [2, 0, 1]}, {"at": [2, 0, 2]}],
        "character": {"tile": [2, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [2, 0, 2], "face": "+y"}, )" +
                             kOriginSlices + R"(, "mechanics": ["turn"])");
    const auto r = LevelSolver::Solve(level, 10);
    EXPECT_EQ(r.status, Status::Undecided);
    EXPECT_EQ(r.states, 10u);
    EXPECT_TRUE(r.solution.empty());
}

// A stage counter of n stages fails the level on the (n - 1)th step: a level of 3 moves needs 5.
TEST(LevelSolver, AMoveLimitBelowTheFewestMovesMakesTheLevelUnsolvable)
{
    const std::string row = R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"}, )";
    EXPECT_EQ(LevelSolver::Solve(Level(row + R"("mechanics": [{"name": "move limit", "stages": 5}])")).status, Status::Solvable);
    EXPECT_EQ(LevelSolver::Solve(Level(row + R"("mechanics": [{"name": "move limit", "stages": 4}])")).status, Status::Unsolvable);
}

// Stepping on the switch lifts every tile beyond x = 1.5 by one: the low row becomes reachable.
TEST(LevelSolver, TheRaiseSwitchLiftsTheTilesBeyondItsFace)
{
    const std::string body = R"("tiles": [{"at": [0, 0, 0]}, {"at": [1, 0, 0], "kind": "raise switch"}, {"at": [2, -1, 0]}, {"at": [2, -1, 1]}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+x"}, "goal": {"tile": [2, -1, 1], "face": "+y"}, )";
    const auto r = LevelSolver::Solve(Level(body + R"("mechanics": [{"name": "raise switch", "offsets": {"+x": 1}}])"));
    ASSERT_EQ(r.status, Status::Solvable);
    EXPECT_EQ(Steps(r), (std::vector<std::string>{"tap (1, 0, 0) +y", "tap (2, 0, 0) +y", "tap (2, 0, 1) +y"}));
    EXPECT_EQ(r.mechanicsUsed, std::vector<std::string>{"raise switch"});
    // Two raise tweens on one tile race each other in the player: refused, not guessed.
    const auto both = LevelSolver::Solve(Level(R"("tiles": [{"at": [0, 0, 0]}, {"at": [1, 0, 0], "kind": "raise switch"}, {"at": [2, -1, 2]}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+x"}, "goal": {"tile": [2, -1, 2], "face": "+y"},
        "mechanics": [{"name": "raise switch", "offsets": {"+x": 1, "+z": 1}}])"));
    EXPECT_EQ(both.status, Status::Refused);
    EXPECT_EQ(both.reason, "the raise switch moves the tile at (2, -1, 2) by two faces at once");
}

// The switch gives the taps back only when its raise tweens end: with no tile beyond its face nothing
// rises, and a walk over it holds the character for good.
TEST(LevelSolver, ARaiseSwitchThatLiftsNothingEndsTheWalk)
{
    const auto r = LevelSolver::Solve(Level(R"("tiles": [{"at": [0, 0, 0]}, {"at": [1, 0, 0], "kind": "raise switch"}, {"at": [1, 0, 1]}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+x"}, "goal": {"tile": [1, 0, 1], "face": "+y"},
        "mechanics": [{"name": "raise switch", "offsets": {"+x": 1}}])"));
    EXPECT_EQ(r.status, Status::Unsolvable) << r.reason;
}

// The camera's half height of 1 shows about half a unit either side of the centre line: the walk's
// later tiles lie off the screen, where the player cannot touch them.
TEST(LevelSolver, AFaceOffTheScreenCannotBeTapped)
{
    const std::string row = R"("tiles": [{"at": [0, 0, 0]}, {"at": [1, 0, 0]}, {"at": [2, 0, 0]}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+x"}, "goal": {"tile": [2, 0, 0], "face": "+y"})";
    EXPECT_EQ(LevelSolver::Solve(Level(row)).status, Status::Solvable);
    LevelSource::Level narrow = Level(row);
    narrow.cameraSize = 1;
    EXPECT_EQ(LevelSolver::Solve(narrow).status, Status::Unsolvable);
}

// Seen with a half height of 2, the top of the row's last tile shows at the top right, where the
// level's menu button stands: on the screen, yet the tap there reaches the button, not the goal.
TEST(LevelSolver, AFaceUnderTheMenuButtonCannotBeTapped)
{
    const std::string row = R"("tiles": [{"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"})";
    const LevelSource::Level cornered = Level(row, 2);
    const LevelView::Camera camera(cornered.cameraPosition, cornered.cameraSize, cornered.cameraTarget);
    const LevelView::Vec3 goal = LevelView::FaceCentre({0, 0, 2}, LevelGrid::Direction::PlusY);
    ASSERT_TRUE(LevelView::OnScreen(camera, goal));
    ASSERT_TRUE(LevelView::UnderMenuButton(camera.ScreenPoint(goal)));
    EXPECT_EQ(LevelSolver::Solve(cornered).status, Status::Unsolvable);
    EXPECT_EQ(LevelSolver::Solve(Level(row, 3)).status, Status::Solvable);
}
