#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"

namespace TavixEngine::Connect
{
// The connect client's own life-cycle events: start, stop, install, update and running time.
class AppStartEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", CloudWebService::kEventFlagSendNow) {}
};

class AppStopEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", CloudWebService::kEventFlagSendNow) {}
};

// "tavix_ver" and "app_ver", each only when not empty.
class AppInstallEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppInstallEvent(const core::string& engineVersion, const core::string& applicationVersion)
        : AppInstallEvent("appInstall", engineVersion, applicationVersion)
    {
    }
    void Transfer(JsonTransferWriter& writer) override;

    core::string engineVersion;
    core::string applicationVersion;

protected:
    AppInstallEvent(const char* name, const core::string& engine, const core::string& application)
        : CloudServiceEvent(name, CloudWebService::kEventFlagSendNow), engineVersion(engine), applicationVersion(application)
    {
    }
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate", core::string(), core::string()) {}
};

// Seconds of the session; the three partial durations are written only when not 0.
class AppRunningEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppRunningEvent() : CloudServiceEvent("appRunning", 0) {}
    void Transfer(JsonTransferWriter& writer) override;

    uint32_t duration = 0;
    uint32_t focusDuration = 0;
    uint32_t playDuration = 0;
    uint32_t userDuration = 0;
    int32_t localTimeOffsetMs = 0;
};

// Milliseconds to add to local time to get UTC (negative east of UTC); 0 when the clock or the zone
// conversion fails, and an offset that does not fit 32 bits is clamped rather than wrapped.
int32_t GetLocalTimeOffset();
// The same for one calendar time (tests pin a moment).
int32_t LocalTimeOffsetAt(int64_t secondsSinceEpoch);
} // namespace TavixEngine::Connect
