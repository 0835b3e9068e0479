// The player's --input replay files. Checks what the parser promises: a refusal leaves no events
// and says why; an accepted file gives events in frame order, each with a known type, a frame of 0
// or more, a finger in range for touches and a key name for keys; a motion event carries a finite
// reading, a controller event a known button or axis name and a controller of 0 or more.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/InputReplay.h"
#include "Platform/Shell/ShellControllers.h"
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
        if (event.frame < previous || event.type > ReplayEventType::RemoteNotification) // the last kind
            std::abort();
        previous = event.frame;
        if (event.type <= ReplayEventType::TouchCancelled && (event.finger < 0 || event.finger >= kReplayFingerCount))
            std::abort();
        if (event.type == ReplayEventType::Key && event.key.empty())
            std::abort();
        if (event.type == ReplayEventType::Motion)
        {
            bool any = false;
            for (int field = 0; field < kReplayMotionFieldCount; ++field)
            {
                any |= event.hasMotion[field];
                for (float v : event.motion[field])
                    if (!std::isfinite(v))
                        std::abort();
            }
            if (!any)
                std::abort();
        }
        if (event.type == ReplayEventType::ControllerButton && !ShellIsGamepadButtonName(event.text.c_str()))
            std::abort();
        if (event.type == ReplayEventType::ControllerAxis &&
            (!ShellIsGamepadAxisName(event.text.c_str()) || !(event.value >= -1.0f && event.value <= 1.0f)))
            std::abort();
        if ((event.type == ReplayEventType::ControllerButton || event.type == ReplayEventType::ControllerAxis) && event.controller < 0)
            std::abort();
    }
    return 0;
}
