// The cloud service's archive road: events queued through the producer, saved in their session
// folders and read back by the loader, against the same JSON lines written to one file with fwrite
// and read back with fgets; and an object body of 30 events against the same strings concatenated
// into a reserved string.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Services/CloudWebService/CloudJobScheduler.h"
#include "Runtime/Services/CloudWebService/DataProducer.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"

using namespace TavixEngine::CloudWebService;

namespace
{
// At 300 events a container this makes 33 full ones and a last one of 100, so each pass also takes
// the path of a partly filled container.
constexpr int kRoadEvents = 10000;
// The configuration's default "max_num_in_queue".
constexpr int kEventsPerContainer = 300;
constexpr int kBodyEvents = 30;
// Shared by the session loader and fgets. A line with its newline has to stay below this size:
// fgets would return a longer one in pieces, and the line count would come out too high.
constexpr size_t kReadBuffer = 2048;
constexpr const char* kHeader = R"({"appid":"bench","sessionid":1234567890,"platform":"phone"})";

// The text depends only on the index, so the rows that call this handle identical events. Index
// 100 gives level 20 and moves 3.
std::string EventJson(int index)
{
    return R"({"type":"analytics.custom.v1","msg":{"name":"level_done","level":)" + std::to_string(index % 40) +
           R"(,"moves":)" + std::to_string(index % 97) + R"(,"ts":1800000000123}})";
}

std::string MakeFolder()
{
    // A writable array, because mkdtemp replaces the six X characters in place. The result points
    // into this array and is copied into the returned string before the array goes away.
    char pattern[] = "/tmp/tavix-cloud-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

// Blocks until the scheduler has run a job queued here. The scheduler must already be started, or
// the loop never ends.
void WaitForWorker(CloudJobScheduler& scheduler)
{
    // The job writes to this local through a raw pointer, so the function may not return before
    // the store has happened.
    std::atomic<bool> reached{false};
    scheduler.ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &reached);
    while (!reached.load())
        std::this_thread::yield();
}

void BM_CloudArchiveRoundTrip(benchmark::State& state)
{
    const std::string folder = MakeFolder();
    const core::string archive(folder.c_str());
    std::vector<EventRecord*> events;
    // Made once, outside the timing, and queued again by every pass; the reference from Create is
    // held until the release after the loop.
    for (int i = 0; i < kRoadEvents; ++i)
        events.push_back(EventRecord::Create(EventJson(i).c_str(), 0, kEventKindConfigured));
    CloudJobScheduler scheduler;
    scheduler.Start();
    char buffer[kReadBuffer];
    size_t loaded = 0;
    for (auto _ : state)
    {
        DataProducer producer;
        producer.Initialize(archive, &scheduler);
        producer.Start(kHeader, kEventsPerContainer, 1000);
        for (EventRecord* event : events)
            producer.QueueEvent(event);
        // The last container is not full: the service's flush closes it.
        producer.FlushAsync();
        // The folder is listed next, so the worker has to get through its queued work first.
        WaitForWorker(scheduler);

        std::set<core::string> entries;
        GetFolderContentsAtPath(archive, entries, kFolderNamesFullPaths, core::string());
        SessionContainer loader;
        loader.SetArchivePath(archive);
        loaded = 0;
        for (const core::string& entry : entries)
        {
            // Emptied before each entry, so the count added below covers that entry alone.
            loader.Clear();
            // The listing gives full paths, while the loader already has the archive path and
            // takes just the last component.
            loader.Load(GetLastPathComponent(entry), buffer, sizeof(buffer));
            loaded += loader.GetEventCount();
        }
        // Entries left behind would be loaded again by the next pass and counted twice, so they
        // are removed, outside the timing.
        state.PauseTiming();
        for (const core::string& entry : entries)
            RemovePath(entry);
        state.ResumeTiming();
    }
    // The count restarts in each pass, so this checks the last one.
    if (loaded != static_cast<size_t>(kRoadEvents))
        state.SkipWithError("events were lost on the road");
    scheduler.Stop();
    for (EventRecord* event : events)
        event->Release();
    RemovePath(archive);
}
// Wall time, since the main thread's CPU time would leave out what the worker does.
BENCHMARK(BM_CloudArchiveRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CloudArchiveFwriteFgets(benchmark::State& state)
{
    const std::string folder = MakeFolder();
    const std::string path = folder + "/lines";
    std::vector<std::string> lines;
    for (int i = 0; i < kRoadEvents; ++i)
        lines.push_back(EventJson(i) + "\n");
    size_t loaded = 0;
    for (auto _ : state)
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        for (const std::string& line : lines)
            std::fwrite(line.data(), 1, line.size(), out);
        // Closing flushes the buffered lines, so the read below sees the whole file. The next pass
        // truncates it by opening with "wb".
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        char buffer[kReadBuffer];
        std::vector<std::string> read;
        while (std::fgets(buffer, sizeof(buffer), in) != nullptr)
            read.emplace_back(buffer);
        std::fclose(in);
        loaded = read.size();
        benchmark::DoNotOptimize(read.data());
    }
    if (loaded != static_cast<size_t>(kRoadEvents))
        state.SkipWithError("lines were lost");
    RemovePath(core::string(folder.c_str()));
}
// Wall time here too, so that the two archive rows compare on the same clock.
BENCHMARK(BM_CloudArchiveFwriteFgets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CloudObjectBody30(benchmark::State& state)
{
    // Filled once; every pass builds its body from the same 30 events.
    SessionContainer container;
    container.SetSessionHeader(kHeader);
    for (int i = 0; i < kBodyEvents; ++i)
    {
        EventRecord* event = EventRecord::Create(EventJson(i).c_str(), 0, kEventKindConfigured);
        container.AddEvent(event);
        event->Release();
    }
    const core::string headerKey = "header";
    const core::string eventsKey = "events";
    for (auto _ : state)
    {
        core::string body = container.BuildObjectBody(kBodyEvents, headerKey, eventsKey, nullptr, nullptr);
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_CloudObjectBody30);

void BM_ConcatenatedObjectBody30(benchmark::State& state)
{
    std::vector<std::string> events;
    // The fixed pieces take 23 characters, within the 32 allowed, and each event adds one for its
    // comma. The reserve therefore covers the whole body and no append reallocates.
    size_t total = 32 + std::string(kHeader).size();
    for (int i = 0; i < kBodyEvents; ++i)
    {
        events.push_back(EventJson(i));
        total += events.back().size() + 1;
    }
    for (auto _ : state)
    {
        std::string body;
        body.reserve(total);
        body += "{\"header\":";
        body += kHeader;
        body += ",\"events\":[";
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (i != 0)
                body += ',';
            body += events[i];
        }
        body += "]}";
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_ConcatenatedObjectBody30);
} // namespace
