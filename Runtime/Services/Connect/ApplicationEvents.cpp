/*
 * Writes the install and running events as JSON and works out the local time offset in
 * milliseconds. Each Transfer lets the base event write first and then adds its own members.
 * GetLocalTimeOffset reads the clock and hands the moment to LocalTimeOffsetAt, where a failed
 * conversion ends in 0.
 */
#include "Runtime/Services/Connect/ApplicationEvents.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "Runtime/Serialization/Json/JsonTransferWriter.h"

namespace TavixEngine::Connect
{
void AppInstallEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    if (!engineVersion.empty())
        writer.Transfer(engineVersion, "tavix_ver");
    if (!applicationVersion.empty())
        writer.Transfer(applicationVersion, "app_ver");
}

void AppRunningEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    // The total is written even when it is 0, unlike the partial durations below.
    writer.Transfer(duration, "duration");
    if (focusDuration != 0)
        writer.Transfer(focusDuration, "focus_duration");
    if (playDuration != 0)
        writer.Transfer(playDuration, "play_duration");
    if (userDuration != 0)
        writer.Transfer(userDuration, "user_duration");
    writer.Transfer(localTimeOffsetMs, "local_time_offset");
}

int32_t LocalTimeOffsetAt(int64_t secondsSinceEpoch)
{
    const std::time_t now = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    std::tm utc{};
    if (localtime_r(&now, &local) == nullptr || gmtime_r(&now, &utc) == nullptr)
        return 0;
    // Both broken-down times go back through the local conversion; the UTC one carries no daylight
    // saving, so the difference is the zone's standard offset.
    const std::time_t fromLocal = std::mktime(&local);
    const std::time_t fromUtc = std::mktime(&utc);
    if (fromLocal == static_cast<std::time_t>(-1) || fromUtc == static_cast<std::time_t>(-1))
        return 0;
    // In a zone two hours east, 10:00 UTC is 12:00 local. Reading 10:00 as local time gives a
    // moment 7200 seconds before the real one, so the result is -7200000.
    const double milliseconds = std::difftime(fromUtc, fromLocal) * 1000.0;
    if (!std::isfinite(milliseconds))
        return 0;
    constexpr double kLowest = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double kHighest = static_cast<double>(std::numeric_limits<int32_t>::max());
    // The limits are compared as doubles before the cast, since converting a double outside the
    // int32_t range is undefined behaviour.
    if (milliseconds <= kLowest)
        return std::numeric_limits<int32_t>::min();
    if (milliseconds >= kHighest)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(milliseconds);
}

int32_t GetLocalTimeOffset()
{
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1))
        return 0;
    return LocalTimeOffsetAt(static_cast<int64_t>(now));
}
} // namespace TavixEngine::Connect
