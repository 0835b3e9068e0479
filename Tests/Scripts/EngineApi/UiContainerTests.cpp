/*
 * Checks the UI support containers and generics: the indexed list, the object and list pools, the
 * tween runner, event dispatch up the transform hierarchy, and attribute lookup. Small script
 * classes are declared first and then registered with the runtime by the VORTAN_CLASS_BEGIN
 * blocks, which also state their interfaces and attributes. TestTween and TestDispatch are plugged
 * in as template arguments, so the generic code runs against types the tests control. Callbacks
 * often report through the shared Trace vector, which tweens fill with progress in percent.
 * TweenTest advances time by hand, one Frame call at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Color32.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Events/UiDispatchGenerics.h"
#include "Scripts/EngineApi/UIVertex.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
using namespace TavixEngine::UI;
using System::String;

namespace UiContainerTests
{
// The image name under which the test classes are registered.
constexpr const char* kTestImage = "UiContainerTests.dll";

// Made on first use and shared by the whole process, so a test that compares its content has to
// clear it first.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

// A minimal reference type, with a key that makes the order of a list readable.
class Item : public System::Object
{
    VORTAN_CLASS(Item, System::Object)

public:
    int32_t m_Key = 0;
};

// A tween record as the UI's tweens look to the runner.
struct TestTween
{
    // A plain record without initializers: create it with {} so that the callback is null and the
    // duration 0.
    VORTAN_STRUCT(TestTween)

    bool HasTarget() { return m_Callback != nullptr; }
    float GetDuration() { return m_Duration; }
    bool GetIgnoreTimeScale() { return m_IgnoreTimeScale; }
    // Tolerates a missing callback, so it can be called without asking HasTarget first.
    void ApplyProgress(float progress)
    {
        if (m_Callback != nullptr)
            m_Callback->Invoke(progress);
    }

    TavixEngine::Events::ScriptEventOf<float>* m_Callback;
    // In seconds, as it is set against the clock's frame time.
    float m_Duration;
    bool m_IgnoreTimeScale;
};

// Has no behaviour of its own. The runner only needs some component to run its coroutines on.
class TweenHost : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TweenHost, TavixEngine::VortanBehaviour)
};

// The event-handler interfaces of a test dispatch.
class IHandler : public System::Object
{
    VORTAN_CLASS(IHandler, System::Object)
};

// Deriving from IHandler lets C++ convert the pointer. The runtime learns of interfaces from the
// registration blocks instead.
class IPingHandler : public IHandler
{
    VORTAN_CLASS(IPingHandler, IHandler)
};

class PingRecord : public UiEventRecordBase
{
    VORTAN_CLASS(PingRecord, UiEventRecordBase)
};

// Has no relation to PingRecord except the common base, which makes it the wrong type for
// RequireEventData.
class OtherRecord : public UiEventRecordBase
{
    VORTAN_CLASS(OtherRecord, UiEventRecordBase)
};

// Handles pings only as far as the runtime is concerned: IPingHandler appears in its registration
// and not among its C++ bases.
class Pinged : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Pinged, TavixEngine::VortanBehaviour)

public:
    // False makes Execute decline the event, as if the object had no handler.
    bool m_Takes = true;
};

class Menu : public System::Attribute
{
    VORTAN_CLASS(Menu, System::Attribute)
};

class WithMenu : public System::Object
{
    VORTAN_CLASS(WithMenu, System::Object)
};

// Has no attributes of its own, so one that is found here must come from the base class.
class WithMenuChild : public WithMenu
{
    VORTAN_CLASS(WithMenuChild, WithMenu)
};

// The set of static functions and the shared list that UiDispatchGenerics takes as its template
// argument.
struct TestDispatch
{
    using Handler = IHandler;

    template <class T>
    static bool ShouldSendToComponent(TavixEngine::Component* component)
    {
        return VortanAs<T>(component) != nullptr;
    }
    template <class T>
    static bool CanHandleEvent(TavixEngine::GameObject* gameObject)
    {
        // A new list for each call, so the answer cannot be affected by handlers collected before.
        auto* handlers = System::Collections::Generic::List<IHandler*>::New();
        UiDispatchGenerics<TestDispatch>::CollectHandlers<T>(gameObject, handlers);
        return handlers->get_Count() > 0;
    }
    template <class T>
    static bool Execute(TavixEngine::GameObject* gameObject, UiEventRecordBase* record, UiEventFunction<T*>* function)
    {
        Pinged* pinged = gameObject->GetComponentOfType<Pinged>();
        // False tells the upward walk that the event was not taken and that it should try the next
        // parent.
        if (pinged == nullptr || !pinged->m_Takes)
            return false;
        // Pinged does not derive from T in C++, so static_cast cannot connect the two. Going
        // through System::Object first gives the plain object address, which is then handed on as
        // T.
        function->Invoke(reinterpret_cast<T*>(static_cast<System::Object*>(pinged)), record);
        return true;
    }
    static void GetEventChain(TavixEngine::GameObject* root, System::Collections::Generic::List<TavixEngine::Transform*>* chain)
    {
        // The list is reused between dispatches, so the chain of the previous walk has to go
        // first.
        chain->Clear();
        // Starts with the object itself and goes up to the top, so the nearest object comes first.
        for (TavixEngine::Transform* t = root->get_transform(); TavixEngine::Object::IsAlive(t); t = t->GetParent())
            chain->Add(t);
    }
    static System::Collections::Generic::List<TavixEngine::Transform*>* InternalTransformList()
    {
        // Made on first use, then kept for later dispatches.
        if (s_InternalTransformList == nullptr)
            s_InternalTransformList = System::Collections::Generic::List<TavixEngine::Transform*>::New();
        return s_InternalTransformList;
    }
    static inline System::Collections::Generic::List<TavixEngine::Transform*>* s_InternalTransformList = nullptr;
    // Marks the shared list as taken by a walk. A dispatch that begins meanwhile must use another
    // list, or it would overwrite the chain being walked.
    static inline bool s_InternalTransformListInUse = false;
};
} // namespace UiContainerTests

using namespace UiContainerTests;

VORTAN_CLASS_BEGIN(Item, kTestImage, "UiTests", "Item", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Key, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TestTween, kTestImage, "UiTests", "TestTween", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Callback, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Duration, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_IgnoreTimeScale, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TweenHost, kTestImage, "UiTests", "TweenHost", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(IHandler, kTestImage, "UiTests", "IHandler",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(IPingHandler, kTestImage, "UiTests", "IPingHandler",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(PingRecord, kTestImage, "UiTests", "PingRecord", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OtherRecord, kTestImage, "UiTests", "OtherRecord", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Pinged, kTestImage, "UiTests", "Pinged", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IPingHandler);
    // Listed as well as IPingHandler, whose own registration names no base interface.
    VORTAN_IMPLEMENTS(IHandler);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Menu, kTestImage, "UiTests", "Menu", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(WithMenu, kTestImage, "UiTests", "WithMenu", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(Menu);
    // A second attribute beside Menu, so a lookup has to select by type. The path and the order 11
    // are read back in the last test.
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Image", 11);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(WithMenuChild, kTestImage, "UiTests", "WithMenuChild", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
using ItemList = IndexedList<Item*>;

Item* NewItem(int32_t key)
{
    Item* item = VortanNew<Item>();
    item->m_Key = key;
    return item;
}

// Returns the keys in list order and on the way checks each element's index, so a plain comparison
// of keys also verifies the lookup side.
std::vector<int32_t> Keys(ItemList* list)
{
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        keys.push_back(list->get_Item(i)->m_Key);
        EXPECT_EQ(list->IndexOf(list->get_Item(i)), i); // the index agrees with the list
    }
    return keys;
}
} // namespace

TEST(IndexedList, RemovalMovesTheLastElementIntoTheGap)
{
    ItemList* list = VortanNew<ItemList>();
    Item* e1 = NewItem(1);
    Item* e2 = NewItem(2);
    Item* e3 = NewItem(3);
    list->Add(e1);
    list->Add(e2);
    EXPECT_TRUE(list->AddUnique(e3));
    // A duplicate is reported by the return value here, while Add raises for it.
    EXPECT_FALSE(list->AddUnique(e2));
    EXPECT_TRUE(list->Remove(e1));
    EXPECT_FALSE(list->Remove(e1));
    // The last element fills the gap: {1, 2, 3} without 1 becomes {3, 2}. Nothing is shifted, and
    // the original order is lost.
    EXPECT_EQ(Keys(list), (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(list->IndexOf(e3), 0);
    EXPECT_EQ(list->IndexOf(e1), -1);
    EXPECT_FALSE(list->Contains(e1));

    list->set_Item(1, e1); // e2 -> e1
    EXPECT_TRUE(list->Contains(e1));
    EXPECT_FALSE(list->Contains(e2));
    EXPECT_EQ(list->IndexOf(e1), 1);
    // An element that is already in the list is normally refused, but not when it is stored over
    // itself.
    list->set_Item(1, e1); // the same element at its own place
    EXPECT_EQ(Keys(list), (std::vector<int32_t>{3, 1}));

    list->Add(e2);
    // Sorting moves elements, so the index has to be renewed with it, which Keys then confirms.
    list->Sort([](Item* a, Item* b) { return a->m_Key - b->m_Key; });
    EXPECT_EQ(Keys(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(list->get_IsReadOnly());

    // Three items from position 1 fill the four slots exactly to the end. From position 2 they
    // would need a fifth.
    System::ArrayOf<Item*>* copy = System::ArrayOf<Item*>::New(4);
    list->CopyTo(copy, 1);
    EXPECT_EQ(copy->Data()[1], e1);
    EXPECT_EQ(copy->Data()[3], e3);
    EXPECT_EQ(RaisedBy([&] { list->CopyTo(copy, 2); }), "System.ArgumentOutOfRangeException");
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_FALSE(list->Contains(e1));
}

TEST(IndexedList, RemoveAllTestsEveryMovedElementOnce)
{
    ItemList* list = VortanNew<ItemList>();
    for (int32_t key = 1; key <= 6; ++key)
        list->Add(NewItem(key));
    std::vector<int32_t> tested;
    list->RemoveAll([&](Item* item) {
        tested.push_back(item->m_Key);
        return item->m_Key % 2 == 0;
    });
    // After a removal the same position is tested again, as it now holds the former last element.
    // 2 goes and 6 moves in, 6 goes and 5 moves in, 5 stays, then 3 stays and 4 goes. That leaves
    // {1, 5, 3}.
    EXPECT_EQ(tested, (std::vector<int32_t>{1, 2, 6, 5, 3, 4}));
    EXPECT_EQ(Keys(list), (std::vector<int32_t>{1, 5, 3}));
    tested.clear();
    list->RemoveAll([&](Item* item) {
        tested.push_back(item->m_Key);
        return true;
    });
    // One call for each of the three elements left, although every one of them is removed.
    EXPECT_EQ(tested.size(), 3u);
    EXPECT_EQ(list->get_Count(), 0);
}

TEST(IndexedList, BadAddsAndStoresChangeNothing)
{
    ItemList* list = VortanNew<ItemList>();
    Item* e1 = NewItem(1);
    Item* e2 = NewItem(2);
    list->Add(e1);
    list->Add(e2);
    EXPECT_EQ(RaisedBy([&] { list->Add(e1); }), "System.ArgumentException");
    EXPECT_EQ(RaisedBy([&] { list->Add(nullptr); }), "System.ArgumentNullException");
    // e2 already has position 1, and storing it at 0 as well would give one element two places.
    EXPECT_EQ(RaisedBy([&] { list->set_Item(0, e2); }), "System.ArgumentException");
    EXPECT_EQ(RaisedBy([&] { list->set_Item(1, nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedBy([&] { list->set_Item(2, NewItem(3)); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedBy([&] { list->RemoveAt(5); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(Keys(list), (std::vector<int32_t>{1, 2}));
    // The lookup table must not keep an entry from a refused add either.
    EXPECT_EQ(list->m_Index->get_Count(), 2);
    EXPECT_EQ(RaisedBy([&] { list->Insert(0, NewItem(4)); }), "System.NotSupportedException");
    EXPECT_EQ(RaisedBy([&] { list->GetEnumerator(); }), "System.NotImplementedException");
}

TEST(UiObjectPool, ReleasingTheTopElementAgainLogsAndStillPushes)
{
    std::vector<std::string> calls;
    // Makes a delegate that notes the given word. It refers to the calls vector, so the pool may
    // only be used while that vector exists.
    auto record = [&](const char* what) {
        return VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<Item*>, void, Item*>(
            [&calls, what](Item*) { calls.push_back(what); });
    };
    UiObjectPool<Item*>* pool = VortanNew<UiObjectPool<Item*>>(record("get"), record("release"));
    LogCapture log;
    Item* x = pool->Get();
    Item* y = pool->Get();
    EXPECT_NE(x, y);
    pool->Release(x);
    // The second release of x is logged but carried out, so the pool now holds x twice.
    pool->Release(x);
    EXPECT_EQ(log.CountContaining("already in the pool"), 1u);
    // The total counts created elements, x and y. The inactive count is the two entries for x, and
    // so the active count is 2 - 2 = 0 although y is still in use.
    EXPECT_EQ(pool->get_CountAll(), 2);
    EXPECT_EQ(pool->get_CountInactive(), 2);
    EXPECT_EQ(pool->get_CountActive(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"get", "get", "release", "release"}));
    EXPECT_EQ(pool->Get(), x); // the most recently released first
    pool->Release(y);
    // The pool holds x and y with y on top. Only the top entry is compared, so the x below goes
    // unseen and the log count stays at 1.
    pool->Release(x); // another release in between: not noticed
    EXPECT_EQ(log.CountContaining("already in the pool"), 1u);
    EXPECT_EQ(VortanNew<UiObjectPool<Item*>>(nullptr, nullptr)->Get()->m_Key, 0); // no actions
}

TEST(UiListPool, ReleasedListsComeBackEmptyPerElementType)
{
    auto* list = UiListPool<int32_t>::Get();
    for (int32_t i = 0; i < 5; ++i)
        list->Add(i);
    // Growing to five elements gave the list some capacity, which must survive the trip through
    // the pool.
    const int32_t capacity = list->get_Capacity();
    UiListPool<int32_t>::Release(list);
    auto* again = UiListPool<int32_t>::Get();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(again->get_Capacity(), capacity); // never shrunk
    // The first list is in use again, so the pool must hand out a different one.
    EXPECT_NE(UiListPool<int32_t>::Get(), list);
    // One pool per element type.
    EXPECT_NE(static_cast<void*>(UiListPool<TavixEngine::Color32>::ThePool()), static_cast<void*>(UiListPool<int32_t>::ThePool()));
    EXPECT_EQ(UiListPool<TavixEngine::UIVertex>::Get()->get_Count(), 0);
    EXPECT_EQ(UiListPool<TavixEngine::Vector2>::Get()->get_Count(), 0);
    EXPECT_EQ(UiListPool<TavixEngine::Vector3>::Get()->get_Count(), 0);
    EXPECT_EQ(UiListPool<TavixEngine::Vector4>::Get()->get_Count(), 0);
    EXPECT_EQ(UiListPool<Item*>::Get()->get_Count(), 0);
    // A null list raises on release and does not end up in the pool.
    EXPECT_EQ(RaisedBy([] { UiListPool<int32_t>::Release(nullptr); }), "System.NullReferenceException");
}

namespace
{
class TweenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Trace().clear();
        m_GameObject = VortanNew<TavixEngine::GameObject>(Text("Tweens"));
        m_Host = m_GameObject->AddComponentOfType<TweenHost>();
        m_Tween.m_Callback = VortanNew<TavixEngine::Events::ScriptEventOf<float>>();
        // Notes the progress as a rounded percentage, so 0.4 gives "40" and float noise cannot
        // disturb the comparison.
        m_Tween.m_Callback->AddListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<float>, void, float>(
            [](float progress) { Trace().push_back(std::to_string(std::lround(progress * 100.0f))); }));
        // Two and a half steps of 0.02 seconds.
        m_Tween.m_Duration = 0.05f;
        m_Tween.m_IgnoreTimeScale = false;
        // Two frames run ahead, so that the clock has a frame time to offer when a test starts its
        // tween.
        Frame();
        Frame();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the managers are still in their
        // slots when the object goes.
        TavixEngine::Object::DestroyImmediate(m_GameObject, false);
    }
    std::vector<std::string> Frame()
    {
        Trace().clear();
        m_Now += 0.1;
        // The clock is advanced before the delayed calls run, so the coroutines read the time of
        // this frame.
        m_Time->SetFrameTime(m_Now);
        m_Time->SetFrameCount(++m_FrameCount);
        m_Calls->Update(FramePass);
        // Hands back what this frame noted and leaves the trace empty for the next.
        return std::exchange(Trace(), {});
    }

    NewManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    NewManagerInSlot<DelayedCallManager> m_Calls{kDelayedCallManagerSlot};
    TavixEngine::GameObject* m_GameObject = nullptr;
    TweenHost* m_Host = nullptr;
    int m_FrameCount = 0;
    TestTween m_Tween{};
    double m_Now = 0.0;
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F(TweenTest, ATweenStepsEachFrameAndEndsAtFullProgress)
{
    TweenCoroutineRunner<TestTween>* runner = VortanNew<TweenCoroutineRunner<TestTween>>();
    runner->Init(m_Host);
    runner->StartTween(m_Tween);
    const float step = m_Time->GetDeltaTime(); // the clock's frame time (its clamp applies)
    // The frames are 0.1 seconds apart, but the clock reports 0.02. The percentages below depend
    // on it, hence the fatal check.
    ASSERT_FLOAT_EQ(step, 0.02f);
    // 0.02 / 0.05 is 40 percent, the next frame makes it 80, and the third would give 120 but is
    // held at 100.
    EXPECT_EQ(Trace(), (Strings{"40"})); // the first step runs at once
    EXPECT_EQ(Frame(), (Strings{"80"}));
    EXPECT_EQ(Frame(), (Strings{"100"})); // passes the duration: full progress ...
    EXPECT_EQ(Frame(), (Strings{"100"})); // ... and again when it ends
    EXPECT_EQ(Frame(), (Strings{}));
    ASSERT_NE(runner->m_Tween, nullptr); // the finished coroutine stays until stopped
    runner->StopTween();
    EXPECT_EQ(runner->m_Tween, nullptr);
}

TEST_F(TweenTest, WithoutContainerOrOnAnInactiveObjectNoCoroutineRuns)
{
    LogCapture log;
    TweenCoroutineRunner<TestTween>* runner = VortanNew<TweenCoroutineRunner<TestTween>>();
    // Called before Init on purpose: the runner logs this and applies no progress.
    runner->StartTween(m_Tween);
    EXPECT_EQ(log.CountContaining("no coroutine container"), 1u);
    EXPECT_EQ(Trace(), (Strings{}));
    runner->Init(m_Host);
    // No coroutine is started on an inactive object, so the target is brought to its final state
    // directly and the runner keeps nothing to stop.
    m_GameObject->SetActive(false);
    runner->StartTween(m_Tween);
    EXPECT_EQ(Trace(), (Strings{"100"})); // jumps to the end value
    EXPECT_EQ(runner->m_Tween, nullptr);
    m_GameObject->SetActive(true);
}

TEST(TweenCoroutine, StepsOfARecordWithoutTargetOrDuration)
{
    Trace().clear();
    TestTween tween{};
    // The coroutine is stepped by hand here and needs neither a host nor the managers.
    TweenCoroutine<TestTween>* noTarget = TweenCoroutineRunner<TestTween>::MakeTweenCoroutine(tween);
    EXPECT_FALSE(noTarget->MoveNext());
    tween.m_Callback = VortanNew<TavixEngine::Events::ScriptEventOf<float>>();
    tween.m_Callback->AddListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<float>, void, float>(
        [](float progress) { Trace().push_back(std::to_string(std::lround(progress * 100.0f))); }));
    TweenCoroutine<TestTween>* instant = TweenCoroutineRunner<TestTween>::MakeTweenCoroutine(tween);
    EXPECT_FALSE(instant->MoveNext()); // duration 0: full progress on the first step
    // Once ended it stays ended: a further step does not apply the progress again, as the single
    // "100" shows.
    EXPECT_FALSE(instant->MoveNext());
    EXPECT_EQ(Trace(), (Strings{"100"}));
    EXPECT_EQ(instant->get_Current(), nullptr);
    EXPECT_EQ(RaisedBy([&] { instant->Reset(); }), "System.NotSupportedException");
}

TEST(UiDispatchGenerics, DispatchWalksUpAndServesNestedDispatchesFromThePool)
{
    using Dispatch = UiDispatchGenerics<TestDispatch>;
    ScriptGameObject parent("parent");
    ScriptGameObject child("child");
    child->get_transform()->SetParent(parent->get_transform(), false);
    Pinged* onParent = parent->AddComponentOfType<Pinged>();
    auto* function = VortanDelegateForCallable<UiEventFunction<IPingHandler*>, void, IPingHandler*, UiEventRecordBase*>(
        [](IPingHandler*, UiEventRecordBase*) { Trace().push_back("ping"); });
    PingRecord* record = VortanNew<PingRecord>();

    // The child has no Pinged yet, so Execute declines there and the parent takes the event. The
    // result is the object that took it.
    EXPECT_EQ(Dispatch::DispatchUpHierarchy<IPingHandler>(child.Get(), record, function), parent.Get());
    Pinged* onChild = child->AddComponentOfType<Pinged>();
    EXPECT_EQ(Dispatch::DispatchUpHierarchy<IPingHandler>(child.Get(), record, function), child.Get());
    onChild->m_Takes = false;
    onParent->m_Takes = false;
    EXPECT_EQ(Dispatch::DispatchUpHierarchy<IPingHandler>(child.Get(), record, function), nullptr);
    // The shared list has to be given back even when nobody took the event.
    EXPECT_FALSE(TestDispatch::s_InternalTransformListInUse);

    // A dispatch from inside an event function leaves the outer walk's chain alone.
    onParent->m_Takes = true;
    int nested = 0;
    auto* reentering = VortanDelegateForCallable<UiEventFunction<IPingHandler*>, void, IPingHandler*, UiEventRecordBase*>(
        [&](IPingHandler*, UiEventRecordBase* data) {
            // Only the first call starts a nested dispatch, and that one uses the plain function,
            // so there is no endless recursion.
            if (nested++ == 0)
            {
                EXPECT_EQ(Dispatch::DispatchUpHierarchy<IPingHandler>(parent.Get(), data, function), parent.Get());
            }
        });
    onChild->m_Takes = false;
    // The child declines and the parent takes the event, whose function then dispatches again from
    // the parent.
    EXPECT_EQ(Dispatch::DispatchUpHierarchy<IPingHandler>(child.Get(), record, reentering), parent.Get());
    // A nested walk on the shared list would have replaced it with the parent's own chain, which
    // has one entry.
    EXPECT_EQ(TestDispatch::s_InternalTransformList->get_Count(), 2); // still the outer chain: child, parent

    // Only the presence of a handler counts here: the child is found even though m_Takes is false.
    EXPECT_EQ(Dispatch::FindHandlerUpwards<IPingHandler>(child.Get()), child.Get());
    TavixEngine::Object::DestroyImmediate(onChild, false);
    EXPECT_EQ(Dispatch::FindHandlerUpwards<IPingHandler>(child.Get()), parent.Get());
    ScriptGameObject gone("gone");
    // The raw pointer is kept, so the search receives a destroyed object and not a null one. It
    // must give null all the same.
    TavixEngine::GameObject* goneObject = gone.Get();
    TavixEngine::Object::DestroyImmediate(goneObject, false);
    EXPECT_EQ(Dispatch::FindHandlerUpwards<IPingHandler>(goneObject), nullptr);
}

TEST(UiDispatchGenerics, CollectHandlersAndRequireEventData)
{
    using Dispatch = UiDispatchGenerics<TestDispatch>;
    ScriptGameObject object("handlers");
    object->AddComponentOfType<Pinged>();
    object->AddComponentOfType<Pinged>();
    auto* handlers = System::Collections::Generic::List<IHandler*>::New();
    Dispatch::CollectHandlers<IPingHandler>(object.Get(), handlers);
    // Both components are collected, not just the first of their type.
    EXPECT_EQ(handlers->get_Count(), 2);
    object->SetActive(false);
    Dispatch::CollectHandlers<IPingHandler>(object.Get(), handlers);
    EXPECT_EQ(handlers->get_Count(), 2); // inactive: unchanged
    EXPECT_EQ(RaisedBy([&] { Dispatch::CollectHandlers<IPingHandler>(object.Get(), nullptr); }), "System.ArgumentException");

    PingRecord* record = VortanNew<PingRecord>();
    EXPECT_EQ(Dispatch::RequireEventData<PingRecord>(record), record);
    // A null record fails when its type is asked for, while a wrong type gets a message that names
    // the actual and the expected class.
    EXPECT_EQ(RaisedBy([] { Dispatch::RequireEventData<PingRecord>(nullptr); }), "System.NullReferenceException");
    UiEventRecordBase* other = VortanNew<OtherRecord>();
    EXPECT_EQ(Raised([&] { Dispatch::RequireEventData<PingRecord>(other); }),
              "System.ArgumentException: Invalid type: UiTests.OtherRecord passed to event expecting UiTests.PingRecord");
}

TEST(UiDispatchGenerics, FindOrAddComponentAndFirstAttributeOfType)
{
    ScriptGameObject object("finder");
    Pinged* added = FindOrAddComponent<Pinged>(object.Get());
    ASSERT_NE(added, nullptr);
    // The second call finds the component of the first and adds no other.
    EXPECT_EQ(FindOrAddComponent<Pinged>(object.Get()), added);
    EXPECT_EQ(RaisedBy([] { FindOrAddComponent<Pinged>(nullptr); }), "System.NullReferenceException");

    using TavixEngine::AttributeHelperEngine;
    // The class without attributes of its own is asked, so the menu entry must be found on its
    // base, where it stands beside an attribute of another type.
    System::Type* child = VortanApiClassGetSystemType(WithMenuChild::StaticClass());
    TavixEngine::ComponentMenuAttribute* menu = AttributeHelperEngine::FirstAttributeOfType<TavixEngine::ComponentMenuAttribute>(child);
    ASSERT_NE(menu, nullptr); // inherited
    EXPECT_EQ(menu->get_componentMenu()->ToUtf8(), "UI/Image");
    EXPECT_EQ(menu->get_componentOrder(), 11);
    // An attribute that is absent gives null and raises nothing, unlike a null type.
    EXPECT_EQ(AttributeHelperEngine::FirstAttributeOfType<TavixEngine::HideInInspector>(child), nullptr);
    EXPECT_EQ(RaisedBy([] { AttributeHelperEngine::FirstAttributeOfType<Menu>(nullptr); }), "System.NullReferenceException");
}
