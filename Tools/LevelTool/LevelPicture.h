#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSource.h"

// A level's picture for the menu's carousel: a small top view of its grid, each column drawn in the
// colour of its highest tile (the palette's), the goal's cell marked and the character's start shown.
namespace LevelPicture
{
constexpr int kSize = 64;

struct Image
{
    int width = kSize;
    int height = kSize;
    std::vector<uint8_t> rgba; // the top row first; +x to the right, +z upwards
};

Image Draw(const LevelSource::Level& level);
// Writes the image as PNG; false with the reason.
bool WritePng(const Image& image, const std::string& path, std::string& error);
} // namespace LevelPicture
