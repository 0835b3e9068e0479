/*
 * Drives the cloud service handler through its manager, the player loop callback and a real HTTP
 * server on the loopback address, and checks the files it leaves in a temporary folder. Work is
 * split between frames, which the tests step by hand, and the scheduler's worker thread, so a test
 * runs frames until a condition holds or drains the scheduler before it looks at results. A
 * listener and the server record what reached them for comparison afterwards. Stopping the manager
 * and starting a new one on the same folder plays a restart.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Services/CloudWebService/CloudServiceHandler.h"
#include "Runtime/Services/CloudWebServicesManager.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Common/LoopbackHttpServer.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::CloudWebService;
using namespace CloudServiceTests;

namespace
{
// Registering from a namespace-scope initialiser puts the environment in place before the tests
// run. GoogleTest takes ownership of the pointer, so nothing here deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

constexpr const char* kConfigBody = R"({"connect":{"enabled":true}})";
// The inner quotes are part of the value, as HTTP entity tags are quoted strings, and the server
// below compares the header text whole.
constexpr const char* kConfigTag = "\"config-v1\"";

// What the handler told its listener, from either thread.
class RecordingListener : public ICloudServiceHandlerListener
{
public:
    struct Download
    {
        std::string name;
        std::string tag;
        bool changed;
        int32_t status;
        size_t requestsSeen; // the server's count when the listener heard of it
    };
    struct Read
    {
        std::string name;
        std::string contents;
        bool success;
    };

    // The server is optional; without one requestsSeen stays 0.
    explicit RecordingListener(const LoopbackHttpServer* server = nullptr) : m_Server(server) {}

    void OnFileDownloaded(const core::string& name, const core::string& tag, bool changed, int32_t status) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The request count is taken during the call itself. That is how a test can tell that the
        // second download had not reached the server when the first one was reported.
        m_Downloads.push_back({name.c_str(), tag.c_str(), changed, status, m_Server != nullptr ? m_Server->Requests().size() : 0});
    }
    void OnFileRead(const core::string& name, const core::string& contents, bool success) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The contents are copied by pointer and length, so a zero byte inside the file would not
        // cut them short.
        m_Reads.push_back({name.c_str(), std::string(contents.data(), contents.size()), success});
    }
    // Returns a copy made under the lock, so a test can walk through it while further reports
    // arrive on another thread.
    std::vector<Download> Downloads() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Downloads;
    }
    std::vector<Read> Reads() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Reads;
    }

private:
    const LoopbackHttpServer* m_Server;
    mutable std::mutex m_Mutex;
    std::vector<Download> m_Downloads;
    std::vector<Read> m_Reads;
};

// "/config" answers its body with an entity tag, or 304 with the same tag when the request names it;
// "/missing" 404; everything else (the events) 200.
std::unique_ptr<LoopbackHttpServer> StartConfigServer()
{
    // The lambda captures nothing and uses only constants with static lifetime, so the server can
    // outlive this function.
    return std::make_unique<LoopbackHttpServer>([](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Response response;
        if (request.target == "/config")
        {
            // The tag goes out with the 304 as well as with the body, since a download is expected
            // to count as unchanged when the tag that comes back equals the one sent.
            response.headers.push_back({"ETag", kConfigTag});
            // Header answers null for a name the request lacks, hence the pointer test before the
            // text is compared.
            const std::string* sent = request.Header("If-None-Match");
            if (sent != nullptr && *sent == kConfigTag)
            {
                response.status = 304;
                response.reason = "Not Modified";
            }
            else
                response.body = kConfigBody;
        }
        else if (request.target == "/missing")
        {
            response.status = 404;
            response.reason = "Not Found";
        }
        return response;
    });
}

// A manager in slot 20 with the persistent data path on a temporary folder; restartable.
class CloudServiceHandlerTest : public testing::Test
{
protected:
    // The data path is set before any handler is initialised, so that the service folder is made
    // inside the temporary folder.
    void SetUp() override
    {
        SetApplicationDataDirectories(m_Folder.Core(), core::string());
        StartManager();
    }
    // The manager goes first, while the folder and the clock still exist; those are members and
    // are destroyed only after TearDown. Clearing the paths keeps the next user of these global
    // settings away from a folder that is about to be removed.
    void TearDown() override
    {
        StopManager();
        SetApplicationDataDirectories(core::string(), core::string());
    }
    void StartManager()
    {
        m_Manager = NewObject<CloudWebServicesManager>();
        // The slot and m_Manager hold the same pointer and are set and cleared together.
        SetManagerBySlot(kCloudWebServicesManagerSlot, m_Manager);
    }
    void StopManager()
    {
        // Lets TearDown run after a test body that has already stopped the manager.
        if (m_Manager == nullptr)
            return;
        DestroyAndFreeObject(m_Manager);
        SetManagerBySlot(kCloudWebServicesManagerSlot, nullptr);
        m_Manager = nullptr;
    }
    // One player-loop frame of the cloud services.
    static void Frame() { GetPlayerLoopCallbacks().entries[kLoopCloudServices](); }
    // Initialize answers false on a handler that is already initialised, so a second call within
    // one test passes only after the last reference to the earlier handler was released.
    CloudServiceHandler* Analytics(uint32_t flags = 0)
    {
        CloudServiceHandler* handler = m_Manager->GetService(kCloudServiceAnalytics);
        EXPECT_TRUE(handler->Initialize("project", flags));
        return handler;
    }
    // The expected layout: the data path, "Tavix", the project name given to Initialize, then the
    // type name of the service.
    std::string ServiceFolder() const { return m_Folder.Path() + "/Tavix/project/Analytics"; }
    // Counts files and folders alike, so it serves for a loose file put in the archive as well as
    // for the container folders.
    size_t EntriesIn(const std::string& folder) const
    {
        std::set<core::string> entries;
        GetFolderContentsAtPath(core::string(folder.c_str()), entries, kFolderNamesFullPaths, core::string());
        return entries.size();
    }

    MovableClock m_Clock;
    TemporaryFolder m_Folder;
    CloudWebServicesManager* m_Manager = nullptr;
};
} // namespace

TEST_F(CloudServiceHandlerTest, ServicesAreMadeOnDemandOncePerKnownType)
{
    EXPECT_NE(GetPlayerLoopCallbacks().entries[kLoopCloudServices], nullptr);
    CloudServiceHandler* analytics = m_Manager->GetService(kCloudServiceAnalytics);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(m_Manager->GetService(kCloudServiceAnalytics), analytics);
    EXPECT_EQ(analytics->GetType(), kCloudServiceAnalytics);
    EXPECT_EQ(analytics->GetTypeName(), "Analytics");
    // Still 1 after two GetService calls: asking for a service adds no reference for the caller.
    EXPECT_EQ(analytics->GetRefCount(), 1);
    CloudServiceHandler* editor = m_Manager->GetService(kCloudServiceEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTypeName(), "Editor");
    // Types without a service answer null instead of making a handler, negative numbers included.
    for (int32_t type : {0, 3, 4, -1})
        EXPECT_EQ(m_Manager->GetService(type), nullptr) << type;
}

TEST_F(CloudServiceHandlerTest, TheManagerStoresNothingOfItsOwn)
{
    // A live service exists while the manager is serialised, so the empty stream shows that
    // services leave no trace in it.
    m_Manager->GetService(kCloudServiceAnalytics);
    EXPECT_TRUE(StreamBytesOf(*m_Manager).empty());
    const TypeTree tree = TypeTreeOf(*m_Manager);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_TRUE(tree.Root().FirstChild().IsNull());
}

TEST_F(CloudServiceHandlerTest, FoldersAndTheFlagsThatWipeThem)
{
    struct Case
    {
        uint32_t flags;
        bool valuesKept;
        bool archiveKept;
    };
    // The archive lies inside the service folder, so wiping the service folder takes the values
    // and the archive, while wiping the archive spares the values.
    const Case cases[] = {{0, true, true}, {CloudServiceHandler::kWipeArchive, true, false},
                          {CloudServiceHandler::kWipeServiceFolder, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        CloudServiceHandler* first = Analytics();
        EXPECT_EQ(std::string(first->GetServiceFolder().c_str()), ServiceFolder());
        EXPECT_EQ(std::string(first->GetArchiveFolder().c_str()), ServiceFolder() + "/ArchivedEvents");
        EXPECT_TRUE(DirectoryExists(first->GetArchiveFolder()));
        EXPECT_FALSE(first->Initialize("project", 0)); // already initialised
        ASSERT_TRUE(first->WriteFile("values", std::string("{}").c_str()));
        ASSERT_TRUE(WriteWhole(ServiceFolder() + "/ArchivedEvents/kept", "x"));
        // Drops the only reference, so that the next Analytics call gets a handler that can be
        // initialised again. The files stay on disk for it to find.
        first->Release();

        CloudServiceHandler* second = Analytics(c.flags);
        EXPECT_EQ(FileExists(core::string((ServiceFolder() + "/values").c_str())), c.valuesKept);
        EXPECT_EQ(EntriesIn(ServiceFolder() + "/ArchivedEvents"), c.archiveKept ? 1u : 0u);
        // The archive folder is there again even after a wipe, so the count of 0 above means an
        // empty folder and not a missing one.
        EXPECT_TRUE(DirectoryExists(second->GetArchiveFolder()));
        second->Release();
    }
}

TEST_F(CloudServiceHandlerTest, WithoutAPersistentPathTheLibraryPathHoldsTheService)
{
    TemporaryFolder library;
    // Replaces the paths from SetUp before the handler is initialised. With the first path empty,
    // the second one is expected to carry the same layout.
    SetApplicationDataDirectories(core::string(), library.Core());
    CloudServiceHandler* handler = Analytics();
    EXPECT_EQ(std::string(handler->GetServiceFolder().c_str()), library.Path() + "/Tavix/project/Analytics");
}

TEST_F(CloudServiceHandlerTest, TheUpdateListHoldsInitialisedHandlersButNeverTheEditor)
{
    CloudServiceHandler* analytics = Analytics();
    CloudServiceHandler* editor = m_Manager->GetService(kCloudServiceEditor);
    ASSERT_TRUE(editor->Initialize("project", 0));
    // Both handlers joined the list when they were initialised. An Update that answers true takes
    // its handler off the list, so the editor leaves in the first frame and analytics stays.
    EXPECT_EQ(m_Manager->GetUpdateCount(), 2u);
    Frame();
    EXPECT_EQ(m_Manager->GetUpdateCount(), 1u); // the editor answered true
    Frame();
    EXPECT_EQ(m_Manager->GetUpdateCount(), 1u);

    // An extra reference taken and given back must change nothing; only the Release that brings
    // the count to zero shuts the handler down.
    analytics->AddRef();
    analytics->Release();
    EXPECT_TRUE(analytics->IsInitialized());
    analytics->Release(); // the last reference
    EXPECT_EQ(m_Manager->GetUpdateCount(), 0u);
    // The old pointer is not used after its last Release. Asking the manager again gives a handler
    // that starts over, uninitialised and with one reference.
    CloudServiceHandler* fresh = m_Manager->GetService(kCloudServiceAnalytics);
    EXPECT_FALSE(fresh->IsInitialized());
    EXPECT_EQ(fresh->GetRefCount(), 1);
}

TEST_F(CloudServiceHandlerTest, AnUninitialisedHandlerRefusesFileWork)
{
    CloudServiceHandler* handler = m_Manager->GetService(kCloudServiceAnalytics);
    // Seeded with a text so that the last check can show that a refused read leaves its output
    // alone.
    core::string out = "unchanged";
    EXPECT_FALSE(handler->WriteFile("values", core::string("x")));
    EXPECT_FALSE(handler->ReadFile("values", out));
    EXPECT_FALSE(handler->ReadFileAsync("values"));
    EXPECT_FALSE(handler->DownloadFile("config", "http://127.0.0.1:1/", {}));
    // True is the answer that takes a handler off the update list, so an uninitialised one does
    // not linger there.
    EXPECT_TRUE(handler->Update());
    EXPECT_EQ(out, "unchanged");
}

TEST_F(CloudServiceHandlerTest, FilesAreReplacedWholeAndAFailedWriteKeepsTheEarlierFile)
{
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->WriteFile("values", core::string("a long first text")));
    // Shorter than the first text on purpose: writing over the old file in place would leave the
    // tail of "a long first text" behind.
    ASSERT_TRUE(handler->WriteFile("values", core::string("short")));
    core::string read;
    ASSERT_TRUE(handler->ReadFile("values", read));
    EXPECT_EQ(read, "short");
    // Folders named in the file name are made on the way.
    ASSERT_TRUE(handler->WriteFile("deep/er/file", core::string("nested")));
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/deep/er/file"), "nested");

    EXPECT_FALSE(handler->ReadFile("absent", read));
    ASSERT_TRUE(handler->WriteFile("empty", core::string()));
    EXPECT_TRUE(FileExists(core::string((ServiceFolder() + "/empty").c_str())));
    // An empty file exists but reads as a failure, just as an absent one does, and the output
    // keeps its earlier "short". The return value alone does not tell the two cases apart.
    EXPECT_FALSE(handler->ReadFile("empty", read));
    EXPECT_EQ(read, "short");

    // What an interrupted write left beside the file never comes back.
    ASSERT_TRUE(WriteWhole(ServiceFolder() + "/empty.new", "stale"));
    // Writing no bytes is the telling case: if the leftover "empty.new" were reused without being
    // emptied, "stale" would become the new contents.
    ASSERT_TRUE(handler->WriteFile("empty", core::string()));
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/empty"), "");

    // The new file cannot be made: the write fails and the old text stays.
    ASSERT_EQ(mkdir((ServiceFolder() + "/values.new").c_str(), 0700), 0);
    // A folder now occupies the name "values.new", which blocks the new file without touching
    // "values" itself.
    EXPECT_FALSE(handler->WriteFile("values", core::string("replacement")));
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/values"), "short");
}

TEST_F(CloudServiceHandlerTest, AsynchronousReadsReachTheListenerFromTheWorker)
{
    RecordingListener listener;
    CloudServiceHandler* handler = Analytics();
    handler->SetListener(&listener);
    ASSERT_TRUE(handler->WriteFile("values", core::string("stored")));
    ASSERT_TRUE(handler->ReadFileAsync("values"));
    ASSERT_TRUE(handler->ReadFileAsync("absent"));
    // The drain queues a job of its own behind both reads, and the worker runs jobs in queue
    // order. Once it returns, both reports are in and their order is fixed.
    ASSERT_TRUE(DrainScheduler(handler->GetScheduler()));
    const auto reads = listener.Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].name, "values");
    EXPECT_EQ(reads[0].contents, "stored");
    EXPECT_TRUE(reads[0].success);
    EXPECT_EQ(reads[1].name, "absent");
    EXPECT_FALSE(reads[1].success);
}

// The read queued behind a slow job outlives nothing: the release runs it on a live, uninitialised
// handler (the sanitizers watch the memory).
TEST_F(CloudServiceHandlerTest, ReleasingWithAReadQueuedNeverRunsItOnFreedMemory)
{
    RecordingListener listener;
    CloudServiceHandler* handler = Analytics();
    handler->SetListener(&listener);
    ASSERT_TRUE(handler->WriteFile("values", core::string("stored")));
    // Keeps the single worker busy for 50 ms, so the read queued next is still waiting when
    // Release is called.
    handler->GetScheduler().ScheduleJob([](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, nullptr);
    ASSERT_TRUE(handler->ReadFileAsync("values"));
    handler->Release();
    // No drain is needed, as the release has already worked off the queue. A read that runs on an
    // uninitialised handler reports nothing.
    EXPECT_TRUE(listener.Reads().empty());
}

TEST_F(CloudServiceHandlerTest, DownloadsRunOneAfterTheOtherWithTheEntityTagRule)
{
    const auto server = StartConfigServer();
    RecordingListener listener(server.get());
    CloudServiceHandler* handler = Analytics();
    handler->SetListener(&listener);

    ASSERT_TRUE(handler->DownloadFile("config.json", server->Url("/config").c_str(), {}));
    ASSERT_TRUE(handler->DownloadFile("other.json", server->Url("/missing").c_str(), {}));
    // Both count as pending before the first frame has run.
    EXPECT_EQ(handler->GetDownloadCount(), 2u);
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return listener.Downloads().size() == 2; }));
    auto downloads = listener.Downloads();
    EXPECT_EQ(downloads[0].name, "config.json");
    EXPECT_EQ(downloads[0].tag, kConfigTag);
    EXPECT_TRUE(downloads[0].changed);
    EXPECT_EQ(downloads[0].status, 200);
    EXPECT_EQ(downloads[0].requestsSeen, 1u); // the second waited for the first
    EXPECT_EQ(downloads[1].name, "other.json");
    // The 404 answer carried no ETag header, so the listener gets an empty tag.
    EXPECT_EQ(downloads[1].tag, "");
    EXPECT_TRUE(downloads[1].changed); // a failure counts as changed
    EXPECT_EQ(downloads[1].status, 404);
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/config.json"), kConfigBody);
    EXPECT_EQ(handler->GetDownloadCount(), 0u);

    // Asked again with the tag: 304 with the same tag, unchanged, and the file stays.
    ASSERT_TRUE(handler->DownloadFile("config.json", server->Url("/config").c_str(), {{"If-None-Match", kConfigTag}}));
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return listener.Downloads().size() == 3; }));
    downloads = listener.Downloads();
    EXPECT_EQ(*server->Requests().back().Header("If-None-Match"), kConfigTag);
    EXPECT_EQ(downloads[2].tag, kConfigTag);
    EXPECT_FALSE(downloads[2].changed);
    EXPECT_EQ(downloads[2].status, 304);
    // The 304 answer has no body; storing it like a normal download would have emptied the file.
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/config.json"), kConfigBody);

    // A tag that differs from the one sent is a change.
    ASSERT_TRUE(handler->DownloadFile("config.json", server->Url("/config").c_str(), {{"If-None-Match", "\"old\""}}));
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return listener.Downloads().size() == 4; }));
    // The server does not know "old" and answers 200 with its body and its own tag. That tag
    // differs from the one sent, so the download counts as changed although the contents are the
    // same as before.
    EXPECT_TRUE(listener.Downloads()[3].changed);
    EXPECT_EQ(listener.Downloads()[3].status, 200);
}

TEST_F(CloudServiceHandlerTest, EventsGoOutThroughTheDispatcherWithTheConfiguredHeaders)
{
    const auto server = StartConfigServer();
    CloudServiceHandler* handler = Analytics();
    DispatchConfig config;
    config.eventsUrl = server->Url("/events").c_str();
    ASSERT_TRUE(handler->SetDispatchConfig(config, {{"X-Tavix-Test", "1"}}));
    EXPECT_EQ(handler->GetDispatchConfig().eventsUrl, config.eventsUrl);
    // One event per container: the single event below fills its container and goes out without a
    // flush.
    ASSERT_TRUE(handler->StartSession(R"({"session":1})", 1, 1000));
    EventRecord* event = EventRecord::Create(R"({"n":1})", 0, kEventKindConfigured);
    EXPECT_TRUE(handler->QueueEvent(event));
    // The test gives up its reference right after queueing, while the event has yet to be sent, so
    // the handler must not rely on the caller's reference.
    event->Release();
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return !server->Requests().empty(); }));
    const auto request = server->Requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/events");
    // The session text is placed in the body as it was given to StartSession, with the event's
    // JSON in the array behind it.
    EXPECT_EQ(request.body, R"({"header":{"session":1},"events":[{"n":1}]})");
    EXPECT_EQ(*request.Header("X-Tavix-Test"), "1");
    EXPECT_EQ(*request.Header("Content-Type"), "application/json");

    // A second configuration while dispatching (the worker idle: the configuration is not locked)
    // replaces the extra headers and keeps the content type.
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return handler->GetDispatcher().IsIdle(); }));
    // The idle check covers the dispatcher, the drain covers jobs still on the worker; the
    // configuration is replaced only after both.
    ASSERT_TRUE(DrainScheduler(handler->GetScheduler()));
    ASSERT_TRUE(handler->SetDispatchConfig(config, {{"X-Tavix-Other", "2"}}));
    event = EventRecord::Create(R"({"n":2})", 0, kEventKindConfigured);
    EXPECT_TRUE(handler->QueueEvent(event));
    event->Release();
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return server->Requests().size() >= 2; }));
    const auto second = server->Requests()[1];
    // A null pointer here means the header of the first configuration is gone, not merely blank.
    EXPECT_EQ(second.Header("X-Tavix-Test"), nullptr);
    EXPECT_EQ(*second.Header("X-Tavix-Other"), "2");
    EXPECT_EQ(*second.Header("Content-Type"), "application/json");
    EXPECT_TRUE(handler->StopSession());
}

// A container far from full goes out when the events are flushed.
TEST_F(CloudServiceHandlerTest, FlushingSendsTheEventsOfAnOpenContainer)
{
    const auto server = StartConfigServer();
    CloudServiceHandler* handler = Analytics();
    DispatchConfig config;
    config.eventsUrl = server->Url("/events").c_str();
    // 0 sets no limit per request, so a whole container travels in one body.
    config.maximumEventsPerRequest = 0;
    ASSERT_TRUE(handler->SetDispatchConfig(config, {}));
    // Room for 100 events, so the two queued below leave the container open.
    ASSERT_TRUE(handler->StartSession(R"({"session":3})", 100, 1000));
    for (int i = 1; i <= 2; ++i)
    {
        EventRecord* event = EventRecord::Create(("{\"n\":" + std::to_string(i) + "}").c_str(), 0, kEventKindConfigured);
        handler->QueueEvent(event);
        event->Release();
    }
    ASSERT_TRUE(DrainScheduler(handler->GetScheduler()));
    // The worker has handled both events by now, and still nothing was sent.
    EXPECT_TRUE(server->Requests().empty());
    handler->FlushEvents();
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return !server->Requests().empty(); }));
    EXPECT_EQ(server->Requests().front().body, R"({"header":{"session":3},"events":[{"n":1},{"n":2}]})");
}

// A first run archives its events while nobody sends them; after a restart (a new manager on the
// same folder) the new handler finds the values file and sends the archived sessions.
TEST_F(CloudServiceHandlerTest, ARestartFindsTheArchivedSessionsAndTheValues)
{
    const auto server = StartConfigServer();
    {
        CloudServiceHandler* handler = Analytics();
        ASSERT_TRUE(handler->WriteFile("values", core::string(R"({"config_etag":"t"})")));
        // Two events per container, so the four events below make two folders in the archive. No
        // dispatch configuration is set in this first run, which is why nothing is sent.
        ASSERT_TRUE(handler->StartSession(R"({"session":2})", 2, 1000));
        for (int i = 1; i <= 4; ++i)
        {
            EventRecord* event = EventRecord::Create(("{\"n\":" + std::to_string(i) + "}").c_str(), 0, kEventKindConfigured);
            handler->QueueEvent(event);
            event->Release();
        }
        ASSERT_TRUE(handler->StopSession());
        // StopSession leaves work on the worker; draining it makes sure that the archive is
        // complete before the manager goes.
        ASSERT_TRUE(DrainScheduler(handler->GetScheduler()));
    }
    StopManager();
    EXPECT_EQ(EntriesIn(ServiceFolder() + "/ArchivedEvents"), 2u);
    EXPECT_TRUE(server->Requests().empty());

    StartManager();
    CloudServiceHandler* handler = Analytics();
    core::string values;
    ASSERT_TRUE(handler->ReadFile("values", values));
    EXPECT_EQ(values, R"({"config_etag":"t"})");
    DispatchConfig config;
    config.eventsUrl = server->Url("/events").c_str();
    config.maximumEventsPerRequest = 0;
    ASSERT_TRUE(handler->SetDispatchConfig(config, {}));
    // Waits for the folders to vanish as well as for the requests. The server counts a request
    // before the dispatcher has dealt with the answer, so the count alone could be reached with a
    // folder still on disk.
    ASSERT_TRUE(RunFramesUntil(&Frame, [&] { return server->Requests().size() >= 2 && EntriesIn(ServiceFolder() + "/ArchivedEvents") == 0; }));
    std::string delivered;
    for (const auto& request : server->Requests())
        delivered += request.body;
    // The archived containers go out in the order they were filled: events 1 and 2, then 3 and 4,
    // under the session header of the first run.
    EXPECT_EQ(delivered, R"({"header":{"session":2},"events":[{"n":1},{"n":2}]})"
                         R"({"header":{"session":2},"events":[{"n":3},{"n":4}]})");
}
