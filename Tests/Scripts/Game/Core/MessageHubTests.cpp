/*
 * Exercises the message hub: how its accessor creates and replaces it, how observers are
 * registered by name, how posts reach them, and what happens when observers or the hub itself are
 * destroyed. Most tests put receivers on real game objects, register them, post a message and
 * compare the shared trace, which the receivers' handlers fill in the order they run. The captured
 * log shows when the hub reports something. The hub is reached through a static instance, so the
 * fixture clears the trace before each test and destroys a living hub after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Player/SceneUnload.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"

using namespace EngineApiTests;
using namespace HubTests;
using Game::HubMessage;
using Game::MessageHub;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
using Strings = std::vector<std::string>;

// Observers on real game objects, the hub made by its accessor, and the log of the hub's texts.
class MessageHubTest : public testing::Test
{
protected:
    // The trace and the last message are static and outlive a test, so entries left by an earlier
    // one would otherwise show up in this one's comparisons.
    void SetUp() override
    {
        Trace().clear();
        Listener::s_LastMessage = nullptr;
    }
    // Removes the hub's whole game object, so the next test starts without a hub or its
    // registrations. The check is needed because a test may have destroyed the hub already or
    // never made one. This runs before the fixture's members are destroyed, so the hub goes before
    // the observers' objects.
    void TearDown() override
    {
        if (Api::Object::IsAlive(MessageHub::instance))
            Api::Object::DestroyImmediate(MessageHub::instance->get_gameObject(), false);
    }

    // A game object named name with a component of type T, kept until the end of the test.
    template <class T>
    T* Observer(const char* name)
    {
        // The fixture owns the game object and the caller gets a plain pointer to the component.
        // The newest object stays at the back of the list, which one test relies on to add a
        // second component to it.
        m_Objects.push_back(std::make_unique<ScriptGameObject>(name));
        return m_Objects.back()->Get()->AddComponentOfType<T>();
    }
    // Every call goes through the accessor, so even a mere look at the hub creates one if none is
    // alive.
    static MessageHub* Hub() { return MessageHub::GetInstance(); }
    // Posts without a sender or data. A null name is passed on as null and is not turned into a
    // text first.
    static void Post(const char* name) { Hub()->Post(nullptr, name != nullptr ? Text(name) : nullptr); }
    // Gives null when the name has no entry at all, which is a different state from an entry with
    // an empty list. The tests below depend on telling the two apart.
    static MessageHub::ObserverList* ListOf(const char* name)
    {
        MessageHub::ObserverList* list = nullptr;
        return Hub()->observersByName->TryGetValue(Text(name), list) ? list : nullptr;
    }
    size_t HubLogs(const char* text) const { return m_Log.CountContaining(text); }

    std::vector<std::unique_ptr<ScriptGameObject>> m_Objects;
    // Declared after the objects, so it is destroyed first and is already gone when they are torn
    // down.
    LogCapture m_Log;
};

size_t CountObjectsNamed(const char* name)
{
    // Compares the full name, so an object whose name merely contains the text is not counted.
    size_t count = 0;
    auto* found = Api::Object::FindObjectsOfType(Api::TypeArgument<Api::GameObject>());
    for (int32_t i = 0; i < found->Length(); ++i)
        count += found->Data()[i]->get_name()->ToUtf8() == name ? 1 : 0;
    return count;
}
} // namespace

// --- The accessor ---------------------------------------------------------------------------------

TEST_F(MessageHubTest, TheFirstAccessMakesOneHubObjectAndLaterOnesReturnIt)
{
    // Nothing may carry the hub's name before the first access; otherwise the count of one at the
    // end would not prove that the accessor made a single object.
    EXPECT_EQ(CountObjectsNamed(Texts::kHubObjectName), 0u);
    MessageHub* hub = Hub();
    ASSERT_TRUE(Api::Object::IsAlive(hub));
    EXPECT_EQ(hub->get_gameObject()->get_name()->ToUtf8(), Texts::kHubObjectName);
    EXPECT_EQ(Hub(), hub);
    EXPECT_EQ(Hub(), hub);
    EXPECT_EQ(CountObjectsNamed(Texts::kHubObjectName), 1u);
}

TEST_F(MessageHubTest, AHubPlacedByOtherMeansIsNeverFoundAndADeadHubIsReplaced)
{
    // A hub on an object of the scene is not the accessor's.
    MessageHub* placed = Observer<MessageHub>(Texts::kHubObjectName);
    // The placed hub has both the right component and the right object name, so a different result
    // shows that the accessor searches by neither.
    MessageHub* made = Hub();
    EXPECT_NE(made, placed);

    // The hub's component destroyed while its game object lives: not alive, a new hub is made.
    Api::GameObject* holder = made->get_gameObject();
    Api::Object::DestroyImmediate(made, false);
    ASSERT_TRUE(Api::Object::IsAlive(holder));
    MessageHub* second = Hub();
    EXPECT_NE(second, made);
    // The replacement gets a new game object and is not added to the one that lost its hub. Its
    // table starts empty, so registrations do not carry over.
    EXPECT_NE(second->get_gameObject(), holder);
    EXPECT_EQ(second->observersByName->get_Count(), 0);
    // The instance now refers to the second hub, so the teardown would not reach this first
    // holder.
    Api::Object::DestroyImmediate(holder, false);

    // Its game object destroyed: the same.
    Api::Object::DestroyImmediate(second->get_gameObject(), false);
    EXPECT_NE(Hub(), second);
    EXPECT_TRUE(Api::Object::IsAlive(Hub()));
}

// --- Registration -----------------------------------------------------------------------------------

TEST_F(MessageHubTest, RegistrationKeepsEachObserverOncePerName)
{
    Listener* a = Observer<Listener>("A");
    Hub()->AddObserver(a, Text(kPing));
    Hub()->AddObserver(a, Text(kPing));                 // again: no second entry
    Hub()->AddObserver(a, Text(kPing), Text("extra"));  // the extra argument changes nothing
    Hub()->AddObserver(a, Text(kPong), Text("extra"));  // a second name
    // Four calls leave one entry under each of the two names: uniqueness holds per name, not for
    // the hub as a whole.
    EXPECT_EQ(ListOf(kPing)->get_Count(), 1);
    EXPECT_EQ(ListOf(kPong)->get_Count(), 1);

    // One trace line per post confirms that the repeated registrations do not cause repeated
    // deliveries.
    Post(kPing);
    Post(kPong);
    EXPECT_EQ(Trace(), (Strings{"A:Ping", "A:Pong"}));
}

TEST_F(MessageHubTest, EmptyNamesLogTheirTextsAndRegisterOrDeliverNothing)
{
    Listener* a = Observer<Listener>("A");
    Hub()->AddObserver(a, Text(kPing));
    // Null and the empty text must be treated alike, so both go through the same steps.
    for (System::String* name : {static_cast<System::String*>(nullptr), Text("")})
    {
        // Clearing inside the loop lets each pass count just its own texts: two from registering,
        // two from posting.
        m_Log.Clear();
        Hub()->AddObserver(a, name);
        Hub()->AddObserver(a, name, a);
        EXPECT_EQ(HubLogs(Texts::kHubEmptyNameOnRegisterText), 2u);
        Hub()->Post(a, name);
        Hub()->Post(VortanNew<HubMessage>(a, name, a));
        EXPECT_EQ(HubLogs(Texts::kHubEmptyNameOnPostText), 2u);
        // The one entry is the valid name registered before the loop, so the refused names left
        // nothing in the table.
        EXPECT_EQ(Hub()->observersByName->get_Count(), 1);
    }
    EXPECT_TRUE(Trace().empty());
}

// --- Delivery ---------------------------------------------------------------------------------------

TEST_F(MessageHubTest, ObserversReceiveInRegistrationOrderWithOrWithoutTheRecord)
{
    // B is created before A but registered after it, so the expected trace can only come from the
    // order of registration.
    Listener* b = Observer<Listener>("B");
    Listener* a = Observer<Listener>("A");
    BareListener* bare = Observer<BareListener>("Bare");
    Mute* silent = Observer<Mute>("Silent"); // no Ping: skipped quietly
    for (Api::Component* observer : std::initializer_list<Api::Component*>{a, silent, bare, b})
        Hub()->AddObserver(observer, Text(kPing));
    m_Log.Clear();
    Hub()->Post(a, Text(kPing), Text("go"));
    // The bare listener's handler takes no record, so its line shows no data, while the other two
    // show the posted text in brackets.
    EXPECT_EQ(Trace(), (Strings{"A:Ping(go)", "Bare:BarePing", "B:Ping(go)"}));
    // The silent component is registered but has no handler for the name, and the hub must not log
    // that.
    EXPECT_EQ(m_Log.Count(), 0u);
}

TEST_F(MessageHubTest, EveryFormOfPostHandsOverTheRecordItDescribes)
{
    Listener* a = Observer<Listener>("A");
    Hub()->AddObserver(a, Text(kPing));
    struct Case
    {
        const char* form;
        // A plain function pointer is enough because the lambdas capture nothing. Only the form
        // that builds its own record fills in posted; for the others it stays null.
        void (*post)(Listener* sender, System::Object* data, HubMessage*& posted);
        bool withData;
    };
    const Case cases[] = {
        {"sender and name", [](Listener* sender, System::Object*, HubMessage*&) { Hub()->Post(sender, Text(kPing)); }, false},
        {"sender, name and data", [](Listener* sender, System::Object* data, HubMessage*&) { Hub()->Post(sender, Text(kPing), data); }, true},
        {"the record",
         [](Listener* sender, System::Object* data, HubMessage*& posted) {
             posted = VortanNew<HubMessage>(sender, Text(kPing), data);
             Hub()->Post(posted);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.form);
        // Reset for each form, so one that delivers nothing fails at the null check below and does
        // not pass on the record of the form before it.
        Listener::s_LastMessage = nullptr;
        System::String* data = Text("payload");
        HubMessage* posted = nullptr;
        c.post(a, data, posted);
        HubMessage* received = Listener::s_LastMessage;
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->sender, a);
        EXPECT_EQ(received->name->ToUtf8(), kPing);
        // The data is compared by pointer, so the receiver must get the same object. The form
        // without data must hand over null.
        EXPECT_EQ(received->data, c.withData ? data : nullptr);
        if (posted != nullptr)
        {
            // A record posted by the caller arrives as that same object, so a receiver sees the
            // caller's instance and not a copy.
            EXPECT_EQ(received, posted);
        }
    }
    EXPECT_EQ(Raised([] { Hub()->Post(static_cast<HubMessage*>(nullptr)); }).rfind("System.NullReferenceException", 0), 0u);
}

TEST_F(MessageHubTest, TwoRegisteredComponentsOfOneObjectEachBringTheMessageToTheWholeObject)
{
    Listener* first = Observer<Listener>("Both");
    // The object at the back is the one made on the line above, so no other observer may be
    // created in between.
    BareListener* second = m_Objects.back()->Get()->AddComponentOfType<BareListener>();
    Hub()->AddObserver(first, Text(kPing));
    Hub()->AddObserver(second, Text(kPing));
    Post(kPing);
    // Delivery goes to the observer's game object, where both components handle it. Two
    // registrations times two handlers make four lines, so registering two components of one
    // object doubles its messages.
    EXPECT_EQ(Trace(), (Strings{"Both:Ping", "Both:BarePing", "Both:Ping", "Both:BarePing"}));
}

TEST_F(MessageHubTest, AReceiverMayPostFromItsHandlerAndThatPostIsDeliveredFirst)
{
    Echo* echo = Observer<Echo>("Echo");
    Listener* a = Observer<Listener>("A");
    Hub()->AddObserver(echo, Text(kPing));
    Hub()->AddObserver(a, Text(kPing));
    Hub()->AddObserver(a, Text(kPong));
    Post(kPing);
    // Echo posts Pong from inside its Ping handler. That inner post runs to its end before the
    // outer walk moves on, so A sees Pong before the Ping that was posted earlier.
    EXPECT_EQ(Trace(), (Strings{"Echo:Ping", "A:Pong", "A:Ping"}));
}

TEST_F(MessageHubTest, TheShortFormsReachASubclasssLongFormsThroughItsDispatch)
{
    // This hub is an ordinary component and not the accessor's instance, so the test must call it
    // through the pointer and not through Hub().
    CountingHub* counting = Observer<CountingHub>("Counting Hub");
    MessageHub* hub = counting; // as callers hold it
    Listener* a = Observer<Listener>("A");
    hub->AddObserver(a, Text(kPing));
    hub->Post(a, Text(kPing));
    hub->Post(a, Text(kPing), Text("x"));
    // The call had no extra argument, yet the subclass counted it, so the short form goes through
    // the virtual long one. The two posts, one short and one with data, are likewise counted once
    // each.
    EXPECT_EQ(counting->m_Registrations, 1);
    EXPECT_EQ(counting->m_Posts, 2);
    // The subclass still passes the calls on, so counting does not stop the delivery.
    EXPECT_EQ(Trace(), (Strings{"A:Ping", "A:Ping(x)"}));
}

// Subclasses override by slot: the hub's own virtuals come in this order, after the engine base's.
TEST(MessageHubSlots, TheInstanceOperationsAreVirtualsInTheirOrder)
{
    // The method list is read straight from the class's metadata, which has to be completed first.
    VortanMetadataEnsureComplete();
    std::vector<std::string> slots;
    for (VortanMethod* method : *MessageHub::StaticClass()->methods)
    {
        // Each entry is the name and the parameter count, as in Post/3, because the overloads
        // share a name and could not be told apart without the number.
        if ((method->flags & kVortanMethodAttrVirtual) != 0)
            slots.push_back(std::string(method->name) + "/" + std::to_string(method->parameters.size()));
    }
    // The sequence matters as much as the set: moving or inserting a virtual shifts the slots
    // after it and breaks overrides that rely on them.
    EXPECT_EQ(slots, (Strings{"AddObserver/2", "AddObserver/3", "RemoveObserver/2", "Post/2", "Post/3", "Post/1"}));
}

// --- Liveness ---------------------------------------------------------------------------------------

TEST_F(MessageHubTest, ADestroyedObserverIsSkippedThenDroppedAndItsNameStays)
{
    Listener* a = Observer<Listener>("A");
    Listener* b = Observer<Listener>("B");
    Hub()->AddObserver(a, Text(kPing));
    Hub()->AddObserver(b, Text(kPing));
    Hub()->AddObserver(a, Text(kPong));
    Api::Object::DestroyImmediate(a, false); // the component; its game object stays
    EXPECT_EQ(ListOf(kPing)->get_Count(), 2) << "the list holds the dead observer until a post";

    // This post both skips the dead observer and removes it from the list, so the count falls from
    // 2 to 1 and only B is left.
    Post(kPing);
    EXPECT_EQ(Trace(), (Strings{"B:Ping"}));
    EXPECT_EQ(ListOf(kPing)->get_Count(), 1);
    EXPECT_EQ(ListOf(kPing)->get_Item(0), b);

    // Its only other name keeps an empty list: later posts deliver and log nothing.
    Post(kPong);
    // Dropping dead observers empties the list but keeps the name, unlike RemoveObserver, which
    // takes the name away together with its last observer.
    ASSERT_NE(ListOf(kPong), nullptr);
    EXPECT_EQ(ListOf(kPong)->get_Count(), 0);
    m_Log.Clear();
    Post(kPong);
    // Because the name still has an entry, the hub does not report missing observers, although
    // nobody receives the post.
    EXPECT_EQ(m_Log.Count(), 0u);
    EXPECT_EQ(Trace(), (Strings{"B:Ping"}));
}

TEST_F(MessageHubTest, RemovingTheLastObserverDropsTheName)
{
    Listener* a = Observer<Listener>("A");
    Listener* b = Observer<Listener>("B");
    Hub()->RemoveObserver(a, Text(kPing)); // no list yet: nothing happens, nothing is logged
    EXPECT_EQ(m_Log.Count(), 0u);
    Hub()->AddObserver(a, Text(kPing));
    Hub()->AddObserver(b, Text(kPing));
    Hub()->RemoveObserver(b, Text(kPing));
    // Removing an observer twice is harmless: A's entry and the list must survive it.
    Hub()->RemoveObserver(b, Text(kPing)); // not in the list any more
    ASSERT_NE(ListOf(kPing), nullptr);
    Hub()->RemoveObserver(a, Text(kPing));
    // The whole entry is gone, not just its content, so the next post finds no name and logs it.
    EXPECT_EQ(ListOf(kPing), nullptr);

    Post(kPing);
    EXPECT_TRUE(Trace().empty());
    // The logged line holds the fixed text followed directly by the message name, and it must
    // appear exactly once for the one post.
    EXPECT_EQ(HubLogs((std::string(Texts::kHubNoObserversText) + kPing).c_str()), 1u);
}

// A receiver that changes the list of the name being delivered is outside the hub's contract; the walk
// must still stay inside the list, and the list must stay a list of distinct observers.
TEST_F(MessageHubTest, AReceiverChangingTheDeliveredListNeverLeadsTheWalkOutsideIt)
{
    Listener* first = Observer<Listener>("First");
    Meddler* meddler = Observer<Meddler>("Meddler");
    Listener* last = Observer<Listener>("Last");
    // The newcomers are prepared before the post, because the meddler changes the list from within
    // its handler while the hub is still walking it.
    meddler->m_Newcomers = MessageHub::ObserverList::New();
    for (const char* name : {"New 1", "New 2", "New 3"})
        meddler->m_Newcomers->Add(Observer<Listener>(name));
    meddler->m_Newcomers->Add(last); // already there: not added twice
    for (Api::Component* observer : std::initializer_list<Api::Component*>{first, meddler, last})
        Hub()->AddObserver(observer, Text(kPing));

    Post(kPing);
    // An assertion and not an expectation, because the next lines index the first two entries and
    // a shorter trace would be read out of range.
    ASSERT_GE(Trace().size(), 2u);
    EXPECT_EQ(Trace()[0], "First:Ping");
    EXPECT_EQ(Trace()[1], "Meddler:Ping");
    // Which observers the rest of that walk reaches is left open; the list is what the meddler left.
    MessageHub::ObserverList* list = ListOf(kPing);
    ASSERT_NE(list, nullptr);
    // Three were registered, First and Meddler are gone and three newcomers came in, which makes
    // 4. Adding Last a second time did not count, and it now stands at the front.
    ASSERT_EQ(list->get_Count(), 4);
    EXPECT_EQ(list->get_Item(0), last);

    // The meddler is no longer registered, so this second walk is undisturbed and must reach each
    // remaining observer once, in list order.
    Trace().clear();
    Post(kPing);
    EXPECT_EQ(Trace(), (Strings{"Last:Ping", "New 1:Ping", "New 2:Ping", "New 3:Ping"}));
}

// --- Scene change -----------------------------------------------------------------------------------

TEST_F(MessageHubTest, AfterTheSceneIsUnloadedAFreshHubDeliversNothingOfTheOldScene)
{
    Listener* a = Observer<Listener>("A");
    MessageHub* old = Hub();
    old->AddObserver(a, Text(kPing));
    Post(kPing);
    // Proves that the registration worked before the unload; without it the silence afterwards
    // would mean nothing.
    ASSERT_EQ(Trace(), (Strings{"A:Ping"}));

    // What a single-mode scene load does to the old scene's objects.
    UnloadSceneObjects();
    ASSERT_FALSE(Api::Object::IsAlive(old));
    ASSERT_FALSE(Api::Object::IsAlive(a));

    // The static instance still refers to the dead hub, and the accessor has to notice that and
    // make a new one.
    MessageHub* fresh = Hub();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->observersByName->get_Count(), 0);
    m_Log.Clear();
    Post(kPing);
    // The single line is the one from before the unload. The trace was not cleared, so a delivery
    // to the old observer would show as a second entry.
    EXPECT_EQ(Trace(), (Strings{"A:Ping"}));
    // The fresh hub does not know the name, so the post ends in the log and not in silence.
    EXPECT_EQ(HubLogs((std::string(Texts::kHubNoObserversText) + kPing).c_str()), 1u);
}
