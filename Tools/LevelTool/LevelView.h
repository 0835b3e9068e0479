#pragma once

#include <array>
#include <vector>

#include "Tools/LevelTool/LevelGrid.h"

// What the level's orthographic camera sees: it stands at an offset from the point it looks at (the
// origin, or where the build frames the board) with the world's up kept upright. A tap reaches a tile's face when the face turns towards the camera and no
// cube in front covers its centre; the player's screen is 640 x 1136 pixels.
namespace LevelView
{
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 1136;

using Vec3 = std::array<double, 3>;

struct Camera
{
    Vec3 position{};
    Vec3 forward{}; // towards the point it looks at
    Vec3 right{};
    Vec3 up{};
    double size = 4; // half the view's height in world units

    Camera(const float position[3], float size);
    // Standing at `offset` from the target, looking at it.
    Camera(const float offset[3], float size, const float target[3]);
    // The rotation that turns the camera's local axes onto right, up and forward (x, y, z, w).
    std::array<double, 4> Rotation() const;
    // The pixel a point shows at, y counted from the top of the screen.
    std::array<int, 2> ScreenPoint(const Vec3& point) const;
    // The same place unrounded: where a replayed touch aims.
    std::array<double, 2> ExactScreenPoint(const Vec3& point) const;
};

// A vector turned by a rotation (x, y, z, w).
Vec3 Rotated(const std::array<double, 4>& rotation, const Vec3& v);
// The rotation (x, y, z, w) that turns the local x, y and z axes onto the three given.
std::array<double, 4> RotationFromAxes(const Vec3& right, const Vec3& up, const Vec3& forward);
// An object standing on `up` and looking along `forward` (two directions at a right angle).
std::array<double, 4> RotationFromAxes(LevelGrid::Direction up, LevelGrid::Direction forward);

// A tile is a unit cube centred on its cell; the character stands in it, drawn on the face along its
// up axis. The centre of a tile's face with the normal given:
Vec3 FaceCentre(const LevelGrid::Cell& tile, LevelGrid::Direction normal);
// The same for a cube of another size centred on the cell (a handle inside its tile).
Vec3 FaceCentre(const LevelGrid::Cell& tile, LevelGrid::Direction normal, double halfSize);

// The goal's flag, a pole on its pad: along the normal of a top or bottom face; upright in front of a
// side face, where a pole along the normal would lie flat and a pad seen edge-on would not read as
// the goal. Its centre from the tile's centre, its axis, and its top in the world.
constexpr double kFlagLength = 0.7;
Vec3 FlagCentre(LevelGrid::Direction face);
LevelGrid::Direction FlagAxis(LevelGrid::Direction face);
Vec3 FlagTop(const LevelGrid::Cell& tile, LevelGrid::Direction face);

// Whether a point shows on the player's screen: a tap lands only there.
bool OnScreen(const Camera& camera, const Vec3& point);

// The level's menu button stands in the screen's top right corner, in front of the board: a tap in
// the square it fills when grown to twice its size reaches the button, never a face behind it.
constexpr int kMenuButtonSide = 56;
constexpr int kMenuButtonCentre[2] = {kScreenWidth - kMenuButtonSide, kMenuButtonSide};
constexpr int kMenuButtonGrowth = 2;
// The bottom of the button's square when grown, in pixels from the top.
constexpr int kMenuButtonGrownBottom = kMenuButtonCentre[1] + kMenuButtonSide * kMenuButtonGrowth / 2;

// The level screen's two stars under the move display: centred this far down, either side of the
// middle, in squares their points reach to the edges of.
constexpr int kStarCentreY = 120;
constexpr int kStarOffsetX = 40;
constexpr int kStarSide = 68;
// The right end of the second star's points.
constexpr int kStarsRight = kScreenWidth / 2 + kStarOffsetX + kStarSide / 2;
bool UnderMenuButton(const std::array<int, 2>& pixel);

// The point `depth` along the camera's view that shows at the pixel (y from the top).
Vec3 WorldPoint(const Camera& camera, const std::array<double, 2>& pixel, double depth);
// World units per pixel of the player's screen.
double UnitsPerPixel(const Camera& camera);

// Whether the camera's ray through the face centre meets that face before any other tile of the
// list (the list holds the tile itself, skipped by index).
bool FaceVisible(const Camera& camera, const std::vector<LevelGrid::Cell>& tiles, size_t tile, LevelGrid::Direction normal);
// The same among cubes of one size centred on their cells: the handles a drag's ray alone can hit.
bool FaceVisible(const Camera& camera, const std::vector<LevelGrid::Cell>& boxes, size_t box, LevelGrid::Direction normal, double halfSize);
} // namespace LevelView
