#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// Named points and colours of the bundled game's screens on the 640 x 1136 headless surface, y from
// the top, as the level tool writes the scenes: the menu's three stars and the background the start,
// menu and level scenes clear to.
namespace GameScreenPoints
{
using Rgb = std::array<int, 3>;

// The menu's stars, left to right as they fill: the finish star, the near-par star, the par star.
constexpr int kStarY = 236;
constexpr int kStarX[] = {220, 320, 420};
// Between the first two stars: the background.
constexpr int kBetweenStarsX = 270;
constexpr Rgb kStarColour = {255, 217, 51};
constexpr Rgb kBackground = {31, 38, 51};
// A star's or the background's colour as llvmpipe draws it, per channel.
constexpr int kStarTolerance = 30;

inline Rgb At(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* p = frame.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

inline bool Near(const Rgb& shown, const Rgb& wanted, int tolerance)
{
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(shown[c] - wanted[c]) > tolerance)
            return false;
    }
    return true;
}

inline std::string Describe(const Rgb& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Whether the menu's star (0 to 2) is drawn in its yellow.
inline bool StarShown(const ScenePlayHarness::Frame& frame, int star)
{
    return Near(At(frame, kStarX[star], kStarY), kStarColour, kStarTolerance);
}

// Whether the star's place shows the background: the star is hidden.
inline bool StarHidden(const ScenePlayHarness::Frame& frame, int star)
{
    return Near(At(frame, kStarX[star], kStarY), kBackground, kStarTolerance);
}

// A stored preference as the player's preferences file holds it: "Key":value.
inline std::string PreferenceEntry(const char* key, int value)
{
    return "\"" + std::string(key) + "\":" + std::to_string(value);
}
} // namespace GameScreenPoints
