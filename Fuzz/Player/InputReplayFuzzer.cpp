// The player's --input replay files. Checks what the parser promises: a refusal leaves no events
// and says why; an accepted file gives events in frame order, each with a known type, a frame of 0
// or more, a finger in range for touches and a key name for keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/InputReplay.h"
#include "Fuzz/Common/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<ReplayEvent> events;
    std::string error;
    const bool ok = ParseInputReplay(reinterpret_cast<const char*>(data), size, events, error);
    if (!ok)
    {
        if (!events.empty() || error.empty())
            std::abort();
        return 0;
    }
    int64_t previous = 0;
    for (const ReplayEvent& event : events)
    {
        if (event.frame < previous || event.type > ReplayEventType::Quit)
            std::abort();
        previous = event.frame;
        if (event.type <= ReplayEventType::TouchCancelled && (event.finger < 0 || event.finger >= kReplayFingerCount))
            std::abort();
        if (event.type == ReplayEventType::Key && event.key.empty())
            std::abort();
    }
    return 0;
}
