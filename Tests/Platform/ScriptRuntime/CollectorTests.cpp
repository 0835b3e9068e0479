#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

// The collector is conservative: a stray copy of a pointer on the stack can keep an object alive.
// These tests make their objects in separate frames that are gone before the collection, and work
// with many objects where they need some to be collected.
namespace
{
// A value type that holds a reference: arrays of it must be scanned and zeroed.
struct Labelled
{
    VORTAN_STRUCT(Labelled)

    RuntimeTests::Counter* counter;
    int32_t value;
};
} // namespace

VORTAN_CLASS_BEGIN(Labelled, "CollectorTests.dll", "RuntimeTests", "Labelled", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(counter, kVortanFieldAttrPublic);
    VORTAN_FIELD(value, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

namespace
{
constexpr int kObjects = 64;
constexpr int32_t kPayload = 0x5EED;

struct Handles
{
    std::vector<VortanGCHandle> strong;
    std::vector<VortanGCHandle> weak;
};

// kObjects counters reachable only through handles: each gets a weak handle, and a strong one too
// when keepStrong is set.
[[gnu::noinline]] Handles MakeCounters(bool keepStrong)
{
    Handles handles;
    for (int i = 0; i < kObjects; ++i)
    {
        RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
        counter->m_Count = kPayload + i;
        if (keepStrong)
            handles.strong.push_back(VortanApiGCHandleNew(counter, false));
        handles.weak.push_back(VortanApiGCHandleNewWeakRef(counter));
    }
    return handles;
}

// Overwrites the stack area the helpers used, so that no dead pointer there keeps an object alive.
[[gnu::noinline]] void ClearStack()
{
    volatile char scratch[16384];
    for (char& byte : const_cast<char(&)[16384]>(scratch))
        byte = 0;
}

int CountCollected(const std::vector<VortanGCHandle>& weak)
{
    int collected = 0;
    for (VortanGCHandle handle : weak)
        collected += VortanApiGCHandleGetTarget(handle) == nullptr ? 1 : 0;
    return collected;
}

void CollectNow()
{
    ClearStack();
    VortanApiGCCollect();
    VortanApiGCCollect();
}

void FreeAll(const std::vector<VortanGCHandle>& handles)
{
    for (VortanGCHandle handle : handles)
        VortanApiGCHandleFree(handle);
}

[[gnu::noinline]] void MakeFinalizables()
{
    for (int i = 0; i < kObjects; ++i)
        VortanNew<RuntimeTests::Finalizable>()->m_Payload = i;
}
} // namespace

TEST(Collector, ObjectReachableOnlyThroughStrongHandleSurvivesCollect)
{
    const Handles kept = MakeCounters(true);
    const Handles dropped = MakeCounters(false);
    CollectNow();
    // Without a strong handle the collector does reclaim counters (most of them, at least) ...
    EXPECT_GT(CountCollected(dropped.weak), kObjects / 2);
    // ... and with one, every counter survives with its fields intact.
    EXPECT_EQ(CountCollected(kept.weak), 0);
    std::vector<RuntimeTests::Counter*> churn;
    for (int i = 0; i < 10000; ++i)
        churn.push_back(VortanNew<RuntimeTests::Counter>()); // reuse of freed memory would show below
    for (int i = 0; i < kObjects; ++i)
    {
        auto* counter = static_cast<RuntimeTests::Counter*>(VortanApiGCHandleGetTarget(kept.strong[i]));
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->m_Count, kPayload + i);
        EXPECT_EQ(counter->GetVortanClass(), RuntimeTests::Counter::StaticClass());
    }
    FreeAll(kept.strong);
    FreeAll(kept.weak);
    FreeAll(dropped.weak);
}

namespace
{
using TracedVector = std::vector<System::Object*, VortanTracedAllocator<System::Object*>>;

// Counters held by a traced vector that itself lives in malloc memory, and one held by static data.
[[gnu::noinline]] void FillTraced(TracedVector& traced, std::vector<VortanGCHandle>& weak)
{
    for (int i = 0; i < kObjects; ++i)
    {
        RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
        traced.push_back(counter);
        weak.push_back(VortanApiGCHandleNewWeakRef(counter));
    }
    RuntimeTests::Holder::s_Shared = VortanNew<RuntimeTests::Counter>();
    weak.push_back(VortanApiGCHandleNewWeakRef(RuntimeTests::Holder::s_Shared));
}
} // namespace

TEST(Collector, TracedContainersAndStaticDataKeepObjectsAlive)
{
    TracedVector* traced = new TracedVector;
    std::vector<VortanGCHandle> weak;
    FillTraced(*traced, weak);
    CollectNow();
    EXPECT_EQ(CountCollected(weak), 0);
    delete traced;
    RuntimeTests::Holder::s_Shared = nullptr;
    FreeAll(weak);
}

TEST(Collector, FinalizersRunOnTheMainThreadAtTheSafePoint)
{
    VortanApiGCRunPendingFinalizers();
    RuntimeTests::Finalizable::s_Finalized = 0;
    RuntimeTests::Finalizable::s_OnOtherThread = false;
    MakeFinalizables();
    CollectNow();
    // Collection only queues them.
    EXPECT_EQ(RuntimeTests::Finalizable::s_Finalized.load(), 0);

    // Another thread, even an attached one, is no safe point for them.
    int ranElsewhere = -1;
    std::thread worker([&] {
        VortanThread* thread = VortanApiThreadAttach(VortanApiDomainGet());
        ranElsewhere = VortanApiGCRunPendingFinalizers();
        VortanApiThreadDetach(thread);
    });
    worker.join();
    EXPECT_EQ(ranElsewhere, 0);
    EXPECT_EQ(RuntimeTests::Finalizable::s_Finalized.load(), 0);

    const int ran = VortanApiGCRunPendingFinalizers();
    EXPECT_GT(ran, 0);
    EXPECT_EQ(RuntimeTests::Finalizable::s_Finalized.load(), ran);
    EXPECT_FALSE(RuntimeTests::Finalizable::s_OnOtherThread.load());
}

TEST(Collector, AttachedThreadsAreScannedAndKeepTheirThreadObject)
{
    EXPECT_NE(VortanApiThreadCurrent(), nullptr) << "the main thread is attached by VortanApiInit";
    std::promise<VortanGCHandle> allocated;
    std::promise<void> collected;
    bool survived = false;
    bool sameThreadObject = false;
    bool detachedAfter = false;
    bool stillAttachedAfterInner = false;
    std::thread worker([&] {
        EXPECT_EQ(VortanApiThreadCurrent(), nullptr);
        VortanThread* thread = VortanApiThreadAttach(VortanApiDomainGet());
        sameThreadObject = VortanApiThreadAttach(VortanApiDomainGet()) == thread && VortanApiThreadCurrent() == thread;
        // Held only by this thread's stack while the main thread collects.
        RuntimeTests::Counter* volatile counter = VortanNew<RuntimeTests::Counter>();
        counter->m_Count = kPayload;
        const VortanGCHandle weakHandle = VortanApiGCHandleNewWeakRef(counter);
        allocated.set_value(weakHandle);
        collected.get_future().wait();
        survived = VortanApiGCHandleGetTarget(weakHandle) == counter && counter->m_Count == kPayload;
        // Attachments nest: the inner detach leaves the thread registered for the outer user.
        VortanApiThreadDetach(thread);
        stillAttachedAfterInner = VortanApiThreadCurrent() == thread;
        VortanApiThreadDetach(thread);
        detachedAfter = VortanApiThreadCurrent() == nullptr;
    });
    const VortanGCHandle weak = allocated.get_future().get();
    CollectNow();
    collected.set_value();
    worker.join();
    EXPECT_TRUE(sameThreadObject);
    EXPECT_TRUE(survived);
    EXPECT_TRUE(stillAttachedAfterInner);
    EXPECT_TRUE(detachedAfter);
    VortanApiGCHandleFree(weak);
}

TEST(Collector, ThreadEndingWhileAttachedLeavesTheCollectorWorking)
{
    for (int i = 0; i < 4; ++i)
    {
        std::thread worker([] {
            VortanApiThreadAttach(VortanApiDomainGet());
            VortanNew<RuntimeTests::Counter>()->m_Count = kPayload;
        });
        worker.join();
    }
    const Handles handles = MakeCounters(true);
    CollectNow();
    EXPECT_EQ(CountCollected(handles.weak), 0);
    FreeAll(handles.strong);
    FreeAll(handles.weak);
}

namespace
{
struct LivenessReport
{
    std::vector<System::Object*> seen;
    int batches = 0;
    int hooks = 0;
};
} // namespace

TEST(Collector, LivenessWalkReportsReachableObjectsOfTheFilterClass)
{
    // root -> list -> 5 counters (one of them a LoudCounter) and a string; a static holds one more.
    using CounterList = System::Collections::Generic::List<RuntimeTests::Counter*>;
    RuntimeTests::Holder* root = VortanNew<RuntimeTests::Holder>();
    root->m_List = CounterList::New();
    for (int i = 0; i < 4; ++i)
        root->m_List->Add(VortanNew<RuntimeTests::Counter>());
    root->m_List->Add(VortanNew<RuntimeTests::LoudCounter>());
    root->m_Text = System::String::New("not a counter");
    RuntimeTests::Counter* unreachable = VortanNew<RuntimeTests::Counter>();

    LivenessReport report;
    auto onBatch = [](System::Object** objects, int count, void* user) {
        auto* r = static_cast<LivenessReport*>(user);
        r->seen.insert(r->seen.end(), objects, objects + count);
        ++r->batches;
    };
    auto hook = [](void* user) { ++static_cast<LivenessReport*>(user)->hooks; };
    VortanLivenessState* state =
        VortanApiLivenessBegin(RuntimeTests::Counter::StaticClass(), 2, onBatch, &report, hook, hook);
    VortanApiLivenessFromRoot(root, state);
    VortanApiLivenessFromRoot(root, state); // objects already reported are not reported again
    VortanApiLivenessEnd(state);
    EXPECT_EQ(report.seen.size(), 5u);
    EXPECT_EQ(report.batches, 3) << "batches of at most two";
    EXPECT_EQ(report.hooks, 2);
    for (System::Object* object : report.seen)
        EXPECT_TRUE(VortanApiClassIsSubclassOf(VortanApiObjectGetClass(object), RuntimeTests::Counter::StaticClass(), false));
    EXPECT_EQ(std::count(report.seen.begin(), report.seen.end(), unreachable), 0);

    RuntimeTests::Holder::s_Shared = unreachable;
    LivenessReport fromStatics;
    state = VortanApiLivenessBegin(RuntimeTests::Counter::StaticClass(), 100, onBatch, &fromStatics, nullptr, nullptr);
    VortanApiLivenessFromStatics(state);
    VortanApiLivenessEnd(state);
    EXPECT_EQ(std::count(fromStatics.seen.begin(), fromStatics.seen.end(), unreachable), 1);
    RuntimeTests::Holder::s_Shared = nullptr;
}

namespace
{
// Counters reachable only through the array's elements; weak handles watch them.
[[gnu::noinline]] std::vector<VortanGCHandle> FillLabelled(System::Array* array)
{
    std::vector<VortanGCHandle> weak;
    Labelled* elements = reinterpret_cast<Labelled*>(array->ElementBytes());
    for (int i = 0; i < array->Length(); ++i)
    {
        elements[i].counter = VortanNew<RuntimeTests::Counter>();
        elements[i].value = i;
        weak.push_back(VortanApiGCHandleNewWeakRef(elements[i].counter));
    }
    return weak;
}
} // namespace

TEST(Collector, ArraysForOverwriteAreScannedAndZeroedUnlessTheirElementsProvablyHoldNoReferences)
{
    // Elements without references: the array has its class, length and empty bounds.
    for (VortanClass* element : {VortanClassOf<float>(), VortanClassOf<RuntimeTests::Point>()})
    {
        System::Array* array = VortanApiArrayNewForOverwrite(element, 1000);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(VortanApiObjectGetClass(array), VortanArrayClassOf(element));
        EXPECT_EQ(array->Length(), 1000);
        EXPECT_EQ(array->m_Bounds, nullptr);
        EXPECT_EQ(array->m_VortanMonitor, nullptr);
    }
    EXPECT_EQ(VortanApiArrayNewForOverwrite(VortanClassOf<float>(), size_t(1) << 40), nullptr);

    // Elements holding references (a value type with a reference field, or references themselves):
    // zeroed, and what they hold stays alive through a collection.
    for (VortanClass* element : {VortanClassOf<Labelled>(), VortanClassOf<RuntimeTests::Counter*>()})
    {
        System::Array* array = VortanApiArrayNewForOverwrite(element, 16);
        ASSERT_NE(array, nullptr);
        const int32_t elementSize = VortanApiArrayElementSize(VortanApiObjectGetClass(array));
        EXPECT_TRUE(std::all_of(array->ElementBytes(), array->ElementBytes() + 16 * elementSize, [](unsigned char b) { return b == 0; }));
    }
    System::Array* labelled = VortanApiArrayNewForOverwrite(VortanClassOf<Labelled>(), kObjects);
    const VortanGCHandle keep = VortanApiGCHandleNew(labelled, false);
    const std::vector<VortanGCHandle> weak = FillLabelled(labelled);
    labelled = nullptr;
    VortanApiGCCollect();
    for (VortanGCHandle handle : weak)
    {
        EXPECT_NE(VortanApiGCHandleGetTarget(handle), nullptr);
        VortanApiGCHandleFree(handle);
    }
    VortanApiGCHandleFree(keep);
}
