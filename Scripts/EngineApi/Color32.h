#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"

namespace TavixEngine
{
struct Color;

// A colour of four bytes, laid out as the engine's ColorRGBA32 (as one 32-bit value r is the low byte).
// Script fields of this type are moved as these bytes.
struct Color32
{
    VORTAN_STRUCT(Color32)

    Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // Each byte / 255.
    static Color ToColor(Color32 c);
    // Per channel a + (b - a) * t with t clamped to [0, 1], truncated toward zero.
    static Color32 Lerp(Color32 a, Color32 b, float t);
    System::String* ToString() const;

    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
static_assert(sizeof(Color32) == 4, "Color32 is stored as 4 bytes");
static_assert(sizeof(Color32) == sizeof(ColorRGBA32), "Color32 has the layout of the engine's ColorRGBA32");
} // namespace TavixEngine
