#include <gtest/gtest.h>

#include "Tests/Tools/LevelTool/LevelFixture.h"

using LevelFixture::Case;
using LevelSolver::Status;

namespace
{
// A row along z from the start (0, 0, 0) over the swap tile (0, 0, 1) to the goal (0, 0, 3), with
// (0, 0, 2) between them or missing, and a detour along x = 1.
std::string Row(const std::string& middle, const std::string& swap)
{
    return R"("tiles": [{"at": [0, 0, 0]}, {"at": [0, 0, 1], "kind": "slide swap"}, )" + middle + R"({"at": [0, 0, 3]}],
        "mechanics": [{"name": "slide swap", )" + swap + R"(}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 3], "face": "+y"})";
}
const std::string kDetour = R"({"at": [1, 0, 0]}, {"at": [1, 0, 1]}, {"at": [1, 0, 2]}, )";
} // namespace

TEST(LevelRulesSlideSwap, TheFirstStepOnTheSwapTakesTilesAwayAndBringsOthersIn)
{
    const Case cases[] = {
        // The bridge waits twenty below the gap and rises into it.
        {"the swap brings the missing tile in", Row(R"({"at": [0, -20, 2]}, )", R"("outgoing": [], "incoming": [{"tile": [0, -20, 2], "offset": [0, 20, 0]}])"),
         Status::Solvable, 3, {"tap (0, 0, 1) +y", "tap (0, 0, 2) +y", "tap (0, 0, 3) +y"}, ""},
        // Over the swap tile (0, 0, 2) is gone: the way on is the detour, as long as going round.
        {"the swap takes the way on away", Row(kDetour + R"({"at": [0, 0, 2]}, )", R"("outgoing": [{"tile": [0, 0, 2], "offset": [0, -10, 0]}], "incoming": [])"),
         Status::Solvable, 5, {"tap (1, 0, 0) +y", "tap (1, 0, 1) +y", "tap (1, 0, 2) +y", "tap (0, 0, 2) +y", "tap (0, 0, 3) +y"}, ""},
        {"with no detour the swap leaves no way", Row(R"({"at": [0, 0, 2]}, )", R"("outgoing": [{"tile": [0, 0, 2], "offset": [0, -10, 0]}], "incoming": [])"),
         Status::Unsolvable, 0, {}, ""},
        {"an incoming tile landing on another is refused",
         Row(R"({"at": [0, 0, 2]}, {"at": [0, -20, 2]}, )", R"("outgoing": [], "incoming": [{"tile": [0, -20, 2], "offset": [0, 20, 0]}])"),
         Status::Refused, 0, {}, "the slide swap puts two tiles on the cell (0, 0, 2)"},
        // Invisible, but its collider is there: the tap's ray would find it beside the start.
        {"a waiting tile the tap reaches is refused", Row(R"({"at": [1, 0, 0]}, {"at": [0, 0, 2]}, )",
                                                          R"("outgoing": [], "incoming": [{"tile": [1, 0, 0], "offset": [0, 0, 9]}])"),
         Status::Refused, 0, {}, "the tile waiting for the slide swap at (1, 0, 0) can be tapped"},
    };
    for (const Case& c : cases)
        LevelFixture::Check(c);
}

// The waiting tile is a piece like any other: untouched, the swap's slide takes it from (0, -20, 0)
// to (23, -20, 0), nowhere near the gap (3, 0, 0); the turn z=0 - that swings the column over carries
// it to (-20, 0, 0) first, and from there the same slide lands it in the gap.
TEST(LevelRulesSlideSwap, ATurnCarriesTheWaitingTileAsThePlayerWould)
{
    LevelFixture::Check({"the turn before the swap", std::string(R"("tiles": [)") + LevelFixture::kColumn + R"(, {"at": [0, -20, 0]},
        {"at": [3, 0, -2]}, {"at": [3, 0, -1], "kind": "slide swap"}, {"at": [3, 0, 1]}],
        "mechanics": ["turn", {"name": "slide swap", "outgoing": [], "incoming": [{"tile": [0, -20, 0], "offset": [23, 0, 0]}]}], )" +
                                                             LevelFixture::kOriginSlices + R"(, "character": {"tile": [3, 0, -2], "up": "+y", "facing": "+z"},
        "goal": {"tile": [3, 0, 1], "face": "+y"})",
                         Status::Solvable, 3, {"turn z=0 -", "tap (3, 0, -1) +y", "tap (3, 0, 0) +y", "tap (3, 0, 1) +y"}, ""});
}
