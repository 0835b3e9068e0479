#include "Platform/ScriptRuntime/VortanRandom.h"

#include <time.h>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"

VORTAN_CLASS_BEGIN(System::Random, VortanCorlib::kImageName, "System", "Random", kVortanTypeAttrPublic)
    VORTAN_FIELD(_state, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Next, kVortanMethodSlot);
    VORTAN_METHOD(TickCount, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// The split-mix increment and finaliser: every 64-bit state is visited once per period and
// neighbouring seeds give unrelated sequences.
constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMix1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kMix2 = 0x94D049BB133111EBull;
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;
} // namespace

System::Random::Random() : Random(TickCount()) {}

System::Random::Random(int32_t seed) : _state(static_cast<uint64_t>(static_cast<uint32_t>(seed))) {}

int32_t System::Random::TickCount()
{
    int64_t ms = 0;
    // Under a replay's clock a generator seeded from the ticks draws the same in every run.
    if (IsTimeSinceStartupSourceInstalled())
        ms = static_cast<int64_t>(GetTimeSinceStartup() * static_cast<double>(kMillisecondsPerSecond));
    else
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        ms = static_cast<int64_t>(now.tv_sec) * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

uint64_t System::Random::NextBits()
{
    _state += kGoldenGamma;
    uint64_t z = _state;
    z = (z ^ (z >> 30)) * kMix1;
    z = (z ^ (z >> 27)) * kMix2;
    return z ^ (z >> 31);
}

int32_t System::Random::Next(int32_t maxValue)
{
    if (maxValue < 0)
        VortanThrow<ArgumentOutOfRangeException>("'maxValue' must be greater than or equal to zero.");
    if (maxValue == 0)
        return 0;
    // Rejection keeps every value equally likely for any range, not only powers of two.
    const uint64_t range = static_cast<uint64_t>(maxValue);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t bits = NextBits();
    while (bits >= limit)
        bits = NextBits();
    return static_cast<int32_t>(bits % range);
}
