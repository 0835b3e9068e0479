/*
 * Builds the "deviceInfo" event and decides when it has to be sent. The default constructor fills
 * the few fields that go into the fingerprint and hashes them. CheckDeviceInfo compares those
 * fields with the client's cache and the hash with the stored one, and only when both differ has
 * CollectDeviceInfo fill in the rest. It then stores the new hash, sends an "appUpdate" event
 * first if an installed application or its engine changed version, and sends the device event
 * last.
 */
#include "Runtime/Services/Connect/DeviceInfoEvent.h"

#include <cctype>
#include <string>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellLanguage.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Services/Connect/ApplicationEvents.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

namespace TavixEngine::Connect
{
namespace
{
constexpr const char* kMake = "iPhonePlayer";
// Seven parts run together without separators: system, application and engine version, two flags
// as 0 or 1, then VR name and model. A change of order or format changes the hash, and stored
// hashes no longer match.
constexpr const char* kFingerprintFormat = "%s%s%s%d%d%s%s";
constexpr const char* kStoreName = "Apple Store";
constexpr size_t kLanguageCodeLength = 2;
// The driver text is only cut out when something of the version stands in front of it.
constexpr size_t kFirstDriverIndexRemoved = 2;

// Install mode codes of the shell and their texts.
constexpr const char* kInstallModeTexts[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor"};

// Engine editions, by the two edition flags of the build.
constexpr const char* kEditionFirst = "pro";
constexpr const char* kEditionSecond = "plus";
constexpr const char* kEditionNone = "personal";

// "sensors".
constexpr uint32_t kSensorGyroscope = 1u << 0;
constexpr uint32_t kSensorAlwaysPresent = (1u << 1) | (1u << 2); // answered true on every phone
constexpr uint32_t kSensorCompass = 1u << 3;
constexpr uint32_t kSensorMultipleTouch = 1u << 4;
constexpr uint32_t kSensorIPhoneModel = 1u << 5;
constexpr uint32_t kSensorForceTouch = 1u << 6;

// "flags".
constexpr uint32_t kFlagEditionBase = 1u << 0; // plus the first edition flag: bit 1 instead
constexpr uint32_t kFlagNoPublishingRights = 1u << 3;
// Bit 31 is among them, so the literals have to be unsigned; together the four bits make
// 0xC0000840.
constexpr uint32_t kFlagsAlwaysSet = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
constexpr uint32_t kFlagComputeShaders = 1u << 24;
constexpr uint32_t kFlagInstancing = 1u << 25;

// "gfx_tex" bits 1-9, "gfx_rt" bits 1-7: the formats behind them, in bit order.
constexpr int kReportedTextureFormats[] = {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatDXT1, kTexFormatRGBAHalf,
                                           kTexFormatPVRTC_RGB4, kTexFormatETC_RGB4, kTexFormatBC7, kTexFormatASTC_RGB_4x4};
// After the four named ids: RGB565 (4), ARGB4444 (5) and ARGB1555 (6) of the render-texture numbering.
constexpr int kReportedRenderTextureFormats[] = {kRTFormatARGB32, kRTFormatDepth, kRTFormatARGBHalf, kRTFormatShadowMap, 4, 5, 6};

// "gfx_flags".
constexpr uint32_t kGfxFlagBase = 1u << 0;
constexpr uint32_t kGfxFlagApiLevelTwo = 1u << 1;
// Twelve features start here and fill bits 2 to 13, right below kGfxFlagAlwaysSet at bit 14. A
// thirteenth would collide with it.
constexpr int kFirstFeatureBit = 2;
constexpr uint32_t kGfxFlagAlwaysSet = 1u << 14;
constexpr uint32_t kGfxFlagThreadedDevice = 1u << 15;
constexpr int32_t kApiLevelTwo = 2;

uint32_t Bit(bool set, uint32_t bit)
{
    return set ? bit : 0u;
}

// The place in the array decides the bit: hasComputeShaders at index 0 is bit 2, hasMultiSample at
// index 9 is bit 11. Reordering the array changes the meaning of the reported number.
uint32_t FeatureFlags(const GraphicsCaps& caps)
{
    // Bits 2-13, in this order.
    const bool features[] = {caps.hasComputeShaders, caps.hasInstancing, caps.hasRenderToMipLevels, caps.hasDepthTextures,
                             caps.hasNativeShadowMaps, caps.has3DTextures, caps.has2DArrayTextures, caps.hasCubeArrayTextures,
                             caps.hasSRGBReadWrite, caps.hasMultiSample, caps.hasSeparateAlphaBlend, caps.hasDrawIndirect};
    uint32_t flags = 0;
    for (size_t i = 0; i < sizeof(features) / sizeof(features[0]); ++i)
        flags |= Bit(features[i], 1u << (kFirstFeatureBit + i));
    return flags;
}

// The place in the table, not the format's id, picks the bit: entry i goes to bit i + 1. Ids
// outside 0 to count - 1 count as unsupported instead of reading past the array. With only entries
// 0 and 2 supported the result is 1 + 2 + 8 = 11.
template <size_t N>
uint32_t FormatBits(const int (&formats)[N], const bool* supported, int count)
{
    uint32_t bits = 1u; // bit 0 always
    for (size_t i = 0; i < N; ++i)
        if (formats[i] >= 0 && formats[i] < count && supported[formats[i]])
            bits |= 1u << (i + 1);
    return bits;
}

// Turns a null text into an empty string, so that callers can format or test the result without a
// null check.
core::string TextOrEmpty(const char* text)
{
    return text != nullptr ? core::string(text) : core::string();
}

// Takes the shell's preferred language, or the first one from the environment when that is empty,
// and keeps its first two letters in lower case. "en-US" gives "en"; "C" gives an empty string,
// because one letter is not a full code.
core::string LanguageCode()
{
    std::string language = TextOrEmpty(ShellPreferredLanguage()).c_str();
    if (language.empty())
    {
        const std::vector<std::string> fromEnvironment = LanguagesFromEnvironment();
        if (!fromEnvironment.empty())
            language = fromEnvironment.front();
    }
    core::string code;
    for (size_t i = 0; i < language.size() && code.size() < kLanguageCodeLength; ++i)
    {
        // The cast matters: isalpha and tolower are undefined for negative values, which a
        // non-ASCII byte has where char is signed.
        if (!std::isalpha(static_cast<unsigned char>(language[i])))
            break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(language[i]))));
    }
    return code.size() == kLanguageCodeLength ? code : core::string();
}
} // namespace

core::string GetApplicationVersion()
{
    ApplicationInfo info;
    return core::ToCore(ShellBundleVersion(info));
}

// Fills what the fingerprint reads and computes the hash last, since a field set afterwards would
// not be part of it. CollectDeviceInfo later adds the other fields and leaves these and the hash
// as they are.
DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", CloudWebService::kEventFlagSaveNow)
{
    osVersion = Format("%s %s", TextOrEmpty(ShellSystemName()).c_str(), TextOrEmpty(ShellSystemVersion()).c_str());
    applicationVersion = GetApplicationVersion();
    engineVersion = kTavixVersionString;
    rooted = GetDeviceFacts().modified;
    debugBuild = GetPlayerFacts().debugBuild;
    // No VR device is ever active here: name and model stay empty.
    deviceInfoHash = DeviceInfoFingerprint(*this);
}

// The short advertising form. A non-empty identifier makes Transfer write only the identifier and
// the tracking flag after the base members; with an empty one it writes the full record. No
// fingerprint is computed here.
DeviceInfoEvent::DeviceInfoEvent(const core::string& identifier, bool trackingEnabled)
    : CloudServiceEvent("deviceInfo", CloudWebService::kEventFlagSaveNow), advertisingId(identifier), adsTracking(trackingEnabled)
{
}

uint32_t DeviceInfoFingerprint(const DeviceInfoEvent& event)
{
    const core::string text = Format(kFingerprintFormat, event.osVersion.c_str(), event.applicationVersion.c_str(),
                                     event.engineVersion.c_str(), event.rooted ? 1 : 0, event.debugBuild ? 1 : 0,
                                     event.vrDeviceName.c_str(), event.vrDeviceModel.c_str());
    // Hash128 takes its two seeds through these variables and returns the 128-bit hash in them;
    // only the low 32 bits of the first are kept.
    uint64_t first = DeviceInfoEvent::kFingerprintSeed;
    uint64_t second = DeviceInfoEvent::kFingerprintSeed;
    SpookyHash::Hash128(text.data(), text.size(), &first, &second);
    return static_cast<uint32_t>(first);
}

core::string GraphicsVersionWithoutDriver(const core::string& version, const core::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    if (at == core::string::npos || at < kFirstDriverIndexRemoved)
        return version;
    core::string result = version;
    // Removes the driver text together with the one character before it. For version "Metal 12.3"
    // and driver "12.3" the match is at 6, so 5 characters go from index 5 and "Metal" remains.
    result.erase(at - 1, driver.size() + 1);
    return result;
}

void CollectDeviceInfo(DeviceInfoEvent& event)
{
    const PlayerFacts player = GetPlayerFacts();
    const DeviceFacts device = GetDeviceFacts();
    const GraphicsCaps& caps = GetGraphicsCaps();

    event.vrDevices = player.enabledVRDevices;
    event.make = kMake;
    event.model = TextOrEmpty(ShellDeviceModel());
    event.cpu = device.processor;
    event.cpuCount = static_cast<uint32_t>(ShellDeviceCPUCount());
    event.cpuFrequency = 0; // the platform's frequency query answers 0
    // A reported size of 0 means the device facts hold none, and the engine's own query is used
    // instead.
    event.ram = device.physicalMemoryMB != 0 ? device.physicalMemoryMB : static_cast<uint32_t>(GetPhysicalMemoryMB());
    // The comparison comes before the cast because a negative or NaN float has no defined unsigned
    // value; both end as 0 here.
    event.vram = caps.videoMemoryMB > 0.0f ? static_cast<uint32_t>(caps.videoMemoryMB) : 0u;
    event.screen = Format("%u x %u", device.screenWidth, device.screenHeight);
    // The fraction is dropped, so 326.7 is reported as 326; without a screen manager the value is
    // 0.
    event.dpi = device.hasScreenManager && device.screenDpi > 0.0f ? static_cast<uint32_t>(device.screenDpi) : 0u;
    event.platformId = static_cast<uint32_t>(GetRuntimePlatform());
    event.language = LanguageCode();

    // A device with a gyroscope and no other optional sensor reports 1 + 2 + 4 = 7.
    event.sensors = Bit(device.gyroscope, kSensorGyroscope) | kSensorAlwaysPresent | Bit(device.compassHeading, kSensorCompass) |
                    Bit(device.multipleTouch, kSensorMultipleTouch) | Bit(ShellIsIPhone(), kSensorIPhoneModel) |
                    Bit(device.forceTouch, kSensorForceTouch);
    uint32_t flags = kFlagsAlwaysSet | Bit(caps.hasComputeShaders, kFlagComputeShaders) | Bit(caps.hasInstancing, kFlagInstancing);
    // Without build settings neither the edition bits nor the publishing bit is set. With them the
    // edition is added, not or-ed: 1 + 0 = 1 normally and 1 + 1 = 2 for the first edition, so
    // exactly one of bits 0 and 1 is set. The publishing bit is inverted and marks missing rights.
    if (player.hasBuildSettings)
        flags |= (kFlagEditionBase + (player.firstEdition ? 1u : 0u)) | Bit(!player.publishingRights, kFlagNoPublishingRights);
    event.flags = flags;

    event.deviceId = device.vendorIdentifier;
    ApplicationInfo info;
    event.appName = core::ToCore(ShellBundleIdentifier(info));
    const int32_t mode = ShellInstallMode(info);
    const int32_t modeCount = static_cast<int32_t>(sizeof(kInstallModeTexts) / sizeof(kInstallModeTexts[0]));
    // Mode 0 and codes outside the table both give an empty text, so a further mode is reported
    // only once it has a row there.
    event.appInstallMode = mode > 0 && mode < modeCount ? kInstallModeTexts[mode] : "";
    event.appInstallStore = mode == kInstallModeStore ? kStoreName : "";
    event.appBuildVersion = player.hasBuildSettings ? player.buildVersion : core::string();
    // The first edition wins when both flags are set. With the player facts at their defaults this
    // gives kEditionNone.
    event.licenseType = player.firstEdition ? kEditionFirst : player.secondEdition ? kEditionSecond : kEditionNone;

    event.gfxName = core::ToCore(caps.rendererName);
    event.gfxVendor = core::ToCore(caps.vendorName);
    event.gfxDriver = core::ToCore(caps.driverText);
    // Uses gfxDriver, so the driver text has to be filled in before this line.
    event.gfxVersion = GraphicsVersionWithoutDriver(core::ToCore(caps.versionText), event.gfxDriver);
    event.gfxShader = static_cast<uint32_t>(caps.shaderLevel);
    // The device is asked for its renderer only when one is present; otherwise the value is 0.
    event.gfxApi = IsGfxDevicePresent() ? static_cast<uint32_t>(GetGfxDevice().GetRenderer()) : 0u;
    event.gfxTextureFormats = FormatBits(kReportedTextureFormats, caps.textureFormatSupported, GraphicsCaps::kTextureFormatCount);
    event.gfxRenderTextureFormats =
        FormatBits(kReportedRenderTextureFormats, caps.renderTextureFormatSupported, GraphicsCaps::kRenderTextureFormatCount);
    // With no optional bit set the value is 0x4001: the base bit and bit 14.
    event.gfxFlags = kGfxFlagBase | Bit(caps.glesContextLevel == kApiLevelTwo, kGfxFlagApiLevelTwo) | FeatureFlags(caps) |
                     kGfxFlagAlwaysSet | Bit(GetGfxThreadingMode() == kGfxThreadingModeThreaded, kGfxFlagThreadedDevice);
}

void DeviceInfoEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    // A set identifier marks the advertising form, which ends after its two members.
    if (!advertisingId.empty())
    {
        writer.Transfer(advertisingId, "adsid");
        writer.Transfer(adsTracking, "ads_tracking");
        return;
    }
    writer.Transfer(osVersion, "os_ver");
    writer.Transfer(applicationVersion, "app_ver");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(rooted, "rooted_jailbroken");
    writer.Transfer(debugBuild, "debug_build");
    // Only the VR members are left out when empty; the members after them are written even when
    // they are empty or 0.
    if (!vrDeviceName.empty())
        writer.Transfer(vrDeviceName, "vr_device_name");
    if (!vrDeviceModel.empty())
        writer.Transfer(vrDeviceModel, "vr_device_model");
    if (!vrDevices.empty())
        writer.Transfer(vrDevices, "vr_devices");
    writer.Transfer(deviceInfoHash, "device_info_hash");
    writer.Transfer(make, "make");
    writer.Transfer(model, "model");
    writer.Transfer(cpu, "cpu");
    writer.Transfer(cpuCount, "cpu_count");
    writer.Transfer(cpuFrequency, "cpu_freq");
    writer.Transfer(ram, "ram");
    writer.Transfer(vram, "vram");
    writer.Transfer(screen, "screen");
    writer.Transfer(dpi, "dpi");
    writer.Transfer(platformId, "platformid");
    writer.Transfer(language, "lang");
    writer.Transfer(sensors, "sensors");
    writer.Transfer(flags, "flags");
    writer.Transfer(deviceId, "deviceid");
    writer.Transfer(appName, "app_name");
    writer.Transfer(appInstallMode, "app_install_mode");
    writer.Transfer(appInstallStore, "app_install_store");
    writer.Transfer(appBuildVersion, "app_build_ver");
    writer.Transfer(licenseType, "license_type");
    writer.Transfer(gfxName, "gfx_name");
    writer.Transfer(gfxVendor, "gfx_vendor");
    writer.Transfer(gfxVersion, "gfx_ver");
    writer.Transfer(gfxDriver, "gfx_driver");
    writer.Transfer(gfxShader, "gfx_shader");
    writer.Transfer(gfxApi, "gfx_api");
    writer.Transfer(gfxTextureFormats, "gfx_tex");
    writer.Transfer(gfxRenderTextureFormats, "gfx_rt");
    writer.Transfer(gfxFlags, "gfx_flags");
}

// Sends the device event when the fingerprint has changed. appWasInstalled tells a known
// installation, which may also get an update event, from a new one, which gets only the device
// event here.
void CheckDeviceInfo(BaseTavixConnectClient& client, bool appWasInstalled)
{
    DeviceInfoEvent event;
    PersistentValues& values = client.GetPersistentValues();
    const uint32_t stored = values.appInfoHash;
    DeviceInfoCache& cache = client.GetDeviceInfoCache();
    // Has to be worked out before the cache is overwritten just below, or the event would be
    // compared with itself.
    const bool sameAsCache = event.osVersion == cache.osVersion && event.applicationVersion == cache.applicationVersion &&
                             event.engineVersion == cache.engineVersion && event.rooted == cache.rooted &&
                             event.debugBuild == cache.debugBuild;
    // Refreshed even when nothing gets sent, so the next check compares with the values seen now.
    cache = {event.osVersion, event.applicationVersion, event.engineVersion, event.rooted, event.debugBuild};
    uint32_t result = stored;
    if (!sameAsCache && event.deviceInfoHash != stored)
    {
        CollectDeviceInfo(event);
        result = event.deviceInfoHash;
    }
    // result differs from stored only if CollectDeviceInfo ran above, so an event that gets past
    // this line is completely filled.
    if (result == stored)
        return;
    values.appInfoHash = result;

    const char* prefix = client.GetEventTypePrefix();
    const uint32_t version = static_cast<uint32_t>(client.GetProtocolVersion());
    bool updateSent = false;
    if (appWasInstalled)
    {
        AppUpdateEvent update;
        // Compared while values still holds the old versions; they are replaced at the end of the
        // function.
        const bool engineChanged = values.engineVersion != event.engineVersion;
        if (engineChanged)
            update.engineVersion = event.engineVersion;
        // The update carries only what changed: going from 1.0 to 1.1 on the same engine sends
        // "app_ver" alone, and an engine change alone sends just "tavix_ver". If only the system
        // version changed, no update is sent.
        if (values.applicationVersion != event.applicationVersion)
        {
            update.applicationVersion = event.applicationVersion;
            client.SendEvent(update, prefix, version, true);
            updateSent = true;
        }
        else if (engineChanged)
        {
            client.SendEvent(update, prefix, version, true);
            updateSent = true;
        }
    }
    client.SendEvent(event, prefix, version, true);
    // When an installed application sent no update, both versions already equal the stored ones,
    // so there is nothing to write.
    if (!appWasInstalled || updateSent)
    {
        values.engineVersion = event.engineVersion;
        values.applicationVersion = event.applicationVersion;
    }
}
} // namespace TavixEngine::Connect
