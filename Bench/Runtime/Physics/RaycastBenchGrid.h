#pragma once

// The raycast benches' scene, shared so that the engine and script rows cast the same rays at the same
// boxes: 1,000 boxes on a 32-wide grid and 10,000 rays from above it.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace RaycastBenchGrid
{
constexpr int kBoxCount = 1000;
constexpr int kGridSide = 32;
constexpr float kSpacing = 2.0f;
constexpr int kRayCount = 10000;

inline Vector3f BoxPosition(int i)
{
    return Vector3f(static_cast<float>(i % kGridSide) * kSpacing, 0.0f, static_cast<float>(i / kGridSide) * kSpacing);
}

// Rays from above the grid, slightly tilted, spread over it by a fixed sequence: about half hit.
inline std::vector<Ray> MakeRays()
{
    std::vector<Ray> rays;
    uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < kRayCount; ++i)
    {
        const Vector3f origin(next() * kGridSide * kSpacing, 10.0f, next() * kGridSide * kSpacing);
        rays.push_back(Ray{origin, Normalize(Vector3f(next() - 0.5f, -4.0f, next() - 0.5f))});
    }
    return rays;
}
} // namespace RaycastBenchGrid
