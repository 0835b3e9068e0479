#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "Tests/Tools/LevelTool/LevelFixture.h"
#include "Tools/LevelTool/LevelSolver.h"

using LevelFixture::kColumn;
using LevelFixture::kOriginSlices;
using LevelSolver::Status;

// The rules of the key rotator, the pivot rotator, the docking trigger and the checkpoint, each on
// small levels worked out by hand (LevelFixture's camera and column).
namespace
{
struct Case
{
    const char* name;
    std::string body; // the level's keys but its index, camera and par
    Status status;
    int moves;
    std::vector<std::string> steps; // empty: not unique, only the count is checked
    const char* used = nullptr;     // a mechanic the solution must report
};

// Reads a fixture that may be refused.
LevelSource::Level Read(const std::string& body, LevelSource::Error& error, bool& read)
{
    LevelSource::Level level;
    read = LevelSource::Read(LevelFixture::Text(body), "fixture.json", level, error);
    return level;
}

void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const auto r = LevelSolver::Solve(LevelFixture::Level(c.body));
    ASSERT_EQ(r.status, c.status) << LevelSolver::StatusName(r.status) << " " << r.reason;
    EXPECT_EQ(r.moves, c.moves);
    if (!c.steps.empty())
    {
        EXPECT_EQ(LevelFixture::Steps(r), c.steps);
    }
    if (c.used != nullptr)
    {
        EXPECT_NE(std::find(r.mechanicsUsed.begin(), r.mechanicsUsed.end(), c.used), r.mechanicsUsed.end()) << c.used;
    }
}
} // namespace

// The key starts at (0, 0, 20), so the row is cut at (0, 0, 1) until the switch beside the start is
// reached; away and behind the board it covers no face. With its switch on an island the goal stays
// cut off. A turn can bring the column's top onto the key's home (-2, 0, 0): the flight that would
// land on it is refused, not played.
TEST(LevelRules, ASwitchInReachFliesTheKeyHomeButNeverOntoATileATurnBrought)
{
    const std::string row = R"("tiles": [{"at": [0, 0, -1]}, {"at": [1, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]}, {"at": [3, 0, 3]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"}, )";
    const std::string onTheRow = row + R"("mechanics": [{"name": "key rotator", "key": [0, 0, 1], "switch": [1, 0, -1]}])";
    const std::string onAnIsland = row + R"("mechanics": [{"name": "key rotator", "key": [0, 0, 1], "switch": [3, 0, 3]}])";
    const std::string ontoATurnedTile = std::string(R"("tiles": [)") + kColumn + R"(, {"at": [-2, 0, 0]}, {"at": [-2, 0, -1]}, {"at": [-3, 0, -1]}, {"at": [-2, 0, 1]}],
        "character": {"tile": [-2, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [-2, 0, 1], "face": "+y"}, )" +
                                        kOriginSlices + R"(, "mechanics": ["turn", {"name": "key rotator", "key": [-2, 0, 0], "switch": [-3, 0, -1]}])";
    const Case cases[] = {
        {"the switch flies the key home", onTheRow, Status::Solvable, 5,
         {"tap (1, 0, -1) +y", "tap (0, 0, -1) +y", "tap (0, 0, 0) +y", "tap (0, 0, 1) +y", "tap (0, 0, 2) +y"}, "key rotator"},
        {"a switch out of reach leaves the key away", onAnIsland, Status::Unsolvable, 0, {}},
        {"a flight onto a tile a turn brought home", ontoATurnedTile, Status::Refused, 0, {}},
    };
    for (const Case& c : cases)
        Check(c);
    LevelSource::Error error;
    bool read = false;
    EXPECT_NE(LevelSolver::Solve(Read(ontoATurnedTile, error, read)).reason.find("the key flies home to (-2, 0, 0)"), std::string::npos);
}

// A marker that stands up along y walks its floor's layer: its first step goes to smaller x, and the
// next looks along y, finds nothing in a flat layer and leaves it there. Along -z on a wall it walks
// the ring (1, 0) -> (0, 0) -> (0, 1) -> (1, 1) -> (1, 0), one step per move, and the character
// follows it round to pass. In a level that turns, a step onto the origin meets the drag rotator's
// object before any tile there: refused.
TEST(LevelRules, AMarkerStepsAlongItsLayerOnceAMoveButNeverOntoTheTurningOrigin)
{
    const std::string floor = R"("tiles": [{"at": [0, 0, -1]}, {"at": [-1, 0, -1]}, {"at": [0, 0, 0]}, {"at": [-1, 0, 0]}, {"at": [0, 0, 1]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 1], "face": "+y"},
        "mechanics": [{"name": "pivot rotator", "tile": [0, 0, 0], "up": "+y"}])";
    const std::string wall = R"("tiles": [{"at": [0, 0, 0]}, {"at": [1, 0, 0]}, {"at": [0, 1, 0]}, {"at": [1, 1, 0]}, {"at": [2, 0, 0]}],
        "character": {"tile": [0, 0, 0], "up": "-z", "facing": "+x"}, "goal": {"tile": [2, 0, 0], "face": "-z"},
        "mechanics": [{"name": "pivot rotator", "tile": [1, 0, 0], "up": "-z"}])";
    const std::string nextToTheOrigin = std::string(R"("tiles": [)") + kColumn + R"(, {"at": [1, 0, -1]}, {"at": [1, 0, 0]}, {"at": [1, 0, 1]}],
        "character": {"tile": [1, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [1, 0, 1], "face": "+y"}, )" +
                                        kOriginSlices + R"(, "mechanics": ["turn", {"name": "pivot rotator", "tile": [1, 0, 0], "up": "+y"}])";
    const Case cases[] = {
        {"the marker steps aside once", floor, Status::Solvable, 4,
         {"tap (-1, 0, -1) +y", "tap (0, 0, -1) +y", "tap (0, 0, 0) +y", "tap (0, 0, 1) +y"}, "pivot rotator"},
        {"the marker walks the ring", wall, Status::Solvable, 4,
         {"tap (0, 1, 0) -z", "tap (1, 1, 0) -z", "tap (1, 0, 0) -z", "tap (2, 0, 0) -z"}, "pivot rotator"},
        {"a step onto the drag rotator's origin", nextToTheOrigin, Status::Refused, 0, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

// The dock carries the character across the gap to the anchor's tile, standing on the anchor's up
// axis: along +y it walks on, along +x it taps the +x sides from there.
TEST(LevelRules, TheDockCarriesTheCharacterToTheAnchorStandingOnItsUpAxis)
{
    const std::string gap = R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [2, 0, 0]}, {"at": [2, 0, 1]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, )";
    const std::string upright = gap + R"("goal": {"tile": [2, 0, 1], "face": "+y"},
        "mechanics": [{"name": "docking trigger", "dock": [0, 0, 0], "anchor": [2, 0, 0], "up": "+y", "facing": "+z"}])";
    const std::string sideways = gap + R"("goal": {"tile": [2, 0, 1], "face": "+x"},
        "mechanics": [{"name": "docking trigger", "dock": [0, 0, 0], "anchor": [2, 0, 0], "up": "+x", "facing": "+z"}])";
    const Case cases[] = {
        {"docked across the gap", upright, Status::Solvable, 2, {"tap (0, 0, 0) +y", "tap (2, 0, 1) +y"}, "docking trigger"},
        {"docked on the anchor's up axis", sideways, Status::Solvable, 2, {"tap (0, 0, 0) +y", "tap (2, 0, 1) +x"}, "docking trigger"},
    };
    for (const Case& c : cases)
        Check(c);
}

// Six moves down the row against a limit of four a life (six stages). The checkpoint halfway is
// reached in three; the fifth tap fails and reloads, and the character starts again there: 5 + 3.
// A failing tap that lands on the checkpoint still saves it (the reload waits past the move): 5 + 1.
// One step from the start it saves nothing the next life can use.
TEST(LevelRules, AReloadStartsAgainFromTheLastCheckpointReachedEvenByTheFailingTap)
{
    const std::string row = R"("tiles": [{"at": [0, 0, -3]}, {"at": [0, 0, -2]}, {"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]}, {"at": [0, 0, 3]}],
        "character": {"tile": [0, 0, -3], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 3], "face": "+y"}, "mechanics": [{"name": "move limit", "stages": 6}, )";
    const std::string halfway = row + R"({"name": "checkpoint", "tile": [0, 0, 0]}])";
    const std::string onTheFailingTap = row + R"({"name": "checkpoint", "tile": [0, 0, 2]}])";
    const std::string tooNear = row + R"({"name": "checkpoint", "tile": [0, 0, -2]}])";
    const Case cases[] = {
        {"a second life from the checkpoint", halfway, Status::Solvable, 8, {}, "checkpoint"},
        {"saved by the failing tap", onTheFailingTap, Status::Solvable, 6,
         {"tap (0, 0, -2) +y", "tap (0, 0, -1) +y", "tap (0, 0, 0) +y", "tap (0, 0, 1) +y", "tap (0, 0, 2) +y", "tap (0, 0, 3) +y"}, "checkpoint"},
        {"a checkpoint too near the start", tooNear, Status::Unsolvable, 0, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

// The reader refuses what the rules cannot play, with the key that says it.
TEST(LevelRules, TheSourceRefusesPlacementsTheRulesCannotPlay)
{
    const std::string row = R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 7]}, {"at": [1, 0, 0]}, {"at": [0, 0, 2]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 1], "face": "+y"}, )";
    const std::pair<std::string, std::string> cases[] = {
        {R"("mechanics": [{"name": "checkpoint", "tile": [0, 0, 0]}])", "mechanics.checkpoint"},
        {R"("mechanics": [{"name": "docking trigger", "dock": [0, 0, 0], "anchor": [0, 0, 1], "up": "+y", "facing": "+z"}])", "mechanics.docking trigger.anchor"},
        {R"("mechanics": [{"name": "docking trigger", "dock": [0, 0, 0], "anchor": [1, 0, 0], "up": "+y", "facing": "-y"}])", "mechanics[0].facing"},
        {R"("mechanics": [{"name": "key rotator", "key": [0, 0, 7], "switch": [1, 0, 0]}])", "mechanics.key rotator.key"},
        {R"("mechanics": [{"name": "key rotator", "key": [0, 0, 2], "switch": [0, 0, 1]}])", "mechanics.key rotator.switch"},
        {R"("mechanics": [{"name": "pivot rotator", "tile": [5, 0, 0], "up": "+y"}])", "mechanics[0].tile"},
    };
    for (const auto& [mechanics, key] : cases)
    {
        LevelSource::Error error;
        bool read = true;
        Read(row + mechanics, error, read);
        EXPECT_FALSE(read) << mechanics;
        EXPECT_EQ(error.key, key) << error.reason;
    }
    // Behind the camera's side of the origin a key away would stand before the camera.
    LevelSource::Error error;
    bool read = true;
    Read(R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, -2]}, {"at": [0, 0, 1]}, {"at": [1, 0, 0]}, {"at": [0, 0, 0]}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 1], "face": "+y"},
        "mechanics": [{"name": "key rotator", "key": [0, 0, -1], "switch": [1, 0, 0]}])",
         error, read);
    EXPECT_FALSE(read);
    EXPECT_NE(error.reason.find("camera"), std::string::npos) << error.Message();
}

// The placed mechanics beside the pressure switch, the slide swap and the reload tile: one state
// holds the swap's byte and the key's share. The bridge (0, -9, 0) waits below the gap until the
// swap at (-1, 0, -1) brings it in; the key (0, 0, 1) is away until its switch (1, 0, -1) is reached.
// Either order takes seven moves, and the solution sets off both.
TEST(LevelRules, ThePlacedMechanicsShareAStateWithTheSwap)
{
    const std::string body = R"("tiles": [{"at": [0, 0, -1]}, {"at": [-1, 0, -1], "kind": "slide swap"}, {"at": [1, 0, -1]}, {"at": [0, -9, 0]},
        {"at": [0, 0, 1]}, {"at": [0, 0, 2]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"},
        "mechanics": [{"name": "slide swap", "outgoing": [], "incoming": [{"tile": [0, -9, 0], "offset": [0, 9, 0]}]},
                      {"name": "key rotator", "key": [0, 0, 1], "switch": [1, 0, -1]}])";
    const auto r = LevelSolver::Solve(LevelFixture::Level(body));
    ASSERT_EQ(r.status, Status::Solvable) << r.reason;
    EXPECT_EQ(r.moves, 7);
    EXPECT_EQ(r.mechanicsUsed, (std::vector<std::string>{"slide swap", "key rotator"}));
}

// Where the two families' rules would meet without an answer the reader refuses the level: a
// placed trigger on a switch, swap or reload tile, a placed mechanic on a sliding tile, the marker
// beside a swap, the checkpoint beside a reload tile.
TEST(LevelRules, TheSourceRefusesThePlacedMechanicsWhereTheOtherMechanicsMeetThem)
{
    const std::string tiles = R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [1, 0, 0], "kind": "pressure switch"},
        {"at": [-1, 0, 0], "kind": "slide swap"}, {"at": [1, 0, -1], "kind": "reload"}, {"at": [0, -9, 1]}, {"at": [-1, 0, 1]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 1], "face": "+y"},
        "mechanics": ["reload", {"name": "pressure switch", "doors": [[2, 0, 0]]},
                      {"name": "slide swap", "outgoing": [], "incoming": [{"tile": [0, -9, 1], "offset": [0, 0, 1]}]}, )";
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {R"({"name": "docking trigger", "dock": [1, 0, 0], "anchor": [0, 0, 0], "up": "+y", "facing": "+z"}])", "mechanics.docking trigger.dock",
         "on the tile of the pressure switch"},
        {R"({"name": "key rotator", "key": [-1, 0, 1], "switch": [-1, 0, 0]}])", "mechanics.key rotator.switch", "on the tile of the slide swap"},
        {R"({"name": "docking trigger", "dock": [0, 0, 0], "anchor": [1, 0, -1], "up": "+y", "facing": "+z"}])", "mechanics.docking trigger.anchor",
         "on the tile of a reload trigger"},
        {R"({"name": "docking trigger", "dock": [0, 0, 0], "anchor": [0, -9, 1], "up": "+y", "facing": "+z"}])", "mechanics.slide swap",
         "the swap slides the tile of the dock's anchor at (0, -9, 1)"},
        {R"({"name": "pivot rotator", "tile": [0, 0, 0], "up": "+y"}])", "mechanics.pivot rotator", "beside a slide swap"},
        {R"({"name": "move limit", "stages": 9}, {"name": "checkpoint", "tile": [0, 0, 0]}])", "mechanics.checkpoint", "beside a reload tile"},
    };
    for (const auto& [mechanics, key, reason] : cases)
    {
        LevelSource::Error error;
        bool read = true;
        Read(tiles + mechanics, error, read);
        EXPECT_FALSE(read) << mechanics;
        EXPECT_EQ(error.key, key) << mechanics << ": " << error.reason;
        EXPECT_NE(error.reason.find(reason), std::string::npos) << mechanics << ": " << error.reason;
    }
}
