#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Services/AdvertisingIdHolder.h"
#include "Runtime/Services/CloudWebService/CloudServiceHandler.h"
#include "Runtime/Services/Connect/CommonHeader.h"
#include "Runtime/Services/Connect/ConnectConfig.h"
#include "Runtime/Services/Connect/DeviceInfoEvent.h"
#include "Runtime/Services/Connect/PersistentValues.h"
#include "Runtime/Services/Connect/RemoteSettingsStore.h"

namespace TavixEngine::CloudWebService
{
class CloudServiceEvent;
class EventRecord;
} // namespace TavixEngine::CloudWebService

namespace TavixEngine::Connect
{
class ConfigListenerRegistry;

// The analytics and connect client: follows the player session, drives the analytics service's
// handler through start, configuration fetch, running, pause and stop, and passes every analytics
// event on (SendEvent), holding those that come before it runs. Main thread, except SendEvent (any
// thread) and OnFileRead (the handler's scheduler worker).
class BaseTavixConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    enum State : int32_t
    {
        kStateNone = 0,
        kStateStarted = 1,
        kStateRequestingConfig = 2,
        kStateRunning = 3,
        kStatePaused = 4,
        kStateStopped = 5,
    };
    static constexpr const char* kConfigFileName = "config";
    static constexpr const char* kPlatformName = "iPhonePlayer";
    static constexpr uint32_t kMillisecondsPerSecond = 1000;

    BaseTavixConnectClient();
    ~BaseTavixConnectClient() override;
    BaseTavixConnectClient(const BaseTavixConnectClient&) = delete;
    BaseTavixConnectClient& operator=(const BaseTavixConnectClient&) = delete;

    void OnFileDownloaded(const core::string& name, const core::string& entityTag, bool changed, int32_t statusCode) override;
    void OnFileRead(const core::string& name, const core::string& contents, bool found) override;

    // Refused while another change runs (also from inside a state's work) and when the current state
    // does not allow the request; some requests become another state. True when a state's work ran.
    bool ChangeState(int32_t requested);
    // Stops, unregisters the connect section and lets the handler go; false when there is nothing to
    // stop or a change is running.
    bool Shutdown();

    // Turns the event into its record and hands it to the handler at once when immediate or running;
    // otherwise the record waits, in order, for the running state. False when the handler refused.
    bool SendEvent(CloudWebService::CloudServiceEvent& event, const char* prefix, uint32_t version, bool immediate);
    // The section "connect" as last read, on the main thread: the enable switch and the protocol.
    void ApplyConfig();

    int32_t GetState() const { return m_State.load(); }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    const char* GetEventTypePrefix() const { return m_EventTypePrefix; }
    const core::string& GetAppId() const { return m_AppId; }
    uint64_t GetSessionId() const { return m_SessionId; }
    bool IsEnabled() const { return m_Enabled.load(); }
    bool IsConfigReceived() const { return m_ConfigReceived.load(); }
    size_t GetPendingCount();
    CloudWebService::CloudServiceHandler* GetServiceHandler() const { return m_ServiceHandler.load(); }
    ConfigListenerRegistry& GetRegistry() { return *m_Registry; }
    const ConnectConfig& GetConnectConfig() const { return m_ConnectConfig; }
    PersistentValues& GetPersistentValues() { return *m_PersistentValues; }
    const CommonHeader& GetCommonHeader() const { return m_CommonHeader; }
    DeviceInfoCache& GetDeviceInfoCache() { return m_DeviceInfoCache; }
    // Stores the values where the handler keeps them (nothing without a handler).
    void StorePersistentValues();

protected:
    virtual CloudWebService::CloudServiceHandler* CreateServiceHandler() = 0;
    virtual void OnStart();
    virtual void OnRequestConfig();
    virtual void OnRun();
    virtual void ReportRunningAndStoreValues();
    virtual void OnPause();
    virtual void OnStop();
    virtual void SendAppRunningEvent();

    // Stores the session the session service reported.
    void SetSession(uint64_t sessionId, uint64_t elapsedMs, bool changed);
    // The client's own start: the app id from the two project ids, then ChangeState (1).
    void Initialize(const core::string& cloudProjectId, const core::string& localProjectId, uint32_t flags);
    bool InitializeFromSettings();
    void FetchConfig();
    void DiscardPending();

    std::atomic<int32_t> m_State{kStateNone};
    int32_t m_ProtocolVersion = 0;
    const char* m_EventTypePrefix = nullptr;
    core::string m_AppId;
    core::string m_CloudProjectId;
    core::string m_LocalProjectId;
    uint64_t m_SessionId = 0;
    uint64_t m_SessionElapsedMs = 0;
    bool m_SessionChanged = false;
    bool m_PersistentDataAvailable = false;
    std::atomic<bool> m_ConfigReceived{false};
    std::atomic<bool> m_ValuesLoaded{false};
    std::atomic<bool> m_Enabled{true};
    bool m_StateChangeInProgress = false;
    core::string m_ConfigUrlOverride;
    core::string m_EventUrlOverride;
    CloudWebService::DispatchConfig m_DispatchConfig;
    std::atomic<CloudWebService::CloudServiceHandler*> m_ServiceHandler{nullptr};
    Mutex m_PendingMutex;
    uint32_t m_HandlerFlags = 0;
    DeviceInfoCache m_DeviceInfoCache;
    CommonHeader m_CommonHeader;
    ConfigListenerRegistry* m_Registry;
    ConnectConfig m_ConnectConfig;
    PersistentValues* m_PersistentValues = nullptr;
    // Guarded by m_PendingMutex, as is m_DeliverDirectly: true from the end of the running state's
    // hand-over until the state is left, so that no event overtakes those held before it.
    std::vector<CloudWebService::EventRecord*> m_Pending;
    bool m_DeliverDirectly = false;
};

class TavixConnectClient : public BaseTavixConnectClient, public IAdsIdListener
{
public:
    // Registers for the session states and the "prefs" section.
    TavixConnectClient();
    ~TavixConnectClient() override;

    // The session service's listener (engine session-state list, the client as user data).
    static void OnSessionStateChanged(void* client, int state, uint64_t sessionId, int64_t elapsedMs);
    void SessionStateChanged(int state, uint64_t sessionId, int64_t elapsedMs);

    // The advertising form of the device information, when an identifier came.
    void OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override;

    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }

protected:
    CloudWebService::CloudServiceHandler* CreateServiceHandler() override;

private:
    PersistentValues m_OwnValues;
    RemoteSettingsStore m_RemoteSettings;
    bool m_SessionListenerRegistered = false;
};

// The process's client: made on first request (the connect settings' construction asks for it),
// destroyed by the engine's clean-up.
TavixConnectClient* GetConnectClient();
// Null when it does not exist; never creates.
TavixConnectClient* PeekConnectClient();
// Makes GetConnectClient run whenever the connect settings are constructed.
void InstallConnectClientHook();
} // namespace TavixEngine::Connect
