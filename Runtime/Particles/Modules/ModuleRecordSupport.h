#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Particles/MinMaxCurve.h"

// For module sources and their property companions: the small steps the modules' defaults and value checks share.

// A fresh curve in constant mode with `value` as scalar, its cache rebuilt.
inline void ResetToConstant(MinMaxCurve& curve, float value)
{
    curve = MinMaxCurve();
    curve.scalar = value;
    curve.UpdatePolynomialCache();
}

// A fresh curve in curve mode, flat 1; its cache flag stays clear until a transfer rebuilds it.
inline void ResetToFlatCurve(MinMaxCurve& curve)
{
    curve = MinMaxCurve();
    curve.minMaxState = kMinMaxCurveCurve;
}

// The scalar set, mode and keys kept, the cache rebuilt.
inline void SetCurveScalar(MinMaxCurve& curve, float value)
{
    curve.scalar = value;
    curve.UpdatePolynomialCache();
}

// The scalar within [low, high] (a NaN scalar stays), the cache rebuilt either way.
inline void ClampCurveScalar(MinMaxCurve& curve, float low, float high)
{
    if (curve.scalar < low)
        curve.scalar = low;
    else if (curve.scalar > high)
        curve.scalar = high;
    curve.UpdatePolynomialCache();
}

// Every lane seeded with `seed` alone (no lane offsets): a module generator before its system seeds it.
inline void SeedEveryLaneAlike(RandomState4& random, uint32_t seed)
{
    RandomState lane;
    RandomState::Seed(lane, seed);
    for (int i = 0; i < 4; ++i)
    {
        random.x[i] = lane.x;
        random.y[i] = lane.y;
        random.z[i] = lane.z;
        random.w[i] = lane.w;
    }
}

// Within [low, high]; NaN counts as `low`.
inline float ClampOrLow(float value, float low, float high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}
