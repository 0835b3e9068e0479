/*
 * Turns a 32-bit seed into xorshift state and draws floats from it, for a single generator, for
 * four lanes at once and for the process-wide generator. Each seeding path expands its seed
 * through the same helper, so equal seeds give equal sequences. The global state is filled from
 * the clock seed during static initialisation and replaced when that seed is fixed.
 */
#include "Runtime/Foundation/Math/Random.h"

#include <ctime>

#include "Runtime/Foundation/Math/FloatMath.h"

namespace
{
constexpr uint32_t kSeedMultiplier = 1812433253u;
// The float nearest 1/8388607 (bit pattern 0x34000001): maps 0..0x7FFFFF onto [0, 1].
constexpr float kInverseMantissaRange = BitsAsFloat(0x34000001u);

constexpr RandomState SeededState(uint32_t seed)
{
    RandomState state{};
    state.x = seed;
    // The + 1 keeps the four words from all being zero, a state xorshift can never leave: seed 0
    // gives x = 0 but y = 1.
    state.y = state.x * kSeedMultiplier + 1;
    state.z = state.y * kSeedMultiplier + 1;
    state.w = state.z * kSeedMultiplier + 1;
    return state;
}

// Constant-initialised first, so that a static initialiser elsewhere that draws before this unit's
// own initialiser runs still gets a working generator; then seeded from the clock.
constinit RandomState g_GlobalRandomState = SeededState(0);

bool g_ClockSeedFixed = false;
unsigned g_FixedClockSeed = 0;

struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { g_GlobalRandomState = SeededState(GetClockSeed()); }
} g_GlobalRandomSeeder;
} // namespace

unsigned GetClockSeed()
{
    return g_ClockSeedFixed ? g_FixedClockSeed : static_cast<unsigned>(std::time(nullptr));
}

void FixClockSeed(unsigned seed)
{
    g_ClockSeedFixed = true;
    g_FixedClockSeed = seed;
    // Restarts the global sequence at once, since the static seeder normally ran earlier with the
    // time.
    g_GlobalRandomState = SeededState(seed);
}

void RandomState::Seed(RandomState& out, const unsigned& seed)
{
    out = SeededState(seed);
}

float RandomState::GetFloat()
{
    // 23 bits convert to float exactly; the largest, 8388607, times the factor rounds to 1.0.
    return float(Get() & 0x7FFFFFu) * kInverseMantissaRange;
}

void RandomState4::Seed(RandomState4& out, const unsigned& seed)
{
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        // Seed 10 gives the lanes 10, 377, 744 and 1111; the unsigned sum wraps.
        RandomState state = SeededState(seed + 367u * lane);
        out.x[lane] = state.x;
        out.y[lane] = state.y;
        out.z[lane] = state.z;
        out.w[lane] = state.w;
    }
}

void RandomState4::Get(uint32_t out[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        RandomState state{x[lane], y[lane], z[lane], w[lane]};
        out[lane] = state.Get();
        x[lane] = state.x;
        y[lane] = state.y;
        z[lane] = state.z;
        w[lane] = state.w;
    }
}

void RandomState4::GetFloat(float out[4])
{
    uint32_t draws[4];
    Get(draws);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = float(draws[lane] & 0x7FFFFFu) * kInverseMantissaRange;
}

RandomState& GetGlobalRandomState()
{
    return g_GlobalRandomState;
}
