#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A 3D vector, laid out as the engine's Vector3f. Script fields of this type are moved as these bytes.
struct Vector3
{
    VORTAN_STRUCT(Vector3)

    float x;
    float y;
    float z;
};
static_assert(sizeof(Vector3) == 12, "Vector3 is stored as 12 bytes");
} // namespace TavixEngine
