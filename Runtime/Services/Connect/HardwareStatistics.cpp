#include "Runtime/Services/Connect/HardwareStatistics.h"

#include <array>
#include <optional>
#include <string>
#include <mutex>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Hash/Md5.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/HexEncoding.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Services/Connect/ConnectEndpoints.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/Connect/DeviceInfoEvent.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Runtime/Services/TavixConnectSettings.h"
#include "Runtime/Services/WebRequest/HttpHeaderMap.h"

namespace TavixEngine::Connect
{
namespace
{
constexpr const char* kPreferenceYes = "yes";
constexpr size_t kMd5Size = 16;
// The widest form of one escaped byte: "%" and two digits.
constexpr size_t kEscapedByteSize = 3;

enum FormByte : uint8_t
{
    kCopy = 0,
    kPlus = 1,
    kPercent = 2,
};

constexpr std::array<uint8_t, 256> MakeFormTable()
{
    std::array<uint8_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = byte < 0x20 || byte > 0x7E ? kPercent : kCopy;
    for (char special : {'@', '&', ';', ':', '<', '>', '=', '?', '"', '\'', '/', '\\', '!', '#', '%', '+'})
        table[static_cast<uint8_t>(special)] = kPercent;
    table[' '] = kPlus;
    return table;
}
constexpr std::array<uint8_t, 256> kFormTable = MakeFormTable();
constexpr char kHexDigits[] = "0123456789abcdef";

std::mutex s_BaseUrlMutex;
core::string s_BaseUrl = kDefaultHardwareStatsBaseUrl;

// The survey's request slot: made by the engine's initialisation pass, which hooks both senders in;
// its clean-up takes them out and lets the request go.
class HardwareSurveySlot
{
public:
    HardwareSurveySlot()
    {
        EngineCallbackTable::Instance().didInitializeEngineGraphics().Register(&SendHardwareSurvey, nullptr, nullptr);
        SetStatisticsUpdateHook(&SendHardwareStatsUpdate);
    }
    ~HardwareSurveySlot()
    {
        EngineCallbackTable::Instance().didInitializeEngineGraphics().Unregister(&SendHardwareSurvey, nullptr);
        SetStatisticsUpdateHook(nullptr);
        Replace(nullptr);
    }
    HardwareSurveySlot(const HardwareSurveySlot&) = delete;
    HardwareSurveySlot& operator=(const HardwareSurveySlot&) = delete;

    void Replace(WWW* request)
    {
        if (m_Request != nullptr)
            m_Request->Release();
        m_Request = request;
    }
    WWW* Get() const { return m_Request; }

private:
    WWW* m_Request = nullptr;
};

StaticInstanceHolder<HardwareSurveySlot> s_SurveySlot(MemoryLabel::CloudService, 16, "CloudService", "HardwareSurveySlot",
                                                      kStaticInstanceCreateInInit);

WWW* Post(const char* path, const core::string& body)
{
    const core::string url = GetHardwareStatsBaseUrl() + path;
    const HttpHeaderMap headers{{"Content-Type", kFormContentType}};
    return WWW::Create(url.c_str(), reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()), headers,
                       false, Hash128(), 0);
}

bool IsStatsDone()
{
    const std::optional<std::string> stored = UserDefaults::Standard().GetString(kStatsDonePreference);
    return stored && *stored == kPreferenceYes;
}

int32_t Signed(uint32_t value)
{
    return static_cast<int32_t>(value);
}
} // namespace

core::string EscapeFormValue(const core::string& text)
{
    // Sized for the widest form of every byte, then cut to what was written: nothing is written past it.
    core::string escaped;
    escaped.resize(text.size() * kEscapedByteSize);
    char* out = escaped.data();
    for (const char c : text)
    {
        const uint8_t byte = static_cast<uint8_t>(c);
        switch (kFormTable[byte])
        {
        case kCopy: *out++ = c; break;
        case kPlus: *out++ = '+'; break;
        default:
            *out++ = '%';
            *out++ = kHexDigits[byte >> 4];
            *out++ = kHexDigits[byte & 0x0F];
            break;
        }
    }
    escaped.resize(static_cast<size_t>(out - escaped.data()));
    return escaped;
}

void SetHardwareStatsBaseUrl(const core::string& url)
{
    std::lock_guard<std::mutex> lock(s_BaseUrlMutex);
    s_BaseUrl = url;
}

core::string GetHardwareStatsBaseUrl()
{
    std::lock_guard<std::mutex> lock(s_BaseUrlMutex);
    return s_BaseUrl;
}

core::string BuildHardwareSurveyBody()
{
    DeviceInfoEvent device;
    CollectDeviceInfo(device);
    const PlayerFacts player = GetPlayerFacts();
    const core::string& vendorId = device.deviceId;

    const core::string hashed = core::string(kHardwareStatsHashText) + vendorId + device.osVersion + device.cpu + device.gfxName +
                                device.gfxVendor + device.gfxVersion;
    uint8_t digest[kMd5Size];
    ComputeMD5(hashed.data(), hashed.size(), digest);
    const core::string hash = HexStringFromBytes(digest, kMd5Size);

    core::string body;
    body += "os=" + EscapeFormValue(device.osVersion);
    body += "&cpu=" + EscapeFormValue(device.cpu);
    body += "&gfxname=" + EscapeFormValue(device.gfxName);
    body += "&gfxvendor=" + EscapeFormValue(device.gfxVendor);
    body += "&gfxversion=" + EscapeFormValue(device.gfxVersion);
    body += "&gfxdriver=" + EscapeFormValue(device.gfxDriver);
    body += Format("&gfxshader=%i", Signed(device.gfxShader));
    if (IsGfxDevicePresent())
        body += Format("&gfxapi=%i", Signed(device.gfxApi));
    body += Format("&gfxtex=%u&gfxrt=%u&gfxflags=%u", device.gfxTextureFormats, device.gfxRenderTextureFormats, device.gfxFlags);
    body += Format("&cpucount=%i&cpufreq=%i&ram=%i&vram=%i", Signed(device.cpuCount), Signed(device.cpuFrequency),
                   Signed(device.ram), Signed(device.vram));
    body += "&screen=" + EscapeFormValue(device.screen);
    body += Format("&dpi=%i&platform=%i", Signed(device.dpi), Signed(device.platformId));
    body += "&lang=" + EscapeFormValue(device.language);
    body += Format("&sensors=%u&flags=%u", device.sensors, device.flags);
    body += "&hash=" + hash;
    body += "&appId=" + EscapeFormValue(device.appName);
    body += Format("&debug=%i", player.debugBuild ? 1 : 0);
    body += "&uuid=" + EscapeFormValue(vendorId);
    body += "&model=" + EscapeFormValue(device.model);
    body += "&tavix=" + EscapeFormValue(kTavixVersionString);
    body += "&build=" + EscapeFormValue(player.buildVersion);
    if (!player.cloudProjectId.empty())
        body += "&projectId=" + EscapeFormValue(player.cloudProjectId);
    body += "&localProjectId=" + EscapeFormValue(player.productGuid);
    if (TavixConnectSettings* settings = GetConnectSettings())
        body += "&tavixId=" + EscapeFormValue(settings->GetCloudUserId());
    body += "&vrDeviceName=" + EscapeFormValue(device.vrDeviceName);
    body += "&vrDeviceModel=" + EscapeFormValue(device.vrDeviceModel);
    return body;
}

core::string BuildHardwareStatsUpdateBody(const core::string& advertisingId)
{
    core::string body;
    if (TavixConnectSettings* settings = GetConnectSettings())
        body += "&tavixId=" + EscapeFormValue(settings->GetCloudUserId());
    body += "&tavix=" + EscapeFormValue(kTavixVersionString);
    body += "&os=" + EscapeFormValue(DeviceInfoEvent().osVersion);
    const core::string vendorId = GetDeviceFacts().vendorIdentifier;
    if (!advertisingId.empty())
        body += "&idfa=" + EscapeFormValue(advertisingId);
    else if (!vendorId.empty())
        body += "&uuid=" + EscapeFormValue(vendorId);
    const core::string cloudProjectId = GetPlayerFacts().cloudProjectId;
    if (!cloudProjectId.empty())
        body += "&projectId=" + EscapeFormValue(cloudProjectId);
    return body;
}

void SendHardwareSurvey()
{
    if (!IsInteractiveMode() || !GetPlayerFacts().submitAnalytics || IsStatsDone())
        return;
    // Set first: a survey that fails on the way is not sent again.
    UserDefaults::Standard().SetString(kStatsDonePreference, kPreferenceYes);
    const core::string body = BuildHardwareSurveyBody();
    WWW* request = Post(kHardwareSurveyPath, body);
    if (HardwareSurveySlot* slot = s_SurveySlot.Get())
        slot->Replace(request);
    else if (request != nullptr)
        request->Release();
}

void SendHardwareStatsUpdate(TavixConnectService& service)
{
    const core::string body = BuildHardwareStatsUpdateBody(service.GetAdvertisingId());
    service.ReplaceStatisticsUpdateRequest(nullptr);
    service.ReplaceStatisticsUpdateRequest(Post(kHardwareStatsUpdatePath, body));
}

WWW* GetHardwareSurveyRequest()
{
    HardwareSurveySlot* slot = s_SurveySlot.Peek();
    return slot != nullptr ? slot->Get() : nullptr;
}
} // namespace TavixEngine::Connect
