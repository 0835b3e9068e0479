// Custom events of five parameters through the analytics handler into a running connect client, up to
// the service's archive, against the same JSON lines written straight to one file. The delivery of
// the archived events to a loopback server is timed apart ("network_ms").
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/ClassIDs.h"
#include "Platform/Shell/UserDefaults.h"
#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"
#include "Runtime/Services/CloudWebService/CloudServiceHandler.h"
#include "Runtime/Services/CloudWebServicesManager.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Runtime/Services/TavixConnectSettings.h"
#include "Tests/Common/LoopbackHttpServer.h"

using namespace TavixEngine;

namespace
{
constexpr int kEvents = 10000;
// Applies to each FramesUntil call by itself, not to the benchmark as a whole.
constexpr auto kBound = std::chrono::seconds(60);
// The loopback server returns this text for every GET, which is how the client gets it while it
// starts.
constexpr const char* kDeliveryConfig =
    R"({"connect":{"session":{"grouping":{"max_continuous_request":0,"max_num_in_group":100}}}})";
// 4294967295 is the largest 32-bit unsigned value, so an hourly limit read from it is out of reach
// for 10,000 events per iteration.
constexpr const char* kUnlimited = R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":4294967295}}}})";

std::string MakeFolder()
{
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tavix-custom-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

// Event i with its five parameters, built fresh as a script builds it.
void Fill(Analytics::UserCustomEvent& event, int i)
{
    // Event 41, for example, carries level 1, moves 41, seconds 10.25 and par true. The values
    // depend only on i, so both benchmarks work on the same events.
    event.AddInt32("level", i % 40);
    event.AddUInt32("moves", static_cast<uint32_t>(i % 97));
    event.AddDouble("seconds", i * 0.25);
    event.AddBool("par", (i & 1) != 0);
    event.AddString("theme", "forest");
}

// The engine classes the managers need, registered once for the whole bench run.
void EnsureEngineClasses()
{
    // The library may call a benchmark function several times while it looks for an iteration
    // count. A type record that is already present shows that the registration has been done and
    // must not be repeated.
    if (GetTypeRegistry().TypeRecordForClassID(ClassID::kCloudWebServicesManager) != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// Does the part of a player frame these services need: the calls queued for the main thread run
// first, then the cloud services step of the player loop. Nothing else here drives them, so
// waiting without frames would make no progress.
void Frame()
{
    MainThreadCallQueue::Get().RunQueued();
    GetPlayerLoopCallbacks().entries[kLoopCloudServices]();
}

// Tests the condition before the first frame, so one that already holds costs no frame and no
// sleep. The time limit is looked at between frames only, and false means that it ran out.
template <class Done>
bool FramesUntil(const Done& done)
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Frame();
        // Leaves the processor to the worker and server threads. It also sets the grain of the
        // waits: a condition met during the sleep is seen only after it.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Lists the folder anew on each call, so it reports what is on disk at that moment.
bool ArchiveEmpty(CloudWebService::CloudServiceHandler& handler)
{
    std::set<core::string> entries;
    GetFolderContentsAtPath(handler.GetArchiveFolder(), entries, kFolderNamesFullPaths, core::string());
    return entries.empty();
}

void BM_CustomEventsThroughTheClient(benchmark::State& state)
{
    EnsureEngineClasses();
    // The configuration lifts the pause after a run of requests, which would otherwise make the
    // delivery of 10,000 events wait for minutes.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Response response;
        if (request.method == "GET")
            response.body = kDeliveryConfig;
        return response;
    });
    const std::string folder = MakeFolder();
    // Set before the managers and the client are created, so whatever they store by these paths
    // goes into the folder made for this run.
    SetApplicationDataDirectories(core::string(folder.c_str()), core::string());
    std::string error;
    UserDefaults::Standard().SetStorageFile(folder + "/preferences.json", error);
    CloudWebServicesManager* manager = NewObject<CloudWebServicesManager>();
    SetManagerBySlot(kCloudWebServicesManagerSlot, manager);
    TavixConnectSettings* settings = NewObject<TavixConnectSettings>();
    settings->m_TestMode = true;
    settings->analytics.m_Enabled = true;
    // The configuration and the events both go to the loopback server above, which must therefore
    // outlive the client.
    settings->m_TestConfigUrl = core::string(server.Url("/config").c_str());
    settings->m_TestEventUrl = core::string(server.Url("/events").c_str());
    SetManagerBySlot(kTavixConnectSettingsSlot, settings);
    MainThreadCallQueue::Get().SetRunning(true);
    {
        // The inner block ends the client's life before the last queue run and before the settings
        // and the manager it works with are destroyed.
        Connect::TavixConnectClient client;
        client.SessionStateChanged(Connect::kSessionStarted, 1, 0);
        // After SkipWithError the timed loop runs no iteration, yet the function goes on, so the
        // cleanup at its end still takes place.
        if (!FramesUntil([&] { return client.GetState() == Connect::BaseTavixConnectClient::kStateRunning; }))
            state.SkipWithError("the client did not reach the running state");
        CloudWebService::CloudServiceHandler* handler = client.GetServiceHandler();
        Analytics::TavixAnalytics* analytics = new Analytics::TavixAnalytics(&client);
        analytics->Register();
        // Dispatched by hand to the client's own registry, after Register, so that the analytics
        // handler is already in place when the limits arrive.
        client.GetRegistry().Dispatch(kUnlimited);
        double networkMs = 0.0;
        int refused = 0;
        for (auto _ : state)
        {
            if (handler == nullptr)
                break;
            for (int i = 0; i < kEvents; ++i)
            {
                Analytics::UserCustomEvent event("level_done");
                Fill(event, i);
                // Adds 1 for each event that was not accepted. The sum is judged after the loop,
                // so the timed part has no error branch.
                refused += analytics->SendCustomEvent(event) != Analytics::kAnalyticsResultOk;
            }
            // Up to the archive: every event taken by the worker into a saved container.
            handler->FlushEvents();
            // Frames keep running during this wait, and its 200 microsecond sleeps are part of the
            // measured time.
            FramesUntil([&] { return handler->GetProducer().GetPendingCount() == 0; });
            state.PauseTiming();
            const auto sending = std::chrono::steady_clock::now();
            // Both conditions are needed: an idle dispatcher says nothing of containers still on
            // disk, and an empty folder nothing of work the dispatcher has in hand. Together they
            // also let the next iteration start with an empty archive.
            if (!FramesUntil([&] { return handler->GetDispatcher().IsIdle() && ArchiveEmpty(*handler); }))
            {
                state.SkipWithError("the events were not delivered");
                // A range-based loop over the state does not stop by itself after SkipWithError,
                // so it has to be left explicitly.
                break;
            }
            networkMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sending).count();
            state.ResumeTiming();
        }
        if (refused != 0)
            state.SkipWithError("events were refused");
        // The mean delivery time of one iteration, kept out of the benchmark's own time by the
        // pause above.
        state.counters["network_ms"] = benchmark::Counter(networkMs / static_cast<double>(state.iterations()));
        analytics->Release();
        client.SessionStateChanged(Connect::kSessionStopped, 1, 0);
    }
    // Runs what the client left in the queue while it was being destroyed, before the queue is
    // switched off.
    MainThreadCallQueue::Get().RunQueued();
    MainThreadCallQueue::Get().SetRunning(false);
    // The slot is cleared before the object is freed, here and for the manager below, so that no
    // lookup through the slot finds a dead object.
    SetManagerBySlot(kTavixConnectSettingsSlot, nullptr);
    DestroyAndFreeObject(settings);
    SetManagerBySlot(kCloudWebServicesManagerSlot, nullptr);
    DestroyAndFreeObject(manager);
    UserDefaults::Standard().SetStorageFile("", error);
    SetApplicationDataDirectories(core::string(), core::string());
    RemovePath(core::string(folder.c_str()));
}
// Wall time is what counts, because the main thread sleeps while other threads work and its
// processor time would miss that.
BENCHMARK(BM_CustomEventsThroughTheClient)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CustomEventLinesToFile(benchmark::State& state)
{
    // The JSON is made ahead of the loop, so this benchmark times the file writing alone and not
    // the serialisation.
    std::vector<std::string> lines;
    for (int i = 0; i < kEvents; ++i)
    {
        Analytics::UserCustomEvent event("level_done");
        Fill(event, i);
        const core::string json = CloudWebService::CloudServiceEvent::ToJsonText(event, 0, "analytics");
        lines.emplace_back(std::string(json.c_str()) + "\n");
    }
    const std::string folder = MakeFolder();
    const std::string path = folder + "/lines";
    for (auto _ : state)
    {
        // Opening with "wb" empties the file, so each iteration writes the same amount instead of
        // appending.
        FILE* out = std::fopen(path.c_str(), "wb");
        for (const std::string& line : lines)
            std::fwrite(line.data(), 1, line.size(), out);
        // Closing pushes out what stdio still buffers and so belongs to the timed work. Nothing
        // forces the data to the disk itself.
        std::fclose(out);
    }
    RemovePath(core::string(folder.c_str()));
}
BENCHMARK(BM_CustomEventLinesToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
