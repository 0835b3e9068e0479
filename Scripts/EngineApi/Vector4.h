#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A 4D vector, laid out as the engine's Vector4f. Script fields of this type are moved as these bytes.
struct Vector4
{
    VORTAN_STRUCT(Vector4)

    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(Vector4) == 16, "Vector4 is stored as 16 bytes");
} // namespace TavixEngine
