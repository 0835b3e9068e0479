/*
 * Sends stored events to the service, one container and one request at a time. A container comes
 * straight from the producer when it closes, or from the archive scan; BuildAndSend turns its
 * first events into a request, and the response leads to a timed retry or to OnRequestFinished,
 * which removes the sent events and continues. m_Current is the container in progress and m_Idle
 * tells whether a new one may start. Update polls and times retries, while scans, retries and
 * follow-ups run as scheduler jobs. m_ClientMutex guards the client and m_ConfigMutex the
 * settings.
 */
#include "Runtime/Services/CloudWebService/DataDispatcher.h"

#include <set>

#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Services/CloudWebService/CloudClock.h"
#include "Runtime/Services/CloudWebService/CloudJobScheduler.h"
#include "Runtime/Services/CloudWebService/RestClient.h"

namespace TavixEngine::CloudWebService
{
namespace
{
// The second pass reads the folder again, retrying failed deletions and seeing folders that
// appeared during the first.
constexpr int kArchivePasses = 2;

core::string Decimal(uint64_t value)
{
    return Format("%lu", static_cast<unsigned long>(value));
}

// The leading integer of a group marker ("2", "3|url"); 0 when it has none.
int32_t MarkerFormat(const core::string& marker)
{
    int32_t value = 0;
    // The bound is checked before each multiplication, so the value stays at or below 999999 and
    // cannot overflow. "3|url" gives 3.
    for (size_t i = 0; i < marker.size() && marker[i] >= '0' && marker[i] <= '9' && value < 100000; ++i)
        value = value * 10 + (marker[i] - '0');
    return value;
}
} // namespace

DataDispatcher::DataDispatcher(IRestClient* client) : m_Client(client)
{
    m_Downloader.SetListener(this);
}

DataDispatcher::~DataDispatcher()
{
    // The client is not owned and still points at m_Downloader, which is about to be destroyed.
    Mutex::AutoLock lock(m_ClientMutex);
    m_Client->SetDownloader(nullptr);
}

bool DataDispatcher::IsActive() const
{
    const int32_t state = m_State.load();
    return state == kRunning || state == kRunningToo;
}

DispatchConfig DataDispatcher::CopyConfig() const
{
    Mutex::AutoLock lock(m_ConfigMutex);
    return m_Config;
}

bool DataDispatcher::IsExpired(uint32_t creationTime, int64_t now) const
{
    int32_t expiry = 0;
    {
        Mutex::AutoLock lock(m_ConfigMutex);
        if (m_HasConfig)
            expiry = m_Config.archiveExpirySeconds;
    }
    // An expiry of 0 turns this off, and a creation time of 0 or in the future never counts as
    // expired. With expiry 3600 and creation at 1000, 4599 is still in time and 4600 is expired.
    return expiry != 0 && creationTime > 0 && creationTime <= now && now - creationTime >= expiry;
}

bool DataDispatcher::Initialize(const core::string& archivePath, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kNotInitialized)
        return false;
    // Buffer and scheduler are borrowed and must outlive the jobs that use them.
    m_Buffer = buffer;
    m_BufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_Current = nullptr;
    m_Loader.Clear();
    m_LiveFolder.clear();
    m_ArchivePath = archivePath;
    m_Loader.SetArchivePath(archivePath);
    {
        Mutex::AutoLock lock(m_ClientMutex);
        m_Client->SetDownloader(&m_Downloader);
    }
    // Nothing is sent until Start moves the state on from paused.
    m_State.store(kPaused);
    return true;
}

bool DataDispatcher::Uninitialize()
{
    if (m_State.load() == kNotInitialized)
        return false;
    // Only the state changes; jobs that run later see an inactive dispatcher and start no new
    // request.
    m_State.store(kNotInitialized);
    return true;
}

bool DataDispatcher::Start(const DispatchConfig* config)
{
    const int32_t state = m_State.load();
    if (state == kNotInitialized)
        return false;
    if (config != nullptr)
    {
        // A running dispatcher takes new settings too: its next request uses them.
        Mutex::AutoLock lock(m_ConfigMutex);
        m_Config = *config;
        m_HasConfig = true;
    }
    if (state == kRunning)
        return true;
    {
        Mutex::AutoLock lock(m_ClientMutex);
        m_Client->SetRequestHeader("Accept", "*/*");
        m_Client->SetRequestHeader("Content-Type", "application/json");
    }
    m_State.store(kRunning);
    // After a pause m_Current may still hold a container. Its request or retry wait goes on from
    // Update, so no scan is needed.
    if (m_Current == nullptr)
        Schedule(&DispatchNextJob);
    return true;
}

bool DataDispatcher::Pause()
{
    if (!IsActive())
        return false;
    m_State.store(kPaused);
    return true;
}

void DataDispatcher::DispatchAsync()
{
    Schedule(&DispatchNextJob);
}

void DataDispatcher::ResetRetryBackoff()
{
    m_RetryIndex = 0;
    if (m_RetryWait.load() != 0)
    {
        Mutex::AutoLock lock(m_ConfigMutex);
        // The wait still counts from the last failure. If that was 20 s ago and the first interval
        // is 10, the retry is due at the next Update.
        m_RetryWait.store(!m_HasConfig || m_Config.retryIntervals.empty() ? kDefaultRetrySeconds : m_Config.retryIntervals[0]);
    }
}

void DataDispatcher::Update()
{
    if (m_State.load() != kRunning)
        return;
    {
        Mutex::AutoLock lock(m_ClientMutex);
        if (m_Client->IsReady())
            m_Client->Poll();
    }
    const int32_t wait = m_RetryWait.load();
    if (wait != 0 && CloudNowSeconds() - m_FailureTime.load() >= wait)
    {
        // Cleared before scheduling, or the following updates would queue the same retry again.
        m_RetryWait.store(0);
        Schedule(&RetryNowJob);
    }
}

void DataDispatcher::Schedule(void (*job)(void*))
{
    // Does nothing before Initialize has supplied a scheduler.
    if (m_Scheduler != nullptr)
        m_Scheduler->ScheduleJob(job, this);
}

void DataDispatcher::OnContainerStarted(SessionContainer* container)
{
    // Remembers the folder still being filled, so that the archive scan stops when it reaches it.
    m_LiveFolder = container->GetFolderName();
}

void DataDispatcher::OnContainerClosed(SessionContainer* container)
{
    m_LiveFolder.clear();
    // When idle, the closed container is sent directly from memory. Otherwise it is left to a
    // later scan, which no longer stops at its folder.
    if (m_Idle.load())
        StartDispatch(container);
}

void DataDispatcher::OnRestDownloadDone(RestDownloader* downloader)
{
    if (!IsActive())
        return;
    // Called from inside Poll, which holds the client lock.
    const int32_t status = m_Client->GetStatusCode();
    const bool clientError = status >= kFirstClientError && status <= kLastClientError;
    if (downloader->IsFailed() && !clientError)
    {
        const std::vector<int32_t> intervals = CopyConfig().retryIntervals;
        // The index stops at the last interval, so further failures keep waiting that long.
        if (m_RetryIndex + 1 < intervals.size())
            ++m_RetryIndex;
        m_FailureTime.store(static_cast<int32_t>(CloudNowSeconds()));
        m_RetryWait.store(intervals.empty() ? kDefaultRetrySeconds : intervals[m_RetryIndex]);
        return;
    }
    // Delivered, or refused in a way that sending again will not mend.
    m_RetryWait.store(0);
    m_RetryIndex = 0;
    // The follow-up needs the client lock and works on container files, so it runs as a job
    // instead of inside Poll.
    Schedule(&RequestFinishedJob);
}

bool DataDispatcher::StartDispatch(SessionContainer* container)
{
    if (!IsActive())
        return false;
    m_Idle.store(false);
    container->SetInUse(true);
    container->SetHeld(true);
    m_Current = container;
    // 0 means the container held no events: its folder is deleted, and false tells that nothing
    // was sent.
    if (BuildAndSend(container) != 0)
        return true;
    container->DeleteFolder(container->GetFolderName());
    DropCurrent(container);
    return false;
}

void DataDispatcher::DropCurrent(SessionContainer* container)
{
    container->Clear();
    m_Current = nullptr;
    m_Idle.store(true);
}

uint64_t DataDispatcher::BuildAndSend(SessionContainer* container)
{
    const DispatchConfig config = CopyConfig();
    uint64_t count = container->GetEventCount();
    // A maximum of 0 means no limit. With 100 and 250 events the container goes out as 100, 100
    // and 50, as OnRequestFinished builds again after each removal.
    if (config.maximumEventsPerRequest != 0 && static_cast<uint64_t>(config.maximumEventsPerRequest) < count)
        count = static_cast<uint64_t>(config.maximumEventsPerRequest);
    m_EventsInRequest = count;
    if (count == 0)
        return 0;

    int32_t format = config.format;
    // A marker on the container overrides the configured format.
    const core::string& marker = container->GetGroupMarker();
    if (!marker.empty())
        format = MarkerFormat(marker);

    core::string url;
    size_t events = 0;
    size_t flagged = 0;
    if (format == DispatchConfig::kRawEvent)
    {
        // "3|u" gives "u"; a marker without a bar, or with nothing after it, is used whole. The
        // count check above guarantees that there is a first event.
        const size_t bar = marker.find('|');
        url = bar == core::string::npos || bar + 1 >= marker.size() ? marker : marker.substr(bar + 1);
        const EventRecord* first = container->GetEvents().front();
        m_RequestBody = first->GetJson();
        // A raw request carries a single event, so only that one may be removed afterwards.
        m_EventsInRequest = 1;
        m_FlaggedInRequest = (first->GetFlags() & kEventFlagSendNow) != 0 ? 1 : 0;
    }
    else
    {
        if (format == DispatchConfig::kObjectBody)
        {
            url = config.eventsUrl;
            m_RequestBody = container->BuildObjectBody(count, config.headerKey, config.eventsKey, &events, &flagged);
        }
        else
        {
            url = config.newEventsUrl;
            m_RequestBody = container->BuildLinesBody(count, config.commonKey, &events, &flagged);
        }
        m_FlaggedInRequest = flagged;
    }
    {
        Mutex::AutoLock lock(m_ClientMutex);
        m_Client->SetUrl(url);
    }
    SetHeadersAndBody();

    ++m_ContinuousCount;
    const int32_t maximum = config.maximumContinuousRequests;
    // With a maximum of 5, the sixth request in a row waits for the pause and counts as the first
    // of the next run. Its body and headers are already set, so the retry only has to send.
    if (maximum != 0 && m_ContinuousCount > static_cast<uint32_t>(maximum) && config.continuousPauseSeconds != 0)
    {
        // Held back: RetryNow sends it once the pause is over.
        m_ContinuousCount = 1;
        m_FailureTime.store(static_cast<int32_t>(CloudNowSeconds()));
        m_RetryWait.store(config.continuousPauseSeconds);
    }
    else
        Send();
    return m_EventsInRequest;
}

void DataDispatcher::SetHeadersAndBody()
{
    // Send raises this first, so the first attempt of each body reports 1.
    m_RetryCount = 0;
    Hash128 hash;
    SpookyHash::Hash128(m_RequestBody.data(), m_RequestBody.size(), &hash.u64[0], &hash.u64[1]);
    Mutex::AutoLock lock(m_ClientMutex);
    m_Client->SetRequestHeader("event_count", Decimal(m_EventsInRequest));
    m_Client->SetBody(m_RequestBody.data(), m_RequestBody.size());
    // Derived from the body alone, so retries of the same body carry the same id.
    m_Client->SetRequestHeader("data_block_id", Hash128ToHex(hash));
    m_Client->SetRequestHeader("expired_session_dropped", Decimal(m_ExpiredDropped));
    // The header now carries the drops so far; the next request reports only newer ones.
    m_ExpiredDropped = 0;
}

void DataDispatcher::Send()
{
    ++m_RetryCount;
    Mutex::AutoLock lock(m_ClientMutex);
    m_Client->SetRequestHeader("data_retry_count", Decimal(m_RetryCount));
    m_Client->SetRequestHeader("continuous_request", Decimal(m_ContinuousCount));
    m_Client->SendPost();
}

bool DataDispatcher::FinishContainer(SessionContainer* container)
{
    const core::string folder = container->GetFolderName();
    if (container->DeleteFolder(folder))
    {
        DropCurrent(container);
        return true;
    }
    // Its events went out already: mark it so that no later scan sends them again, and report it once.
    container->MarkSent(folder);
    m_Undeletable[folder] = 1;
    const DispatchConfig config = CopyConfig();
    m_RequestBody = container->BuildDeleteFailedBody(config.headerKey, config.eventsKey);
    m_EventsInRequest = 1;
    m_FlaggedInRequest = 0;
    // The report's body had to be built before this clears the container. With m_Current null, the
    // report's completion skips event removal and goes on to DispatchNext.
    DropCurrent(container);
    SetHeadersAndBody();
    Send();
    // Tells the caller not to dispatch, because the report just sent has taken the client.
    return false;
}

SessionContainer* DataDispatcher::FindNextArchived()
{
    const int64_t now = CloudNowSeconds();
    for (int pass = 0; pass < kArchivePasses; ++pass)
    {
        std::set<core::string> entries;
        GetFolderContentsAtPath(m_ArchivePath, entries, kFolderNamesFullPaths, core::string());
        if (entries.empty())
            return nullptr;
        for (const core::string& entry : entries)
        {
            const core::string name = GetLastPathComponent(entry);
            // The set is walked in path order, so entries sorted after the live folder wait until
            // it closes.
            if (!m_LiveFolder.empty() && name == m_LiveFolder)
                return nullptr;
            auto undeletable = m_Undeletable.find(name);
            // A folder that could not be deleted before is never loaded again, only offered for
            // deletion.
            if (undeletable == m_Undeletable.end())
            {
                uint64_t id = 0;
                // A name without leading digits is unreadable: deleted below.
                if (SessionContainer::ParseDataBlockId(name, id))
                {
                    const uint32_t creationTime = static_cast<uint32_t>(id / SessionContainer::kIdTimeFactor);
                    if (IsExpired(creationTime, now))
                        ++m_ExpiredDropped;
                    else if (!m_Loader.IsMarkedSent(name))
                    {
                        m_Loader.Clear();
                        if (m_Loader.Load(name, m_Buffer, m_BufferSize))
                            return &m_Loader;
                        m_Loader.Clear();
                    }
                }
            }
            // Reached by folders that are expired, marked sent, unreadable or undeletable earlier.
            // The map counts failed attempts and forgets the name once deletion works.
            if (!m_Loader.DeleteFolder(name))
            {
                if (undeletable == m_Undeletable.end())
                    m_Undeletable[name] = 1;
                else
                    ++undeletable->second;
            }
            else if (undeletable != m_Undeletable.end())
                m_Undeletable.erase(undeletable);
        }
    }
    return nullptr;
}

void DataDispatcher::DispatchNext()
{
    // StartDispatch leaves m_Current null for a container without events, so the loop moves on to
    // the next one.
    while (m_Current == nullptr)
    {
        SessionContainer* next = IsActive() ? FindNextArchived() : nullptr;
        if (next == nullptr)
        {
            m_Idle.store(true);
            // An empty archive ends the run of continuous requests.
            m_ContinuousCount = 0;
            return;
        }
        StartDispatch(next);
    }
}

void DataDispatcher::RetryNow()
{
    SessionContainer* container = m_Current;
    if (container == nullptr || !IsActive())
        return;
    // The container may have expired while waiting. It is then removed unsent, and the next one
    // starts here only if no delete report went out.
    if (IsExpired(container->GetCreationTime(), CloudNowSeconds()))
    {
        ++m_ExpiredDropped;
        if (FinishContainer(container))
            DispatchNext();
        return;
    }
    Send();
}

void DataDispatcher::OnRequestFinished()
{
    if (SessionContainer* container = m_Current)
    {
        // Requests are built from the front of the container, so removing the same number drops
        // what this one carried.
        container->RemoveFirstEvents(m_EventsInRequest);
        // Paused meanwhile: a dirty container is saved with its remaining events, so a later scan
        // does not send the finished ones again, or is deleted when none remain.
        if (!IsActive())
        {
            if (container->IsDirty())
            {
                if (container->GetEventCount() == 0)
                    container->DeleteFolder(container->GetFolderName());
                else
                    container->Save();
            }
            DropCurrent(container);
            return;
        }
        // Events left over go out in another request before the container is finished.
        if (BuildAndSend(container) != 0)
            return;
        if (!FinishContainer(container))
            return;
    }
    DispatchNext();
}

void DataDispatcher::DispatchNextJob(void* userData)
{
    // Schedule passes this as the job's data, which makes the cast back valid here and in the two
    // jobs below.
    static_cast<DataDispatcher*>(userData)->DispatchNext();
}

void DataDispatcher::RetryNowJob(void* userData)
{
    static_cast<DataDispatcher*>(userData)->RetryNow();
}

void DataDispatcher::RequestFinishedJob(void* userData)
{
    static_cast<DataDispatcher*>(userData)->OnRequestFinished();
}
} // namespace TavixEngine::CloudWebService
