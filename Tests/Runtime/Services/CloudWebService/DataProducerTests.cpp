/*
 * Drives a DataProducer with a hand-moved clock and checks when its containers close, what they
 * hold at that moment and which calls its states refuse. Events go in through Queue(), are put
 * into containers by jobs on the scheduler, and come out through RecordingListener as plain string
 * copies. Since that work runs apart from the test body, a test drains the scheduler before it
 * reads what the listener recorded. The timer notices the clock when UpdateTimer() is called, so
 * the tests advance the one and then call the other.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/Services/CloudWebService/DataProducer.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::CloudWebService;
using namespace CloudServiceTests;

namespace
{
// What a closed container held when it was offered.
struct Closed
{
    std::string marker;
    std::vector<std::string> events;
    // Compares the marker and the event texts in order, so a vector of these checks both which
    // container closed first and the order of its events.
    bool operator==(const Closed&) const = default;
};

class RecordingListener : public IDataProducerListener
{
public:
    void OnContainerStarted(SessionContainer* container) override { started.push_back(container->GetFolderName().c_str()); }
    void OnContainerClosed(SessionContainer* container) override
    {
        Closed closed{container->GetGroupMarker().c_str(), {}};
        for (const EventRecord* event : container->GetEvents())
            closed.events.push_back(event->GetJson().c_str());
        // The local hides the member of the same name, hence this->.
        this->closed.push_back(closed);
        // A held container is not filled again until it is cleared, which lets a test use up all
        // of them.
        if (hold)
            container->SetHeld(true);
    }
    std::vector<std::string> started;
    std::vector<Closed> closed;
    bool hold = false;
};

// One event to queue: its text, flags and kind (with the URL of a raw event).
struct Queued
{
    // With the defaults below, {"{1}"} is a configured event with no flags and no URL.
    const char* json;
    uint32_t flags = 0;
    int32_t kind = kEventKindConfigured;
    const char* url = "";
};

class Producer : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running on a half-built fixture.
        ASSERT_TRUE(m_Scheduler.Start());
        ASSERT_TRUE(m_Producer.Initialize(m_Folder.Core(), &m_Scheduler));
        m_Producer.SetListener(&m_Listener);
    }
    // Members are destroyed last to first, so the listener and the producer go before the
    // scheduler; stopping it here keeps late jobs from reaching them.
    void TearDown() override { m_Scheduler.Stop(); }

    bool Queue(const Queued& q)
    {
        EventRecord* event = EventRecord::Create(q.json, q.flags, q.kind);
        event->SetUrl(q.url);
        const bool queued = m_Producer.QueueEvent(event);
        // Drops this function's own reference on success and refusal alike; a queued event lives
        // on through the producer's.
        event->Release();
        return queued;
    }
    size_t ArchivedFolders() const
    {
        std::set<core::string> entries;
        GetFolderContentsAtPath(m_Folder.Core(), entries, kFolderNamesFullPaths, core::string());
        return entries.size();
    }

    MovableClock m_Clock;
    TemporaryFolder m_Folder;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    RecordingListener m_Listener;
};
} // namespace

TEST_F(Producer, EventSequencesMakeTheirContainers)
{
    // closedBeforeFlush leaves out what is still open: with a maximum of 2 and three events, {1}
    // and {2} close together and {3} waits for Stop(). Raw events do not share a container even
    // for the same URL, but the first closes only when the second arrives, so just {r1} is listed.
    // The marker is empty for ordinary events, "3|" plus the URL for raw ones and "2" for lines
    // events.
    const struct
    {
        const char* what;
        int32_t maximum;
        std::vector<Queued> events;
        std::vector<Closed> closedBeforeFlush;
    } cases[] = {
        {"one per container closes at once", 1, {{"{1}"}, {"{2}"}}, {{"", {"{1}"}}, {"", {"{2}"}}}},
        {"flag bit 0 closes before full", 10, {{"{1}"}, {"{2}", kEventFlagSendNow}, {"{3}"}}, {{"", {"{1}", "{2}"}}}},
        {"a full container closes", 2, {{"{1}"}, {"{2}"}, {"{3}"}}, {{"", {"{1}", "{2}"}}}},
        {"two raw events go alone", 10,
         {{"{r1}", 0, kEventKindRaw, "http://a"}, {"{r2}", 0, kEventKindRaw, "http://a"}},
         {{"3|http://a", {"{r1}"}}}},
        {"a lines event after ordinary ones", 10, {{"{1}"}, {"{2}"}, {"{l}", 0, kEventKindLines}}, {{"", {"{1}", "{2}"}}}},
        {"ordinary after lines", 10, {{"{l}", 0, kEventKindLines}, {"{l2}", 0, kEventKindLines}, {"{1}"}},
         {{"2", {"{l}", "{l2}"}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Listener.closed.clear();
        // One producer serves all cases, so each must end stopped and with no current container.
        // The clock is not advanced here, so the interval of 1000 cannot run out.
        ASSERT_TRUE(m_Producer.Start("{\"h\":1}", c.maximum, 1000));
        for (const Queued& q : c.events)
            ASSERT_TRUE(Queue(q));
        ASSERT_TRUE(DrainScheduler(m_Scheduler));
        EXPECT_EQ(m_Listener.closed, c.closedBeforeFlush);
        ASSERT_TRUE(m_Producer.Stop());
        ASSERT_TRUE(DrainScheduler(m_Scheduler));
        EXPECT_EQ(m_Producer.GetCurrentIndex(), DataProducer::kNoContainer);
    }
}

TEST_F(Producer, StatesRefuseWhatTheyDoNotTake)
{
    DataProducer fresh;
    EXPECT_FALSE(fresh.Start("", 1, 1));
    EXPECT_FALSE(fresh.Uninitialize());
    EXPECT_FALSE(fresh.FlushAsync());
    EXPECT_FALSE(m_Producer.Initialize(m_Folder.Core(), &m_Scheduler));
    EXPECT_FALSE(Queue({"{}"})); // stopped
    EXPECT_FALSE(m_Producer.Suspend(false));
    EXPECT_FALSE(m_Producer.Stop());
    ASSERT_TRUE(m_Producer.Start("", 5, 10));
    EXPECT_TRUE(m_Producer.Start("", 99, 99)); // already running: unchanged
    EXPECT_TRUE(m_Producer.Suspend(false));
    EXPECT_EQ(m_Producer.GetState(), DataProducer::kSuspended);
    EXPECT_FALSE(m_Producer.Suspend(false));
    // A suspended producer still takes events, and it can be stopped without being resumed first.
    EXPECT_TRUE(Queue({"{}"}));
    EXPECT_TRUE(m_Producer.Stop());
    EXPECT_TRUE(m_Producer.Uninitialize());
    EXPECT_EQ(m_Producer.GetState(), DataProducer::kNotInitialized);
}

TEST_F(Producer, TheTimerCountsFromTheFirstFrameAfterArming)
{
    ASSERT_TRUE(m_Producer.Start("{}", 10, 30));
    ASSERT_TRUE(Queue({"{1}"}));
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    m_Clock.Advance(100); // no frame saw it yet: this does not count
    m_Producer.UpdateTimer();
    // The UpdateTimer() above fixes the start at 100. With an interval of 30, the check at 129
    // must leave the container open and the one at 130 must close it.
    m_Clock.Advance(29);
    ASSERT_TRUE(Queue({"{2}"})); // a later event does not restart the timer
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    m_Producer.UpdateTimer();
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    EXPECT_TRUE(m_Listener.closed.empty());
    m_Clock.Advance(1);
    m_Producer.UpdateTimer();
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    EXPECT_EQ(m_Listener.closed[0].events, (std::vector<std::string>{"{1}", "{2}"}));
    EXPECT_EQ(ArchivedFolders(), 1u);
}

TEST_F(Producer, SuspendedTheTimerRestsAndFlushClosesTheCurrentContainer)
{
    ASSERT_TRUE(m_Producer.Start("{}", 10, 5));
    ASSERT_TRUE(Queue({"{1}"}));
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    ASSERT_TRUE(m_Producer.Suspend(false));
    // The first call would arm the timer and the second would find 60 passed against an interval
    // of 5, so a running producer would close here.
    m_Producer.UpdateTimer();
    m_Clock.Advance(60);
    m_Producer.UpdateTimer();
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    EXPECT_TRUE(m_Listener.closed.empty());
    // Flushing still works while suspended; the close itself happens in a scheduler job, hence the
    // drain.
    ASSERT_TRUE(m_Producer.FlushAsync());
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    ASSERT_EQ(m_Listener.closed.size(), 1u);
}

TEST_F(Producer, ASaveNowEventIsOnDiskAtOnceAndNamedToTheListener)
{
    ASSERT_TRUE(m_Producer.Start("{}", 10, 1000));
    ASSERT_TRUE(Queue({"{1}", kEventFlagSaveNow}));
    ASSERT_TRUE(Queue({"{2}", kEventFlagSaveNow}));
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    ASSERT_EQ(m_Listener.started.size(), 1u);
    // The (2) in front is the event's flag value. Both lines are on disk while the container is
    // still open, and the listener was given the folder name once, not per event.
    EXPECT_EQ(ReadWhole(m_Folder.Path() + "/" + m_Listener.started[0] + "/e"), "(2){1}\n(2){2}\n");
    EXPECT_TRUE(m_Listener.closed.empty());
}

TEST_F(Producer, WithEveryContainerHeldNewEventsAreDropped)
{
    m_Listener.hold = true;
    ASSERT_TRUE(m_Producer.Start("{}", 1, 1000));
    // With one event per container, the first four fill and hold all containers. The last two are
    // still accepted by QueueEvent() and are dropped later, when no free container is found.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Queue({"{e}"}));
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    EXPECT_EQ(m_Listener.closed.size(), static_cast<size_t>(DataProducer::kContainerCount));
    // The queue is drained, so no job works on this container while the test thread clears it.
    // Clearing also lifts the hold, and {late} becomes the fifth closing.
    m_Producer.GetContainer(2).Clear(); // the dispatcher is done with one
    ASSERT_TRUE(Queue({"{late}"}));
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    ASSERT_EQ(m_Listener.closed.size(), 5u);
    EXPECT_EQ(m_Listener.closed[4].events, (std::vector<std::string>{"{late}"}));
}

TEST_F(Producer, AfterStopTheLastPendingEventClosesItsContainer)
{
    ASSERT_TRUE(m_Producer.Start("{}", 10, 1000));
    ASSERT_TRUE(Queue({"{1}"}));
    // Empties the queue, so the Stop() below finds no pending event and the checks after it need
    // no drain.
    ASSERT_TRUE(DrainScheduler(m_Scheduler));
    // Stop with nothing pending closes at once, on this thread; stopped, it is saved but not offered.
    ASSERT_TRUE(m_Producer.Stop());
    EXPECT_EQ(m_Producer.GetCurrentIndex(), DataProducer::kNoContainer);
    EXPECT_TRUE(m_Listener.closed.empty());
    EXPECT_EQ(ArchivedFolders(), 1u);
}
