#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"

namespace TavixEngine::Connect
{
class BaseTavixConnectClient;

// The five values of the last device description the client compared, so that an unchanged device
// is not hashed again.
struct DeviceInfoCache
{
    core::string osVersion;
    core::string applicationVersion;
    core::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
};

// "deviceInfo": the device, system, build and graphics hardware (full form), or the advertising
// identifier alone (advertising form).
class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    static constexpr uint64_t kFingerprintSeed = 0x12345678;

    // The full form: versions, the two flags, the VR device and the fingerprint are read now.
    DeviceInfoEvent();
    DeviceInfoEvent(const core::string& advertisingId, bool trackingEnabled);

    void Transfer(JsonTransferWriter& writer) override;

    core::string osVersion;
    core::string applicationVersion;
    core::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
    uint32_t deviceInfoHash = 0;
    core::string vrDeviceName;
    core::string vrDeviceModel;
    std::vector<core::string> vrDevices;
    core::string make;
    core::string model;
    core::string cpu;
    uint32_t cpuCount = 0;
    uint32_t cpuFrequency = 0;
    uint32_t ram = 0;
    uint32_t vram = 0;
    core::string screen;
    uint32_t dpi = 0;
    uint32_t platformId = 0;
    core::string language;
    uint32_t sensors = 0;
    uint32_t flags = 0;
    core::string deviceId;
    core::string appName;
    core::string appInstallMode;
    core::string appInstallStore;
    core::string appBuildVersion;
    core::string licenseType;
    core::string gfxName;
    core::string gfxVendor;
    core::string gfxVersion;
    core::string gfxDriver;
    uint32_t gfxShader = 0;
    uint32_t gfxApi = 0;
    uint32_t gfxTextureFormats = 0;
    uint32_t gfxRenderTextureFormats = 0;
    uint32_t gfxFlags = 0;
    core::string advertisingId;
    bool adsTracking = false;
};

// The bundle's short version string, else its version.
core::string GetApplicationVersion();
// SpookyHash of the formatted versions, flags and VR device, low 32 bits of the first half.
uint32_t DeviceInfoFingerprint(const DeviceInfoEvent& event);
// The version text without the driver text and the character in front of it, when the driver text
// starts at index 2 or later; the version text unchanged otherwise.
core::string GraphicsVersionWithoutDriver(const core::string& version, const core::string& driver);
// Fills the rest of the full form.
void CollectDeviceInfo(DeviceInfoEvent& event);
// The check of a running client: sends "appUpdate" and "deviceInfo" when the description changed
// since the last report, and keeps the new fingerprint and versions.
void CheckDeviceInfo(BaseTavixConnectClient& client, bool appWasInstalled);
} // namespace TavixEngine::Connect
