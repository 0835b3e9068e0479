#pragma once

#include <cstdint>

namespace GIKit
{
// Identifies systems, probe sets, lights and the environment inside the kit.
struct GeoGuid
{
    uint64_t a = 0;
    uint64_t b = 0;
    bool operator==(const GeoGuid& other) const = default;
    bool operator<(const GeoGuid& other) const { return a != other.a ? a < other.a : b < other.b; }
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is 16 bytes in every file");

struct Float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

inline float Dot(const Float3& a, const Float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Cube faces in the order +X, -X, +Y, -Y, +Z, -Z, as the environment hands them over.
constexpr int kEnvironmentFaceCount = 6;
// Nine L2 coefficients per colour channel, red then green then blue.
constexpr int kShCoefficientCount = 9;
constexpr int kShFloatsPerProbe = 3 * kShCoefficientCount;
} // namespace GIKit
