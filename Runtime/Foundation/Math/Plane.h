#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

// A plane as a normal and a distance: a point p lies on the inner side when Dot(normal, p) + distance
// is 0 or more, outside when it is below 0.
struct Plane
{
    Plane() = default;
    constexpr Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    constexpr float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Divides normal and distance by the normal's length; a zero normal is left as it is.
    void NormalizeRobust()
    {
        const float length = Magnitude(normal);
        if (length > 0.0f)
        {
            const float inverse = 1.0f / length;
            normal = normal * inverse;
            distance *= inverse;
        }
    }

    Vector3f normal;
    float distance;
};
