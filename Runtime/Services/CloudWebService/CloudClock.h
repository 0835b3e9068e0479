#pragma once

#include <cstdint>

namespace TavixEngine::CloudWebService
{
// Seconds since 1970 as the cloud service reads them (creation times, expiry, retries, timers).
// Tests replace the source so that no test waits for a retry interval; null restores the system clock.
using CloudClockSource = int64_t (*)();
int64_t CloudNowSeconds();
// Milliseconds since 1970 from the system clock, 0 when it cannot be read; the source's seconds times
// 1000 while one is set.
int64_t CloudNowMilliseconds();
void SetCloudClockSource(CloudClockSource source);
} // namespace TavixEngine::CloudWebService
