/*
 * Exercises the scripting bridge from the engine's side: stepping script coroutines, receiving
 * script exceptions, calling managed code from attached threads and creating wrappers under
 * contention. The coroutine tests keep a GC handle, fetch its target and hand that to Step, which
 * calls MoveNext and then get_Current through invocation records. The thread tests attach each
 * worker before it touches managed objects and detach it before it ends. Results are checked on
 * the main thread after the workers are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace
{
// A script coroutine: yields boxed counts, then a text it holds in its frame across the steps.
ScriptCoroutine CountThenName(int32_t count, System::String* name, bool failAtEnd)
{
    // With a count of 3 the steps deliver 0, 1, 2 and then the name, so a full run takes four
    // successful steps and a fifth that reports the end.
    for (int32_t i = 0; i < count; ++i)
        co_yield VortanBoxValue(i);
    co_yield name;
    // The throw comes after the last yield, so a failing coroutine first delivers all its values
    // and raises in the step after the name.
    if (failAtEnd)
        VortanThrow<System::InvalidOperationException>("coroutine failed");
}

// Starts a coroutine and keeps only what the engine keeps: a GC handle to its enumerator.
[[gnu::noinline]] uint32_t StartCoroutine(int32_t count, bool failAtEnd)
{
    // This stays out of line so that the coroutine object and the enumerator pointer live in this
    // frame, which is gone on return. The test is then left with the handle alone.
    return ScriptingGCHandleNew(CountThenName(count, ScriptingStringNew("done"), failAtEnd).Enumerator());
}

// How the engine steps a coroutine: the enumerator interface's methods, dispatched to the override.
struct EnumeratorStep
{
    // When moved is false, current is still null, because Step returns before asking for it.
    bool moved = false;
    ScriptingObject* current = nullptr;
    ScriptingException* exception = nullptr;
};

// Resolves each interface method to the enumerator's own override before calling it. Either call
// can fill the exception slot.
EnumeratorStep Step(ScriptingObject* enumerator)
{
    ScriptingClass* interfaceClass = System::Collections::IEnumerator::StaticClass();
    EnumeratorStep step;
    ScriptingInvocation moveNext(
        enumerator, ScriptingObjectGetVirtualMethod(enumerator, ScriptingFindMethod(interfaceClass, "MoveNext", 0)));
    // A failing step is reported through the out slot alone, so an expected exception leaves no
    // log entry.
    moveNext.logException = false;
    step.moved = moveNext.InvokeBool(&step.exception);
    // False means either finished or thrown; the caller tells the two apart by looking at the
    // exception.
    if (!step.moved)
        return step;
    ScriptingInvocation current(
        enumerator, ScriptingObjectGetVirtualMethod(enumerator, ScriptingFindMethod(interfaceClass, "get_Current", 0)));
    step.current = current.Invoke(&step.exception);
    return step;
}

// Accepts null, a boxed int (2 becomes "2") or a string. Anything else would be cast to a string
// unchecked, so callers must yield just these kinds.
std::string Describe(ScriptingObject* value)
{
    if (value == nullptr)
        return "null";
    if (ScriptingObjectGetClass(value) == VortanCorlib::Int32())
        return std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(value)));
    return ScriptingStringToUtf8(static_cast<ScriptingString*>(value)).c_str();
}
} // namespace

TEST(ScriptingBridgeDesign, EngineStepsAScriptCoroutineThroughItsEnumerator)
{
    const uint32_t handle = StartCoroutine(3, false);
    std::vector<std::string> yielded;
    for (;;)
    {
        ScriptingGCCollect(); // the frame lives in collector memory, reachable only through the enumerator
        // The target is fetched again from the handle on each round, so the test keeps no
        // enumerator pointer of its own across the collection.
        const EnumeratorStep step = Step(ScriptingGCHandleGetTarget(handle));
        ASSERT_EQ(step.exception, nullptr);
        if (!step.moved)
            break;
        yielded.push_back(Describe(step.current));
    }
    EXPECT_EQ(yielded, (std::vector<std::string>{"0", "1", "2", "done"}));
    EXPECT_FALSE(Step(ScriptingGCHandleGetTarget(handle)).moved); // finished stays finished
    ScriptingGCHandleFree(handle);
}

TEST(ScriptingBridgeDesign, ExceptionInACoroutineStepReachesTheEngineAsAnOutSlot)
{
    const uint32_t handle = StartCoroutine(1, true);
    ScriptingObject* enumerator = ScriptingGCHandleGetTarget(handle);
    EXPECT_EQ(Describe(Step(enumerator).current), "0");
    EXPECT_EQ(Describe(Step(enumerator).current), "done");
    // With a count of 1, the first two steps deliver 0 and the name; this third one runs into the
    // throw.
    const EnumeratorStep failed = Step(enumerator);
    EXPECT_FALSE(failed.moved);
    ASSERT_NE(failed.exception, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(failed.exception), System::InvalidOperationException::StaticClass());
    // A coroutine that has thrown is finished: stepping it again does not resume it.
    EXPECT_FALSE(Step(enumerator).moved);
    ScriptingGCHandleFree(handle);
}

TEST(ScriptingBridgeDesign, AttachedThreadAllocatesAndCallsManagedCode)
{
    // The worker only records what it saw. The checks run after the join, which also makes the
    // plain string safe to read here.
    std::atomic<bool> attachedDuring{false};
    std::atomic<bool> detachedAfter{false};
    std::atomic<int32_t> sum{0};
    std::string text;
    std::thread worker([&] {
        ScriptingThread* thread = ScriptingThreadAttach(ScriptingDomainGet());
        // Attaching an attached thread again gives the same thread object, but it still counts as
        // an attach, hence the two detaches below.
        attachedDuring = thread != nullptr && ScriptingThreadCurrent() == thread &&
                         ScriptingThreadAttach(ScriptingDomainGet()) == thread;

        ScriptingObject* calculator = ScriptingObjectNew(Calculator::StaticClass());
        ScriptingObjectInit(calculator);
        // Once the loop ends, the array is what keeps the 64 strings reachable through the
        // collection.
        ScriptingArray* keep = ScriptingArrayNew(VortanCorlib::Object(), 8, 64);
        for (int i = 0; i < 64; ++i)
            ScriptingArraySetRef(keep, i, ScriptingStringNew(std::to_string(i).c_str()));
        ScriptingGCCollect(); // from this thread, with its own stack holding the objects

        ScriptingInvocation add(calculator, "Add");
        add.AddInt(40);
        add.AddInt(2);
        ScriptingException* exception = nullptr;
        sum = add.InvokeInt(&exception);
        // Reading the last element after the collection shows that the array and its strings
        // survived.
        text = ScriptingStringToUtf8(static_cast<ScriptingString*>(ScriptingArrayGetRef(keep, 63))).c_str();

        ScriptingThreadDetach(thread); // each attach has its detach
        ScriptingThreadDetach(thread);
        detachedAfter = ScriptingThreadCurrent() == nullptr;
    });
    worker.join();
    EXPECT_TRUE(attachedDuring);
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(text, "63");
    EXPECT_TRUE(detachedAfter);
}

TEST(ScriptingBridgeDesign, ThreadsRacingForAWrapperShareOne)
{
    // The mapping belongs to the shared test manager, so the test clears it again at its end.
    TestManager().SetClassForNativeType(TypeOf<EditorExtension>(), EngineObject::StaticClass());
    constexpr int kObjects = 50;
    constexpr int kThreads = 4;
    std::vector<TextAsset*> assets;
    for (int i = 0; i < kObjects; ++i)
        assets.push_back(NewObject<TextAsset>());

    // Managed results live in a traced array: worker threads write their wrappers into it.
    ScriptingArray* seen = ScriptingArrayNew(VortanCorlib::Object(), 8, kObjects * kThreads);
    // The handle keeps the array alive for the workers and for the comparison after they have
    // ended.
    const uint32_t seenHandle = ScriptingGCHandleNew(seen);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            ScriptingThread* thread = ScriptingThreadAttach(ScriptingDomainGet());
            ++ready;
            // Each worker waits until all four are attached, so they ask for the same assets at
            // nearly the same time.
            while (ready < kThreads)
                std::this_thread::yield();
            // Each thread fills its own stretch of the array: thread 2 writes asset 7 to slot 2 *
            // 50 + 7 = 107. No two threads share a slot.
            for (int i = 0; i < kObjects; ++i)
                ScriptingArraySetRef(seen, static_cast<size_t>(t * kObjects + i), GetScriptingObjectForNative(assets[i]));
            ScriptingThreadDetach(thread);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kObjects; ++i)
    {
        // The wrapper cached on the asset must be the one every thread received; a thread that
        // lost the race must have been given the winner's object.
        ScriptingObject* bound = assets[i]->GetCachedScriptingObject();
        ASSERT_NE(bound, nullptr);
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(ScriptingArrayGetRef(seen, static_cast<size_t>(t * kObjects + i)), bound) << i << " " << t;
    }
    ScriptingGCHandleFree(seenHandle);
    for (TextAsset* asset : assets)
        DestroyAndFreeObject(asset);
    TestManager().ClearNativeTypeClasses();
}
