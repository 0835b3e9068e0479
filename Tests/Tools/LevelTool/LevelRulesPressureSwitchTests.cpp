#include <gtest/gtest.h>

#include "Tests/Tools/LevelTool/LevelFixture.h"

using LevelFixture::Case;
using LevelSolver::Status;

namespace
{
// The start (0, 0, 0) beside the switch (1, 0, 0); the door at (1, 1, 1) sits on (1, 0, 1) and, from
// the camera's side, also covers the top of (1, 0, 2) behind it. The goal (2, 0, 1) lies past the
// door; the long way round runs along z = 3, out of the door's shadow.
const std::string kBoard = R"("tiles": [{"at": [0, 0, 0]}, {"at": [1, 0, 0], "kind": "pressure switch"}, {"at": [1, 0, 1]}, {"at": [2, 0, 1]},
    {"at": [0, 0, 1]}, {"at": [0, 0, 2]}, {"at": [0, 0, 3]}, {"at": [1, 0, 2]}, {"at": [1, 0, 3]}, {"at": [2, 0, 3]}, {"at": [2, 0, 2]}],
    "mechanics": [{"name": "pressure switch", "doors": [[1, 1, 1]]}], )";
} // namespace

TEST(LevelRulesPressureSwitch, TheDoorOpensOnlyWhileTheCharacterHoldsTheSwitch)
{
    const Case cases[] = {
        {"holding the switch lowers the door: the short way under it", kBoard + R"("character": {"tile": [0, 0, 0], "up": "+y", "facing": "+x"},
            "goal": {"tile": [2, 0, 1], "face": "+y"})",
         Status::Solvable, 3, {"tap (1, 0, 0) +y", "tap (1, 0, 1) +y", "tap (2, 0, 1) +y"}, ""},
        // From the goal's side the switch lies behind the door: it stays up, and (1, 0, 2) in its
        // shadow cannot be tapped either.
        {"from the far side the door stays shut: the long way round", kBoard + R"("character": {"tile": [2, 0, 1], "up": "+y", "facing": "+z"},
            "goal": {"tile": [0, 0, 0], "face": "+y"})",
         Status::Solvable, 7,
         {"tap (2, 0, 2) +y", "tap (2, 0, 3) +y", "tap (1, 0, 3) +y", "tap (0, 0, 3) +y", "tap (0, 0, 2) +y", "tap (0, 0, 1) +y", "tap (0, 0, 0) +y"}, ""},
        // The column's turn z=0 - swings (0, 1, 0) down into the door's cell while the door is up.
        {"a turn into the raised door is refused", std::string(R"("tiles": [)") + LevelFixture::kColumn +
             R"(, {"at": [2, 0, -1]}, {"at": [2, 0, 0], "kind": "pressure switch"}, {"at": [2, 0, 1]}],
            "mechanics": ["turn", {"name": "pressure switch", "doors": [[1, 0, 0]]}], )" + LevelFixture::kOriginSlices +
             R"(, "character": {"tile": [2, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [2, 0, 1], "face": "+y"})",
         Status::Refused, 0, {}, "the door rises into the tile at (1, 0, 0)"},
    };
    for (const Case& c : cases)
        LevelFixture::Check(c);
}

TEST(LevelRulesPressureSwitch, TheSwitchCountsAsUsedOnlyWhenTheSolutionStepsOnIt)
{
    const auto used = LevelSolver::Solve(LevelFixture::Level(kBoard + R"("character": {"tile": [0, 0, 0], "up": "+y", "facing": "+x"},
        "goal": {"tile": [2, 0, 1], "face": "+y"})", LevelFixture::kTableCameraSize));
    EXPECT_EQ(used.mechanicsUsed, std::vector<std::string>{"pressure switch"});
    const auto around = LevelSolver::Solve(LevelFixture::Level(kBoard + R"("character": {"tile": [2, 0, 1], "up": "+y", "facing": "+z"},
        "goal": {"tile": [0, 0, 0], "face": "+y"})", LevelFixture::kTableCameraSize));
    EXPECT_TRUE(around.mechanicsUsed.empty());
}
