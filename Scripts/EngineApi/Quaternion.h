#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A rotation, laid out as the engine's Quaternionf (x, y, z, w). Script fields of this type are moved as these bytes.
struct Quaternion
{
    VORTAN_STRUCT(Quaternion)

    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(Quaternion) == 16, "Quaternion is stored as 16 bytes");
} // namespace TavixEngine
