#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// An origin and a direction (unit length or zero), as cameras hand out for picking. No setters.
struct Ray
{
    VORTAN_STRUCT(Ray)

    Ray() = default;
    // The direction is normalised: a length at most 1e-5 gives the zero vector.
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(direction.GetNormalized()) {}

    Vector3 GetOrigin() const { return m_Origin; }
    Vector3 GetDirection() const { return m_Direction; }
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    System::String* ToString() const;

    Vector3 m_Origin;
    Vector3 m_Direction;
};
static_assert(sizeof(Ray) == 24, "Ray is stored as 24 bytes");
} // namespace TavixEngine
