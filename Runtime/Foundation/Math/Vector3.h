#pragma once

// Three packed floats; serialized as the fields "x", "y", "z".
struct Vector3f
{
    Vector3f() = default;
    Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float x, y, z;
};
