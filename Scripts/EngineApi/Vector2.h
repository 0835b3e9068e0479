#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A 2D vector, laid out as the engine's Vector2f. Script fields of this type are moved as these bytes.
struct Vector2
{
    VORTAN_STRUCT(Vector2)

    float x;
    float y;
};
static_assert(sizeof(Vector2) == 8, "Vector2 is stored as 8 bytes");
} // namespace TavixEngine
