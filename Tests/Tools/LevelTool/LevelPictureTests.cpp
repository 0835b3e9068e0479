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
