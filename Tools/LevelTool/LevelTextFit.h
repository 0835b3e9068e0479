#pragma once

#include <string>
#include <vector>

// The generated texts measured as the player lays them out with its built-in font (the face the
// content builder bundles as that font): the same advances, wrapping and line heights, so that a
// text the tool passes shows whole and one it refuses would lose a line or break a word.
namespace LevelTextFit
{
struct Layout
{
    std::vector<std::string> lines;
    int widest = 0; // pixels, the widest line's advance
    int height = 0; // pixels from the box's top to the last line's baseline, as the player cuts lines
    bool wordBroken = false; // a word wider than the box, broken inside
};

// The text wrapped at the width at the point size. False with the error when the font cannot be
// read.
bool Measure(const std::string& text, int pointSize, double width, Layout& layout, std::string& error);

// The height a box needs for the text's lines at the width (at least the given height).
int HeightToFit(const std::string& text, int pointSize, double width, int height);

// Every text of a generated scene source with its content set, checked against its box (the rect
// transform's size, a stretched side taken from its parent, the canvas's the screen's 640 x 1136):
// each broken word and each text taller than its box is an error naming the object and the text.
bool CheckScene(const std::string& sceneName, const std::string& sceneText, std::vector<std::string>& errors);
} // namespace LevelTextFit
