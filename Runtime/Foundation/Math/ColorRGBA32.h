#pragma once

#include <cstdint>

struct ColorRGBAf;

// Four unsigned bytes r, g, b, a in this memory order (r is the low byte of the little-endian word).
// Serialized as one field "rgba" of type "unsigned int".
struct ColorRGBA32
{
    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // The four bytes as one little-endian word (r in bits 0-7, a in bits 24-31).
    constexpr uint32_t GetUInt32() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    static constexpr ColorRGBA32 FromUInt32(uint32_t word)
    {
        return ColorRGBA32(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
    }

    // Each channel clamped to [0, 1] (NaN and values at or below 0 give 0), times 255, plus 0.5,
    // truncated.
    static ColorRGBA32 FromFloatColor(const ColorRGBAf& color);

    uint8_t r, g, b, a;

    static const ColorRGBA32 white;
    static const ColorRGBA32 black;
    static const ColorRGBA32 clear;
};

inline constexpr ColorRGBA32 ColorRGBA32::white(255, 255, 255, 255);
inline constexpr ColorRGBA32 ColorRGBA32::black(0, 0, 0, 255);
inline constexpr ColorRGBA32 ColorRGBA32::clear(0, 0, 0, 0);

constexpr bool operator==(const ColorRGBA32& a, const ColorRGBA32& b) { return a.GetUInt32() == b.GetUInt32(); }
constexpr bool operator!=(const ColorRGBA32& a, const ColorRGBA32& b) { return !(a == b); }
