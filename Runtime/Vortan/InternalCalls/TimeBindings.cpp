/*
 * Answers the script clock reads by fetching the time manager afresh on each call, so nothing is
 * cached here and the getters can be called in any order. Each one tests the manager for null
 * before using it.
 */
#include "Runtime/Vortan/InternalCalls/TimeBindings.h"

#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/InternalCallRegistry.h"

namespace
{
float Time_get_time_Impl()
{
    // The result is a float, so large times lose fine steps: from 131072 upward, neighbouring
    // floats are 1/64 apart.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

float Time_get_timeSinceLevelLoad_Impl()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
}

float Time_get_deltaTime_Impl()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_get_unscaledTime_Impl()
{
    // Uses GetRealtimeSinceStartup, while Time_get_realtimeSinceStartup_Impl uses
    // GetRealtimeSinceStart. The two names are easily confused, and swapping them would change
    // which clock scripts read.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
}

float Time_get_unscaledDeltaTime_Impl()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
}

int32_t Time_get_frameCount_Impl()
{
    // A whole number passed on unconverted, so it does not lose precision as the float times do.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_get_realtimeSinceStartup_Impl()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStart()) : 0.0f;
}
} // namespace

void RegisterTimeBindings()
{
    RegisterInternalCall<Time_get_time>(&Time_get_time_Impl);
    RegisterInternalCall<Time_get_timeSinceLevelLoad>(&Time_get_timeSinceLevelLoad_Impl);
    RegisterInternalCall<Time_get_deltaTime>(&Time_get_deltaTime_Impl);
    RegisterInternalCall<Time_get_unscaledTime>(&Time_get_unscaledTime_Impl);
    RegisterInternalCall<Time_get_unscaledDeltaTime>(&Time_get_unscaledDeltaTime_Impl);
    RegisterInternalCall<Time_get_frameCount>(&Time_get_frameCount_Impl);
    RegisterInternalCall<Time_get_realtimeSinceStartup>(&Time_get_realtimeSinceStartup_Impl);
}
