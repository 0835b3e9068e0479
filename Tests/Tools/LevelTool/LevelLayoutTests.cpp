/*
 * Pins the canonical text layout of level sources from three sides. One compact source is laid out
 * and compared byte for byte with the expected text, then damaged copies of that same expected
 * text must each yield a message at the right line. Last, the level files on disk go through the
 * same comparison, where an empty string means no difference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelBuild.h"
#include "Tools/LevelTool/LevelLayout.h"

namespace
{
// Mixes "[0,0,-1]" with "[0, 0, 0]" so the spacing has to be normalised, not copied.
constexpr const char* kCompact =
    R"({"level": 3, "title": "A \"Gap\"", "tiles": [{"at": [0,0,-1]}, {"at": [0, 0, 0], "kind": "goal"}], "obstacles": [],)"
    R"( "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "mechanics": ["turn", {"name": "pressure switch",)"
    R"( "doors": [[1, 1, 1]]}], "par": 5})";
constexpr const char* kLaidOut = R"({
  "level": 3,
  "title": "A \"Gap\"",
  "tiles": [
    {"at": [0, 0, -1]},
    {"at": [0, 0, 0], "kind": "goal"}
  ],
  "obstacles": [],
  "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"},
  "mechanics": [
    "turn",
    {"name": "pressure switch", "doors": [[1, 1, 1]]}
  ],
  "par": 5
}
)";

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps line endings as they are on disk; text mode could translate them and hide
    // a difference.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

// A list one entry a line, keys in their order, escapes kept; the layout of a laid-out text is itself.
TEST(LevelLayout, WritesTheTopOneKeyALineAndAListOneEntryALine)
{
    std::string laidOut, error;
    ASSERT_TRUE(LevelLayout::LaidOut(kCompact, laidOut, error)) << error;
    EXPECT_EQ(laidOut, kLaidOut);
    EXPECT_EQ(LevelLayout::Difference("level-03.json", laidOut), "");
}

// The check names the file, the first line that differs and what it should read.
TEST(LevelLayout, TheCheckNamesTheFirstLineOutOfTheLayout)
{
    const struct
    {
        std::string text;
        std::string message;
    } cases[] = {
        {kCompact, "level-03.json: line 1 reads \"" + std::string(kCompact) + "\" where the layout has \"{\""},
        {std::string(kLaidOut).replace(std::string(kLaidOut).find("[0, 0, -1]}"), 10, "[\n      0,\n      0,\n      -1\n    ]"),
         "level-03.json: line 5 reads \"    {\"at\": [\" where the layout has \"    {\"at\": [0, 0, -1]},\""},
        {std::string(kLaidOut) + "\n", "level-03.json: line 16 reads \"\" where the layout has \"(the end)\""},
        {std::string(kLaidOut, std::string(kLaidOut).size() - 1), "level-03.json: the last line must end with one newline"},
        {"{\"level\": 3,", "level-03.json: not JSON: Missing a name for object member. at offset 12"},
    };
    for (const auto& c : cases)
    {
        const std::string difference = LevelLayout::Difference("level-03.json", c.text);
        // Compares only the start, so a message may carry more text after the expected part.
        EXPECT_EQ(difference.substr(0, c.message.size()), c.message) << c.text;
    }
}

// The bundled levels are written in the layout, so `tavix-levels check` passes them.
TEST(LevelLayout, TheBundledLevelsAreInTheLayout)
{
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SourceFiles(TAVIX_LEVELS_DIR, paths, errors));
    // Without the exact count, an empty list would pass the loop unchecked; adding or removing a
    // level means changing this number.
    ASSERT_EQ(paths.size(), 40u);
    for (const std::filesystem::path& path : paths)
        EXPECT_EQ(LevelLayout::Difference(path.filename().string(), ReadText(path)), "");
}
