#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/Mutex.h"

// The DSP clock and output facts shared with the kit's mixer thread and with effect plug-ins. The
// "MasterDSP" unit's process is the only writer of the clock (on the mixer thread); the main thread
// writes the other fields at start and in every update. Each field is atomic, so readers on any thread
// need no lock.
struct DSPClockInfo
{
    enum Flags : uint32_t
    {
        kUpdated = 1u << 0,      // set once the manager has run an update
        kPlayerPaused = 1u << 1, // set while the player is paused
    };

    std::atomic<uint64_t> dspClock{0}; // output samples mixed so far
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> bufferLength{0};
};

DSPClockInfo& GetDSPClockInfo();
// Made beside the record at static initialisation, destroyed at process exit.
Mutex& GetDSPClockInfoMutex();
