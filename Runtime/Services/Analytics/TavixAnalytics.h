#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class JsonTransferReader;

namespace TavixEngine::CloudWebService
{
class CloudServiceEvent;
}

namespace TavixEngine::Connect
{
class BaseTavixConnectClient;
class ConfigListenerRegistry;
} // namespace TavixEngine::Connect

namespace TavixEngine::Analytics
{
class UserCustomEvent;

// Results of the custom-event sends.
enum AnalyticsResult : int32_t
{
    kAnalyticsResultOk = 0,
    kAnalyticsResultNotInitialized = 1, // the script object has no handler (the script binding's answer)
    kAnalyticsResultAnalyticsDisabled = 2,
    kAnalyticsResultTooManyItems = 3,
    kAnalyticsResultSizeLimitReached = 4,
    kAnalyticsResultTooManyRequests = 5,
};

// The "analytics" section of the remote configuration: the switch and the custom-event limits.
// Written by the section reader on the scheduler's worker, read on the main thread: each value is
// atomic, and a send racing with an update sees the old or the new value of each.
struct AnalyticsConfig
{
    static constexpr const char* kSectionName = "analytics";
    static constexpr uint32_t kDefaultMaxEventsPerHour = 100;
    static constexpr uint32_t kDefaultMaxItems = 10;
    static constexpr uint32_t kDefaultMaxTotalItemsSize = 500;

    bool sectionRegistered = false;
    std::atomic<bool> enabled{true};
    std::atomic<uint32_t> maxEventsPerHour{kDefaultMaxEventsPerHour};
    std::atomic<uint32_t> maxItems{kDefaultMaxItems};
    std::atomic<uint32_t> maxTotalItemsSize{kDefaultMaxTotalItemsSize};

    // Absent or not an object: nothing changes; a missing member keeps its value.
    void ReadSection(JsonTransferReader& reader);
};

class BaseTavixAnalytics
{
public:
    virtual ~BaseTavixAnalytics() = default;
    virtual bool IsEnabled() const = 0;
};

// The analytics handler: checks the custom-event limits and passes accepted events to the connect
// client; reports loaded scenes and their timings. Reference counted (the manager holds one, each
// script handler object one more). Main thread, except the section reader.
class TavixAnalytics : public BaseTavixAnalytics
{
public:
    static constexpr const char* kName = "analytics";
    static constexpr int64_t kHourMs = 3600000;
    static constexpr const char* kSceneLoadEventName = "tavix.sceneLoad";

    explicit TavixAnalytics(Connect::BaseTavixConnectClient* client);
    // Removes what Register added.
    ~TavixAnalytics() override;
    TavixAnalytics(const TavixAnalytics&) = delete;
    TavixAnalytics& operator=(const TavixAnalytics&) = delete;

    bool IsEnabled() const override { return m_Config.enabled.load(); }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that reaches 0 destroys the handler.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // The scene listeners and the "analytics" section reader; run right after creation.
    void Register();

    int32_t SendCustomEventName(const core::string& name);
    int32_t SendCustomEvent(UserCustomEvent& event);

    // Scene-load complete list: (scene handle, loaded objects, load mode).
    static void OnSceneLoaded(void* analytics, int sceneHandle, void* loadedObjects, int loadMode);
    // The scene loader's timing list.
    static void OnSceneLoadTiming(void* analytics, float performMs, float mainThreadMs, float timeSlicedMs, float totalMs,
                                  const core::string& sceneName);

    const AnalyticsConfig& GetConfig() const { return m_Config; }
    bool IsRegistered() const { return m_Registered; }

private:
    static void OnSection(void* analytics, const char* section, JsonTransferReader& reader);
    int32_t CheckLimits(const UserCustomEvent& event);
    // The hourly window on the client's kept values: false (nothing stored) when the hour is full.
    bool CountInHourlyWindow();
    void Send(CloudWebService::CloudServiceEvent& event);

    Connect::BaseTavixConnectClient* m_Client;
    std::atomic<int32_t> m_RefCount{1};
    bool m_Registered = false;
    Connect::ConfigListenerRegistry* m_Registry = nullptr;
    AnalyticsConfig m_Config;
};
} // namespace TavixEngine::Analytics
