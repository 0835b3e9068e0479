#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/LevelTool/LevelTextFit.h"

namespace
{
// A canvas with one text of the given content, size and box: the form the generated scenes take.
std::string SceneWithText(const std::string& content, int pointSize, int width, int height)
{
    return R"({"objects": [
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Canvas"}},
    {"id": 2, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 1}, "m_Children": [{"ref": 4}]}},
    {"id": 3, "class": "GameObject", "fields": {"m_Name": "Label"}},
    {"id": 4, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 3}, "m_Father": {"ref": 2},
      "m_AnchorMin": {"x": 0.5, "y": 0.5}, "m_AnchorMax": {"x": 0.5, "y": 0.5}, "m_SizeDelta": {"x": )" +
           std::to_string(width) + R"(, "y": )" + std::to_string(height) + R"(}}},
    {"id": 5, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 3}, "content": ")" + content +
           R"(", "fontSettings": {"pointSize": )" + std::to_string(pointSize) + R"(, "anchor": 4}}}]})";
}
} // namespace

// The layout follows the player's: "Chapter complete" at 72 wraps on the 640-pixel screen into its
// two words, 67 pixels for the first line's ascent and 84 for the second; one word wider than its
// box breaks; a line feed starts a line.
TEST(LevelTextFit, WrapsAndMeasuresAsThePlayerLaysOut)
{
    LevelTextFit::Layout layout;
    std::string error;
    ASSERT_TRUE(LevelTextFit::Measure("Chapter complete", 72, 640, layout, error)) << error;
    EXPECT_EQ(layout.lines, (std::vector<std::string>{"Chapter", "complete"}));
    EXPECT_EQ(layout.height, 67 + 84);
    EXPECT_FALSE(layout.wordBroken);
    EXPECT_LE(layout.widest, 640);
    EXPECT_EQ(LevelTextFit::HeightToFit("Chapter complete", 72, 640, 120), 151);
    EXPECT_EQ(LevelTextFit::HeightToFit("Chapter", 72, 640, 120), 120);

    ASSERT_TRUE(LevelTextFit::Measure("Unbreakable", 72, 200, layout, error));
    EXPECT_TRUE(layout.wordBroken);
    ASSERT_TRUE(LevelTextFit::Measure("Two\nlines", 36, 640, layout, error));
    EXPECT_EQ(layout.lines, (std::vector<std::string>{"Two", "lines"}));
    EXPECT_FALSE(layout.wordBroken);
}

// A scene's texts against their boxes: a title cut below its box and a broken word are errors that
// name the object and the text; a text that fits passes.
TEST(LevelTextFit, TheSceneCheckNamesEveryTextThatDoesNotFit)
{
    struct Case
    {
        const char* name;
        std::string scene;
        std::string error; // empty: it fits
    } cases[] = {
        {"fits", SceneWithText("Chapter complete", 72, 640, 151), ""},
        {"cut", SceneWithText("Chapter complete", 72, 640, 120),
         "level44: the text \"Chapter complete\" of \"Label\" (size 72, box 640 x 120) needs 2 lines, 151 pixels high: the player cuts "
         "what lies below its box"},
        {"broken", SceneWithText("Unbreakable", 72, 200, 300),
         "level44: the text \"Unbreakable\" of \"Label\" (size 72, box 200 x 300) breaks a word wider than its box"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        EXPECT_EQ(LevelTextFit::CheckScene("level44", c.scene, errors), c.error.empty());
        EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}
