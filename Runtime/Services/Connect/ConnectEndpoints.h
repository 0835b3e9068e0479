#pragma once

// The analytics service's default endpoints. Tests never reach them: they set the connect settings'
// test URLs to a loopback server.
namespace TavixEngine::Connect
{
constexpr const char* kDefaultEventsUrl = "https://events.cloud.tavix3d.net/v1/events";
constexpr const char* kDefaultNewEventsUrl = "https://collect.cloud.tavix3d.net/v1/events";
constexpr const char* kDefaultConfigurationBaseUrl = "https://config.cloud.tavix3d.net";
// The hardware statistics service; its two reports are posted to paths under it.
constexpr const char* kDefaultHardwareStatsBaseUrl = "https://stats.cloud.tavix3d.net/";
// The statistics service's deployment text that leads the survey's integrity hash.
constexpr char kHardwareStatsHashText[] = "tavix.hwstats.deploy/2026-a1";
static_assert(sizeof(kHardwareStatsHashText) - 1 == 28);
} // namespace TavixEngine::Connect
