#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Tools/LevelTool/LevelDifficulty.h"

namespace
{
// An L of tiles with an obstacle and a turning column: nothing about it is symmetric, so each of the
// board's symmetries gives it a form of its own.
const char* kBody = R"("tiles": [{"at": [0, 0, 0]}, {"at": [0, 1, 0]}, {"at": [1, 0, 0]}, {"at": [2, 0, 0]}, {"at": [2, 0, 1], "kind": "goal"}],
  "obstacles": [{"tile": [1, 0, 0], "face": "+z"}],
  "character": {"tile": [0, 1, 0], "up": "+x", "facing": "+z"},
  "goal": {"tile": [2, 0, 1], "face": "+y"},
  "slices": [{"axis": "x", "at": 0}, {"axis": "y", "at": 0}, {"axis": "z", "at": 0}],
  "mechanics": ["turn", "obstacle", {"name": "move limit", "stages": 9}])";

LevelSource::Level Read(const std::string& body, const std::string& extra = "")
{
    const std::string text = "{\"level\": 0, " + body + extra + R"(, "camera": {"position": [3, 8, -6], "size": 5}, "par": 1})";
    LevelSource::Level level;
    LevelSource::Error error;
    EXPECT_TRUE(LevelSource::Read(text, "fixture.json", level, error)) << error.Message();
    return level;
}

std::string Mirrored(const std::string& text)
{
    // x -> -x: every cell's first coordinate, the faces along x and the slice at x = 0 stay put.
    std::string out = text;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"[1, 0, 0]", "[-1, 0, 0]"}, {"[2, 0, 0]", "[-2, 0, 0]"}, {"[2, 0, 1]", "[-2, 0, 1]"},
                                   {"\"up\": \"+x\"", "\"up\": \"-x\""}})
    {
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    }
    return out;
}
} // namespace

// The 48 signed permutations of the axes are all different, and an asymmetric level shows a
// different form under each; the canonical form is the least of them, the same for every image.
TEST(LevelDifficulty, EverySymmetryOfTheBoardGivesTheSameCanonicalStart)
{
    const auto& symmetries = LevelDifficulty::Symmetries();
    ASSERT_EQ(symmetries.size(), size_t(LevelDifficulty::kBoardSymmetries));
    const LevelSource::Level level = Read(kBody);
    std::set<std::string> forms;
    for (const auto& g : symmetries)
        forms.insert(LevelDifficulty::StartForm(level, g));
    EXPECT_EQ(forms.size(), symmetries.size());
    EXPECT_EQ(LevelDifficulty::CanonicalStart(level), *forms.begin());

    // The mirror image, and the same level dressed otherwise (title, camera, facing), share it.
    const std::string canonical = LevelDifficulty::CanonicalStart(level);
    EXPECT_EQ(LevelDifficulty::CanonicalStart(Read(Mirrored(kBody))), canonical);
    LevelSource::Level dressed = Read(kBody, R"(, "title": "Other")");
    dressed.cameraPosition[0] = -3;
    dressed.characterFacing = LevelGrid::Direction::MinusZ;
    EXPECT_EQ(LevelDifficulty::CanonicalStart(dressed), canonical);
}

// What changes the puzzle changes the form: a tile moved, the character's up axis, the obstacle's
// face, the goal's face, the move limit, a slice taken away.
TEST(LevelDifficulty, ALevelThatDiffersInItsPuzzleHasAnotherCanonicalStart)
{
    const std::string canonical = LevelDifficulty::CanonicalStart(Read(kBody));
    const std::pair<const char*, const char*> kChanges[] = {
        {"{\"at\": [2, 0, 0]}", "{\"at\": [2, 0, -1]}"},
        {"\"up\": \"+x\"", "\"up\": \"+y\""},
        {"\"face\": \"+z\"}]", "\"face\": \"-z\"}]"},
        {"\"face\": \"+y\"}", "\"face\": \"+z\"}"},
        {"\"stages\": 9", "\"stages\": 8"},
        {"{\"axis\": \"z\", \"at\": 0}", "{\"axis\": \"z\", \"at\": 1}"},
    };
    for (const auto& [from, to] : kChanges)
    {
        std::string body = kBody;
        const size_t at = body.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        body.replace(at, std::string(from).size(), to);
        EXPECT_NE(LevelDifficulty::CanonicalStart(Read(body)), canonical) << to;
    }
}

// The report lists each chapter's levels with their figures and names a level easier than its
// chapter's first (fewer moves, or as many with fewer turns); the second chapter starts at level 8.
TEST(LevelDifficulty, TheChapterReportNamesALevelEasierThanItsChaptersFirst)
{
    std::vector<LevelSource::Level> levels(10);
    std::vector<LevelDifficulty::Rated> rated;
    const int moves[] = {3, 4, 3, 5, 6, 7, 8, 9, 5, 6};
    const int turns[] = {2, 0, 1, 0, 0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 10; ++i)
    {
        levels[size_t(i)].index = i;
        rated.push_back({&levels[size_t(i)], {moves[i], turns[i], size_t(10 * i), {"turn"}}, ""});
    }
    const std::string report = LevelDifficulty::ChapterReport(rated);
    EXPECT_NE(report.find("chapter 1: levels 0-7, 3 to 9 moves\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  easier than level 0, the chapter's first: level 2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("chapter 2: levels 8-9, 5 to 6 moves\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  level  9:  6 moves,  1 turns,       90 states, turn\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("easier than level 8"), std::string::npos) << report;
}
