#pragma once

// The analytics service's default endpoints. Tests never reach them: they set the connect settings'
// test URLs to a loopback server.
namespace TavixEngine::Connect
{
constexpr const char* kDefaultEventsUrl = "https://events.cloud.tavix3d.net/v1/events";
constexpr const char* kDefaultNewEventsUrl = "https://collect.cloud.tavix3d.net/v1/events";
constexpr const char* kDefaultConfigurationBaseUrl = "https://config.cloud.tavix3d.net";
} // namespace TavixEngine::Connect
