#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Services/ConnectServiceSettings.h"

// The online services' project-wide switchboard, loaded with the global managers: the connect
// client's enable and test switches with the test endpoints, one record per online service, and the
// cloud user identifier (the stable anonymous identifier the reports carry). Main thread.
class TavixConnectSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TavixConnectSettings, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(TavixConnectSettings)

public:
    static constexpr const char* kCloudUserIdPreference = "tavix.cloud_userid";
    // A stored identifier of this text counts as none.
    static constexpr const char* kAbsentCloudUserId = "00000000000000000000000000000000";
    // A legacy identifier file is read up to this size: it only ever held a few small values.
    static constexpr uint64_t kMaximumLegacyFileBytes = 64 * 1024;

    // Fills the records' owners, then makes sure the connect client exists (the connect client hook).
    TavixConnectSettings(MemoryLabel label, ObjectCreationMode mode);
    // Each record's Cleanup first, in list order.
    ~TavixConnectSettings() override;

    // The switches off and every record's Reset; the test URLs and the cloud user identifier stay.
    void Reset() override;

    // The cached identifier, else the preference, else the legacy file's, else a new one (stored and
    // written to disk).
    const core::string& GetCloudUserId();
    // The identifier an earlier storage layout left in "values" under the persistent data path
    // ("Tavix/<cloud project>/Analytics", then ".../Cloud/Analytics"); empty when there is none, or
    // when it holds a byte below space or DEL.
    static core::string ReadLegacyCloudUserId();

    CrashReportingSettings crashReporting;
    TavixPurchasingSettings purchasing;
    TavixAnalyticsSettings analytics;
    TavixAdsSettings ads;

    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;

    const std::vector<BaseConnectSettings*>& GetRecords() const { return m_Records; }

private:
    std::vector<BaseConnectSettings*> m_Records;
    core::string m_CloudUserId;
};

// The manager in slot 22, or null.
TavixConnectSettings* GetConnectSettings();

// The player settings sit above this layer: the player start-up tells where the cloud project id
// comes from (no source: empty).
using CloudProjectIdSource = core::string (*)();
void SetCloudProjectIdSource(CloudProjectIdSource source);
// Called by every construction of the settings: the connect client fills it to make itself exist.
using ConnectClientHook = void (*)();
void SetConnectClientHook(ConnectClientHook hook);
