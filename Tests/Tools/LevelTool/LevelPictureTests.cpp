#include <gtest/gtest.h>

#include "Tools/LevelTool/LevelPicture.h"

// A row of three along z seen from above: +z at the top, so the goal's cell is the top one and the
// character's start the bottom one; around them the background.
TEST(LevelPicture, ATopViewMarksTheGoalAndTheStartInThePalettesColours)
{
    LevelSource::Level level;
    LevelSource::Error error;
    ASSERT_TRUE(LevelSource::Read(R"({"level": 0, "tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 1], "face": "+y"},
        "camera": {"position": [3, 8, -6]}, "palette": {"background": "#000010", "tile": "#808080", "goal": "#00ff00", "character": "#ff0000"},
        "par": 2})",
                                  "row.json", level, error))
        << error.Message();
    const LevelPicture::Image image = LevelPicture::Draw(level);
    ASSERT_EQ(image.rgba.size(), size_t(LevelPicture::kSize * LevelPicture::kSize * 4));
    const auto pixel = [&](int x, int y) { return std::vector<int>(&image.rgba[(size_t(y) * image.width + x) * 4], &image.rgba[(size_t(y) * image.width + x) * 4] + 3); };
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{0, 0, 16}));
    EXPECT_EQ(pixel(32, 14), (std::vector<int>{0, 255, 0}));   // the goal, top cell
    EXPECT_EQ(pixel(32, 32), (std::vector<int>{128, 128, 128})); // a plain tile
    EXPECT_EQ(pixel(32, 50), (std::vector<int>{255, 0, 0}));   // the start's dot, bottom cell
    EXPECT_EQ(pixel(5, 32), (std::vector<int>{0, 0, 16}));     // beside the row
}

// The placed mechanics in their colours: the key's switch and the dock's two tiles filled, the key
// (away at the start) only a mark in the middle of its home cell.
TEST(LevelPicture, ThePlacedMechanicsShowInTheirColoursAndTheKeyAwayAsAMark)
{
    LevelSource::Level level;
    LevelSource::Error error;
    ASSERT_TRUE(LevelSource::Read(R"({"level": 0, "tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2]},
        {"at": [1, 0, -1]}, {"at": [-1, 0, 2]}],
        "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"},
        "mechanics": [{"name": "key rotator", "key": [0, 0, 1], "switch": [1, 0, -1]},
                      {"name": "docking trigger", "dock": [0, 0, 0], "anchor": [-1, 0, 2], "up": "+y", "facing": "+z"}],
        "camera": {"position": [3, 8, -6]}, "palette": {"background": "#000010", "key": "#ff00ff", "dock": "#00ffff"}, "par": 4})",
                                  "placed.json", level, error))
        << error.Message();
    const LevelPicture::Image image = LevelPicture::Draw(level);
    const auto pixel = [&](int x, int y) { return std::vector<int>(&image.rgba[(size_t(y) * image.width + x) * 4], &image.rgba[(size_t(y) * image.width + x) * 4] + 3); };
    // Four rows of 14-pixel cells: x = -1, 0, 1 from pixel 11, z = 2, 1, 0, -1 from pixel 4.
    EXPECT_EQ(pixel(46, 53), (std::vector<int>{255, 0, 255})); // the key switch
    EXPECT_EQ(pixel(31, 24), (std::vector<int>{255, 0, 255})); // the key's mark
    EXPECT_EQ(pixel(26, 19), (std::vector<int>{0, 0, 16}));    // its home cell round the mark
    EXPECT_EQ(pixel(32, 39), (std::vector<int>{0, 255, 255})); // the dock
    EXPECT_EQ(pixel(18, 11), (std::vector<int>{0, 255, 255})); // the anchor's tile
}
