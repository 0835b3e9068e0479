/*
 * Checks the level reader against one good JSON text and many damaged copies of it. The good text
 * is read once and its values compared; the damaged copies come from Replaced, which swaps one
 * passage, and the message that Read leaves in the error object must then match to the letter.
 * Messages have the form file, key path, reason. The swaps search for exact text, so the spacing
 * and line breaks of kGood matter to the cases as much as its values do. One last check reads from
 * a path instead of a text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Tools/LevelTool/LevelSource.h"

namespace
{
// A small valid level; each bad case below changes one thing of it.
const std::string kGood = R"({"level": 3, "title": "Row",
  "tiles": [{"at": [0, 0, 0]}, {"at": [0, 0, 1], "height": 2}, {"at": [0, 0, 2], "kind": "goal"}],
  "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+z"},
  "goal": {"tile": [0, 0, 2], "face": "+y"},
  "camera": {"position": [3, 8, -6], "size": 5},
  "palette": {"background": "#102030"},
  "par": 2})";

// Swaps the first occurrence only, so a passage has to be long enough to hit the intended place.
// The text is taken by value, which keeps kGood unchanged for the next case.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A passage that is no longer in the text fails here and names itself; otherwise the case
    // would read an undamaged level and fail with a misleading message.
    EXPECT_NE(at, std::string::npos) << from;
    // Calling replace at npos would throw std::out_of_range, so a text without the passage is
    // returned as it came.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
} // namespace

TEST(LevelSource, ReadsEveryKeyOfAGoodSource)
{
    LevelSource::Level level;
    LevelSource::Error error;
    // Asserted, not expected: after a failed read the comparisons below would only add noise to
    // the reader's own message.
    ASSERT_TRUE(LevelSource::Read(kGood, "level-03.json", level, error)) << error.Message();
    EXPECT_EQ(level.index, 3);
    EXPECT_EQ(level.title, "Row");
    // The size has to hold before tiles[1] and tiles[2] are indexed.
    ASSERT_EQ(level.tiles.size(), 3u);
    EXPECT_EQ(level.tiles[1].height, 2);
    EXPECT_EQ(level.tiles[2].kind, LevelSource::TileKind::Goal);
    EXPECT_EQ(level.characterFacing, LevelGrid::Direction::PlusZ);
    EXPECT_EQ(level.goalTile, (LevelGrid::Cell{0, 0, 2}));
    EXPECT_FLOAT_EQ(level.cameraSize, 5.0f);
    // Blue is the last pair of "#102030": 0x30 is 48, and 48 / 255 is about 0.188. Colours are
    // thus stored as fractions of one.
    EXPECT_NEAR(level.palette.background.b, 0x30 / 255.0f, 1e-6);
    EXPECT_EQ(level.par, 2);
}

// Each bad source stops the reader with the file, the key and the reason.
TEST(LevelSource, RefusesBadSourcesWithTheFileTheKeyAndTheReason)
{
    struct Case
    {
        // The passage to find in kGood, what takes its place, and the complete message expected.
        std::string from, to, message;
    };
    // Some texts break more than one rule, and the message then fixes which is reported first. The
    // door at (0, 0, 1) is refused for the tile in it although no pressure switch exists either;
    // with the door moved to the free cell (0, 1, 1), the missing switch is reported. The last
    // case depends on the length of kGood: it has 337 characters, a space follows, and the stray
    // word starts at offset 338. Any edit that changes that length changes the number too.
    const Case cases[] = {
        {R"("title": "Row",)", R"("title": "Row", "colour": 1,)", "level-03.json: colour: unknown key"},
        {R"("level": 3)", R"("level": 40)", "level-03.json: level: not a level index from 0 to 39"},
        {R"({"at": [0, 0, 1], "height": 2})", R"({"at": [0, 0.5, 1]})", "level-03.json: tiles[1].at: off the grid: not three whole numbers within 60"},
        {R"({"at": [0, 0, 1], "height": 2})", R"({"at": [0, 0, 0]})", "level-03.json: tiles[1].at: a second tile on the cell (0, 0, 0)"},
        {R"("height": 2})", R"("height": 2, "colour": 1})", "level-03.json: tiles[1].colour: unknown key"},
        {R"("kind": "goal")", R"("kind": "lava")", "level-03.json: tiles[2].kind: not one of plain, goal, raise switch, fixed, pressure switch, slide swap, reload"},
        {R"("tile": [0, 0, 0], "up")", R"("tile": [5, 0, 0], "up")", "level-03.json: character.tile: no tile at (5, 0, 0)"},
        {R"("up": "+y", "facing": "+z")", R"("up": "+y", "facing": "-y")", "level-03.json: character.facing: along the up axis"},
        {R"("tile": [0, 0, 2], "face")", R"("tile": [0, 1, 2], "face")", "level-03.json: goal.tile: no tile at (0, 1, 2)"},
        {R"("face": "+y"})", R"("face": "up"})", "level-03.json: goal.face: not one of +x, -x, +y, -y, +z, -z"},
        {R"("par": 2)", R"("par": 2, "mechanics": ["teleport"])", "level-03.json: mechanics[0]: \"teleport\" is a mechanic the solver does not model"},
        {R"("par": 2)", R"("par": 2, "mechanics": ["turn"])", "level-03.json: mechanics: \"turn\" is listed but there are no slices"},
        {R"("par": 2)", R"("par": 2, "slices": [{"axis": "x", "at": 0}])", "level-03.json: mechanics: slices are listed but \"turn\" is not"},
        {R"("par": 2)", R"("par": 2, "obstacles": [{"tile": [0, 0, 1], "face": "+y"}])",
         "level-03.json: mechanics: obstacles are placed but \"obstacle\" is not listed"},
        {R"("par": 2)", R"("par": 2, "mechanics": [{"name": "move limit", "stages": 2}])",
         "level-03.json: mechanics[0].stages: not a number of stages from 3 to 40"},
        {R"("par": 2)", R"("par": 2, "mechanics": [{"name": "raise switch", "offsets": {"+x": 1.5}}])",
         "level-03.json: mechanics[0].offsets.+x: not a whole-number offset other than 0"},
        {R"("par": 2)", R"("par": 2, "mechanics": [{"name": "raise switch", "offsets": {"+x": 1}}])",
         "level-03.json: mechanics: \"raise switch\" is listed but no tile is one"},
        {R"({"at": [0, 0, 0]})", R"({"at": [0, 0, 0], "kind": "fixed"})", "level-03.json: character.tile: on a fixed tile"},
        {R"("position": [3, 8, -6])", R"("position": [0, 8, 0])", "level-03.json: camera.position: no view of the origin from there"},
        {R"("#102030")", R"("blue")", "level-03.json: palette.background: not a colour \"#rrggbb\""},
        {R"("par": 2)", R"("par": 0)", "level-03.json: par: not a whole number of moves from 1"},
        {R"("par": 2)", R"("par": 2, "mechanics": [{"name": "pressure switch", "doors": [[0, 0, 1]]}])",
         "level-03.json: mechanics[0].doors[0]: a tile lies in the door at (0, 0, 1)"},
        {R"("par": 2)", R"("par": 2, "mechanics": [{"name": "pressure switch", "doors": [[0, 1, 1]]}])",
         "level-03.json: mechanics: \"pressure switch\" is listed but no tile is one"},
        {R"("height": 2}, {"at": [0, 0, 2], "kind": "goal"}],)",
         R"("kind": "slide swap"}, {"at": [0, 0, 2], "kind": "goal"}],
            "mechanics": [{"name": "slide swap", "outgoing": [{"tile": [0, 0, 2], "offset": [0, -9, 0]}], "incoming": []}],)",
         "level-03.json: mechanics[0].outgoing[0].tile: the swap would destroy the character, the goal or a trigger at (0, 0, 2)"},
        {R"("par": 2)", R"("par": 2, "mechanics": [{"name": "slide swap", "outgoing": [{"tile": [0, 0, 1], "offset": [0, 0, 0]}], "incoming": []}])",
         "level-03.json: mechanics[0].outgoing[0].offset: not a whole-number displacement other than none"},
        {R"({"at": [0, 0, 0]})", R"({"at": [0, 0, 0], "kind": "reload"})", "level-03.json: mechanics: a reload tile but \"reload\" is not listed"},
        {R"("par": 2})", R"("par": 2} trailing)", "level-03.json: (top): not JSON: The document root must not be followed by other values. at offset 338"},
    };
    for (const Case& c : cases)
    {
        // Fresh objects for each case, so no value or message carries over from the one before.
        LevelSource::Level level;
        LevelSource::Error error;
        // Expectations let the loop go on, so one run shows every case that fails; the expected
        // message tells which one it was.
        EXPECT_FALSE(LevelSource::Read(Replaced(kGood, c.from, c.to), "level-03.json", level, error)) << c.message;
        EXPECT_EQ(error.Message(), c.message);
    }
}

// The same level and error serve all four reads, so each message must replace the one before it.
TEST(LevelSource, NamesAMissingKeyAndAnUnreadableFile)
{
    LevelSource::Level level;
    LevelSource::Error error;
    // This text lacks "par" as well as having an unknown key; the unknown key is the one reported.
    EXPECT_FALSE(LevelSource::Read(Replaced(kGood, R"(  "par": 2)", R"(  "title2": "x")"), "a.json", level, error));
    EXPECT_EQ(error.Message(), "a.json: title2: unknown key");
    // An empty key is shown as a pair of quotes, so that the message still has something in the
    // key's place.
    EXPECT_FALSE(LevelSource::Read(Replaced(kGood, R"(  "par": 2)", R"(  "": 2)"), "a.json", level, error));
    EXPECT_EQ(error.Message(), R"(a.json: "": unknown key)");
    // The comma and line break before "par" go with it, so the rest stays valid JSON and the
    // missing key is the only fault.
    EXPECT_FALSE(LevelSource::Read(Replaced(kGood, R"(,
  "par": 2)", ""), "a.json", level, error));
    EXPECT_EQ(error.Message(), "a.json: par: missing");
    // Only the file's name appears in the message, without its directories, and "(file)" stands
    // where a key would.
    EXPECT_FALSE(LevelSource::ReadFile("/nonexistent/level-09.json", level, error));
    EXPECT_EQ(error.Message(), "level-09.json: (file): cannot be read");
}
