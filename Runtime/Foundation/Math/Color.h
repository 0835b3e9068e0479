/*
 * Float colour type with channel-wise arithmetic, alpha treated like the other three channels.
 * Results may leave the 0 to 1 range and stay that way until ColorRGBA32::FromFloatColor clamps
 * them.
 */
#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/FloatMath.h"

// A colour of four floats r, g, b, a; serialized under the type name "ColorRGBA" with the fields
// "r", "g", "b", "a". Channels are not clamped.
struct ColorRGBAf
{
    // Leaves the channels uninitialised in a plain declaration; ColorRGBAf() with parentheses
    // gives zeros.
    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
    // Each byte divided by 255.
    explicit constexpr ColorRGBAf(const ColorRGBA32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

    // Counts on from r, so valid indices are 0 to 3 and nothing checks them.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }

    // Indexing and GetPtr depend on this order and on the channels lying next to each other.
    float r, g, b, a;

    static const ColorRGBAf white;
    static const ColorRGBAf black;
    static const ColorRGBAf clear;
};

// Defined after the struct because a constexpr object needs the complete type.
inline constexpr ColorRGBAf ColorRGBAf::white(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr ColorRGBAf ColorRGBAf::black(0.0f, 0.0f, 0.0f, 1.0f);
inline constexpr ColorRGBAf ColorRGBAf::clear(0.0f, 0.0f, 0.0f, 0.0f);

constexpr ColorRGBAf operator+(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a); }
constexpr ColorRGBAf operator-(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a); }
constexpr ColorRGBAf operator*(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }
constexpr ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
constexpr ColorRGBAf operator*(float s, const ColorRGBAf& c) { return c * s; }
// Exact comparison: a NaN channel makes a colour unequal even to itself.
constexpr bool operator==(const ColorRGBAf& a, const ColorRGBAf& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
constexpr bool operator!=(const ColorRGBAf& a, const ColorRGBAf& b) { return !(a == b); }

// t is not limited: from 0 to 1 with t = 1.5 gives 1.5.
constexpr ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t) { return from + (to - from) * t; }

// The tolerance is absolute, applies to each channel separately and includes epsilon itself; a NaN
// channel gives false.
inline bool CompareApproximately(const ColorRGBAf& a, const ColorRGBAf& b, float epsilon = 1e-6f)
{
    return std::fabs(a.r - b.r) <= epsilon && std::fabs(a.g - b.g) <= epsilon && std::fabs(a.b - b.b) <= epsilon &&
           std::fabs(a.a - b.a) <= epsilon;
}
