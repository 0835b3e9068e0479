/*
 * Checks the JSON text an event turns into, and the start, stop and ordering rules of the job
 * scheduler. The JSON tests fix the timestamp and compare the whole text, so the order of members
 * counts as well as their values. The scheduler tests call Start, ScheduleJob and Stop directly;
 * the ordering test hands a probe shared with the worker thread through the user data pointer of
 * its jobs.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::CloudWebService;

namespace
{
class ScoreEvent : public CloudServiceEvent
{
public:
    ScoreEvent() : CloudServiceEvent("score", 1) {}
    void Transfer(JsonTransferWriter& writer) override
    {
        // The own field goes before the base call, which puts "level" ahead of "ts" in the
        // expected texts.
        writer.Transfer(m_Level, "level");
        CloudServiceEvent::Transfer(writer);
    }

private:
    int32_t m_Level = 7;
};
} // namespace

TEST(CloudServiceEventJson, VersionPrefixAndNameMakeTheTwoShapes)
{
    // Version 0 gives the flat shape without prefix or version; the other versions wrap the
    // message in "msg" and append ".v" and the number. A null prefix drops its dot too, so
    // appStart with version 12 becomes "appStart.v12".
    const struct
    {
        const char* name;
        uint32_t version;
        const char* prefix;
        const char* json;
    } cases[] = {
        {"appStart", 1, "analytics", R"({"type":"analytics.appStart.v1","msg":{"ts":1234}})"},
        {"appStart", 12, nullptr, R"({"type":"appStart.v12","msg":{"ts":1234}})"},
        {"appStart", 0, "analytics", R"({"type":"appStart","ts":1234})"},
        {"Odd Name", 4294967295u, "p.q", R"({"type":"p.q.Odd Name.v4294967295","msg":{"ts":1234}})"},
        {"", 3, "", R"({"type":"..v3","msg":{"ts":1234}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        // The constructor gets 0 in every case, so the version in the text can come only from the
        // argument of ToJson.
        CloudServiceEvent event(c.name, 0);
        event.SetTimestamp(1234);
        EventRecord* record = EventRecord::Create("", 0, kEventKindConfigured);
        CloudServiceEvent::ToJson(event, *record, c.version, c.prefix);
        EXPECT_EQ(std::string(record->GetJson().c_str()), c.json);
        record->Release();
    }
}

TEST(CloudServiceEventJson, ASubclassWritesItsFieldsInsideTheMessage)
{
    ScoreEvent event;
    event.SetTimestamp(-5);
    EXPECT_EQ(std::string(CloudServiceEvent::ToJsonText(event, 2, "game").c_str()),
              R"({"type":"game.score.v2","msg":{"level":7,"ts":-5}})");
    EXPECT_EQ(std::string(CloudServiceEvent::ToJsonText(event, 0, "game").c_str()), R"({"type":"score","level":7,"ts":-5})");
}

TEST(CloudJobSchedulerLife, StartAndStopAnswerOnlyOnce)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Stop());
    ASSERT_TRUE(scheduler.Start());
    // Kept to show below that the refused second Start leaves the running queue in place.
    JobSystem* first = scheduler.GetQueue();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "CloudJobScheduler");
    EXPECT_STREQ(first->GetWorkerName(), "Worker Thread");
    EXPECT_EQ(first->GetWorkerCount(), 1);
    EXPECT_FALSE(scheduler.Start());
    EXPECT_EQ(scheduler.GetQueue(), first);
    EXPECT_TRUE(scheduler.Stop());
    EXPECT_FALSE(scheduler.Stop());
    EXPECT_FALSE(scheduler.ScheduleJob([](void*) {}, nullptr));
}

namespace
{
struct OrderProbe
{
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
};

struct OrderJob
{
    OrderProbe* probe;
    int index;
};

void RecordOrder(void* userData)
{
    OrderJob* job = static_cast<OrderJob*>(userData);
    // fetch_add returns the count before the addition, so anything but 0 means another job is
    // still inside.
    if (job->probe->running.fetch_add(1) != 0)
        job->probe->overlapped.store(true);
    // Staying inside for a moment gives a second worker, if there were one, time to overlap.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    {
        std::lock_guard<std::mutex> lock(job->probe->mutex);
        job->probe->order.push_back(job->index);
    }
    job->probe->running.fetch_sub(1);
}
} // namespace

TEST(CloudJobSchedulerLife, JobsRunOneAtATimeInQueueOrderAlsoWhileStopping)
{
    OrderProbe probe;
    std::vector<OrderJob> jobs;
    constexpr int kJobs = 200;
    // The vector is filled before any address is taken, because push_back may move its elements
    // and the queued jobs hold raw pointers to them.
    for (int i = 0; i < kJobs; ++i)
        jobs.push_back({&probe, i});
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    for (OrderJob& job : jobs)
        ASSERT_TRUE(scheduler.ScheduleJob(&RecordOrder, &job));
    // Stop lets everything queued finish.
    ASSERT_TRUE(scheduler.Stop());
    // The order is read without the mutex, which relies on Stop having waited for the last job.
    ASSERT_EQ(probe.order.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(probe.order[i], i);
    EXPECT_FALSE(probe.overlapped.load());
}
