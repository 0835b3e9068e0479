#include "Runtime/Services/WebRequest/ScriptDownloadHandler.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

namespace
{
constexpr uint32_t kMinimumRingCapacity = 16;

uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t power = kMinimumRingCapacity;
    while (power < value && power < (1u << 31))
        power <<= 1;
    return power;
}

ScriptingClass* ByteClass()
{
    static ScriptingClass* const s_Class = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
    return s_Class;
}
} // namespace

ScriptDownloadHandler::ScriptDownloadHandler(uint32_t script, ScriptingMethod* receiveData, ScriptingMethod* receiveLength,
                                             uint32_t preallocated, uint32_t ringCapacity)
    : m_ReceiveData(receiveData), m_ReceiveLength(receiveLength), m_Preallocated(preallocated)
{
    SetScriptHandle(script);
    m_RingCapacity = RoundUpToPowerOfTwo(ringCapacity);
    m_Ring = static_cast<uint8_t*>(MemAlloc(m_RingCapacity, 16, MemoryLabel::WebRequest, kAllocateOptionNone, "", __LINE__));
}

ScriptDownloadHandler::~ScriptDownloadHandler()
{
    ScriptingGCHandleFree(m_Preallocated);
    MemFree(m_Ring, MemoryLabel::WebRequest);
}

uint32_t ScriptDownloadHandler::ReceiveData(const uint8_t* bytes, uint32_t length)
{
    uint32_t taken = 0;
    while (taken < length && !HasFailed())
    {
        const uint32_t write = m_WriteCount.load(std::memory_order_relaxed);
        const uint32_t space = m_RingCapacity - (write - m_ReadCount.load(std::memory_order_acquire));
        if (space == 0)
        {
            m_RingSpace.Wait();
            continue;
        }
        const uint32_t offset = write & (m_RingCapacity - 1);
        const uint32_t count = std::min({space, length - taken, m_RingCapacity - offset});
        std::memcpy(m_Ring + offset, bytes + taken, count);
        m_WriteCount.store(write + count, std::memory_order_release); // only once the bytes are in
        taken += count;
    }
    return taken;
}

void ScriptDownloadHandler::ReceiveContentLength(uint64_t length)
{
    if (length == 0 || length == m_AnnouncedLength)
        return;
    m_AnnouncedLength = length;
    m_PendingLength.store(static_cast<uint32_t>(length), std::memory_order_release);
}

void ScriptDownloadHandler::OnCompleteContent()
{
    // The update ends delivery as soon as it sees the flag: the ring must be empty by then.
    while (RingFill() != 0 && !HasFailed())
        m_RingSpace.Wait();
    MarkDone();
    m_Complete.store(1, std::memory_order_release);
}

float ScriptDownloadHandler::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    if (m_AnnouncedLength == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(GetReceivedByteCount()) / static_cast<float>(m_AnnouncedLength));
}

void ScriptDownloadHandler::Fail()
{
    m_Failed.store(1, std::memory_order_release);
    m_RingSpace.Signal(); // a writer waiting on a full ring gives up
}

void ScriptDownloadHandler::Abandon()
{
    Fail();
}

// 1. Failed: finished. 2. Complete: clear the flag, finished.
// 3. The receiver from its handle. 4. A pending length goes to the receive-length method.
// 5-7. The ring's bytes go out in segments that never wrap, each at most the array's length.
bool ScriptDownloadHandler::DeliverPendingData()
{
    if (HasFailed())
        return true;
    int32_t complete = 1;
    if (m_Complete.compare_exchange_strong(complete, 0, std::memory_order_acq_rel))
        return true;

    ScriptingObject* receiver = ScriptingGCHandleGetTarget(GetScriptHandle());
    ScriptingMethod* const receiveLength = receiver != nullptr ? m_ReceiveLength : nullptr;
    ScriptingMethod* const receiveData = receiver != nullptr ? m_ReceiveData : nullptr;

    const uint32_t length = m_PendingLength.exchange(0, std::memory_order_acq_rel);
    if (length != 0 && receiveLength != nullptr)
    {
        ScriptingInvocation invocation(receiver, receiveLength);
        invocation.AddInt(static_cast<int32_t>(length));
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
        {
            Fail();
            return true;
        }
    }
    if (!DeliversToScript())
        return false;

    uint32_t available = RingFill();
    if (available == 0)
        return false;
    ScriptingArray* const preallocated = reinterpret_cast<ScriptingArray*>(ScriptingGCHandleGetTarget(m_Preallocated));
    while (available > 0)
    {
        ScriptingArray* array = preallocated;
        uint32_t limit = 0xFFFFFFFFu;
        if (array != nullptr)
            limit = ScriptingArrayLength(array);
        else
            array = ScriptingArrayNew(ByteClass(), 1, available);
        const uint32_t read = m_ReadCount.load(std::memory_order_relaxed);
        const uint32_t offset = read & (m_RingCapacity - 1);
        // Only what was counted at the start: bytes the writer adds meanwhile are the next frame's
        // (the array was made for `available`).
        const uint32_t count = std::min({m_RingCapacity - offset, available, limit});
        if (count == 0)
        {
            Fail(); // an empty preallocated array can never take a byte
            return true;
        }
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), m_Ring + offset, count);
        m_ReadCount.fetch_add(count, std::memory_order_acq_rel);
        if (!m_NoSignal)
            m_RingSpace.Signal();
        if (receiveData != nullptr)
        {
            ScriptingInvocation invocation(receiver, receiveData);
            invocation.AddArray(array);
            invocation.AddInt(static_cast<int32_t>(count));
            ScriptingException* exception = nullptr;
            const bool accepted = invocation.InvokeBool(&exception);
            AddReceivedBytes(count);
            if (exception != nullptr || !accepted)
            {
                Fail();
                return true;
            }
        }
        available -= count;
    }
    return false;
}
