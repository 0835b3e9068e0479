#include "Runtime/Foundation/Math/Vector3.h"

#include <cmath>

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // Build from the two components that cannot both be small.
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

// 1. Components at or below 1e-5 in magnitude count as 0.
// 2. Divide by the largest magnitude M so that squaring can neither overflow nor underflow.
// 3. s = 1 / sqrt(1 + a² + b²) scales the two smaller ratios; the largest component becomes ±s.
Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) <= 1e-5f ? 0.0f : v[i];

    int largest = 0;
    if (std::fabs(c[1]) > std::fabs(c[largest]))
        largest = 1;
    if (std::fabs(c[2]) > std::fabs(c[largest]))
        largest = 2;
    const float maxMagnitude = std::fabs(c[largest]);

    // NaN would otherwise flow through every step; it is answered like the zero vector.
    if (maxMagnitude == 0.0f || std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2]))
    {
        inverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    const int second = (largest + 1) % 3;
    const int third = (largest + 2) % 3;
    const float a = c[second] / maxMagnitude;
    const float b = c[third] / maxMagnitude;
    const float s = float(1.0 / std::sqrt(1.0 + double(a) * double(a) + double(b) * double(b)));

    Vector3f result;
    result[largest] = c[largest] > 0.0f ? s : -s;
    result[second] = a * s;
    result[third] = b * s;
    inverseLength = s / maxMagnitude;
    return result;
}
