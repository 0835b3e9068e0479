#include "Platform/ScriptRuntime/VortanAsyncCall.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanManagedException.h"

using namespace System;
using Runtime::Remoting::Messaging::AsyncResult;

namespace
{
constexpr uint32_t kProperty = kVortanMethodAttrPublic | kVortanMethodAttrSpecialName;
constexpr uint32_t kInterfaceProperty = kProperty | kVortanMethodAttrVirtual;
constexpr int32_t kMaxArguments = 32; // one bit each in m_ValueArguments
} // namespace

VORTAN_CLASS_BEGIN(IAsyncResult, VortanCorlib::kImageName, "System", "IAsyncResult",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(get_AsyncState, Object*(), kInterfaceProperty);
    VORTAN_ABSTRACT_METHOD(get_AsyncWaitHandle, Threading::WaitHandle*(), kInterfaceProperty);
    VORTAN_ABSTRACT_METHOD(get_CompletedSynchronously, bool(), kInterfaceProperty);
    VORTAN_ABSTRACT_METHOD(get_IsCompleted, bool(), kInterfaceProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Threading::WaitHandle, VortanCorlib::kImageName, "System.Threading", "WaitHandle",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_METHOD(WaitOne, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Threading::ManualResetEvent, VortanCorlib::kImageName, "System.Threading", "ManualResetEvent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Set, kVortanMethodAttrPublic);
    VORTAN_METHOD(Reset, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AsyncCallback, VortanCorlib::kImageName, "System", "AsyncCallback",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AsyncResult, VortanCorlib::kImageName, "System.Runtime.Remoting.Messaging", "AsyncResult",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Delegate, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Arguments, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Callback, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AsyncState, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Handle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Result, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Exception, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_AsyncState, kInterfaceProperty);
    VORTAN_METHOD(get_AsyncWaitHandle, kInterfaceProperty);
    VORTAN_METHOD(get_CompletedSynchronously, kInterfaceProperty);
    VORTAN_METHOD(get_IsCompleted, kInterfaceProperty);
    VORTAN_METHOD(get_AsyncDelegate, kInterfaceProperty);
    VORTAN_IMPLEMENTS(IAsyncResult);
VORTAN_CLASS_END()

namespace
{
// Beyond this the pool does not grow: an EndInvoke whose call no worker is free to take runs it itself,
// so calls that wait on calls never hang the pool.
constexpr size_t kMaxWorkers = 4;

struct WorkerPool
{
    std::mutex mutex;
    std::condition_variable work;     // workers wait here for calls
    std::condition_variable signaled; // wait handles and EndInvoke wait here: a handle set, a worker busy
    // Traced storage: the queued calls stay alive until a worker takes them.
    std::deque<AsyncResult*, VortanTracedAllocator<AsyncResult*>> queue;
    std::vector<std::thread> workers;
    size_t idle = 0;
    bool stopping = false;
    bool threadsRefused = false; // the system gave no thread: the pool stays as it is
};

WorkerPool& GetPool()
{
    // Never destroyed: a worker may still touch it while static destruction runs after a missed shutdown.
    static WorkerPool* const s_Pool = new WorkerPool;
    return *s_Pool;
}

// A worker is attached to the runtime only while it runs calls: a parked worker holds no managed
// reference and the collector has no need to stop it. It attaches before it takes a call from the
// queue, so the call is always reachable from traced memory or from a scanned stack.
void WorkerMain()
{
    WorkerPool& pool = GetPool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;)
    {
        ++pool.idle;
        pool.work.wait(lock, [&] { return pool.stopping || !pool.queue.empty(); });
        --pool.idle;
        pool.signaled.notify_all(); // one fewer free worker: a waiting EndInvoke may have to run its call
        if (pool.queue.empty())
            break; // stopping, and nothing is left to run
        lock.unlock();
        VortanThread* thread = VortanApiThreadAttach(VortanApiDomainGet());
        lock.lock();
        while (!pool.queue.empty())
        {
            AsyncResult* call = pool.queue.front();
            pool.queue.pop_front();
            lock.unlock();
            call->Run();
            call = nullptr;
            lock.lock();
        }
        lock.unlock();
        VortanApiThreadDetach(thread);
        lock.lock();
    }
}

// Interfaces exist only in metadata: the interface's view of an object is the object itself.
IAsyncResult* AsInterface(AsyncResult* call)
{
    return reinterpret_cast<IAsyncResult*>(call);
}

// Under the pool's lock.
bool CanGrow(const WorkerPool& pool)
{
    return !pool.stopping && !pool.threadsRefused && pool.workers.size() < kMaxWorkers;
}

// Under the pool's lock: one more worker when every one is busy and the pool may grow.
void StartWorkerIfNeeded(WorkerPool& pool)
{
    if (pool.idle > 0 || !CanGrow(pool))
        return;
    try
    {
        pool.workers.emplace_back(WorkerMain);
    }
    catch (const std::system_error&)
    {
        // The call waits for a worker, or for its EndInvoke to run it.
        pool.threadsRefused = true;
    }
}
} // namespace

// --- Wait handles ---------------------------------------------------------------------------------------
bool Threading::WaitHandle::WaitOne()
{
    WorkerPool& pool = GetPool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.signaled.wait(lock, [&] { return IsSet(); });
    return true;
}

bool Threading::ManualResetEvent::Set()
{
    WorkerPool& pool = GetPool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        m_Signaled.store(1, std::memory_order_release);
    }
    pool.signaled.notify_all();
    return true;
}

bool Threading::ManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(GetPool().mutex);
    m_Signaled.store(0, std::memory_order_release);
    return true;
}

void AsyncCallback::Invoke(IAsyncResult* result)
{
    VortanDelegateCall<void, IAsyncResult*>(this, result);
}

// --- Calls ----------------------------------------------------------------------------------------------
void AsyncResult::Run()
{
    const int32_t count = m_Arguments != nullptr ? m_Arguments->Length() : 0;
    void* slots[kMaxArguments + 1] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        Object* argument = m_Arguments->Data()[i];
        const bool byValue = argument != nullptr && (m_ValueArguments & (1u << i)) != 0;
        slots[i] = byValue ? VortanApiObjectUnbox(argument) : argument;
    }
    try
    {
        m_Result = m_Delegate->DynamicInvokeSlots(slots);
    }
    catch (const VortanManagedException& thrown)
    {
        m_Exception = thrown.Object();
    }
    m_Handle->Set();
    if (m_Callback == nullptr)
        return;
    try
    {
        m_Callback->Invoke(AsInterface(this));
    }
    catch (const VortanManagedException& thrown)
    {
        // Nobody waits for the callback: what it raises is unhandled, as on any thread of its own.
        VortanApiUnhandledException(thrown.Object());
    }
}

IAsyncResult* VortanAsyncCallBegin(Delegate* delegate, ArrayOf<Object*>* arguments, uint32_t valueArguments,
                                   AsyncCallback* callback, Object* state)
{
    VortanNotNull(delegate);
    if (arguments != nullptr && arguments->Length() > kMaxArguments)
        VortanThrow<ArgumentException>("An asynchronous call takes at most 32 arguments.");
    AsyncResult* call = VortanNew<AsyncResult>();
    call->m_Delegate = delegate;
    call->m_Arguments = arguments;
    call->m_ValueArguments = valueArguments;
    call->m_Callback = callback;
    call->m_AsyncState = state;
    call->m_Handle = VortanNew<Threading::ManualResetEvent>(false);
    WorkerPool& pool = GetPool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.queue.push_back(call);
        StartWorkerIfNeeded(pool);
    }
    pool.work.notify_one();
    return AsInterface(call);
}

Object* VortanAsyncCallEnd(Delegate* delegate, IAsyncResult* result)
{
    if (result == nullptr)
        VortanRaiseArgumentNull("result");
    AsyncResult* call = VortanAs<AsyncResult>(result);
    if (call == nullptr || call->m_Delegate != delegate)
        VortanThrow<ArgumentException>("The IAsyncResult object provided does not match this delegate.");
    if (call->m_EndInvokeCalled.exchange(true))
        VortanThrow<InvalidOperationException>("EndInvoke can only be called once for each asynchronous operation.");
    // Waits while a worker may still take the call; takes it itself once every worker is busy.
    WorkerPool& pool = GetPool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    while (!call->m_Handle->IsSet())
    {
        auto queued = std::find(pool.queue.begin(), pool.queue.end(), call);
        if (queued != pool.queue.end() && pool.idle == 0 && !CanGrow(pool))
        {
            pool.queue.erase(queued);
            lock.unlock();
            call->Run();
            lock.lock();
            break;
        }
        pool.signaled.wait(lock);
    }
    lock.unlock();
    if (call->m_Exception != nullptr)
        VortanApiRaiseException(call->m_Exception);
    return call->m_Result;
}

void VortanAsyncCallShutdown()
{
    WorkerPool& pool = GetPool();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.stopping = true;
    }
    pool.work.notify_all();
    // Workers leave once the queue is empty; a call they run may queue more, which they also run.
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            workers.swap(pool.workers);
        }
        if (workers.empty())
            break;
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
    }
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.stopping = false;
}
