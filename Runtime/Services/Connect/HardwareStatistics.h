#pragma once

#include "Runtime/Foundation/Containers/String.h"

class WWW;

namespace TavixEngine::Connect
{
class TavixConnectService;

// The two form-encoded reports to the hardware statistics service: the survey, once per
// installation right after the engine's graphics start, and the short update when the player comes
// back after a long absence. Their responses are not read; a failed send is not repeated.
constexpr const char* kHardwareSurveyPath = "HWStats.cgi";
constexpr const char* kHardwareStatsUpdatePath = "HWStatsUpdate.cgi";
constexpr const char* kStatsDonePreference = "StatsDone";
constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

// Space to "+"; bytes outside 0x20-0x7E and the form's 16 special characters to "%" and two
// lower-case hexadecimal digits; every other byte as it is.
core::string EscapeFormValue(const core::string& text);

// The engine option ("-hardwareStatsUrl URL") that sets the base URL at start-up.
constexpr const char* kHardwareStatsUrlOption = "hardwareStatsUrl";
// Where both reports go (the reports' paths are appended); tests point it at a loopback server.
void SetHardwareStatsBaseUrl(const core::string& url);
core::string GetHardwareStatsBaseUrl();

// The survey's body and integrity hash from the device, graphics and player facts of now.
core::string BuildHardwareSurveyBody();
// The update's body; advertisingId is the service's, empty when it holds none.
core::string BuildHardwareStatsUpdateBody(const core::string& advertisingId);

// The engine's graphics-initialised callback: only when interactive, the player settings allow it
// and "StatsDone" is not yet set (it is set before anything is sent).
void SendHardwareSurvey();
// The session service's statistics update: the previous update request released first.
void SendHardwareStatsUpdate(TavixConnectService& service);

// The survey's request slot: the request in flight, if any (tests).
WWW* GetHardwareSurveyRequest();
} // namespace TavixEngine::Connect
