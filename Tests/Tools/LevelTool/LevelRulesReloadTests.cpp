/*
 * Solves one row with and without a detour past its reload tile, expecting the longer way round or
 * no solution at all.
 */
#include <gtest/gtest.h>

#include "Tests/Tools/LevelTool/LevelFixture.h"

using LevelFixture::Case;
using LevelSolver::Status;

TEST(LevelRulesReload, AStepOntoAReloadTileIsNeverPartOfASolution)
{
    const std::string row = R"("tiles": [{"at": [0, 0, 0]}, {"at": [0, 0, 1], "kind": "reload"}, {"at": [0, 0, 2]})";
    // The leading bracket closes the tile list, so a case can add tiles before it.
    const std::string ends = R"(], "mechanics": ["reload"], "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+z"},
        "goal": {"tile": [0, 0, 2], "face": "+y"})";
    // Straight over (0, 0, 1) the goal is two taps away, so four moves show the shorter way was
    // rejected.
    const Case cases[] = {
        {"the detour round the reload tile", row + R"(, {"at": [1, 0, 0]}, {"at": [1, 0, 1]}, {"at": [1, 0, 2]})" + ends, Status::Solvable, 4,
         {"tap (1, 0, 0) +y", "tap (1, 0, 1) +y", "tap (1, 0, 2) +y", "tap (0, 0, 2) +y"}, ""},
        {"only the reload tile leads on", row + ends, Status::Unsolvable, 0, {}, ""},
    };
    for (const Case& c : cases)
        LevelFixture::Check(c);
}
