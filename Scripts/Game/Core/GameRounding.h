#pragma once

#include <cmath>

#include "Scripts/EngineApi/Vector3.h"

// The game's one nearest-whole-number rule: halves to even, in double precision. Slices, headings,
// snapped angles and piece positions all round through it, so pieces at 2.5 and 2 share a slice and
// 3.5 goes with 4 wherever the game compares them.
namespace Game
{
inline double Nearest(double value)
{
    return std::nearbyint(value); // the default rounding mode takes halves to even
}

inline float NearestFloat(double value)
{
    return static_cast<float>(Nearest(value));
}

inline TavixEngine::Vector3 NearestPerComponent(TavixEngine::Vector3 v)
{
    return TavixEngine::Vector3(NearestFloat(v.x), NearestFloat(v.y), NearestFloat(v.z));
}

constexpr double kQuarterTurnDegrees = 90.0;

// nearest(angle / 90) * 90: the quarter turn closest to an angle.
inline float NearestQuarterTurn(float angle)
{
    return static_cast<float>(Nearest(static_cast<double>(angle) / kQuarterTurnDegrees) * kQuarterTurnDegrees);
}

// Whether nearest(angle) is a whole number of quarter turns (the float remainder by 90 is zero).
inline bool IsOnQuarterTurn(float angle)
{
    return std::fmod(NearestFloat(angle), static_cast<float>(kQuarterTurnDegrees)) == 0.0f;
}

inline TavixEngine::Vector3 NearestQuarterTurns(TavixEngine::Vector3 angles)
{
    return TavixEngine::Vector3(NearestQuarterTurn(angles.x), NearestQuarterTurn(angles.y), NearestQuarterTurn(angles.z));
}
} // namespace Game
