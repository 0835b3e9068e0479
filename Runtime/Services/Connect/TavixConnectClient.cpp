/*
 * Drives an analytics handler through a state machine that follows the player session: each
 * session callback becomes a ChangeState request, and the state's own On... method does the work.
 * Before running, the saved configuration is read on the handler's worker, a newer one is
 * downloaded and read again, and its result is applied on the main thread. Events sent meanwhile
 * are held under a mutex and handed over in order once the running state is set up. Calls that
 * cross to the main thread check a list of living clients first. Stopping flushes the last events,
 * waits a bounded time for them and then lets the handler go.
 */
#include "Runtime/Services/Connect/TavixConnectClient.h"

#include <chrono>
#include <set>
#include <thread>

#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Services/CloudWebService/CloudClock.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"
#include "Runtime/Services/CloudWebServicesManager.h"
#include "Runtime/Services/Connect/ApplicationEvents.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Runtime/Services/TavixConnectSettings.h"

namespace TavixEngine::Connect
{
using CloudWebService::CloudServiceEvent;
using CloudWebService::CloudServiceHandler;
using CloudWebService::EventRecord;

namespace
{
constexpr const char* kEventTypePrefix = "analytics";
constexpr const char* kLocalAppIdFormat = "local.%s";
constexpr const char* kSdkVersionFormat = "t%s";
constexpr const char* kConfigUrlFormat = "%s/%s.json";
constexpr const char* kDebugDeviceHeader = "debug_device";
// Record kinds of an event sent with another protocol version than the client's.
constexpr int32_t kEventKindVersionless = 1;
constexpr int32_t kEventKindOtherVersion = 2;

StaticInstanceHolder<TavixConnectClient> s_ConnectClient(MemoryLabel::CloudService, 16, "CloudService", "TavixConnectClient",
                                                         kStaticInstanceCreateOnFirstUse);

// The stop waits this long for what is queued to be delivered; what is left stays archived for the
// next run.
constexpr auto kStopDeliveryWait = std::chrono::milliseconds(2000);
// With a 2 ms sleep per round inside 2000 ms, the waiting loop makes at most about 1000 rounds.
constexpr auto kStopDeliveryPoll = std::chrono::milliseconds(2);

// Reads the folder from disk on each call, so DeliverBeforeStop tests it last and reaches it only
// once the in-memory checks hold.
bool ArchiveIsEmpty(CloudServiceHandler& handler)
{
    std::set<core::string> entries;
    GetFolderContentsAtPath(handler.GetArchiveFolder(), entries, kFolderNamesFullPaths, core::string());
    return entries.empty();
}

// Reached by the scheduler's worker once every job queued before it has run. Shared by the job and
// the waiter, which may give up first.
struct WorkerMark
{
    // One reference for the scheduled job and one for the waiter, both counted before the job can
    // start.
    std::atomic<int32_t> references{2};
    std::atomic<bool> reached{false};

    void Release()
    {
        // fetch_sub returns the value before the subtraction: the first of the two holders sees 2
        // and leaves the mark alone, the second sees 1 and deletes it.
        if (references.fetch_sub(1) == 1)
            delete this;
    }
};

// Runs the handler's frames until the worker has closed the flushed container and every closed
// container was sent and deleted, within the bound.
void DeliverBeforeStop(CloudServiceHandler& handler)
{
    WorkerMark* mark = new WorkerMark;
    if (!handler.GetScheduler().ScheduleJob(
            [](void* data) {
                // The flag is set before the reference is dropped, because the mark may be deleted
                // as soon as Release returns.
                static_cast<WorkerMark*>(data)->reached.store(true);
                static_cast<WorkerMark*>(data)->Release();
            },
            mark))
    {
        // The job was not taken on, so nobody else holds the mark and it is deleted outright
        // instead of being counted down from 2.
        delete mark;
        return;
    }
    // The steady clock keeps the bound at two seconds even if the device's wall clock is changed
    // during the wait.
    const auto end = std::chrono::steady_clock::now() + kStopDeliveryWait;
    while (std::chrono::steady_clock::now() < end)
    {
        handler.Update();
        // The mark comes first: until the worker has run the jobs queued before it, the flushed
        // events may not yet show up as pending or archived, and the other three checks could hold
        // too early.
        if (mark->reached.load() && handler.GetProducer().GetPendingCount() == 0 && handler.GetDispatcher().IsIdle() &&
            ArchiveIsEmpty(handler))
            break;
        std::this_thread::sleep_for(kStopDeliveryPoll);
    }
    // After a timeout the job still owns its reference, so a late run writes to a valid mark and
    // then frees it.
    mark->Release();
}

// Calls posted to the main thread carry a client that may be gone by the time they run: they check
// it is still alive.
Mutex s_LiveClientsMutex;
// A function-local static is built on first use, so it exists by the time a client's constructor
// asks for it. Callers hold s_LiveClientsMutex for as long as they use the returned set.
std::set<BaseTavixConnectClient*>& LiveClients()
{
    static std::set<BaseTavixConnectClient*> clients;
    return clients;
}

// Only compares the pointer and never follows it, so it may be asked about a client that has
// already been destroyed. The lock ends with the call.
bool IsLive(BaseTavixConnectClient* client)
{
    Mutex::AutoLock lock(s_LiveClientsMutex);
    return LiveClients().count(client) != 0;
}

// The main-thread half of OnFileRead, posted there once the persistent values are loaded.
void ApplyConfigCall(void* client)
{
    if (IsLive(static_cast<BaseTavixConnectClient*>(client)))
        static_cast<BaseTavixConnectClient*>(client)->ApplyConfig();
}
} // namespace

// The client becomes known as living only in the constructor's body, after its registry and other
// members exist.
BaseTavixConnectClient::BaseTavixConnectClient() : m_Registry(ConfigListenerRegistry::Create())
{
    Mutex::AutoLock lock(s_LiveClientsMutex);
    LiveClients().insert(this);
}

// Leaves the living set before anything else is torn down, so calls still queued for the main
// thread skip this client. The handler is not let go here: the derived destructor does that
// through Shutdown.
BaseTavixConnectClient::~BaseTavixConnectClient()
{
    {
        Mutex::AutoLock lock(s_LiveClientsMutex);
        LiveClients().erase(this);
    }
    DiscardPending();
    m_Registry->Release();
}

size_t BaseTavixConnectClient::GetPendingCount()
{
    Mutex::AutoLock lock(m_PendingMutex);
    return m_Pending.size();
}

// The list owns one reference per held record. They are dropped without being queued, so these
// events are lost for good.
void BaseTavixConnectClient::DiscardPending()
{
    Mutex::AutoLock lock(m_PendingMutex);
    for (EventRecord* record : m_Pending)
        record->Release();
    m_Pending.clear();
}

void BaseTavixConnectClient::StorePersistentValues()
{
    if (CloudServiceHandler* handler = m_ServiceHandler.load())
        m_PersistentValues->Store(*handler, m_PersistentDataAvailable);
}

// Works in two steps: the current state decides whether the request is allowed and which state it
// really leads to, then that state's method runs. m_State is not written here, each method stores
// it at the point its own order needs. For example, asking a started client to run leads to
// kStateRequestingConfig and returns true.
bool BaseTavixConnectClient::ChangeState(int32_t requested)
{
    // Work done by a state can lead back here; a nested request is dropped, not queued, so callers
    // must not count on it being carried out later.
    if (m_StateChangeInProgress)
        return false;
    m_StateChangeInProgress = true;
    const int32_t current = m_State.load();
    int32_t effective = requested;
    bool allowed = true;
    if (current == requested)
        allowed = false;
    else if (current == kStateNone || current == kStateStopped)
        allowed = requested == kStateStarted;
    else if (current == kStateStarted)
    {
        // A started client has no session under way that could be paused, and it needs its
        // configuration before it can run.
        if (requested == kStatePaused)
            allowed = false;
        else if (requested == kStateRunning)
            effective = kStateRequestingConfig;
    }
    else if (current == kStateRequestingConfig)
    {
        // This is how a configuration that switches the client off takes effect: ApplyConfig asks
        // for running and the client ends up paused.
        if (requested == kStateRunning && !m_Enabled.load())
            effective = kStatePaused;
    }
    else if (current == kStatePaused)
    {
        // A paused client returns straight to running only with a configuration at hand and the
        // same session. A new session fetches the configuration again first.
        if (requested == kStateRunning && (!m_ConfigReceived.load() || m_SessionChanged))
            effective = kStateRequestingConfig;
    }
    // A request that turned into the current state has nothing to do either.
    if (allowed && effective == current)
        allowed = false;
    if (allowed)
    {
        switch (effective)
        {
            case kStateStarted: OnStart(); break;
            case kStateRequestingConfig: OnRequestConfig(); break;
            case kStateRunning: OnRun(); break;
            case kStatePaused: OnPause(); break;
            case kStateStopped: OnStop(); break;
            default: allowed = false; break;
        }
    }
    m_StateChangeInProgress = false;
    return allowed;
}

// Has to come before ChangeState, which reads the changed flag to choose between running and a new
// configuration request.
void BaseTavixConnectClient::SetSession(uint64_t sessionId, uint64_t elapsedMs, bool changed)
{
    m_SessionChanged = changed;
    m_SessionId = sessionId;
    m_SessionElapsedMs = elapsedMs;
}

void BaseTavixConnectClient::Initialize(const core::string& cloudProjectId, const core::string& localProjectId, uint32_t flags)
{
    // Without a cloud project id, a local id of 42 gives the app id "local.42".
    m_AppId = !cloudProjectId.empty() ? cloudProjectId : Format(kLocalAppIdFormat, localProjectId.c_str());
    m_CloudProjectId = cloudProjectId;
    m_LocalProjectId = localProjectId;
    m_HandlerFlags = flags;
    ChangeState(kStateStarted);
}

// True means the settings allowed a start, not that a handler was found. Test mode also lets a
// non-interactive run start, and it is the only case in which the test addresses are taken over.
bool BaseTavixConnectClient::InitializeFromSettings()
{
    TavixConnectSettings* settings = GetConnectSettings();
    // A project that has not switched its analytics service on sends nothing and asks for nothing.
    if (settings == nullptr || !settings->analytics.m_Enabled)
        return false;
    if (!settings->m_TestMode && !IsInteractiveMode())
        return false;
    if (settings->m_TestMode)
    {
        if (!settings->m_TestConfigUrl.empty())
            m_ConfigUrlOverride = settings->m_TestConfigUrl;
        if (!settings->m_TestEventUrl.empty())
            m_EventUrlOverride = settings->m_TestEventUrl;
    }
    const PlayerFacts facts = GetPlayerFacts();
    Initialize(facts.cloudProjectId, facts.productGuid, 0);
    return true;
}

// The state is stored first, so a client that gets no handler still counts as started: it fetches
// nothing, and events sent to it wait in the pending list.
void BaseTavixConnectClient::OnStart()
{
    m_State.store(kStateStarted);
    // A configuration from before an earlier stop does not count for this start. m_ValuesLoaded is
    // left as it is, so a restart skips the first file read and fetches at once.
    m_ConfigReceived.store(false);
    {
        Mutex::AutoLock lock(m_PendingMutex);
        m_DeliverDirectly = false;
    }
    m_CommonHeader.appid = m_AppId;
    TavixConnectSettings* settings = GetConnectSettings();
    m_CommonHeader.userid = settings != nullptr ? settings->GetCloudUserId() : core::string();
    m_CommonHeader.sdk_ver = Format(kSdkVersionFormat, kTavixVersionString);
    m_CommonHeader.platform = kPlatformName;
    m_CommonHeader.platformid = static_cast<uint32_t>(GetRuntimePlatform());
    m_CommonHeader.localprojectid = m_LocalProjectId;
    m_CommonHeader.deviceid = GetDeviceFacts().vendorIdentifier;
    m_PersistentDataAvailable = !GetPersistentDataPath().empty();

    CloudServiceHandler* handler = m_ServiceHandler.load();
    if (handler == nullptr)
    {
        handler = CreateServiceHandler();
        if (handler == nullptr)
            return;
        // The client's own reference, given back in Shutdown.
        handler->AddRef();
        m_ServiceHandler.store(handler);
    }
    // The connect section has to be registered before the first file is read, since OnFileRead
    // fills it through the registry. The listener is set last, when the handler is initialised and
    // can report back.
    m_ConnectConfig.Register(*m_Registry);
    handler->Initialize(m_AppId, m_HandlerFlags);
    handler->SetListener(this);
}

void BaseTavixConnectClient::OnRequestConfig()
{
    // Exchange returns the state being left, which the check below needs.
    const int32_t previous = m_State.exchange(kStateRequestingConfig);
    {
        Mutex::AutoLock lock(m_PendingMutex);
        m_DeliverDirectly = false;
    }
    // The client was paused while its configuration was still on the way. That request goes on,
    // and ApplyConfig finds the client in this state again, so a second one is not started.
    if (previous == kStatePaused && !m_ConfigReceived.load())
        return;
    m_ConfigReceived.store(false);
    CloudServiceHandler* handler = m_ServiceHandler.load();
    if (handler == nullptr)
        return;
    // The first request reads the saved file, which also leads to the persistent values being
    // loaded on the worker. Later requests have them already and go straight to the download.
    if (m_ValuesLoaded.load())
        FetchConfig();
    else
        handler->ReadFileAsync(kConfigFileName);
}

void BaseTavixConnectClient::FetchConfig()
{
    CloudServiceHandler* handler = m_ServiceHandler.load();
    if (handler == nullptr)
        return;
    // Filled from the configuration only while empty, so a test address wins, and the first
    // address used stays for later fetches.
    if (m_ConfigUrlOverride.empty())
        m_ConfigUrlOverride = m_ConnectConfig.configurationBaseUrl;
    // A base address B and an app id of local.42 give B/local.42.json.
    const core::string url = Format(kConfigUrlFormat, m_ConfigUrlOverride.c_str(), m_AppId.c_str());
    CloudWebService::WWWRestHeaderMap headers;
    headers["platform"] = kPlatformName;
    headers["userid"] = m_CommonHeader.userid;
    // With this HTTP header the server can answer that the file has not changed instead of sending
    // it again. An empty tag means there is nothing to compare with.
    if (!m_PersistentValues->configEntityTag.empty())
        headers["If-None-Match"] = m_PersistentValues->configEntityTag;
    handler->DownloadFile(kConfigFileName, url, headers);
}

// Serves two reads of the same file. The first, before the values are loaded, brings in the saved
// configuration and starts the fetch; the read that follows the download posts ApplyConfig
// instead.
void BaseTavixConnectClient::OnFileRead(const core::string& name, const core::string& contents, bool found)
{
    if (m_State.load() == kStateStopped || name != kConfigFileName)
        return;
    // A missing file, as on a first run, is no error: the configuration sections keep the values
    // they have and the sequence goes on.
    if (found)
        m_Registry->Dispatch(contents);
    if (m_ValuesLoaded.load())
    {
        MainThreadCallQueue::Get().Post(&ApplyConfigCall, this);
        return;
    }
    if (CloudServiceHandler* handler = m_ServiceHandler.load())
        m_PersistentValues->Load(*handler, m_PersistentDataAvailable);
    // Set only after Load, because the main thread takes it as a sign that the values, including
    // the entity tag, can be used.
    m_ValuesLoaded.store(true);
    // The download list of the handler belongs to the main thread: the fetch is started there.
    MainThreadCallQueue::Get().Post(
        [](void* client) {
            if (IsLive(static_cast<BaseTavixConnectClient*>(client)))
                static_cast<BaseTavixConnectClient*>(client)->FetchConfig();
        },
        this);
}

// The changed flag and the status code are not looked at: whenever this call comes for the
// configuration, the file is read again, so ApplyConfig follows even when its content is the same.
void BaseTavixConnectClient::OnFileDownloaded(const core::string& name, const core::string& entityTag, bool, int32_t)
{
    if (m_State.load() == kStateStopped || name != kConfigFileName)
        return;
    // An empty tag keeps the previous one. The new tag is only in memory until
    // StorePersistentValues next runs.
    if (!entityTag.empty())
        m_PersistentValues->configEntityTag = entityTag;
    if (CloudServiceHandler* handler = m_ServiceHandler.load())
        handler->ReadFileAsync(kConfigFileName);
}

void BaseTavixConnectClient::ApplyConfig()
{
    m_Enabled.store(m_ConnectConfig.enabled);
    // Events held so far were waiting for a running state that the configuration has just ruled
    // out.
    if (!m_Enabled.load())
        DiscardPending();
    // A negative version leaves the current protocol in place.
    if (m_ConnectConfig.protocolVersion >= 0)
        m_ProtocolVersion = m_ConnectConfig.protocolVersion;
    m_ConfigReceived.store(true);
    // If the client was paused in the meantime, the configuration is only noted, and a resume of
    // the same session can then run without another fetch.
    if (m_State.load() == kStateRequestingConfig)
        ChangeState(kStateRunning);
}

// The order matters: session header first, then the dispatch settings, then the start events, and
// the held events last, so that nothing is queued before its session and target are known.
void BaseTavixConnectClient::OnRun()
{
    // Already running for other threads, but m_DeliverDirectly is still false, so their ordinary
    // events keep joining the pending list until the hand-over below.
    m_State.store(kStateRunning);
    CloudServiceHandler* handler = m_ServiceHandler.load();
    if (handler == nullptr)
        return;
    bool newSession = false;
    // The comparison with the header also catches a session that was not flagged as changed but
    // has not been announced to the handler yet.
    if (m_SessionChanged || static_cast<int64_t>(m_SessionId) != m_CommonHeader.sessionid)
    {
        handler->ResetRetryBackoff();
        m_CommonHeader.sessionid = static_cast<int64_t>(m_SessionId);
        newSession = true;
    }
    const PlayerFacts facts = GetPlayerFacts();
    m_CommonHeader.debug_device = facts.debugBuild;
    const GroupingConfig& grouping = m_ConnectConfig.session.grouping;
    handler->StartSession(m_CommonHeader.ToJson(), static_cast<int32_t>(grouping.maximumInQueue),
                          static_cast<int32_t>(grouping.maximumTimeoutSeconds));

    // Protocol 0 sends events as one object body, any other version as lines.
    m_DispatchConfig.format = m_ProtocolVersion != 0 ? CloudWebService::DispatchConfig::kLinesBody
                                                     : CloudWebService::DispatchConfig::kObjectBody;
    m_DispatchConfig.maximumEventsPerRequest = static_cast<int32_t>(grouping.maximumInGroup);
    m_DispatchConfig.retryIntervals = m_ConnectConfig.session.dispatchRetrySeconds;
    m_DispatchConfig.archiveExpirySeconds = static_cast<int32_t>(grouping.archivedSessionExpirySeconds);
    m_DispatchConfig.maximumContinuousRequests = static_cast<int32_t>(grouping.maximumContinuousRequests);
    m_DispatchConfig.continuousPauseSeconds = static_cast<int32_t>(grouping.continuousRequestTimeoutSeconds);
    m_DispatchConfig.eventsUrl = !m_EventUrlOverride.empty() ? m_EventUrlOverride : m_ConnectConfig.eventsUrl;
    m_DispatchConfig.newEventsUrl = m_ConnectConfig.newEventsUrl;
    CloudWebService::WWWRestHeaderMap headers;
    if (facts.debugBuild)
        headers[kDebugDeviceHeader] = "true";
    handler->SetDispatchConfig(m_DispatchConfig, headers);

    // Copied before the flag is set below, because CheckDeviceInfo has to know whether this was an
    // installed app when the run began.
    const bool installed = m_PersistentValues->appInstalled;
    if (newSession)
    {
        AppStartEvent start;
        // Sent as immediate, so the start event reaches the handler ahead of the events held since
        // before the session ran.
        SendEvent(start, m_EventTypePrefix, static_cast<uint32_t>(m_ProtocolVersion), true);
        if (!installed)
        {
            AppInstallEvent install(kTavixVersionString, GetApplicationVersion());
            SendEvent(install, m_EventTypePrefix, static_cast<uint32_t>(m_ProtocolVersion), true);
            m_PersistentValues->appInstalled = true;
        }
    }
    CheckDeviceInfo(*this, installed);
    // Saves the install flag, which keeps the install event from being sent again on the next run.
    StorePersistentValues();
    {
        Mutex::AutoLock lock(m_PendingMutex);
        for (EventRecord* record : m_Pending)
        {
            handler->QueueEvent(record);
            record->Release();
        }
        m_Pending.clear();
        m_DeliverDirectly = true;
    }
    // Cleared only once the session is set up; from here a pause and resume of the same session
    // return directly to running.
    m_SessionChanged = false;
}

void BaseTavixConnectClient::ReportRunningAndStoreValues()
{
    SendAppRunningEvent();
    StorePersistentValues();
}

void BaseTavixConnectClient::OnPause()
{
    // Comes before the state and the delivery flag change: a client that was running still passes
    // this event straight on, in time for the flush below.
    ReportRunningAndStoreValues();
    m_State.store(kStatePaused);
    {
        Mutex::AutoLock lock(m_PendingMutex);
        m_DeliverDirectly = false;
    }
    if (CloudServiceHandler* handler = m_ServiceHandler.load())
    {
        handler->FlushEvents();
        handler->PauseSession(true);
    }
}

void BaseTavixConnectClient::OnStop()
{
    if (m_State.load() == kStateRunning)
        ReportRunningAndStoreValues();
    AppStopEvent stop;
    // Immediate, so with a handler the stop event is queued whatever the state and is part of the
    // flush that follows.
    SendEvent(stop, m_EventTypePrefix, static_cast<uint32_t>(m_ProtocolVersion), true);
    CloudServiceHandler* handler = m_ServiceHandler.load();
    if (handler != nullptr)
    {
        handler->FlushEvents();
        // The process may end right after the stop: the last events go out now when they can.
        DeliverBeforeStop(*handler);
    }
    // Stored only after the delivery wait, since file callbacks are ignored once the state is
    // stopped. Session and dispatch are shut down last because the wait needs them working.
    m_State.store(kStateStopped);
    {
        Mutex::AutoLock lock(m_PendingMutex);
        m_DeliverDirectly = false;
    }
    if (handler != nullptr)
    {
        handler->StopSession();
        handler->PauseDispatch();
    }
}

void BaseTavixConnectClient::SendAppRunningEvent()
{
    // Whole seconds only: 2500 ms is reported as 2, and 999 ms gives 0 and sends no event.
    const uint64_t seconds = m_SessionElapsedMs / kMillisecondsPerSecond;
    if (seconds == 0)
        return;
    AppRunningEvent running;
    running.duration = seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
    running.localTimeOffsetMs = GetLocalTimeOffset();
    SendEvent(running, m_EventTypePrefix, static_cast<uint32_t>(m_ProtocolVersion), false);
}

// Ends the handler's use in a fixed order: the stop work still needs it, then the section and the
// listener are detached, and the reference goes last. A later start creates the handler anew.
bool BaseTavixConnectClient::Shutdown()
{
    CloudServiceHandler* handler = m_ServiceHandler.load();
    if (m_State.load() == kStateNone || handler == nullptr || m_StateChangeInProgress)
        return false;
    // The result is not needed: an already stopped client refuses the change, but its handler
    // still has to be let go.
    ChangeState(kStateStopped);
    m_ConnectConfig.Unregister(*m_Registry);
    m_ServiceHandler.store(nullptr);
    handler->SetListener(nullptr);
    handler->Release();
    return true;
}

// The record is complete before any decision about its way, so a held event keeps the time and
// content it had when it was sent. It starts with one reference, which is dropped after queuing or
// passes to the pending list.
bool BaseTavixConnectClient::SendEvent(CloudServiceEvent& event, const char* prefix, uint32_t version, bool immediate)
{
    EventRecord* record = EventRecord::Create(core::string(), 0, CloudWebService::kEventKindConfigured);
    event.SetTimestamp(CloudWebService::CloudNowMilliseconds());
    CloudServiceEvent::ToJson(event, *record, version, prefix);
    record->SetFlags(static_cast<uint32_t>(event.GetFlags()));
    // With a client protocol of 2, version 2 keeps the configured kind, version 0 becomes kind 1
    // and version 3 becomes kind 2.
    if (static_cast<int32_t>(version) != m_ProtocolVersion)
        record->SetKind(version != 0 ? kEventKindOtherVersion : kEventKindVersionless);

    CloudServiceHandler* handler = m_ServiceHandler.load();
    // Skips both the state check and the lock, so an immediate event can go ahead of held ones.
    // Without a handler it is held like the others.
    if (handler != nullptr && immediate)
    {
        const bool queued = handler->QueueEvent(record);
        record->Release();
        return queued;
    }
    // Decided and handed over under the lock: the running state's hand-over of the held records
    // takes the same lock, so an event from another thread never overtakes one held before it.
    Mutex::AutoLock lock(m_PendingMutex);
    if (handler != nullptr && m_DeliverDirectly && m_State.load() == kStateRunning)
    {
        const bool queued = handler->QueueEvent(record);
        record->Release();
        return queued;
    }
    m_Pending.push_back(record);
    return true;
}

TavixConnectClient::TavixConnectClient()
{
    // The base class leaves this pointer null and uses it without a check, so it is set before any
    // session callback can arrive.
    m_PersistentValues = &m_OwnValues;
    m_EventTypePrefix = kEventTypePrefix;
    m_SessionListenerRegistered =
        EngineCallbackTable::Instance().sessionStateCallbacks().Register(nullptr, &TavixConnectClient::OnSessionStateChanged, this);
    m_RemoteSettings.Register(m_Registry);
}

TavixConnectClient::~TavixConnectClient()
{
    // No session change may reach a client that is being torn down, so the callback goes first.
    if (m_SessionListenerRegistered)
    {
        EngineCallbackTable::Instance().sessionStateCallbacks().Unregister(&TavixConnectClient::OnSessionStateChanged, this);
        m_SessionListenerRegistered = false;
    }
    m_RemoteSettings.Unregister(m_Registry);
    // Has to happen here and not in the base destructor: the stop work stores m_OwnValues, which
    // no longer exists by then, and calls virtual methods.
    Shutdown();
}

CloudServiceHandler* TavixConnectClient::CreateServiceHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    return manager != nullptr ? manager->GetService(CloudWebService::kCloudServiceAnalytics) : nullptr;
}

void TavixConnectClient::OnSessionStateChanged(void* client, int state, uint64_t sessionId, int64_t elapsedMs)
{
    static_cast<TavixConnectClient*>(client)->SessionStateChanged(state, sessionId, elapsedMs);
}

void TavixConnectClient::SessionStateChanged(int state, uint64_t sessionId, int64_t elapsedMs)
{
    // The id is compared before SetSession overwrites it. A negative elapsed time counts as 0.
    SetSession(sessionId, elapsedMs > 0 ? static_cast<uint64_t>(elapsedMs) : 0, sessionId != m_SessionId);
    if (state == kSessionPaused)
    {
        ChangeState(kStatePaused);
        return;
    }
    if (state == kSessionStopped)
    {
        Shutdown();
        return;
    }
    const int32_t current = m_State.load();
    // A client that never started, or was stopped, is started from the settings here. If they
    // refuse, nothing else happens and the next start or resume tries again.
    if ((current == kStateNone || current == kStateStopped) && !InitializeFromSettings())
        return;
    if (state == kSessionResumed && !m_SessionChanged)
    {
        ChangeState(kStateRunning);
        return;
    }
    // True also when the request became a configuration fetch, so the advertising identifier may
    // be asked for before the client runs.
    if (!ChangeState(kStateRunning))
        return;
    TavixConnectSettings* settings = GetConnectSettings();
    if (settings != nullptr && settings->ads.m_Enabled && IsInteractiveMode())
        if (AdvertisingIdHolder* holder = GetAdvertisingIdHolder())
            holder->RequestAdvertisingId(this);
}

void TavixConnectClient::OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& errorText)
{
    if (!errorText.empty() || identifier.empty())
        return;
    DeviceInfoEvent event(identifier, trackingEnabled);
    // Not immediate: an identifier that arrives before the running state waits with the other held
    // events.
    SendEvent(event, m_EventTypePrefix, static_cast<uint32_t>(m_ProtocolVersion), false);
}

TavixConnectClient* GetConnectClient()
{
    return s_ConnectClient.Get();
}

TavixConnectClient* PeekConnectClient()
{
    return s_ConnectClient.Peek();
}

void InstallConnectClientHook()
{
    SetConnectClientHook([] { GetConnectClient(); });
    // The client only moves with the session service: asking for it here also keeps its holder (and
    // so its creation at initialisation) in every program that installs the hook.
    GetConnectService();
}
} // namespace TavixEngine::Connect
