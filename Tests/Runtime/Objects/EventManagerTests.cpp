/*
 * Attaches callbacks to one object through an EventManager, fires events and reads back which
 * callbacks ran and in what order. Listeners append a number to a shared log that encodes both the
 * listener and the event kind, so one comparison of the log covers calls, order and argument. A
 * listener can also detach an entry while it is being called, which lets the tests change the list
 * in the middle of a firing. The tests end by removing what is still attached, before the fixture
 * destroys the object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
// A callback's user data: its name in the call log, and what it detaches when called.
struct Listener
{
    std::vector<int>* log;
    int name;
    EventManager* manager = nullptr;
    ObjectEventCallback detachCallback = nullptr;
    void* detachUserData = nullptr;
};

// Logs name * 10 + kind, so listener 4 called with kind 1 writes 41; kinds must stay below 10 for
// the digits to be readable. The log entry comes before the detach, so a listener that detaches
// itself still shows up for that call.
void Listen(void* userData, Object* object, int kind)
{
    Listener& listener = *static_cast<Listener*>(userData);
    listener.log->push_back(listener.name * 10 + kind);
    if (listener.manager != nullptr)
        listener.manager->DetachCallback(object, listener.detachCallback, listener.detachUserData);
}

class EventManagerTest : public testing::Test
{
protected:
    void SetUp() override { m_Object = NewObject<ExampleLamp>(); }
    void TearDown() override { DestroyAndFreeObject(m_Object); }

    EventManager m_Events;
    Object* m_Object = nullptr;
    std::vector<int> m_Log;
};
} // namespace

TEST_F(EventManagerTest, AttachPushesAtTheHeadAndDetachRemovesOneMatch)
{
    Listener a{&m_Log, 1};
    Listener b{&m_Log, 2};
    m_Events.AttachCallback(m_Object, Listen, &a);
    m_Events.AttachCallback(m_Object, Listen, &b);
    m_Events.AttachCallback(m_Object, Listen, &a); // the same pair twice: two entries

    m_Events.FireEvent(m_Object, 0);
    EXPECT_EQ(m_Log, (std::vector<int>{10, 20, 10}));

    // One call takes out one of the two entries for a, so a second call is needed before
    // HasCallback turns false.
    m_Events.DetachCallback(m_Object, Listen, &a);
    EXPECT_TRUE(m_Events.HasCallback(m_Object, Listen, &a));
    m_Events.DetachCallback(m_Object, Listen, &a);
    EXPECT_FALSE(m_Events.HasCallback(m_Object, Listen, &a));
    EXPECT_TRUE(m_Events.HasCallback(m_Object, Listen, &b));
    m_Events.DetachCallback(m_Object, Listen, &a); // no match: nothing happens

    m_Log.clear();
    m_Events.FireEvent(m_Object, 3);
    EXPECT_EQ(m_Log, (std::vector<int>{23}));
    m_Events.RemoveAllCallbacks(m_Object);
    EXPECT_EQ(m_Object->GetEventListHead(), nullptr);
}

TEST_F(EventManagerTest, CallbacksThatDetachDuringAFiringAreNotCalledAgainAndTheirEntriesAreFreed)
{
    // Called in list order (newest first): d, c, b, a. d detaches itself; c detaches a, which comes
    // later in the walk.
    Listener a{&m_Log, 1};
    Listener b{&m_Log, 2};
    Listener c{&m_Log, 3, &m_Events, Listen, &a};
    Listener d{&m_Log, 4, &m_Events, Listen, nullptr};
    // Detaching matches the function together with the user data, so d has to carry its own
    // address to remove itself.
    d.detachUserData = &d;
    EventEntry* entryA = m_Events.AttachCallback(m_Object, Listen, &a);
    m_Events.AttachCallback(m_Object, Listen, &b);
    m_Events.AttachCallback(m_Object, Listen, &c);
    EventEntry* entryD = m_Events.AttachCallback(m_Object, Listen, &d);

    m_Events.FireEvent(m_Object, 1);
    // No 11 appears: a was detached by c before the walk reached it.
    EXPECT_EQ(m_Log, (std::vector<int>{41, 31, 21}));
    EXPECT_FALSE(m_Events.HasCallback(m_Object, Listen, &a));
    EXPECT_FALSE(m_Events.HasCallback(m_Object, Listen, &d));

    // Both detached entries went back to the pool (last freed is reused first).
    Listener e{&m_Log, 5};
    Listener f{&m_Log, 6};
    EventEntry* reusedFirst = m_Events.AttachCallback(m_Object, Listen, &e);
    EventEntry* reusedSecond = m_Events.AttachCallback(m_Object, Listen, &f);
    // Which of the two entries is freed first is left open, so either order passes.
    EXPECT_TRUE((reusedFirst == entryA && reusedSecond == entryD) || (reusedFirst == entryD && reusedSecond == entryA));

    m_Log.clear();
    m_Events.FireEvent(m_Object, 2);
    // f and e now stand at the head, giving 62 and 52. c detaches a once more, finds no match, and
    // the walk still reaches b.
    EXPECT_EQ(m_Log, (std::vector<int>{62, 52, 32, 22}));
    m_Events.RemoveAllCallbacks(m_Object);
}

TEST_F(EventManagerTest, EntriesAttachedDuringAFiringWaitForTheNext)
{
    struct Attacher
    {
        EventManager* events;
        Listener* late;
        int calls = 0;
    };
    std::vector<int>& log = m_Log;
    Listener late{&log, 7};
    Attacher attacher{&m_Events, &late};
    m_Events.AttachCallback(m_Object,
                            [](void* userData, Object* object, int) {
                                Attacher& self = *static_cast<Attacher*>(userData);
                                // Attaches on the first call alone; otherwise the second firing
                                // would add late again.
                                if (self.calls++ == 0)
                                    self.events->AttachCallback(object, Listen, self.late);
                            },
                            &attacher);
    m_Events.FireEvent(m_Object, 0);
    EXPECT_TRUE(m_Log.empty());
    m_Events.FireEvent(m_Object, 0);
    EXPECT_EQ(m_Log, (std::vector<int>{70}));
    m_Events.RemoveAllCallbacks(m_Object);
}
