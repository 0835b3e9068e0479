#pragma once

#include <cstdint>

// An xorshift-128 generator: four 32-bit words. A plain value; not synchronised.
struct RandomState
{
    uint32_t x, y, z, w;

    // x = seed, then each word = previous · 1812433253 + 1 (modulo 2³²).
    static void Seed(RandomState& out, const unsigned& seed);

    // Steps the generator and returns the new w.
    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A draw in [0, 1], both ends included: the low 23 bits of the draw times the float nearest
    // 1/8388607.
    float GetFloat();

    // A draw in [min, max] (min when they are equal).
    float GetFloatRange(float min, float max) { return min + (max - min) * GetFloat(); }
};

// Four independent generators side by side: the four x words (one per lane), then y, z and w.
struct RandomState4
{
    uint32_t x[4], y[4], z[4], w[4];

    // Lane k is seeded as RandomState::Seed from seed + 367·k.
    static void Seed(RandomState4& out, const unsigned& seed);

    // Steps every lane; out[k] is lane k's draw.
    void Get(uint32_t out[4]);
    void GetFloat(float out[4]);
};

// The process-wide generator, seeded from the clock seed during static initialisation (and again by
// FixClockSeed). Not synchronised: its users step it from one thread at a time. The script random functions draw here.
RandomState& GetGlobalRandomState();

// The seed of the generators that start from the wall clock (the global one, the particle systems'):
// time(NULL) truncated to 32 bits, unless FixClockSeed fixed it for the process.
unsigned GetClockSeed();
// Makes every later clock seed `seed` and reseeds the global generator from it, so that a run whose
// clock is a replay's draws the same every time. Main thread, before the engine starts.
void FixClockSeed(unsigned seed);
