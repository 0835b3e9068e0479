#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A colour of four floats, laid out as the engine's ColorRGBAf. Script fields of this type are moved as these bytes.
struct Color
{
    VORTAN_STRUCT(Color)

    float r;
    float g;
    float b;
    float a;
};
static_assert(sizeof(Color) == 16, "Color is stored as 16 bytes");
} // namespace TavixEngine
