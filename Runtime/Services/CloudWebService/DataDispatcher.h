#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Services/CloudWebService/DataProducer.h"
#include "Runtime/Services/CloudWebService/RestDownloader.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"

namespace TavixEngine::CloudWebService
{
class ICloudJobScheduler;
class IRestClient;

// How a cloud service sends its events.
struct DispatchConfig
{
    enum Format : int32_t
    {
        kObjectBody = 1, // to the events URL
        kLinesBody = 2,  // to the new events URL
        kRawEvent = 3,   // only through a container's marker
    };

    int32_t format = kObjectBody;
    int32_t maximumEventsPerRequest = 1;        // 0: no limit
    int32_t archiveExpirySeconds = 2592000;     // 30 days; 0: never
    int32_t maximumContinuousRequests = 20;     // 0: no limit
    int32_t continuousPauseSeconds = 60;        // 0: no pause
    core::string headerKey = "header";
    core::string commonKey = "common";
    core::string eventsKey = "events";
    core::string eventsUrl;
    core::string newEventsUrl;
    std::vector<int32_t> retryIntervals;       // seconds; the last one repeats
};

// Sends a cloud service's events: closed containers straight from the producer while idle, else
// archived session folders one after another; deletes each folder once its events are delivered.
// Container, disk and body work runs as jobs on the service's scheduler; Start, Pause, Update and
// the end of a transfer run on the main thread.
class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kNotInitialized = 0,
        kRunning = 1,
        kRunningToo = 2, // treated as running; nothing sets it
        kPaused = 3,
    };
    static constexpr int32_t kDefaultRetrySeconds = 60;
    // The request headers Start sets on the client when it was not running yet.
    static constexpr const char* kOwnRequestHeaders[] = {"Accept", "Content-Type"};
    static constexpr int32_t kFirstClientError = 400;
    static constexpr int32_t kLastClientError = 499;

    // The client outlives the dispatcher.
    explicit DataDispatcher(IRestClient* client);
    // Takes its embedded downloader back from the client.
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Initialize(const core::string& archivePath, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler);
    bool Uninitialize();
    bool Start(const DispatchConfig* config);
    bool Pause();
    void DispatchAsync();
    void ResetRetryBackoff();
    void Update();

    void OnContainerStarted(SessionContainer* container) override;
    void OnContainerClosed(SessionContainer* container) override;
    void OnRestDownloadDone(RestDownloader* downloader) override;

    int32_t GetState() const { return m_State.load(); }
    bool IsIdle() const { return m_Idle.load(); }
    int32_t GetRetryWait() const { return m_RetryWait.load(); }
    const std::map<core::string, int32_t>& GetUndeletableFolders() const { return m_Undeletable; }

private:
    bool IsActive() const;
    bool IsExpired(uint32_t creationTime, int64_t now) const;
    bool StartDispatch(SessionContainer* container);
    uint64_t BuildAndSend(SessionContainer* container);
    void SetHeadersAndBody();
    void Send();
    bool FinishContainer(SessionContainer* container);
    void DropCurrent(SessionContainer* container);
    SessionContainer* FindNextArchived();
    void DispatchNext();
    void RetryNow();
    void OnRequestFinished();
    void Schedule(void (*job)(void*));

    static void DispatchNextJob(void* userData);
    static void RetryNowJob(void* userData);
    static void RequestFinishedJob(void* userData);

    std::atomic<int32_t> m_State{kNotInitialized};
    // A copy of the handler's settings: the job thread reads them while the main thread may hand over
    // new ones (a configuration fetched while events are in flight), so both sides go through the lock.
    DispatchConfig CopyConfig() const;
    mutable Mutex m_ConfigMutex;
    DispatchConfig m_Config;
    bool m_HasConfig = false;
    core::string m_ArchivePath;
    ICloudJobScheduler* m_Scheduler = nullptr;
    core::string m_LiveFolder;
    std::atomic<bool> m_Idle{true};
    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    uint64_t m_EventsInRequest = 0;
    uint64_t m_FlaggedInRequest = 0;
    uint32_t m_RetryCount = 0;
    uint64_t m_RetryIndex = 0;
    std::atomic<int32_t> m_FailureTime{0};
    std::atomic<int32_t> m_RetryWait{0};
    uint32_t m_ContinuousCount = 0;
    uint32_t m_ExpiredDropped = 0;
    IRestClient* m_Client;
    // Update polls the client on the main thread while sends from the worker reset it and replace its
    // request: both hold this lock around their use of the client.
    Mutex m_ClientMutex;
    RestDownloader m_Downloader;
    core::string m_RequestBody;
    SessionContainer* m_Current = nullptr;
    SessionContainer m_Loader;
    std::map<core::string, int32_t> m_Undeletable;
};
} // namespace TavixEngine::CloudWebService
