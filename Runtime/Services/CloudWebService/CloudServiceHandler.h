#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Services/CloudWebService/CloudJobScheduler.h"
#include "Runtime/Services/CloudWebService/DataDispatcher.h"
#include "Runtime/Services/CloudWebService/DataProducer.h"
#include "Runtime/Services/CloudWebService/RestClient.h"

namespace TavixEngine::CloudWebService
{
class EventRecord;
class WebFileDownloader;

enum CloudServiceType : int32_t
{
    kCloudServiceUnknownType = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2, // never updated
    kCloudServiceTypeCount = 3,
};

// The folder name of a service type; "UnknownType" outside the table.
const char* CloudServiceTypeName(int32_t type);

class ICloudServiceHandlerListener
{
public:
    // Main thread, once per requested download. changed is false only when the response's "ETag"
    // equals the request's "If-None-Match".
    virtual void OnFileDownloaded(const core::string& name, const core::string& entityTag, bool changed, int32_t statusCode) = 0;
    // The scheduler's worker.
    virtual void OnFileRead(const core::string& name, const core::string& contents, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

// Everything one cloud service needs on the device: its folder under the persistent data path, its
// scheduler, the producer and dispatcher of its events with their client, its file downloads (one at
// a time, in order of request) and small files in its folder. Made by CloudWebServicesManager,
// reference counted; the last Release uninitialises and frees it. Main thread unless stated.
class CloudServiceHandler
{
public:
    enum InitializeFlags : uint32_t
    {
        kWipeArchive = 1,       // delete the archived events first
        kWipeServiceFolder = 2, // delete the whole service folder first
    };
    static constexpr size_t kReadBufferSize = 2048;
    static constexpr const char* kRootFolderName = "Tavix";
    static constexpr const char* kArchiveFolderName = "ArchivedEvents";

    CloudServiceHandler();
    ~CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener.store(listener); }
    void SetType(int32_t type);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At 0: uninitialised, removed from the manager and freed.
    void Release();

    // False when already initialised.
    bool Initialize(const core::string& name, uint32_t flags);

    bool StartSession(const core::string& header, int32_t maximumEventsPerContainer, int32_t containerTimeoutSeconds);
    bool PauseSession(bool flush);
    bool StopSession();
    bool QueueEvent(EventRecord* event);
    void FlushEvents();
    bool PauseDispatch();
    void ResetRetryBackoff();
    // Copies settings, replaces the client's request headers by extraHeaders and starts dispatching.
    bool SetDispatchConfig(const DispatchConfig& settings, const WWWRestHeaderMap& extraHeaders);

    // A GET of url into the service folder's file name, after the downloads queued before it.
    bool DownloadFile(const core::string& name, const core::string& url, const WWWRestHeaderMap& headers);
    // Replaces the service folder's file name: the bytes go to a new file that then takes the old
    // one's place, so a write that fails leaves the earlier file as it was. Caller's thread.
    bool WriteFile(const core::string& name, const void* bytes, uint64_t length);
    bool WriteFile(const core::string& name, const core::string& text) { return WriteFile(name, text.data(), text.size()); }
    // False when missing or empty. Caller's thread.
    bool ReadFile(const core::string& name, core::string& out) const;
    // Reads on the scheduler's worker and tells the listener's OnFileRead.
    bool ReadFileAsync(const core::string& name);

    // Once per frame: true when the handler should leave the update list.
    bool Update();

    bool IsInitialized() const { return m_Initialized.load() != 0; }
    int32_t GetType() const { return m_Type; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetTypeName() const { return m_TypeName; }
    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    int32_t GetRefCount() const { return m_RefCount.load(); }
    size_t GetDownloadCount() const { return m_Downloads.size(); }
    const DispatchConfig& GetDispatchConfig() const { return m_DispatchConfig; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    DataProducer& GetProducer() { return m_Producer; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    WWWRestClient& GetClient() { return m_Client; }

private:
    struct ReadRequest;
    static void ReadFileJob(void* request);
    void Uninitialize();
    void PollDownloads();
    core::string PathOf(const core::string& name) const;

    int32_t m_Type = kCloudServiceUnknownType;
    core::string m_Name;
    core::string m_TypeName;
    core::string m_ServiceFolder;
    core::string m_ArchiveFolder;
    DispatchConfig m_DispatchConfig;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    // Built before the dispatcher, which keeps a pointer to it.
    WWWRestClient m_Client;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    // Read by the asynchronous read on the worker; cleared first when uninitialising.
    std::atomic<int32_t> m_Initialized{0};
    std::atomic<int32_t> m_RefCount{1};
    std::vector<WebFileDownloader*> m_Downloads; // only the first is running
    std::atomic<ICloudServiceHandlerListener*> m_Listener{nullptr};
};
} // namespace TavixEngine::CloudWebService
