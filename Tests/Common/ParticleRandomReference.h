#pragma once

#include <cstdint>

// The particle generator worked out by hand, lane by lane, to check the start values the engine
// draws: seeding from s, the xorshift step, the 23-bit weight and the closed-form first draw.
struct ParticleRandomReference
{
    uint32_t x, y, z, w;

    explicit ParticleRandomReference(uint32_t s) : x(s), y(1812433253u * s + 1u), z(1812433253u * y + 1u), w(1812433253u * z + 1u) {}
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float NextWeight() { return ToWeight(Next()); }
    static float ToWeight(uint32_t v) { return float(v & 0x7FFFFFu) * 1.1920930376163597e-07f; }
    // The first draw of a generator seeded with s.
    static float FirstDraw(uint32_t s)
    {
        const uint32_t w0 = 1790253981u * s + 1900727103u;
        const uint32_t t = s ^ (s << 11);
        return ToWeight(w0 ^ (w0 >> 19) ^ t ^ (t >> 8));
    }
    // The byte mix of two colours at a weight.
    static uint8_t Mix(uint8_t a, uint8_t b, float weight)
    {
        const int scaled = int(weight * 255.0f);
        return uint8_t(int(a) + (((int(b) - int(a)) * scaled + 128) >> 8));
    }
};

// The seed of lane i of a system seeded with s.
constexpr uint32_t kParticleLaneSeedStep = 367u;
