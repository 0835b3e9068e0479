/*
 * Drives messages sent by method name, and delayed calls by name, against real game objects that
 * carry a small listener script. The receiver methods note what they did in one shared list,
 * Heard(), and comparing it shows both who was reached and in what order. The fixture puts its own
 * time and delayed-call managers into the global slots, empties the list before a test and
 * destroys the created game objects after it. Time moves only through Frame, which sets the clock
 * and then runs the calls that are due.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace MessageTests
{
// One list for the whole process, since the listeners hold no reference to the fixture. Tests
// clear it between steps so that an expectation covers the last step alone.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// "Hello" notes the name of its game object, "Ping" the name and the value; "Leave" destroys its game
// object; "Move" moves its game object to the root; "Adopt" moves its first child to the root.
class Listener : public CoreBehaviour
{
    VORTAN_CLASS(Listener, CoreBehaviour)

public:
    Tavix::Component* Native() { return static_cast<Tavix::Component*>(ScriptingObjectToNative(this)); }
    // On game object "a" a boxed 7 notes "a 7", and null notes "a". The value is read as an int32
    // without a check of its class, so tests pass one made by BoxInt.
    void Ping(System::Object* argument)
    {
        std::string text = Native()->GetGameObjectPtr()->GetName();
        if (argument != nullptr)
            text += " " + std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(argument)));
        Heard().push_back(text);
    }
    void Hello() { Heard().push_back(Native()->GetGameObjectPtr()->GetName()); }
    void Leave()
    {
        // Noted before the destruction, which takes this listener's own component along with the
        // game object.
        Heard().push_back("leave");
        DestroyObjectChecked(Native()->GetGameObjectPtr(), false);
    }
    void Move()
    {
        Heard().push_back(std::string("move ") + Native()->GetGameObjectPtr()->GetName());
        // Runs while the walk that delivered the message still stands on this object, so the walk
        // meets a hierarchy that has just changed.
        Native()->GetGameObjectPtr()->FindTransform()->SetParent(nullptr);
    }
    void Adopt()
    {
        Transform* transform = Native()->GetGameObjectPtr()->FindTransform();
        // GetChild(0) needs a child. Nothing is noted in Heard() either way; the effect shows only
        // in the hierarchy.
        if (transform->GetChildrenCount() > 0)
            transform->GetChild(0)->SetParent(nullptr);
    }
    void Tick() { Heard().push_back("tick"); }
    void Tock() { Heard().push_back("tock"); }
};
} // namespace MessageTests

using namespace MessageTests;

VORTAN_CLASS_BEGIN(Listener, kImage, "MessageTests", "Listener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic);
    VORTAN_METHOD(Hello, kVortanMethodAttrPublic);
    VORTAN_METHOD(Leave, kVortanMethodAttrPublic);
    VORTAN_METHOD(Move, kVortanMethodAttrPublic);
    VORTAN_METHOD(Adopt, kVortanMethodAttrPublic);
    VORTAN_METHOD(Tick, kVortanMethodAttrPublic);
    VORTAN_METHOD(Tock, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
using Strings = std::vector<std::string>;

class MessagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        // The code under test finds the managers through these slots, so both are set before a
        // test makes objects or delays a call.
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        SetManagerBySlot(kDelayedCallManagerSlot, m_Calls);
        Heard().clear();
    }
    void TearDown() override
    {
        // Destroying a parent takes its children along, and receivers destroy objects too, so an
        // id may find nothing any more; the cast then gives null and the id is skipped.
        for (int32_t id : m_Made)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyObjectChecked(gameObject, false);
        }
        // The managers go after the game objects, so both still exist while the behaviours are
        // being destroyed.
        DestroyAndFreeObject(m_Calls);
        DestroyAndFreeObject(m_Time);
    }
    // A game object with a listener, under parent when given.
    GameObject* Make(const char* name, GameObject* parent = nullptr, bool listener = true)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->FindTransform()->SetParent(parent->FindTransform());
        gameObject->Activate();
        if (listener)
            AddComponentWithType(gameObject, ScriptingClassGetSystemType(Listener::StaticClass()));
        return gameObject;
    }
    VortanBehaviour* ListenerOf(GameObject* gameObject)
    {
        // Index 0 holds the transform and index 1 the first listener. The cast is unchecked, so
        // the object has to be made with a listener.
        return static_cast<VortanBehaviour*>(gameObject->GetComponentPtrAtIndex(1));
    }
    void Frame(double time)
    {
        // The clock is set before Update, which judges by it what is due. The frame count rises by
        // one per call, however far the time jumps.
        m_Time->SetFrameTime(time);
        m_Time->SetFrameCount(++m_FrameCount);
        m_Calls->Update(FramePass);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    // Ids instead of pointers, because a pointer to an object destroyed during the test would
    // dangle in TearDown.
    std::vector<int32_t> m_Made;
    int m_FrameCount = 0;
};

ScriptingObject* BoxInt(int32_t value)
{
    return ScriptingValueBox(VortanCorlib::Int32(), &value);
}
} // namespace

TEST_F(MessagesTest, MessagesReachActiveReceiversInWalkOrder)
{
    GameObject* root = Make("root");
    GameObject* a = Make("a", root);
    Make("a1", a);
    GameObject* b = Make("b", root);
    AddComponentWithType(b, ScriptingClassGetSystemType(Listener::StaticClass())); // two receivers
    GameObject* silent = Make("silent", root, false);

    EXPECT_TRUE(SendMessageToGameObject(*a, "Ping", BoxInt(7)));
    EXPECT_EQ(Heard(), (Strings{"a 7"}));
    // The result is false both for an object without a listener and for a listener without a
    // method of that name.
    EXPECT_FALSE(SendMessageToGameObject(*silent, "Ping", nullptr));
    EXPECT_FALSE(SendMessageToGameObject(*a, "Missing", nullptr));

    Heard().clear();
    EXPECT_TRUE(BroadcastMessageFrom(*root, "Hello", nullptr));
    // Depth first, a parent before its children and siblings in the order they were attached: a1
    // comes before b, and b appears once for each of its two listeners.
    EXPECT_EQ(Heard(), (Strings{"root", "a", "a1", "b", "b"}));

    Heard().clear();
    EXPECT_TRUE(SendMessageUpwardsFrom(*a->FindTransform()->GetChild(0)->GetGameObjectPtr(), "Hello", nullptr));
    // The upward walk starts with the object itself, here a1, and ends at the root.
    EXPECT_EQ(Heard(), (Strings{"a1", "a", "root"}));

    Heard().clear();
    // Deactivating a also silences a1 below it, so the broadcast loses both, and a message sent
    // straight to a finds no receiver.
    a->SetActive(false);
    EXPECT_FALSE(SendMessageToGameObject(*a, "Hello", nullptr));
    EXPECT_TRUE(BroadcastMessageFrom(*root, "Hello", nullptr));
    EXPECT_EQ(Heard(), (Strings{"root", "b", "b"}));
}

TEST_F(MessagesTest, ReceiversThatChangeTheHierarchyNeverLeaveTheWalkOnFreedObjects)
{
    // A receiver destroying its own game object ends the message there.
    GameObject* leaving = Make("leaving");
    // The second listener would note another "leave" if the message went on after the first one
    // destroyed the object.
    AddComponentWithType(leaving, ScriptingClassGetSystemType(Listener::StaticClass()));
    const int32_t leavingID = leaving->GetInstanceID();
    EXPECT_TRUE(SendMessageToGameObject(*leaving, "Leave", nullptr));
    EXPECT_EQ(Heard(), (Strings{"leave"}));
    EXPECT_EQ(FindRegisteredObject(leavingID), nullptr);

    // Broadcast: a child destroyed by its parent's receiver is skipped; one re-parented is still reached.
    GameObject* root = Make("root");
    GameObject* moved = Make("moved", root);
    GameObject* doomed = Make("doomed", root);
    Make("grandchild", doomed);
    Heard().clear();
    // The root's listener detaches moved, its first child, and doomed's detaches grandchild. Only
    // doomed is still below the root when "Leave" is broadcast.
    EXPECT_TRUE(BroadcastMessageFrom(*root, "Adopt", nullptr));
    EXPECT_EQ(moved->FindTransform()->GetParent(), nullptr);
    EXPECT_TRUE(BroadcastMessageFrom(*root, "Leave", nullptr));
    EXPECT_EQ(Heard(), (Strings{"leave"})); // the root went, with its whole hierarchy

    // Upwards: the parent is read after the child's receiver ran.
    GameObject* top = Make("top");
    GameObject* middle = Make("middle", top);
    GameObject* bottom = Make("bottom", middle);
    Heard().clear();
    // The walk starts at middle, so bottom is not visited. A parent read before the receiver ran
    // would add "move top" to the list.
    EXPECT_TRUE(SendMessageUpwardsFrom(*middle, "Move", nullptr));
    EXPECT_EQ(Heard(), (Strings{"move middle"})); // middle left top before the walk read its parent
    (void)bottom;
}

TEST_F(MessagesTest, ADeepHierarchyIsWalkedWithoutRecursion)
{
    GameObject* root = Make("deep");
    GameObject* parent = root;
    // Only the root and the last of the 3000 levels have a listener. The second entry shows that
    // the walk passed the 2999 silent objects between them.
    for (int i = 0; i < 3000; ++i)
        parent = Make("level", parent, i == 2999);
    EXPECT_TRUE(BroadcastMessageFrom(*root, "Hello", nullptr));
    EXPECT_EQ(Heard(), (Strings{"deep", "level"}));
}

TEST_F(MessagesTest, DelayedCallsByName)
{
    GameObject* gameObject = Make("clock");
    VortanBehaviour& behaviour = *ListenerOf(gameObject);
    ScriptingString* tick = ScriptingStringNew("Tick");
    ScriptingString* tock = ScriptingStringNew("Tock");

    // Tick is due at 1.0 and then every 0.5; tock has rate 0 and is due once, at 1.0. The frame at
    // 0.5 therefore runs neither.
    InvokeMethodDelayed(behaviour, tick, 1.0f, 0.5f);
    InvokeMethodDelayed(behaviour, tock, 1.0f, 0.0f);
    EXPECT_TRUE(IsInvokingByName(behaviour, tick));
    EXPECT_TRUE(IsInvokingAny(behaviour));
    Frame(0.5);
    EXPECT_TRUE(Heard().empty());
    Frame(1.0);
    // Both are due in the same frame and run in the order they were queued. The single call is
    // dropped after it ran, while the repeating one waits for 1.5.
    EXPECT_EQ(Heard(), (Strings{"tick", "tock"}));
    EXPECT_FALSE(IsInvokingByName(behaviour, tock));
    Frame(1.5);
    EXPECT_EQ(Heard(), (Strings{"tick", "tock", "tick"}));
    CancelInvokeByName(behaviour, tock); // another name: the repeating call stays
    EXPECT_TRUE(IsInvokingByName(behaviour, tick));
    CancelInvokeByName(behaviour, tick);
    EXPECT_FALSE(IsInvokingAny(behaviour));

    // Repeat rates: 0 is a single call, a tiny one raises; a NaN delay never fires and can be cancelled.
    EXPECT_THROW(InvokeMethodDelayed(behaviour, tick, 1.0f, 0.000001f), VortanManagedException);
    // The exception comes before anything is queued, so a refused call leaves no trace.
    EXPECT_FALSE(IsInvokingAny(behaviour));
    InvokeMethodDelayed(behaviour, tick, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    // Queued at time 1.5, so due at 1.6, and the jump to 100 runs it. The NaN call queued before
    // it must not hold it back.
    InvokeMethodDelayed(behaviour, tock, 0.1f, 0.0f);
    Heard().clear();
    Frame(100.0);
    EXPECT_EQ(Heard(), (Strings{"tock"}));
    EXPECT_TRUE(IsInvokingByName(behaviour, tick));
    CancelInvokeAll(behaviour);
    // Asks the manager itself, so the call that could never fire is known to be gone from the
    // queue.
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}
