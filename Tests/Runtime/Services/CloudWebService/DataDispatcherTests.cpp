/*
 * Follows events from the producer, which packs them into containers under an archive folder,
 * through the scheduler's worker to the dispatcher, which posts them and removes the folder of a
 * delivered container. Results are judged mostly from outside, by the requests a loopback server
 * recorded and the folders left on disk. Retry waits, pauses and expiry follow the movable clock,
 * so a test advances it instead of sleeping. A second Road on the same archive folder plays a
 * restart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Services/CloudWebService/DataDispatcher.h"
#include "Runtime/Services/CloudWebService/DataProducer.h"
#include "Runtime/Services/CloudWebService/RestClient.h"
#include "Tests/Common/LoopbackHttpServer.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::CloudWebService;
using namespace CloudServiceTests;

namespace
{
constexpr size_t kReadBuffer = 2048;
constexpr const char* kHeader = R"({"session":1})";

// A server whose answer the test switches; it records every request.
class EventServer
{
public:
    EventServer()
        : m_Server(std::make_unique<LoopbackHttpServer>([this](const LoopbackHttpServer::Request&) {
              LoopbackHttpServer::Response response;
              response.status = m_Status.load();
              response.reason = response.status == 200 ? "OK" : "Not Now";
              return response;
          }))
    {
    }
    void SetStatus(int status) { m_Status.store(status); }
    std::string Url(const char* target) const { return m_Server->Url(target); }
    std::vector<LoopbackHttpServer::Request> Requests() const { return m_Server->Requests(); }
    size_t Count() const { return m_Server->Requests().size(); }

private:
    // Declared before the server, so it is ready before the first request can read it and outlives
    // the server that calls back into this object. It is atomic because the answers are made on
    // another thread than the test's.
    std::atomic<int> m_Status{200};
    std::unique_ptr<LoopbackHttpServer> m_Server;
};

// A missing header becomes a readable mismatch instead of a null pointer being read.
std::string HeaderOf(const LoopbackHttpServer::Request& request, const char* name)
{
    const std::string* value = request.Header(name);
    return value != nullptr ? *value : "<none>";
}

// The expected id is the SpookyHash of the exact body text as hex digits, so resending the same
// body must give the same id.
std::string BlockIdOf(const std::string& body)
{
    Hash128 hash;
    SpookyHash::Hash128(body.data(), body.size(), &hash.u64[0], &hash.u64[1]);
    return Hash128ToHex(hash).c_str();
}

// One cloud service's sending road without its handler: a scheduler, a producer and a dispatcher on
// one archive folder. A second road on the same folder is a restart.
class Road
{
public:
    // The scheduler starts first because the producer and the dispatcher both receive a pointer to
    // it. Making the dispatcher the producer's listener is what links the two halves. The
    // configuration is kept by pointer, so it must outlive the road.
    Road(const core::string& archive, DispatchConfig& config) : m_Dispatcher(&m_Client)
    {
        m_Scheduler.Start();
        m_Producer.Initialize(archive, &m_Scheduler);
        m_Producer.SetListener(&m_Dispatcher);
        m_Dispatcher.Initialize(archive, m_Buffer, sizeof(m_Buffer), &m_Scheduler);
        m_Config = &config;
    }
    ~Road() { Shutdown(); }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    void Start(int32_t eventsPerContainer)
    {
        m_Producer.Start(kHeader, eventsPerContainer, 1000);
        m_Dispatcher.Start(m_Config);
    }
    // The reference is given up right after queueing, so the producer has to look after the event
    // itself. An address is passed only for the raw kind; the other kinds go to the addresses in
    // the configuration.
    void Queue(const std::string& json, int32_t kind = kEventKindConfigured, const char* url = "")
    {
        EventRecord* event = EventRecord::Create(json.c_str(), 0, kind);
        event->SetUrl(url);
        m_Producer.QueueEvent(event);
        event->Release();
    }
    void Frame()
    {
        m_Producer.UpdateTimer();
        m_Dispatcher.Update();
    }
    // Frames until the server saw count requests, then until the dispatcher settled.
    bool RunUntilRequests(const EventServer& server, size_t count)
    {
        // The count rises before the dispatcher has handled the answer. Settling afterwards lets
        // folders be removed and waits be set, so the checks that follow do not race with it.
        return RunFramesUntil([this] { Frame(); }, [&] { return server.Count() >= count; }) && Settle();
    }
    // Frames until nothing is in flight and the worker is idle.
    bool Settle()
    {
        // One dispatch can pass between frame and worker several times, so a single round would
        // not do. The fixed number of rounds also serves the tests that expect nothing to be sent,
        // where there is no event to wait for.
        for (int i = 0; i < 20; ++i)
        {
            Frame();
            if (!DrainScheduler(m_Scheduler))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void Shutdown()
    {
        // Makes a second call harmless, as the destructor calls it too.
        if (!m_Scheduler.IsStarted())
            return;
        // The order matters: the dispatcher pauses and the producer stops while the worker still
        // runs, then stopping the scheduler finishes the queued jobs. Those jobs may use both
        // objects, so they are uninitialised only afterwards.
        m_Dispatcher.Pause();
        m_Producer.Stop();
        m_Scheduler.Stop();
        m_Dispatcher.Uninitialize();
        m_Producer.Uninitialize();
    }

    DataProducer& Producer() { return m_Producer; }
    DataDispatcher& Dispatcher() { return m_Dispatcher; }
    CloudJobScheduler& Scheduler() { return m_Scheduler; }

private:
    // The client is declared before the dispatcher that holds a pointer to it, so it is built
    // earlier and destroyed later.
    CloudJobScheduler m_Scheduler;
    WWWRestClient m_Client;
    DataProducer m_Producer;
    DataDispatcher m_Dispatcher;
    DispatchConfig* m_Config = nullptr;
    char m_Buffer[kReadBuffer];
};

class Dispatching : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Config.eventsUrl = m_Server.Url("/events").c_str();
        m_Config.newEventsUrl = m_Server.Url("/new").c_str();
    }
    // The removal function is a static setting shared by all containers, so a replacement must not
    // leak into the next test.
    void TearDown() override { SessionContainer::SetRemoveFolderFunction(nullptr); }

    // Counts what is still waiting on disk; 0 means that every container was dealt with and its
    // folder removed.
    size_t ArchivedFolders() const
    {
        std::set<core::string> entries;
        GetFolderContentsAtPath(m_Folder.Core(), entries, kFolderNamesFullPaths, core::string());
        return entries.size();
    }
    // For several events the caller passes them already joined by commas, as in {"n":1},{"n":2}.
    std::string EventBody(const std::string& json) const { return std::string(R"({"header":)") + kHeader + R"(,"events":[)" + json + "]}"; }

    MovableClock m_Clock;
    TemporaryFolder m_Folder;
    EventServer m_Server;
    DispatchConfig m_Config;
};
} // namespace

TEST_F(Dispatching, AClosedContainerGoesOutOneEventPerRequestWithItsHeaders)
{
    Road road(m_Folder.Core(), m_Config);
    // Three events per container, so the third one queued closes it and nothing has to be flushed.
    road.Start(3);
    road.Queue(R"({"n":1})");
    road.Queue(R"({"n":2})");
    road.Queue(R"({"n":3})");
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 3));
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& request = requests[i];
        const std::string body = EventBody(R"({"n":)" + std::to_string(i + 1) + "}");
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/events");
        EXPECT_EQ(request.body, body);
        EXPECT_EQ(HeaderOf(request, "event_count"), "1");
        // The number of requests in a row climbs 1, 2, 3, while the retry count stays at 1 because
        // each is a first attempt.
        EXPECT_EQ(HeaderOf(request, "continuous_request"), std::to_string(i + 1));
        EXPECT_EQ(HeaderOf(request, "data_retry_count"), "1");
        EXPECT_EQ(HeaderOf(request, "expired_session_dropped"), "0");
        EXPECT_EQ(HeaderOf(request, "data_block_id"), BlockIdOf(body));
        EXPECT_EQ(HeaderOf(request, "Accept"), "*/*");
        EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/json");
    }
    EXPECT_TRUE(road.Dispatcher().IsIdle());
    EXPECT_EQ(ArchivedFolders(), 0u);
}

TEST_F(Dispatching, LineAndRawContainersGoToTheirOwnUrls)
{
    m_Config.maximumEventsPerRequest = 0;
    Road road(m_Folder.Core(), m_Config);
    road.Start(10);
    road.Queue(R"({"l":1})", kEventKindLines);
    road.Queue(R"({"l":2})", kEventKindLines);
    road.Queue(R"({"raw":1})", kEventKindRaw, m_Server.Url("/raw").c_str());
    // None of the containers reaches its 10 events, so the flush is what closes them.
    road.Producer().FlushAsync();
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 2));
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/new");
    // The line format puts the session header on a first line under "common" and then one event
    // per line, each line ending in a newline. The raw event checked below is sent as it was
    // queued, without any wrapping.
    EXPECT_EQ(requests[0].body, std::string(R"({"common":)") + kHeader + "}\n{\"l\":1}\n{\"l\":2}\n");
    EXPECT_EQ(HeaderOf(requests[0], "event_count"), "2");
    EXPECT_EQ(requests[1].target, "/raw");
    EXPECT_EQ(requests[1].body, R"({"raw":1})");
    EXPECT_EQ(HeaderOf(requests[1], "event_count"), "1");
    EXPECT_EQ(ArchivedFolders(), 0u);
}

TEST_F(Dispatching, FailuresRetryAfterTheIntervalsAndTheLastOneRepeats)
{
    m_Config.retryIntervals = {10, 20, 30};
    m_Server.SetStatus(503);
    Road road(m_Folder.Core(), m_Config);
    road.Start(1);
    road.Queue(R"({"n":1})");
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 1));
    // The first failure already moves on to the second interval, so of 10, 20 and 30 the waits
    // seen are 20, 30 and then 30 again.
    const int waits[] = {20, 30, 30};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(road.Dispatcher().GetRetryWait(), waits[i]);
        // Stops one second short, 19 of 20 in the first round, to show that nothing leaves early;
        // the last second then releases the request.
        m_Clock.Advance(waits[i] - 1);
        ASSERT_TRUE(road.Settle());
        EXPECT_EQ(m_Server.Count(), i + 1);
        // Switched before the final wait ends, so that the fourth request is the one that
        // succeeds.
        if (i == 2)
            m_Server.SetStatus(200);
        m_Clock.Advance(1);
        ASSERT_TRUE(road.RunUntilRequests(m_Server, i + 2));
    }
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ(HeaderOf(requests[i], "data_retry_count"), std::to_string(i + 1));
        // All four attempts carry the same body and so the same block id, while the retry count
        // runs from 1 to 4.
        EXPECT_EQ(HeaderOf(requests[i], "data_block_id"), HeaderOf(requests[0], "data_block_id"));
        EXPECT_EQ(requests[i].body, requests[0].body);
    }
    EXPECT_EQ(road.Dispatcher().GetRetryWait(), 0);
    EXPECT_EQ(ArchivedFolders(), 0u);
}

TEST_F(Dispatching, AClientErrorCountsAsDeliveredAndWithoutIntervalsARetryWaitsAMinute)
{
    m_Server.SetStatus(404);
    Road road(m_Folder.Core(), m_Config);
    road.Start(2);
    road.Queue(R"({"n":1})");
    road.Queue(R"({"n":2})");
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 2));
    EXPECT_EQ(m_Server.Count(), 2u);
    // A 404 is final: the folder is gone and no retry is pending, whereas the 500 below keeps its
    // folder for another attempt.
    EXPECT_EQ(ArchivedFolders(), 0u);

    m_Server.SetStatus(500);
    road.Queue(R"({"n":3})");
    road.Queue(R"({"n":4})");
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 3));
    EXPECT_EQ(road.Dispatcher().GetRetryWait(), DataDispatcher::kDefaultRetrySeconds);
    EXPECT_EQ(ArchivedFolders(), 1u);
}

TEST_F(Dispatching, TheRequestAfterTheContinuousLimitWaitsForThePause)
{
    m_Config.maximumContinuousRequests = 2;
    m_Config.continuousPauseSeconds = 60;
    Road road(m_Folder.Core(), m_Config);
    road.Start(3);
    for (int i = 1; i <= 3; ++i)
        road.Queue("{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 2));
    EXPECT_EQ(m_Server.Count(), 2u);
    // Two requests went out back to back, so the third has to sit out the pause: nothing at 59
    // seconds, then it goes at 60.
    EXPECT_EQ(road.Dispatcher().GetRetryWait(), 60);
    m_Clock.Advance(59);
    ASSERT_TRUE(road.Settle());
    EXPECT_EQ(m_Server.Count(), 2u);
    m_Clock.Advance(1);
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 3));
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The pause starts the run of requests again at 1. It is not a failure, so the retry count is
    // 1 as well.
    EXPECT_EQ(HeaderOf(requests[2], "continuous_request"), "1");
    EXPECT_EQ(HeaderOf(requests[2], "data_retry_count"), "1");
    EXPECT_EQ(requests[2].body, EventBody(R"({"n":3})"));
}

TEST_F(Dispatching, ArchivedFoldersAreSentInOrderExpiredAndUnreadableOnesDeleted)
{
    // Lays out a container folder as a stopped run would leave it, with the event lines in "e" and
    // the session header in "s".
    const auto writeFolder = [&](const std::string& name, const std::string& events) {
        const std::string folder = m_Folder.Path() + "/" + name;
        CreateDirectoryAtPath(folder.c_str());
        WriteWhole(folder + "/e", events);
        WriteWhole(folder + "/s", kHeader);
    };
    const uint64_t now = static_cast<uint64_t>(m_Clock.Seconds());
    // Exactly as old as the expiry allows, which already counts as expired.
    const uint64_t old = now - static_cast<uint64_t>(m_Config.archiveExpirySeconds);
    writeFolder(std::to_string(old * SessionContainer::kIdTimeFactor) + ".00000000", "{\"old\":1}\n");
    // The id is the time multiplied by kIdTimeFactor plus a small number, so +1 and +2 order two
    // folders of the same second. The "(1)" in front of the second event is not part of what is
    // sent.
    writeFolder(std::to_string((now - 5) * SessionContainer::kIdTimeFactor + 1) + ".00000000", "{\"a\":1}\n(1){\"a\":2}\n");
    // The last line has no newline, as after an interrupted write. It is dropped and the complete
    // line before it still goes out.
    writeFolder(std::to_string((now - 5) * SessionContainer::kIdTimeFactor + 2) + ".00000000", "{\"b\":1}\n{\"cut");
    writeFolder("junk", "{\"junk\":1}\n");
    writeFolder(std::to_string((now - 4) * SessionContainer::kIdTimeFactor) + ".00000000", "{\"sent\":1}\n");
    // The file "d" marks a folder as already sent, so it is deleted without a request.
    WriteWhole(m_Folder.Path() + "/" + std::to_string((now - 4) * SessionContainer::kIdTimeFactor) + ".00000000/d", "");

    Road road(m_Folder.Core(), m_Config);
    road.Start(10);
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 3));
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].body, EventBody(R"({"a":1})"));
    // One session expired, and the first request reports it. The folder with the unusable name and
    // the one already sent are not counted, and the next request starts from 0 again.
    EXPECT_EQ(HeaderOf(requests[0], "expired_session_dropped"), "1");
    EXPECT_EQ(requests[1].body, EventBody(R"({"a":2})"));
    EXPECT_EQ(HeaderOf(requests[1], "expired_session_dropped"), "0");
    EXPECT_EQ(requests[2].body, EventBody(R"({"b":1})"));
    EXPECT_EQ(ArchivedFolders(), 0u);
}

namespace
{
// At namespace scope because the removal hook takes only a path, and atomic because it may be read
// on the worker while the test changes it.
std::atomic<bool> s_RefuseRemoval{false};

bool RemoveUnlessRefused(const core::string& path)
{
    return s_RefuseRemoval.load() ? false : RemovePath(path);
}
} // namespace

TEST_F(Dispatching, AFolderThatWillNotGoIsReportedOnceAndNeverSentTwice)
{
    s_RefuseRemoval.store(true);
    SessionContainer::SetRemoveFolderFunction(&RemoveUnlessRefused);
    Road road(m_Folder.Core(), m_Config);
    road.Start(1);
    road.Queue(R"({"n":1})");
    // One queued event leads to two requests: the event itself, and then a report that its folder
    // could not be deleted.
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 2));
    auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, EventBody(R"({"n":1})"));
    EXPECT_NE(requests[1].body.find(R"("name":"delete_failed")"), std::string::npos);
    EXPECT_EQ(requests[1].target, "/events");
    EXPECT_EQ(road.Dispatcher().GetUndeletableFolders().size(), 1u);

    // Later scans only try to delete it again.
    road.Dispatcher().DispatchAsync();
    ASSERT_TRUE(road.Settle());
    road.Dispatcher().DispatchAsync();
    ASSERT_TRUE(road.Settle());
    EXPECT_EQ(m_Server.Count(), 2u);
    EXPECT_EQ(ArchivedFolders(), 1u);
    // One failed deletion when finishing, then two passes in each of three scans (after the report, and
    // the two asked for).
    EXPECT_EQ(road.Dispatcher().GetUndeletableFolders().begin()->second, 1 + 3 * 2);
    {
        // A restart knows nothing of it but finds it marked sent.
        Road restarted(m_Folder.Core(), m_Config);
        restarted.Start(1);
        ASSERT_TRUE(restarted.Settle());
        // The new road has no list of undeletable folders, so only the mark on disk keeps the
        // event from being sent again.
        EXPECT_EQ(m_Server.Count(), 2u);
    }

    // With removal allowed again, one more scan clears both the folder and its entry in the list,
    // without another request.
    s_RefuseRemoval.store(false);
    road.Dispatcher().DispatchAsync();
    ASSERT_TRUE(road.Settle());
    EXPECT_EQ(ArchivedFolders(), 0u);
    EXPECT_TRUE(road.Dispatcher().GetUndeletableFolders().empty());
    EXPECT_EQ(m_Server.Count(), 2u);
}

TEST_F(Dispatching, ARestartLosesNothingAndSendsEachEventOnceInOrder)
{
    m_Config.maximumEventsPerRequest = 0;
    std::string deadUrl;
    {
        // Started only to obtain a loopback address, then destroyed, so that nobody listens there.
        LoopbackHttpServer gone([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); });
        deadUrl = gone.Url("/events");
    }
    DispatchConfig deadConfig = m_Config;
    deadConfig.eventsUrl = deadUrl.c_str();
    {
        // Nobody listens: everything stays in the archive.
        Road road(m_Folder.Core(), deadConfig);
        // Two events per container, so six events make the three folders counted after each failed
        // run.
        road.Start(2);
        for (int i = 1; i <= 6; ++i)
            road.Queue("{\"n\":" + std::to_string(i) + "}");
        ASSERT_TRUE(road.Settle());
        // A wait that is not 0 shows that sending was tried and failed, not that it never began.
        EXPECT_NE(road.Dispatcher().GetRetryWait(), 0);
    }
    EXPECT_EQ(ArchivedFolders(), 3u);
    m_Server.SetStatus(503);
    {
        // The server is back but busy: still nothing is lost.
        Road road(m_Folder.Core(), m_Config);
        road.Start(2);
        ASSERT_TRUE(road.RunUntilRequests(m_Server, 1));
    }
    EXPECT_EQ(ArchivedFolders(), 3u);
    m_Server.SetStatus(200);
    {
        Road road(m_Folder.Core(), m_Config);
        road.Start(2);
        // Four in total: the one answered with 503 in the run before, and now one for each of the
        // three folders.
        ASSERT_TRUE(road.RunUntilRequests(m_Server, 4));
        ASSERT_TRUE(road.Settle());
    }
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    std::string delivered;
    // Skips the request that was refused, since its events come again in the first delivery.
    for (size_t i = 1; i < requests.size(); ++i)
        delivered += requests[i].body;
    EXPECT_EQ(delivered, EventBody(R"({"n":1},{"n":2})") + EventBody(R"({"n":3},{"n":4})") + EventBody(R"({"n":5},{"n":6})"));
    EXPECT_EQ(ArchivedFolders(), 0u);
}

TEST_F(Dispatching, TheFolderTheProducerStillFillsIsNeverPickedUpFromDisk)
{
    Road road(m_Folder.Core(), m_Config);
    road.Start(10);
    // The flag puts the container on disk at once although it holds 1 of 10 events, so a folder
    // exists that the producer still fills.
    EventRecord* event = EventRecord::Create(R"({"early":1})", kEventFlagSaveNow, kEventKindConfigured);
    road.Producer().QueueEvent(event);
    event->Release();
    ASSERT_TRUE(road.Settle());
    ASSERT_EQ(ArchivedFolders(), 1u);
    // The scan must pass over that folder. Sending it now would deliver the event early and again
    // once the container is closed.
    road.Dispatcher().DispatchAsync();
    ASSERT_TRUE(road.Settle());
    EXPECT_EQ(m_Server.Count(), 0u);
    road.Producer().FlushAsync();
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 1));
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, EventBody(R"({"early":1})"));
    EXPECT_EQ(ArchivedFolders(), 0u);
}

TEST_F(Dispatching, ResettingTheBackoffShortensAPendingRetryToTheFirstInterval)
{
    m_Config.retryIntervals = {5, 50};
    m_Server.SetStatus(503);
    Road road(m_Folder.Core(), m_Config);
    road.Start(1);
    road.Queue(R"({"n":1})");
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 1));
    EXPECT_EQ(road.Dispatcher().GetRetryWait(), 50);
    road.Dispatcher().ResetRetryBackoff();
    // The failure had moved the wait on to 50; the reset brings the pending retry itself back to
    // 5, not just the ones after it, so advancing 5 seconds is enough to send.
    EXPECT_EQ(road.Dispatcher().GetRetryWait(), 5);
    m_Server.SetStatus(200);
    m_Clock.Advance(5);
    ASSERT_TRUE(road.RunUntilRequests(m_Server, 2));
    EXPECT_EQ(ArchivedFolders(), 0u);
}
