#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "Platform/ScriptRuntime/VortanDelegates.h"

// Asynchronous delegate calls: BeginInvoke boxes the arguments and queues the call for a worker of the
// runtime's pool, attached to the runtime (so registered with the collector) while it runs calls.
// EndInvoke waits for it and hands back its result or re-raises its exception. VortanAsyncCallShutdown
// (run by VortanApiShutdown) lets the workers finish what is queued and joins them.

namespace System
{
// The interface of a started call; dispatched through metadata like the other core interfaces.
class IAsyncResult : public Object
{
    VORTAN_CLASS(IAsyncResult, Object)
};

namespace Threading
{
class WaitHandle : public Object
{
    VORTAN_CLASS(WaitHandle, Object)

public:
    // Blocks until the handle is set; true (there is no timeout).
    bool WaitOne();
    bool IsSet() const { return m_Signaled.load(std::memory_order_acquire) != 0; }

    std::atomic<int32_t> m_Signaled{0};
};

class ManualResetEvent : public WaitHandle
{
    VORTAN_CLASS(ManualResetEvent, WaitHandle)

public:
    ManualResetEvent() = default;
    explicit ManualResetEvent(bool initialState) { m_Signaled.store(initialState ? 1 : 0); }
    // Wakes every waiter; the handle stays set until Reset.
    bool Set();
    bool Reset();
};
} // namespace Threading

class AsyncCallback : public MulticastDelegate
{
    VORTAN_CLASS(AsyncCallback, MulticastDelegate)

public:
    void Invoke(IAsyncResult* result);
};

namespace Runtime::Remoting::Messaging
{
// The IAsyncResult of a delegate's asynchronous call.
class AsyncResult : public Object
{
    VORTAN_CLASS(AsyncResult, Object)

public:
    Object* get_AsyncState() { return m_AsyncState; }
    Threading::WaitHandle* get_AsyncWaitHandle() { return m_Handle; }
    bool get_IsCompleted() { return m_Handle->IsSet(); }
    bool get_CompletedSynchronously() { return false; }
    Delegate* get_AsyncDelegate() { return m_Delegate; }

    // The call itself, on the thread that runs it: result or exception, the handle set, then the callback.
    void Run();

    Delegate* m_Delegate;
    ArrayOf<Object*>* m_Arguments; // references as they are, values boxed
    uint32_t m_ValueArguments;     // bit i: argument i is a boxed value, passed by its data
    AsyncCallback* m_Callback;
    Object* m_AsyncState;
    Threading::ManualResetEvent* m_Handle;
    Object* m_Result;
    Exception* m_Exception;
    std::atomic<bool> m_EndInvokeCalled;
};
} // namespace Runtime::Remoting::Messaging
} // namespace System

// Queues delegate's call with the prepared arguments; NullReferenceException for a null delegate.
System::IAsyncResult* VortanAsyncCallBegin(System::Delegate* delegate, System::ArrayOf<System::Object*>* arguments,
                                           uint32_t valueArguments, System::AsyncCallback* callback,
                                           System::Object* state);
// Waits for the call begun on delegate and returns its boxed result, or re-raises what it raised. A
// call still waiting for a worker runs on the calling thread instead, so a full pool never hangs.
// ArgumentNullException for a null result; ArgumentException for a result of another delegate or of
// another kind; InvalidOperationException for a second EndInvoke.
System::Object* VortanAsyncCallEnd(System::Delegate* delegate, System::IAsyncResult* result);
// Finishes the queued calls and joins the workers; BeginInvoke after it starts new ones.
void VortanAsyncCallShutdown();

// BeginInvoke of a delegate of signature (A...): the value arguments are boxed, references kept.
template <class... A>
System::IAsyncResult* VortanDelegateBeginInvoke(System::Delegate* delegate, System::AsyncCallback* callback,
                                                System::Object* state, A... arguments)
{
    static_assert(sizeof...(A) <= 32, "one bit per argument");
    VortanNotNull(delegate);
    System::ArrayOf<System::Object*>* boxed = System::ArrayOf<System::Object*>::New(sizeof...(A));
    uint32_t valueArguments = 0;
    int index = 0;
    auto keep = [&]<class V>(V value) {
        if constexpr (std::is_pointer_v<V> && std::is_base_of_v<System::Object, std::remove_pointer_t<V>>)
            boxed->Data()[index] = value;
        else
        {
            boxed->Data()[index] = VortanBoxValue<V>(value);
            valueArguments |= 1u << index;
        }
        ++index;
    };
    (keep(arguments), ...);
    (void)keep;
    return VortanAsyncCallBegin(delegate, boxed, valueArguments, callback, state);
}

// EndInvoke of a delegate returning R.
template <class R>
R VortanDelegateEndInvoke(System::Delegate* delegate, System::IAsyncResult* result)
{
    return VortanDelegateResult<R>(VortanAsyncCallEnd(delegate, result));
}
