/*
 * Ties a service's folder, worker queue, event producer, dispatcher and downloads into one
 * lifetime. Initialize builds the folder and starts the worker before connecting producer and
 * dispatcher; Uninitialize takes them down so that the worker has ended before the shared read
 * buffer is freed. Update drives downloads, the producer's timer and the dispatcher. Event calls
 * are passed on to the producer or dispatcher, while file calls work on names inside the service
 * folder.
 */
#include "Runtime/Services/CloudWebService/CloudServiceHandler.h"

#include <cstdio>

#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Services/CloudWebService/RestDownloader.h"
#include "Runtime/Services/CloudWebServicesManager.h"

namespace TavixEngine::CloudWebService
{
namespace
{
constexpr const char* kTypeNames[kCloudServiceTypeCount] = {"UnknownType", "Analytics", "Editor"};
constexpr char kSeparator = '/';
constexpr int kReadBufferAlignment = 16;
constexpr const char* kEntityTagHeader = "ETag";
constexpr const char* kIfNoneMatchHeader = "If-None-Match";
// A replaced file is written beside its name first.
constexpr const char* kNewFileSuffix = ".new";
} // namespace

// The asynchronous read's own record: the job never needs more of the handler than this, and the
// handler's uninitialisation stops the scheduler (which runs what is queued) before it is freed, so
// the job always meets a live handler, initialised or not.
struct CloudServiceHandler::ReadRequest
{
    core::string name;
    CloudServiceHandler* handler;
    // The one reference belongs to the scheduled job, which frees the request when it drops it.
    std::atomic<int32_t> refCount{1};
};

const char* CloudServiceTypeName(int32_t type)
{
    return type >= 0 && type < kCloudServiceTypeCount ? kTypeNames[type] : kTypeNames[kCloudServiceUnknownType];
}

CloudServiceHandler::CloudServiceHandler() : m_TypeName(CloudServiceTypeName(kCloudServiceUnknownType)), m_Dispatcher(&m_Client)
{
}

CloudServiceHandler::~CloudServiceHandler()
{
    Uninitialize();
}

void CloudServiceHandler::SetType(int32_t type)
{
    m_Type = type;
    m_TypeName = CloudServiceTypeName(type);
}

void CloudServiceHandler::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The destructor calls Uninitialize again, which then returns at once because m_Initialized is
    // already 0.
    Uninitialize();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->ForgetHandler(this);
    CloudServiceHandler* self = this;
    TAVIX_DELETE(self, MemoryLabel::CloudService);
}

bool CloudServiceHandler::Initialize(const core::string& name, uint32_t flags)
{
    if (IsInitialized())
        return false;
    m_Name = name;
    core::string base = GetPersistentDataPath();
    if (base.empty())
        base = GetLibraryDataPath();
    // With base "/data", name "game" and type Analytics this is "/data/Tavix/game/Analytics". The
    // type name is read here, so SetType has to come before Initialize to affect the folder.
    m_ServiceFolder = Format("%s%c%s%c%s%c%s", base.c_str(), kSeparator, kRootFolderName, kSeparator, name.c_str(), kSeparator,
                             m_TypeName.c_str());
    if ((flags & kWipeServiceFolder) != 0 && DirectoryExists(m_ServiceFolder))
        DeleteAtPath(m_ServiceFolder.c_str(), true);
    m_ArchiveFolder = JoinPath(m_ServiceFolder, kArchiveFolderName);
    if ((flags & kWipeArchive) != 0 && DirectoryExists(m_ArchiveFolder))
        DeleteAtPath(m_ArchiveFolder.c_str(), true);
    // Also recreates the folder after either wipe above.
    if (!DirectoryExists(m_ArchiveFolder))
        CreateDirectoryWithParents(m_ArchiveFolder);

    // Started before the producer and dispatcher get the scheduler, because ScheduleJob refuses
    // jobs while there is no queue.
    m_Scheduler.Start();
    m_ReadBuffer = static_cast<char*>(MemAlloc(kReadBufferSize, kReadBufferAlignment, MemoryLabel::CloudService,
                                               kAllocateOptionNone, "CloudService", __LINE__));
    m_Producer.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler);
    m_Producer.SetListener(&m_Dispatcher);

    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->AddToUpdateList(this);
    // Set last, so the file and download calls refuse work until everything above is in place.
    m_Initialized.store(1);
    return true;
}

void CloudServiceHandler::Uninitialize()
{
    if (!IsInitialized())
        return;
    // Cleared before anything is taken down, so reads still waiting in the queue end without
    // touching files or calling the listener.
    m_Initialized.store(0);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->RemoveFromUpdateList(this);
    m_Producer.Uninitialize();
    m_Dispatcher.Uninitialize();
    // Runs every job still queued (an asynchronous read finds the handler uninitialised) and joins.
    m_Scheduler.Stop();
    // The dispatcher's jobs load archived containers through this buffer, so it can go only after
    // Stop has joined the worker.
    MemFree(m_ReadBuffer, MemoryLabel::CloudService);
    m_ReadBuffer = nullptr;
    // Downloads that have not finished are dropped without a call to the listener.
    for (WebFileDownloader* download : m_Downloads)
        TAVIX_DELETE(download, MemoryLabel::CloudService);
    m_Downloads.clear();
}

bool CloudServiceHandler::StartSession(const core::string& header, int32_t maximumEventsPerContainer, int32_t containerTimeoutSeconds)
{
    return m_Producer.Start(header, maximumEventsPerContainer, containerTimeoutSeconds);
}

bool CloudServiceHandler::PauseSession(bool flush)
{
    return m_Producer.Suspend(flush);
}

bool CloudServiceHandler::StopSession()
{
    return m_Producer.Stop();
}

bool CloudServiceHandler::QueueEvent(EventRecord* event)
{
    return m_Producer.QueueEvent(event);
}

void CloudServiceHandler::FlushEvents()
{
    // Queues a new look at the archive on the worker; it does nothing while a container is already
    // being sent.
    m_Dispatcher.DispatchAsync();
    m_Producer.FlushAsync();
}

bool CloudServiceHandler::PauseDispatch()
{
    return m_Dispatcher.Pause();
}

void CloudServiceHandler::ResetRetryBackoff()
{
    m_Dispatcher.ResetRetryBackoff();
}

bool CloudServiceHandler::SetDispatchConfig(const DispatchConfig& settings, const WWWRestHeaderMap& extraHeaders)
{
    m_DispatchConfig = settings;
    // A dispatcher already running would not set its own headers again: they stay unless the extra
    // headers replace them, or every later request would go out without its content type.
    WWWRestHeaderMap headers = extraHeaders;
    for (const char* name : DataDispatcher::kOwnRequestHeaders)
        if (const core::string* value = m_Client.GetRequestHeader(name); value != nullptr && headers.count(name) == 0)
            headers[name] = *value;
    m_Client.SetRequestHeaders(headers);
    return m_Dispatcher.Start(&m_DispatchConfig);
}

core::string CloudServiceHandler::PathOf(const core::string& name) const
{
    return JoinPath(m_ServiceFolder, name);
}

bool CloudServiceHandler::DownloadFile(const core::string& name, const core::string& url, const WWWRestHeaderMap& headers)
{
    if (!IsInitialized())
        return false;
    WebFileDownloader* download = TAVIX_NEW(WebFileDownloader, MemoryLabel::CloudService);
    WWWRestClient& client = download->GetRestClient();
    client.SetUrl(url);
    // Without a target file nothing is queued, and the download is freed here because the list
    // never owned it.
    if (!download->SetFilePath(PathOf(name)))
    {
        TAVIX_DELETE(download, MemoryLabel::CloudService);
        return false;
    }
    download->SetName(name);
    for (const auto& [header, value] : headers)
        client.SetRequestHeader(header, value);
    m_Downloads.push_back(download);
    // A size of 1 means no other download is running, so this one starts now. Later ones are
    // started by PollDownloads when their turn comes.
    if (m_Downloads.size() == 1)
        client.SendGet();
    return true;
}

void CloudServiceHandler::PollDownloads()
{
    if (m_Downloads.empty())
        return;
    WebFileDownloader* download = m_Downloads.front();
    WWWRestClient& client = download->GetRestClient();
    client.Poll();
    if (!download->IsDone())
        return;

    // Stays true when either tag is missing; a response without an "ETag" also hands the listener
    // an empty tag.
    bool changed = true;
    core::string entityTag;
    if (const core::string* received = client.GetResponseHeader(kEntityTagHeader))
    {
        entityTag = WithoutLineEnd(*received);
        if (const core::string* sent = client.GetRequestHeader(kIfNoneMatchHeader))
            changed = *sent != entityTag;
    }
    // Called while the finished download is still in the list, as its name and client are used
    // here. A DownloadFile from inside the callback thus sees a size of at least 2 and does not
    // send; the code below starts it when it becomes the first.
    if (ICloudServiceHandlerListener* listener = m_Listener.load())
        listener->OnFileDownloaded(download->GetName(), entityTag, changed, client.GetStatusCode());

    m_Downloads.erase(m_Downloads.begin());
    TAVIX_DELETE(download, MemoryLabel::CloudService);
    if (!m_Downloads.empty())
        m_Downloads.front()->GetRestClient().SendGet();
}

bool CloudServiceHandler::WriteFile(const core::string& name, const void* bytes, uint64_t length)
{
    if (!IsInitialized())
        return false;
    const core::string path = PathOf(name);
    const core::string newPath = path + kNewFileSuffix;
    // A new file an interrupted write left behind must not become the file.
    if (FileExists(newPath))
        DeleteAtPath(newPath.c_str(), false);
    bool written = false;
    {
        RestFileDownloader writer;
        if (writer.SetFilePath(newPath))
        {
            // Empty content skips OnData, so 0 == 0 would pass even if no file was made; the
            // FileExists check below covers that case.
            const uint64_t taken = length > 0 ? writer.OnData(static_cast<const uint8_t*>(bytes), length) : 0;
            writer.OnSuccess(); // closes the file
            written = taken == length && (length > 0 || FileExists(newPath));
        }
    }
    // The writer's block has ended before the rename, and only a complete file takes over the
    // name. On failure the partial new file is removed.
    if (!written || std::rename(newPath.c_str(), path.c_str()) != 0)
    {
        if (FileExists(newPath))
            DeleteAtPath(newPath.c_str(), false);
        return false;
    }
    return true;
}

bool CloudServiceHandler::ReadFile(const core::string& name, core::string& out) const
{
    if (!IsInitialized())
        return false;
    // Read into a local first, so out keeps its earlier value when the file is missing or empty.
    core::string contents;
    if (!ReadTextFile(contents, PathOf(name)) || contents.empty())
        return false;
    out = std::move(contents);
    return true;
}

bool CloudServiceHandler::ReadFileAsync(const core::string& name)
{
    if (!IsInitialized())
        return false;
    ReadRequest* request = TAVIX_NEW(ReadRequest, MemoryLabel::CloudService);
    request->name = name;
    request->handler = this;
    // Once scheduled, the request belongs to the job, which may already have freed it; it must not
    // be used here afterwards. When refused, it is still ours to free.
    if (m_Scheduler.ScheduleJob(&ReadFileJob, request))
        return true;
    TAVIX_DELETE(request, MemoryLabel::CloudService);
    return false;
}

void CloudServiceHandler::ReadFileJob(void* userData)
{
    ReadRequest* request = static_cast<ReadRequest*>(userData);
    CloudServiceHandler* handler = request->handler;
    if (handler->IsInitialized())
    {
        core::string contents;
        // On failure contents stays empty, so the listener gets an empty text together with
        // success false.
        const bool success = handler->ReadFile(request->name, contents);
        if (ICloudServiceHandlerListener* listener = handler->m_Listener.load())
            listener->OnFileRead(request->name, contents, success);
    }
    // Reached on both paths, so the request is also freed when the handler was uninitialised
    // before the job ran.
    if (request->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(request, MemoryLabel::CloudService);
}

bool CloudServiceHandler::Update()
{
    // An editor handler leaves the update list on its first Update, even though it stays
    // initialised.
    if (!IsInitialized() || m_Type == kCloudServiceEditor)
        return true;
    PollDownloads();
    m_Producer.UpdateTimer();
    m_Dispatcher.Update();
    return false;
}
} // namespace TavixEngine::CloudWebService
