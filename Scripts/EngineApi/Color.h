/*
 * Defines the script colour as a plain value of four floats, with its arithmetic, named constants
 * and conversions to Vector4 and Color32. Comparison and hashing go by way of Vector4 or the
 * single channels, and the free operators at the end forward to the static methods that hold the
 * logic. Two kinds of equality live side by side: the tolerant == and the stricter EqualsObject.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Scripts/EngineApi/Color32.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Vector4.h"

namespace TavixEngine
{
// A colour of four floats, nominally 0..1 but not limited, laid out as the engine's ColorRGBAf. Script
// fields of this type are moved as these bytes. == tolerates tiny differences (the Vector4 threshold);
// != is its negation, so a colour holding NaN is != to everything.
struct Color
{
    VORTAN_STRUCT(Color)

    Color() = default;
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {} // ctorRgb
    Color(Color32 c) : Color(Color32::ToColor(c)) {} // Color32's implicit conversion: each byte / 255

    // Alpha is scaled along with the other channels, and nothing is clamped: White() times 2 has
    // alpha 2.
    static Color MultiplyScalar(Color c, float d) { return Color(c.r * d, c.g * d, c.b * d, c.a * d); }
    static Color ScalarMultiply(float d, Color c) { return Color(c.r * d, c.g * d, c.b * d, c.a * d); }
    static bool Equal(Color lhs, Color rhs) { return Vector4::ApproxEqual(ToVector4(lhs), ToVector4(rhs)); }
    static bool NotEqual(Color lhs, Color rhs) { return !Equal(lhs, rhs); }
    static Color Lerp(Color a, Color b, float t)
    {
        // Clamping first keeps the result between a and b: t = 1.5 gives b rather than a point
        // beyond it.
        t = Mathf::ClampUnit(t);
        return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
    }

    static Color Red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color Green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color Blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static Color White() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color Black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static Color Clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }
    static Color Yellow() { return Color(1.0f, 0.92156863f, 0.015686275f, 1.0f); } // (255, 235, 4, 255) / 255

    static Vector4 ToVector4(Color c) { return Vector4(c.r, c.g, c.b, c.a); }
    operator Vector4() const { return ToVector4(*this); }
    // Each channel ClampUnit(c) * 255 truncated toward zero (not rounded): 0.5 gives 127, NaN 0.
    static Color32 ToColor32(Color c)
    {
        return Color32(ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a));
    }
    operator Color32() const { return ToColor32(*this); }

    int32_t GetHashCode() const { return ToVector4(*this).GetHashCode(); }
    bool EqualsObject(System::Object* other) const
    {
        Color c;
        // UnboxExact must come first: c is uninitialised until it succeeds, and the short circuit
        // keeps it from being read otherwise. The tolerance of == is not used here, so two colours
        // can be == and still not Equals.
        return UnboxExact(other, c) && FloatEquals(r, c.r) && FloatEquals(g, c.g) && FloatEquals(b, c.b) &&
               FloatEquals(a, c.a);
    }
    System::String* ToString() const;

    // The channels have no initialisers, so a local declared as "Color c;" holds indeterminate
    // values. Their order matters too, since CanvasRenderer copies the bits straight into a
    // ColorRGBAf.
    float r;
    float g;
    float b;
    float a;

private:
    static uint8_t ChannelByte(float channel)
    {
        // The clamp keeps the product within 0..255, so the narrowing cannot wrap; unclamped, 2.0
        // would become 510 and end up as 254.
        return static_cast<uint8_t>(FloatToInt32Truncated(Mathf::ClampUnit(channel) * 255.0f));
    }
};
static_assert(sizeof(Color) == 16, "Color is stored as 16 bytes");
// Checks the size only; a changed channel order would still compile.
static_assert(sizeof(Color) == sizeof(ColorRGBAf), "Color has the layout of the engine's ColorRGBAf");

inline Color operator*(Color c, float d) { return Color::MultiplyScalar(c, d); }
inline Color operator*(float d, Color c) { return Color::ScalarMultiply(d, c); }
inline bool operator==(Color lhs, Color rhs) { return Color::Equal(lhs, rhs); }
inline bool operator!=(Color lhs, Color rhs) { return Color::NotEqual(lhs, rhs); }
} // namespace TavixEngine
