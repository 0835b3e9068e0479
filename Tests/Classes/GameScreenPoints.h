#pragma once

#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelPicture.h"

// Named points and colours of the bundled game's screens on the 640 x 1136 headless surface, y from
// the top, as the level tool writes the scenes: the menu's three stars and the background the start,
// menu and level scenes clear to.
namespace GameScreenPoints
{
using Rgb = std::array<int, 3>;

// The menu's stars, left to right as they fill: the finish star, the near-par star, the par star.
constexpr int kStarY = 236;
constexpr int kStarX[] = {220, 320, 420};
// The menu's sound switch, in the screen's bottom right corner.
constexpr int kSoundSwitchX = 580;
constexpr int kSoundSwitchY = 1088;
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

// The menu's carousel: its centre item, 160 pixels square about the screen's centre, shows the
// current level's 64-pixel picture.
constexpr int kCentreItemX = 320;
constexpr int kCentreItemY = 568;
constexpr int kCentreItemSize = 160;

// How far the centre item's pixels lie from a picture (0 to 255 a channel, on average), the item's
// grey level (white, or dimmed while it pulses) taken out by the gain that fits best: each of the
// picture's pixels against the screen pixel under its centre.
inline double CentreItemMismatch(const ScenePlayHarness::Frame& frame, const LevelPicture::Image& picture)
{
    const double scale = double(kCentreItemSize) / picture.width;
    const int left = kCentreItemX - kCentreItemSize / 2, top = kCentreItemY - kCentreItemSize / 2;
    std::vector<double> shown, drawn;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = frame.Pixel(left + int((x + 0.5) * scale), top + int((y + 0.5) * scale));
            for (int c = 0; c < 3; ++c)
            {
                shown.push_back(p[c]);
                drawn.push_back(picture.rgba[(size_t(y) * picture.width + x) * 4 + size_t(c)]);
            }
        }
    double cross = 0, square = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        cross += shown[i] * drawn[i], square += drawn[i] * drawn[i];
    const double gain = square > 0 ? cross / square : 0;
    double off = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        off += std::abs(shown[i] - gain * drawn[i]);
    return off / double(shown.size());
}

// A stored preference as the player's preferences file holds it: "Key":value.
inline std::string PreferenceEntry(const char* key, int value)
{
    return "\"" + std::string(key) + "\":" + std::to_string(value);
}
} // namespace GameScreenPoints
