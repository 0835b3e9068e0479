#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"

// The turn about z of a rotation, in radians: the rotation is taken with w >= 0 and the angle is
// 2 atan2(z, w). Tilts about x and y do not count.
inline float AngleAboutZ(const Quaternionf& rotation)
{
    const Quaternionf q = rotation.w < 0.0f ? rotation * -1.0f : rotation;
    return 2.0f * std::atan2(q.z, q.w);
}

// A rotation about z by angle radians.
inline Quaternionf RotationAboutZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
}
