#include "Runtime/Foundation/Math/Quaternion.h"

#include <cmath>

// Shorter arc: b is negated when the inputs point into opposite hemispheres.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf to = b;
    if (d < 0.0f)
    {
        to = -b;
        d = -d;
    }
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float sinAngle = std::sin(angle);
        return (a * std::sin((1.0f - t) * angle) + to * std::sin(t * angle)) / sinAngle;
    }
    return NormalizeSafe(a + (to - a) * t);
}
