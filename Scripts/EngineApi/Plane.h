#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Ray.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// The points x with dot(normal, x) + distance = 0.
struct Plane
{
    VORTAN_STRUCT(Plane)

    Plane() = default;
    // The normal is normalised (zero when too short); the distance puts inPoint on the plane.
    Plane(Vector3 inNormal, Vector3 inPoint);

    Vector3 GetNormal() const { return m_Normal; }
    float GetDistance() const { return m_Distance; }
    // Where the ray meets the plane, in multiples of its direction: true when in front of its origin.
    // A ray parallel to the plane gives enter 0.
    bool Raycast(Ray ray, float& enter) const;

    Vector3 m_Normal;
    float m_Distance = 0.0f;
};
static_assert(sizeof(Plane) == 16, "Plane is stored as 16 bytes");
} // namespace TavixEngine
