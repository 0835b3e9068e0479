#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A colour of four bytes, laid out as the engine's ColorRGBA32. Script fields of this type are moved as these bytes.
struct Color32
{
    VORTAN_STRUCT(Color32)

    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
static_assert(sizeof(Color32) == 4, "Color32 is stored as 4 bytes");
} // namespace TavixEngine
