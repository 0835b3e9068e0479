#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// An axis-aligned box as centre and extents, laid out as the engine's AABB.
struct Bounds
{
    VORTAN_STRUCT(Bounds)

    Vector3 m_Center;
    Vector3 m_Extents;
};
static_assert(sizeof(Bounds) == 24, "Bounds is stored as 24 bytes");
} // namespace TavixEngine
