#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanAsyncCall.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

using RuntimeTests::RaisedBy;
using System::Runtime::Remoting::Messaging::AsyncResult;

namespace
{
// A delegate type of signature int(int), as a script library declares one.
class Adder : public System::MulticastDelegate
{
    VORTAN_CLASS(Adder, System::MulticastDelegate)

public:
    int32_t Invoke(int32_t amount) { return VortanDelegateCall<int32_t, int32_t>(this, amount); }
    System::IAsyncResult* BeginInvoke(int32_t amount, System::AsyncCallback* callback, System::Object* object)
    {
        return VortanDelegateBeginInvoke(this, callback, object, amount);
    }
    int32_t EndInvoke(System::IAsyncResult* result) { return VortanDelegateEndInvoke<int32_t>(this, result); }
};

Adder* AdderOf(RuntimeTests::Counter* counter)
{
    return VortanDelegateForMethod<Adder>(
        counter, VortanApiClassGetMethodFromName(RuntimeTests::Counter::StaticClass(), "Add", 1));
}

AsyncResult* CallOf(System::IAsyncResult* result)
{
    return VortanAs<AsyncResult>(result);
}
} // namespace

VORTAN_CLASS_BEGIN(Adder, RuntimeTests::kImage, "RuntimeTests", "Adder", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(BeginInvoke, kVortanMethodSlot);
    VORTAN_METHOD(EndInvoke, kVortanMethodSlot);
VORTAN_CLASS_END()

TEST(AsyncDelegateCalls, RunTheWholeChainOnAWorkerAndEndWithTheLastResult)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    auto* twice = static_cast<Adder*>(System::Delegate::Combine(AdderOf(counter), AdderOf(counter)));
    static std::atomic<bool> s_OnWorker;
    s_OnWorker = false;
    const std::thread::id caller = std::this_thread::get_id();
    auto* where = VortanDelegateForCallable<Adder, int32_t, int32_t>([caller](int32_t amount) {
        s_OnWorker = std::this_thread::get_id() != caller && VortanApiThreadCurrent() != nullptr;
        return amount * 100;
    });
    auto* chain = static_cast<Adder*>(System::Delegate::Combine(twice, where));

    System::Object* state = VortanNew<RuntimeTests::Counter>();
    System::IAsyncResult* result = chain->BeginInvoke(7, nullptr, state);
    ASSERT_NE(CallOf(result), nullptr);
    EXPECT_EQ(CallOf(result)->get_AsyncState(), state);
    EXPECT_EQ(chain->EndInvoke(result), 700) << "the last entry's result";
    EXPECT_EQ(counter->m_Count, 14) << "every earlier entry ran first, with the unboxed argument";
    EXPECT_TRUE(s_OnWorker) << "on an attached thread other than the caller's";
    EXPECT_TRUE(CallOf(result)->get_IsCompleted());
    EXPECT_TRUE(CallOf(result)->get_AsyncWaitHandle()->WaitOne());
}

TEST(AsyncDelegateCalls, TheCallbackGetsTheFinishedResultOnTheWorker)
{
    static std::promise<System::IAsyncResult*>* s_Delivered;
    std::promise<System::IAsyncResult*> delivered;
    s_Delivered = &delivered;
    auto* callback = VortanDelegateForCallable<System::AsyncCallback, void, System::IAsyncResult*>(
        [](System::IAsyncResult* finished) {
            EXPECT_TRUE(CallOf(finished)->get_IsCompleted());
            s_Delivered->set_value(finished);
        });
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    Adder* add = AdderOf(counter);
    System::IAsyncResult* result = add->BeginInvoke(3, callback, nullptr);
    std::future<System::IAsyncResult*> seen = delivered.get_future();
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(seen.get(), result);
    EXPECT_EQ(add->EndInvoke(result), 3);
}

TEST(AsyncDelegateCalls, EndInvokeReRaisesWhatTheCallRaised)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    auto* failing = VortanDelegateForCallable<Adder, int32_t, int32_t>([counter](int32_t) -> int32_t {
        counter->Fail(System::String::New("worker failure"));
        return 0;
    });
    System::IAsyncResult* result = failing->BeginInvoke(1, nullptr, nullptr);
    CallOf(result)->get_AsyncWaitHandle()->WaitOne();
    try
    {
        failing->EndInvoke(result);
        ADD_FAILURE() << "EndInvoke returned";
    }
    catch (const VortanManagedException& caught)
    {
        EXPECT_EQ(caught.Object(), CallOf(result)->m_Exception) << "the call's own exception object";
        EXPECT_EQ(VortanApiObjectGetClass(caught.Object()), System::InvalidOperationException::StaticClass());
        EXPECT_EQ(caught.Object()->get_Message()->ToUtf8(), "worker failure");
    }
}

TEST(AsyncDelegateCalls, EndInvokeRefusesResultsItDoesNotOwn)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    Adder* mine = AdderOf(counter);
    Adder* other = AdderOf(counter);
    System::IAsyncResult* result = mine->BeginInvoke(1, nullptr, nullptr);
    auto* notAResult = reinterpret_cast<System::IAsyncResult*>(VortanNew<RuntimeTests::Counter>());
    const struct
    {
        const char* what;
        Adder* delegate;
        System::IAsyncResult* result;
        VortanClass* raised;
    } cases[] = {
        {"null", mine, nullptr, System::ArgumentNullException::StaticClass()},
        {"another delegate's", other, result, System::ArgumentException::StaticClass()},
        {"not a call's", mine, notAResult, System::ArgumentException::StaticClass()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy([&] { c.delegate->EndInvoke(c.result); }), c.raised) << c.what;
    EXPECT_EQ(mine->EndInvoke(result), 1) << "a refused EndInvoke leaves the call to its owner";
    EXPECT_EQ(RaisedBy([&] { mine->EndInvoke(result); }), System::InvalidOperationException::StaticClass())
        << "a second EndInvoke";
    EXPECT_EQ(RaisedBy([] { VortanDelegateBeginInvoke<int32_t>(nullptr, nullptr, nullptr, 1); }),
              System::NullReferenceException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { VortanAsyncCallBegin(mine, System::ArrayOf<System::Object*>::New(33), 0, nullptr, nullptr); }),
              System::ArgumentException::StaticClass())
        << "more arguments than a call can carry";
}

TEST(AsyncDelegateCalls, CallsWaitingOnCallsFinishWhenThereAreMoreThanWorkers)
{
    // Each outer call begins an inner one and waits for it: with every worker busy on an outer call,
    // the inner ones run in their EndInvoke.
    static std::atomic<int32_t> s_Total;
    s_Total = 0;
    auto* inner = VortanDelegateForCallable<Adder, int32_t, int32_t>([](int32_t amount) { return s_Total += amount; });
    auto* outer = VortanDelegateForCallable<Adder, int32_t, int32_t>([inner](int32_t amount) {
        return inner->EndInvoke(inner->BeginInvoke(amount, nullptr, nullptr));
    });
    constexpr int kCalls = 8;
    System::ArrayOf<System::Object*>* results = System::ArrayOf<System::Object*>::New(kCalls);
    for (int i = 0; i < kCalls; ++i)
        results->Data()[i] = reinterpret_cast<System::Object*>(outer->BeginInvoke(1, nullptr, nullptr));
    for (int i = 0; i < kCalls; ++i)
        outer->EndInvoke(reinterpret_cast<System::IAsyncResult*>(results->Data()[i]));
    EXPECT_EQ(s_Total, kCalls);
}

TEST(AsyncDelegateCalls, ShutdownRunsWhatIsQueuedJoinsTheWorkersAndThePoolStartsAgain)
{
    static std::atomic<int> s_Ran;
    s_Ran = 0;
    auto* count = VortanDelegateForCallable<Adder, int32_t, int32_t>([](int32_t amount) { return s_Ran += amount; });
    for (int i = 0; i < 16; ++i)
        count->BeginInvoke(1, nullptr, nullptr);
    VortanAsyncCallShutdown();
    EXPECT_EQ(s_Ran, 16) << "no queued call is dropped";
    EXPECT_EQ(count->EndInvoke(count->BeginInvoke(4, nullptr, nullptr)), 20);
    VortanApiGCCollect();
    VortanAsyncCallShutdown();
}
