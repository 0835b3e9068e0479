#include <gtest/gtest.h>

#include <string>

#include "Tests/Tools/LevelTool/LevelFixture.h"
#include "Tools/LevelTool/LevelSource.h"

using LevelFixture::Case;
using LevelSolver::Status;

// The key starts at (0, 0, 20) and flies straight home to (0, 0, 1), the row's gap before the goal,
// while the character stands on the switch with its taps off. A switch 1.6 away from the path, or
// beside the home's edge (0.71), lets it pass the hazard; a switch beside the home's face (0.5) is
// run into as the key lands, and with the one switch there the goal stays out of reach.
TEST(LevelRulesHazard, AKeyFlyingIntoTheHazardRestartsTheLevel)
{
    auto board = [](const char* keySwitch, bool hazard) {
        return std::string(R"("tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]},
            {"at": [1, 0, -1]}, {"at": [1, 0, 0]}, {"at": [1, 0, 1]}],
            "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"},
            "mechanics": [)") + (hazard ? R"("hazard", )" : "") + R"({"name": "key rotator", "key": [0, 0, 1], "switch": )" + keySwitch + "}]";
    };
    const Case cases[] = {
        {"a switch far from the path", board("[1, 0, -1]", true), Status::Solvable, 5,
         {"tap (1, 0, -1) +y", "tap (0, 0, -1) +y", "tap (0, 0, 0) +y", "tap (0, 0, 1) +y", "tap (0, 0, 2) +y"}, ""},
        {"a switch beside the home's edge", board("[1, 0, 0]", true), Status::Solvable, 5,
         {"tap (0, 0, 0) +y", "tap (1, 0, 0) +y", "tap (0, 0, 0) +y", "tap (0, 0, 1) +y", "tap (0, 0, 2) +y"}, ""},
        {"a switch beside the home's face", board("[1, 0, 1]", true), Status::Unsolvable, 0, {}, ""},
        {"the same switch without the hazard", board("[1, 0, 1]", false), Status::Solvable, 5,
         {"tap (0, 0, 0) +y", "tap (1, 0, 0) +y", "tap (1, 0, 1) +y", "tap (0, 0, 1) +y", "tap (0, 0, 2) +y"}, ""},
    };
    for (const Case& c : cases)
        LevelFixture::Check(c);
}

// The hazard's restart keeps the checkpoint, which the solver's losing move would not: refused.
TEST(LevelRulesHazard, TheSourceRefusesAHazardBesideACheckpoint)
{
    LevelSource::Level level;
    LevelSource::Error error;
    EXPECT_FALSE(LevelSource::Read(LevelFixture::Text(R"("tiles": [{"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]}],
        "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"},
        "mechanics": ["hazard", {"name": "move limit", "stages": 6}, {"name": "checkpoint", "tile": [0, 0, 1]}])"),
                                   "fixture.json", level, error));
    EXPECT_EQ(error.Message(), "fixture.json: mechanics.checkpoint: beside a hazard, whose restart the checkpoint would resume");
}
