#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

namespace TavixEngine::Connect
{
// What the connect client and the session service read from the player's settings and the
// platform's device queries. Both sit above this layer: the player start-up installs the sources,
// and without them every fact reads as its default (tests fill them as they need).
struct PlayerFacts
{
    core::string cloudProjectId;
    core::string productGuid; // 32 hexadecimal digits
    bool submitAnalytics = false;
    // Build settings; the rest of the record stays at its defaults without them.
    bool hasBuildSettings = false;
    bool debugBuild = false;
    core::string buildVersion;
    std::vector<core::string> enabledVRDevices;
    uint32_t sceneCount = 0;
    // The edition the engine build was made with: "license_type" and the low part of "flags".
    bool firstEdition = false;
    bool secondEdition = false;
    bool publishingRights = false;
};

struct DeviceFacts
{
    core::string processor;
    uint32_t physicalMemoryMB = 0;
    core::string vendorIdentifier;
    // "rooted_jailbroken": the platform's integrity report says the device was modified.
    bool modified = false;
    bool hasScreenManager = false;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    float screenDpi = 0.0f;
    bool gyroscope = false;
    bool compassHeading = false;
    bool multipleTouch = false;
    bool forceTouch = false;
};

using PlayerFactsSource = void (*)(PlayerFacts& facts);
using DeviceFactsSource = void (*)(DeviceFacts& facts);
// Null restores the defaults.
void SetPlayerFactsSource(PlayerFactsSource source);
void SetDeviceFactsSource(DeviceFactsSource source);
PlayerFacts GetPlayerFacts();
DeviceFacts GetDeviceFacts();
} // namespace TavixEngine::Connect
