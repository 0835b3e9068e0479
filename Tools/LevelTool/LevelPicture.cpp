#include "Tools/LevelTool/LevelPicture.h"

#include <algorithm>
#include <climits>
#include <map>

#include <png.h>

using LevelGrid::Cell;
using LevelSource::Color;
using LevelSource::TileKind;

namespace LevelPicture
{
namespace
{
constexpr int kMargin = 4;
constexpr float kByte = 255.0f;
// The gap between cells, in pixels, so that the grid reads as tiles.
constexpr int kGap = 1;

void Fill(Image& image, int x0, int y0, int size, const Color& c)
{
    for (int y = std::max(0, y0); y < std::min(image.height, y0 + size); ++y)
    {
        for (int x = std::max(0, x0); x < std::min(image.width, x0 + size); ++x)
        {
            uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            p[0] = uint8_t(c.r * kByte);
            p[1] = uint8_t(c.g * kByte);
            p[2] = uint8_t(c.b * kByte);
            p[3] = 255;
        }
    }
}
} // namespace

Image Draw(const LevelSource::Level& level)
{
    Image image;
    image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    Fill(image, 0, 0, kSize, level.palette.background);
    int minX = INT_MAX, maxX = INT_MIN, minZ = INT_MAX, maxZ = INT_MIN;
    // The highest tile of each column is the one seen from above.
    std::map<std::pair<int, int>, const LevelSource::Tile*> top;
    for (const LevelSource::Tile& t : level.tiles)
    {
        minX = std::min(minX, t.at.x);
        maxX = std::max(maxX, t.at.x);
        minZ = std::min(minZ, t.at.z);
        maxZ = std::max(maxZ, t.at.z);
        const LevelSource::Tile*& seen = top[{t.at.x, t.at.z}];
        if (seen == nullptr || seen->at.y < t.at.y)
            seen = &t;
    }
    const int cells = std::max(maxX - minX, maxZ - minZ) + 1;
    const int cell = std::max(2, (kSize - 2 * kMargin) / cells);
    const int offsetX = (kSize - cell * (maxX - minX + 1)) / 2;
    const int offsetY = (kSize - cell * (maxZ - minZ + 1)) / 2;
    auto cellOrigin = [&](const Cell& c) {
        return std::pair{offsetX + (c.x - minX) * cell, offsetY + (maxZ - c.z) * cell};
    };
    for (const auto& [column, tile] : top)
    {
        const Color& colour = tile->at == level.goalTile       ? level.palette.goal
                               : tile->kind == TileKind::Fixed ? level.palette.fixed
                               : tile->kind == TileKind::RaiseSwitch ? level.palette.raiseSwitch
                               : tile->kind == TileKind::PressureSwitch ? level.palette.pressureSwitch
                               : tile->kind == TileKind::SlideSwap ? level.palette.slideSwap
                               : tile->kind == TileKind::Reload ? level.palette.reload
                               : level.keyRotator && tile->at == level.keyRotator->keySwitch ? level.palette.key
                               : level.dock && (tile->at == level.dock->dock || tile->at == level.dock->anchor) ? level.palette.dock
                               : level.checkpoint && tile->at == level.checkpoint->tile ? level.palette.checkpoint
                               : level.IsPickable(*tile)        ? level.palette.handle
                                                                : level.palette.tile;
        const auto [x, y] = cellOrigin(tile->at);
        // A tile that waits for the swap, or the key away from home, is not there yet: a small mark
        // where it will come in.
        if (level.IsIncoming(tile->at))
            Fill(image, x + cell / 3, y + cell / 3, std::max(1, cell / 3), level.palette.slideSwap);
        else if (level.keyRotator && tile->at == level.keyRotator->key)
            Fill(image, x + cell / 3, y + cell / 3, std::max(1, cell / 3), level.palette.key);
        else
            Fill(image, x + kGap, y + kGap, cell - 2 * kGap, colour);
    }
    // A door seen from above: a square over the middle of its cell.
    if (level.pressureSwitch)
    {
        for (const Cell& door : level.pressureSwitch->doors)
        {
            const auto [x, y] = cellOrigin(door);
            Fill(image, x + cell / 4, y + cell / 4, std::max(1, cell / 2), level.palette.door);
        }
    }
    // The pivot rotator's marker at its start: a square over the middle of its tile.
    if (level.pivotMarker)
    {
        const auto [x, y] = cellOrigin(level.pivotMarker->tile);
        Fill(image, x + cell / 4, y + cell / 4, std::max(1, cell / 2), level.palette.obstacle);
    }
    // The character's start: a dot in the middle of its cell.
    const auto [x, y] = cellOrigin(level.characterTile);
    Fill(image, x + cell / 3, y + cell / 3, std::max(1, cell / 3), level.palette.character);
    return image;
}

bool WritePng(const Image& image, const std::string& path, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), image.width * 4, nullptr) == 0)
    {
        error = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}
} // namespace LevelPicture
