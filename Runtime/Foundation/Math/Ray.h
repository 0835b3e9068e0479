#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

// A half-line: origin and direction (unit length where the maker says so).
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Vector3f GetPoint(float t) const { return origin + direction * t; }
};
