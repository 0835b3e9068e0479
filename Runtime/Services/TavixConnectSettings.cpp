#include "Runtime/Services/TavixConnectSettings.h"

#include <optional>
#include <string>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/GUID.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Serialization/RecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(TavixConnectSettings, 310)

namespace
{
CloudProjectIdSource s_CloudProjectIdSource = nullptr;
ConnectClientHook s_ConnectClientHook = nullptr;

constexpr const char* kLegacyFolders[] = {"%s/Tavix/%s/Analytics", "%s/Tavix/%s/Cloud/Analytics"};
constexpr const char* kLegacyFileName = "values";
constexpr const char kUserIdKey[] = "\"userid\":\"";

// The player preferences' store; the keys here need none of the preference layer's key rewriting.
UserDefaults& Preferences()
{
    return UserDefaults::Standard();
}

// The engine's string: its characters, then padding to 4.
template <class TransferFunction>
void TransferString(TransferFunction& transfer, core::string& text, const char* name)
{
    transfer.Transfer(text, name);
    TransferAlign(transfer);
}

template <class TransferFunction, class Record>
void TransferRecord(TransferFunction& transfer, Record& record)
{
    TransferNestedRecord(transfer, Record::GetTypeString(), Record::GetTypeString(), &record, kNoTransferMetaFlags,
                         [&](auto& nested) { record.Transfer(nested); });
}

// The whole file (up to the legacy bound) into out; false when it cannot be opened.
bool ReadLegacyFile(const core::string& path, core::string& out)
{
    File file;
    if (!file.Open(path, kFileOpenModeRead, 0))
        return false;
    const uint64_t length = file.GetFileLength();
    const uint64_t wanted = length < TavixConnectSettings::kMaximumLegacyFileBytes ? length : TavixConnectSettings::kMaximumLegacyFileBytes;
    out.resize(static_cast<size_t>(wanted));
    const uint64_t read = wanted > 0 ? file.Read(out.data(), wanted) : 0;
    out.resize(static_cast<size_t>(read));
    file.Close();
    return true;
}

bool IsPlainText(const core::string& text)
{
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}
} // namespace

template <class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    TransferString(transfer, m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    TransferAlign(transfer);
}

template <class TransferFunction>
void TavixPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    TransferAlign(transfer);
}

template <class TransferFunction>
void TavixAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    TransferAlign(transfer);
    TransferString(transfer, m_TestEventUrl, "m_TestEventUrl");
    TransferString(transfer, m_TestConfigUrl, "m_TestConfigUrl");
    TransferAlign(transfer);
}

template <class TransferFunction>
void TavixAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    TransferAlign(transfer);
    transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
    TransferString(transfer, m_IosGameId, "m_IosGameId");
    TransferString(transfer, m_AndroidGameId, "m_AndroidGameId");
}

TavixConnectSettings::TavixConnectSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Records{&crashReporting, &purchasing, &analytics, &ads}
{
    for (BaseConnectSettings* record : m_Records)
        record->SetOwner(this);
    m_Enabled = false;
    m_TestMode = false;
    if (s_ConnectClientHook != nullptr)
        s_ConnectClientHook();
}

TavixConnectSettings::~TavixConnectSettings()
{
    for (BaseConnectSettings* record : m_Records)
        record->Cleanup();
}

void TavixConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_TestMode = false;
    for (BaseConnectSettings* record : m_Records)
        record->Reset();
}

template <class TransferFunction>
void TavixConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    TransferAlign(transfer);
    TransferString(transfer, m_TestEventUrl, "m_TestEventUrl");
    TransferString(transfer, m_TestConfigUrl, "m_TestConfigUrl");
    TransferAlign(transfer);
    TransferRecord(transfer, crashReporting);
    TransferRecord(transfer, purchasing);
    TransferRecord(transfer, analytics);
    TransferRecord(transfer, ads);
}

TAVIX_IMPLEMENT_TRANSFER(TavixConnectSettings)
TAVIX_IMPLEMENT_JSON_TRANSFER(TavixConnectSettings)

const core::string& TavixConnectSettings::GetCloudUserId()
{
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    const std::optional<std::string> stored = Preferences().GetString(kCloudUserIdPreference);
    m_CloudUserId = stored ? core::ToCore(*stored) : core::string();
    if (!m_CloudUserId.empty() && m_CloudUserId != kAbsentCloudUserId)
        return m_CloudUserId;

    m_CloudUserId = ReadLegacyCloudUserId();
    if (!m_CloudUserId.empty())
    {
        Preferences().SetString(kCloudUserIdPreference, core::ToStd(m_CloudUserId));
        return m_CloudUserId;
    }

    GUID guid;
    GenerateGUID(guid);
    m_CloudUserId = GUIDToString(guid);
    Preferences().SetString(kCloudUserIdPreference, core::ToStd(m_CloudUserId));
    std::string error;
    if (!Preferences().Synchronize(error))
        ErrorString(Format("The cloud user identifier could not be written to the preferences: %s", error.c_str()));
    return m_CloudUserId;
}

core::string TavixConnectSettings::ReadLegacyCloudUserId()
{
    const core::string persistent = GetPersistentDataPath();
    const core::string project = s_CloudProjectIdSource != nullptr ? s_CloudProjectIdSource() : core::string();
    core::string text;
    bool opened = false;
    for (const char* folder : kLegacyFolders)
    {
        const core::string path = JoinPath(Format(folder, persistent.c_str(), project.c_str()), kLegacyFileName);
        if ((opened = ReadLegacyFile(path, text)))
            break;
    }
    if (!opened)
        return core::string();
    const size_t key = text.find(kUserIdKey);
    if (key == core::string::npos)
        return core::string();
    const size_t start = key + sizeof(kUserIdKey) - 1;
    const size_t end = text.find('"', start);
    if (end == core::string::npos)
        return core::string();
    core::string identifier = text.substr(start, end - start);
    return IsPlainText(identifier) ? identifier : core::string();
}

TavixConnectSettings* GetConnectSettings()
{
    return static_cast<TavixConnectSettings*>(GetManagerBySlot(kTavixConnectSettingsSlot));
}

void SetCloudProjectIdSource(CloudProjectIdSource source)
{
    s_CloudProjectIdSource = source;
}

void SetConnectClientHook(ConnectClientHook hook)
{
    s_ConnectClientHook = hook;
}
