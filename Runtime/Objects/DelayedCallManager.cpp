#include "Runtime/Objects/DelayedCallManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/DelayedCallBatchInline.h"
#include "Runtime/Objects/DelayedDestroy.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"

TAVIX_IMPLEMENT_OBJECT(DelayedCallManager, 98)

using DelayedCallRules::Before;
using DelayedCallRules::Clock;
using DelayedCallRules::ClockOf;
using DelayedCallRules::DueAt;
using DelayedCallRules::DueOf;
using DelayedCallRules::kPrefetchSlots;
using DelayedCallRules::kPrefetchUserData;
using DelayedCallRules::kPrefetchUserDataBytes;
using DelayedCallRules::OrderKey;
using DelayedCallRules::ReadClock;

namespace
{
bool DestroyObjectNow(Object* object, void* /*userData*/)
{
    DestroyObjectForDelayedCall(object);
    return false;
}

// A list kept in place while it is short, in a vector once it grows: a cancel meets one or two of an
// object's calls, and three heap lists per cancel cost more than the walk. Trivial types only.
template <class T, size_t kInline>
class ShortList
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ShortList() = default;
    ShortList(const ShortList&) = delete;
    ShortList& operator=(const ShortList&) = delete;

    void push_back(const T& value)
    {
        if (m_Spill.empty() && m_Size < kInline)
        {
            new (InlineData() + m_Size++) T(value);
            return;
        }
        if (m_Spill.empty())
            m_Spill.assign(InlineData(), InlineData() + m_Size);
        m_Spill.push_back(value);
        ++m_Size;
    }
    // Only shrinks.
    void resize(size_t size)
    {
        m_Size = std::min(size, m_Size);
        if (!m_Spill.empty())
            m_Spill.resize(m_Size);
    }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T* begin() { return m_Spill.empty() ? InlineData() : m_Spill.data(); }
    T* end() { return begin() + m_Size; }
    T& operator[](size_t index) { return begin()[index]; }

private:
    T* InlineData() { return std::launder(reinterpret_cast<T*>(m_Inline)); }

    alignas(T) unsigned char m_Inline[sizeof(T) * kInline];
    size_t m_Size = 0;
    std::vector<T> m_Spill;
};
constexpr size_t kShortCancelList = 4;

// The one callback whose queued calls a pass hands over in runs, and the step it hands them to.
DelayedCallback g_BatchCallback = nullptr;
DelayedCallBatchStep g_BatchStep = nullptr;
} // namespace

DelayedCallBatching DelayedCallManager::SetBatchStep(DelayedCallback callback, DelayedCallBatchStep step)
{
    const DelayedCallBatching replaced{g_BatchCallback, g_BatchStep};
    g_BatchCallback = step != nullptr ? callback : nullptr;
    g_BatchStep = callback != nullptr ? step : nullptr;
    return replaced;
}

DelayedCallManager::Slot& DelayedCallManager::CallQueue::PushBack(int objectInstanceID)
{
    ++m_CountOf[objectInstanceID];
    if (m_Tail - m_Head == m_Slots.size())
    {
        std::vector<Slot> grown(std::max<size_t>(64, m_Slots.size() * 2));
        for (uint64_t position = m_Head; position != m_Tail; ++position)
            grown[static_cast<size_t>(position) & (grown.size() - 1)] = At(position);
        m_Slots.swap(grown);
        m_Mask = m_Slots.size() - 1;
    }
    Slot& slot = At(m_Tail++);
    slot.call.m_Object = objectInstanceID;
    return slot;
}

void DelayedCallManager::CallQueue::Uncount(int objectInstanceID)
{
    const auto found = m_CountOf.find(objectInstanceID);
    if (found != m_CountOf.end() && --found->second == 0)
        m_CountOf.erase(found);
}

uint32_t DelayedCallManager::CallQueue::LiveCallsOf(int objectInstanceID) const
{
    const auto found = m_CountOf.find(objectInstanceID);
    if (found == m_CountOf.end())
        return 0;
    // The held slot is counted while it is held, live or not.
    const bool heldDead = HeldInQueue() && !At(m_Held).Live() && At(m_Held).call.m_Object == objectInstanceID;
    return found->second - (heldDead ? 1 : 0);
}

void DelayedCallManager::CallQueue::Compact()
{
    // A call that never fires at the front would otherwise let dead slots pile up behind it.
    if (m_Dead <= LiveCount() + 64)
        return;
    uint64_t write = m_Head;
    for (uint64_t read = m_Head; read != m_Tail; ++read)
    {
        if (At(read).Live())
            At(write++) = At(read);
    }
    m_Tail = write;
    m_Dead = 0;
}

void DelayedCallManager::CallQueue::Sort()
{
    // The same calls stay live, so their counts hold; the queue, empty now, has room for them all.
    std::vector<Slot> slots = TakeLive();
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return Before(a, b); });
    for (const Slot& slot : slots)
        At(m_Tail++) = slot;
}

std::vector<DelayedCallManager::Slot> DelayedCallManager::CallQueue::TakeAll()
{
    m_CountOf.clear();
    return TakeLive();
}

std::vector<DelayedCallManager::Slot> DelayedCallManager::CallQueue::TakeLive()
{
    std::vector<Slot> slots;
    slots.reserve(LiveCount());
    for (uint64_t position = m_Head; position != m_Tail; ++position)
    {
        if (At(position).Live())
            slots.push_back(At(position));
    }
    m_Head = m_Tail;
    m_Dead = 0;
    m_Held = std::numeric_limits<uint64_t>::max();
    return slots;
}

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end())
{
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    Super::CleanupBeforeDestroy();
}


void DelayedCallManager::ScheduleCall(DelayedCallback callback, int objectInstanceID, void* userData,
                                      DelayedCallCleanup cleanup, int mode, float delay, float repeatRate)
{
    if (callback == nullptr)
    {
        // A pass would call through it: refuse rather than crash later, far from the caller.
        ErrorStringObject("A delayed call needs a callback.", objectInstanceID);
        return;
    }
    const DueAt due = DueOf(ReadClock(m_PassTime), mode, delay);
    if (delay == 0.0f && repeatRate == 0.0f && IsFiringCall(callback, objectInstanceID, userData, cleanup, mode) &&
        RefillFiringCall(due.time, due.frameCount))
        return;

    // Filled in place: the slot is written once, never copied.
    DelayedCall& call = Insert(due.time, delay == 0.0f, objectInstanceID);
    call.m_FrameCount = due.frameCount;
    call.m_RepeatRate = repeatRate;
    call.m_Repeat = repeatRate != 0.0f;
    call.m_UserData = userData;
    call.m_Callback = callback;
    call.m_Cleanup = cleanup;
    call.m_Mode = mode;
    call.m_TimeStamp = m_TimeStamp;
}

void DelayedCallManager::CountMapped(int objectInstanceID)
{
    ++m_MappedCallsOf[objectInstanceID];
}

void DelayedCallManager::UncountMapped(int objectInstanceID)
{
    const auto found = m_MappedCallsOf.find(objectInstanceID);
    if (found != m_MappedCallsOf.end() && --found->second == 0)
        m_MappedCallsOf.erase(found);
}

inline bool DelayedCallManager::IsFiringCall(DelayedCallback callback, int objectInstanceID, void* userData,
                                             DelayedCallCleanup cleanup, int mode) const
{
    // The firing slot holds its call until a refill, a sort or a clear, which end the firing or move
    // the position out of the queue.
    if (m_FiringCallback == nullptr || callback != m_FiringCallback || m_FiringPosition < m_NextFrameQueue.Begin() ||
        m_FiringPosition >= m_NextFrameQueue.End())
        return false;
    const DelayedCall& firing = m_NextFrameQueue.At(m_FiringPosition).call;
    return userData == firing.m_UserData && objectInstanceID == firing.m_Object && cleanup == firing.m_Cleanup &&
           mode == firing.m_Mode;
}

bool DelayedCallManager::RescheduleFiringCall(DelayedCallback callback, int objectInstanceID, void* userData,
                                              DelayedCallCleanup cleanup, int mode)
{
    if (!IsFiringCall(callback, objectInstanceID, userData, cleanup, mode))
        return false;
    const DueAt due = DueOf(ReadClock(m_PassTime), mode, 0.0f);
    return RefillFiringCall(due.time, due.frameCount);
}

uint64_t DelayedCallManager::FirstLiveQueued(uint64_t position) const
{
    position = std::max(position, m_NextFrameQueue.Begin()); // slots before the front may be reused
    while (position != m_NextFrameQueue.End() && !m_NextFrameQueue.At(position).Live())
        ++position;
    return position;
}

void DelayedCallManager::SortQueue()
{
    m_NextFrameQueue.Sort();
    m_QueueReordered = false;
}

DelayedCall& DelayedCallManager::Insert(double time, bool noDelay, int objectInstanceID)
{
    // NaN would break the ordering (a NaN delay or repeat rate): such a call is kept as never due; it
    // can still be cancelled.
    if (std::isnan(time))
        time = std::numeric_limits<double>::infinity();
    const OrderKey key{time, m_Sequence++};
    const bool passRunning = m_PassDepth > 0;
    // A running pass looks at an added call only when it lands behind the call the pass looks at next.
    if (passRunning)
        m_NextQueued = FirstLiveQueued(m_NextQueued);
    const bool queuedAhead = passRunning && m_NextQueued != m_NextFrameQueue.End();

    // Undelayed calls are scheduled with non-decreasing times (the clocks only advance), so they are
    // appended; any other call, or one that would break the queue's order, goes to the map.
    if (noDelay && (m_NextFrameQueue.Empty() || !(time < m_NextFrameQueue.Back().call.m_Time)))
    {
        // With a live queued call ahead the new one lands behind it. Otherwise the map's next decides.
        const bool hidden = passRunning && !queuedAhead &&
                            (m_NextIterator == m_CallObjects.end() || Before(key, m_NextIterator->second));
        Slot& queued = m_NextFrameQueue.PushBack(objectInstanceID);
        queued.call.m_Time = time;
        queued.sequence = key.sequence;
        if (hidden)
            m_NextQueued = m_NextFrameQueue.End();
        return queued.call;
    }
    const Iterator it = m_CallObjects.emplace(std::piecewise_construct, std::forward_as_tuple(time), std::forward_as_tuple());
    it->second.call.m_Time = time;
    it->second.call.m_Object = objectInstanceID;
    it->second.sequence = key.sequence;
    CountMapped(objectInstanceID);
    // Landing before the map's next but behind the queued next: the pass must still reach it.
    if (queuedAhead && Before(m_NextFrameQueue.At(m_NextQueued), key) &&
        (m_NextIterator == m_CallObjects.end() || Before(key, m_NextIterator->second)))
        m_NextIterator = it;
    return it->second.call;
}

void DelayedCallManager::Remove(Container::const_iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    UncountMapped(it->second.call.m_Object);
    m_CallObjects.erase(it);
}

void DelayedCallManager::Update(int mode)
{
    const TimeManager* passTime = DynamicObjectCast<TimeManager>(GetManagerBySlot(kTimeManagerSlot));
    const Clock clock = ClockOf(passTime);
    // A nested pass finds the same manager or its replacement; the outer pass gets its own back.
    const TimeManager* outerTime = std::exchange(m_PassTime, passTime);
    ++m_TimeStamp;
    if (++m_PassDepth > 1)
    {
        // A pass inside a callback walks the queue in order, and the outer call's slot is not refilled.
        if (m_Firing)
        {
            m_Firing = false;
            m_FiringCallback = nullptr;
            m_NextFrameQueue.Unhold();
        }
        if (m_QueueReordered)
            SortQueue();
    }

    m_NextIterator = m_CallObjects.begin();
    m_NextQueued = m_NextFrameQueue.Begin();
    // Consecutive calls often belong to one object (a behaviour's coroutines).
    Pass pass;
    pass.mode = mode;
    pass.frameCount = clock.frameCount;
    pass.currentTime = clock.currentTime;
    for (;;)
    {
        // The earlier of the two stores' next calls.
        m_NextQueued = FirstLiveQueued(m_NextQueued);
        const bool haveQueued = m_NextQueued != m_NextFrameQueue.End();
        const bool haveMapped = m_NextIterator != m_CallObjects.end();
        if (!haveQueued && !haveMapped)
            break;
        const bool queued =
            haveQueued && (!haveMapped || Before(m_NextFrameQueue.At(m_NextQueued), m_NextIterator->second));
        const uint64_t position = m_NextQueued;
        const Iterator it = m_NextIterator;
        const DelayedCall& call = queued ? m_NextFrameQueue.At(position).call : it->second.call;
        // The walk stops at the first call not yet due.
        if (!(call.m_Time <= clock.currentTime))
            break;
        if (queued && call.m_Callback == g_BatchCallback && m_PassDepth == 1)
        {
            DelayedCallBatch batch(*this, pass, g_BatchCallback);
            g_BatchStep(batch);
            batch.Finish();
            // A call the run would not take goes the generic way.
            if (batch.TakenCount() > 0)
                continue;
        }
        if (queued)
        {
            ++m_NextQueued;
            // The queue is walked in order while each callback touches memory of its own: fetch the
            // slots ahead, and the user data a few calls ahead (slots fetched earlier), before they are
            // needed.
            __builtin_prefetch(&m_NextFrameQueue.At(m_NextQueued + kPrefetchSlots));
            if (const char* userData =
                    static_cast<const char*>(m_NextFrameQueue.At(m_NextQueued + kPrefetchUserData).call.m_UserData))
            {
                __builtin_prefetch(userData);
                __builtin_prefetch(userData + kPrefetchUserDataBytes);
            }
        }
        else
            ++m_NextIterator;
        if ((call.m_Mode & mode) == 0 || call.m_TimeStamp == m_TimeStamp || call.m_FrameCount > clock.frameCount)
        {
            if (queued)
                pass.Track(m_NextFrameQueue.At(position));
            continue;
        }

        const DelayedCall fired = call;
        const bool refillable = queued && m_PassDepth == 1 && !fired.m_Repeat;
        if (refillable)
        {
            m_NextFrameQueue.Hold(position);
            m_Firing = true;
            m_FiringPosition = position;
            m_FiringCallback = fired.m_Callback;
        }
        if (refillable)
            m_NextFrameQueue.KillHeld();
        else if (queued)
            m_NextFrameQueue.Kill(position);
        else
            Remove(it);
        Object* object = pass.Find(fired.m_Object);
        if (object != nullptr && fired.m_Repeat)
        {
            DelayedCall& next = Insert(fired.m_Time + fired.m_RepeatRate, false, fired.m_Object);
            const double time = next.m_Time;
            next = fired;
            next.m_Time = time;
            if ((next.m_Mode & NotBeforeNextFrame) != 0)
                next.m_FrameCount = ReadClock(m_PassTime).frameCount + 1;
            fired.m_Callback(object, fired.m_UserData);
        }
        else if (object != nullptr)
        {
            const bool release = fired.m_Callback(object, fired.m_UserData);
            if (release && fired.m_Cleanup != nullptr)
                fired.m_Cleanup(fired.m_UserData);
        }
        else if (fired.m_Cleanup != nullptr)
        {
            fired.m_Cleanup(fired.m_UserData);
        }
        // A nested pass ends the hold (and this pass).
        if (refillable && m_Firing)
        {
            m_Firing = false;
            m_FiringCallback = nullptr;
            m_NextFrameQueue.Unhold();
            if (position >= m_NextFrameQueue.Begin() && m_NextFrameQueue.At(position).Live())
                pass.Track(m_NextFrameQueue.At(position));
        }
    }
    if (m_PassDepth == 1 && m_QueueReordered)
    {
        // Refilled slots sit where their calls fired; in the usual frame every queued call refilled
        // itself in turn and the order held.
        const uint64_t next = FirstLiveQueued(m_NextQueued);
        if (!pass.walkedInOrder ||
            (next != m_NextFrameQueue.End() && Before(m_NextFrameQueue.At(next), OrderKey{pass.walkedTime, pass.walkedSequence})))
            SortQueue();
        m_QueueReordered = false;
    }
    m_NextIterator = m_CallObjects.end();
    m_NextQueued = m_NextFrameQueue.End();
    m_PassTime = outerTime;
    if (--m_PassDepth == 0)
        m_NextFrameQueue.Compact();
}



bool DelayedCallBatch::Next()
{
    return TakeNext();
}

void DelayedCallBatch::EndFired()
{
    m_Pending = false;
    if (m_Release && m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
    DelayedCallManager& calls = m_Calls;
    // A nested pass ended the hold already (and the pass).
    if (!calls.m_Firing)
        return;
    DelayedCallManager::CallQueue& queue = calls.m_NextFrameQueue;
    calls.m_Firing = false;
    calls.m_FiringCallback = nullptr;
    queue.Unhold();
    if (m_Position >= queue.Begin() && queue.At(m_Position).Live())
        m_Pass.Track(queue.At(m_Position));
}

template <class Visitor>
void DelayedCallManager::VisitInOrder(Visitor visit) const
{
    Container::const_iterator mapped = m_CallObjects.begin();
    uint64_t queued = FirstLiveQueued(m_NextFrameQueue.Begin());
    for (;;)
    {
        const bool haveQueued = queued != m_NextFrameQueue.End();
        const bool haveMapped = mapped != m_CallObjects.end();
        if (haveQueued && (!haveMapped || Before(m_NextFrameQueue.At(queued), mapped->second)))
        {
            if (!visit(m_NextFrameQueue.At(queued), queued, m_CallObjects.end()))
                return;
            queued = FirstLiveQueued(queued + 1);
        }
        else if (haveMapped)
        {
            if (!visit(mapped->second, m_NextFrameQueue.End(), mapped))
                return;
            ++mapped;
        }
        else
        {
            return;
        }
    }
}

template <class Matches>
void DelayedCallManager::RemoveMatching(int objectInstanceID, Matches matches)
{
    // Unlink first, run the cleanups after: a cleanup that cancels or schedules calls cannot pull a call
    // out from under the walk.
    // The object's calls are few among many (a frame's coroutines): each store is scanned for the object
    // alone, up to its last call there by the store's count, and only its calls are merged into the
    // order the matcher sees them in.
    ShortList<uint64_t, kShortCancelList> queued;
    ShortList<Container::const_iterator, kShortCancelList> mapped;
    uint32_t unmet = m_NextFrameQueue.LiveCallsOf(objectInstanceID);
    for (uint64_t position = m_NextFrameQueue.Begin(); unmet > 0 && position != m_NextFrameQueue.End(); ++position)
    {
        const Slot& slot = m_NextFrameQueue.At(position);
        if (slot.call.m_Object == objectInstanceID && slot.Live())
        {
            queued.push_back(position);
            --unmet;
        }
    }
    const auto counted = m_MappedCallsOf.find(objectInstanceID);
    unmet = counted != m_MappedCallsOf.end() ? counted->second : 0;
    for (auto it = m_CallObjects.cbegin(); unmet > 0 && it != m_CallObjects.cend(); ++it)
    {
        if (it->second.call.m_Object == objectInstanceID)
        {
            mapped.push_back(it);
            --unmet;
        }
    }
    if (queued.empty() && mapped.empty())
        return;
    ShortList<Slot, kShortCancelList> removed;
    size_t keptQueued = 0;
    size_t keptMapped = 0;
    for (size_t q = 0, m = 0; q < queued.size() || m < mapped.size();)
    {
        // VisitInOrder's merge of the two stores, over the object's calls alone.
        const bool fromQueue = q < queued.size() && (m == mapped.size() || Before(m_NextFrameQueue.At(queued[q]), mapped[m]->second));
        const Slot& slot = fromQueue ? m_NextFrameQueue.At(queued[q]) : mapped[m]->second;
        if (matches(slot.call))
        {
            removed.push_back(slot);
            if (fromQueue)
                queued[keptQueued++] = queued[q];
            else
                mapped[keptMapped++] = mapped[m];
        }
        ++(fromQueue ? q : m);
    }
    queued.resize(keptQueued);
    mapped.resize(keptMapped);
    for (const uint64_t position : queued)
        m_NextFrameQueue.Kill(position);
    for (const Container::const_iterator it : mapped)
        Remove(it);
    if (m_PassDepth == 0)
        m_NextFrameQueue.Compact();
    // The cleanups run in (time, scheduling) order even while refilled slots are out of place.
    if (m_QueueReordered)
        std::sort(removed.begin(), removed.end(), [](const Slot& a, const Slot& b) { return Before(a, b); });
    for (const Slot& slot : removed)
    {
        if (slot.call.m_Cleanup != nullptr)
            slot.call.m_Cleanup(slot.call.m_UserData);
    }
}

void DelayedCallManager::CancelCalls(int objectInstanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* predicateData)
{
    RemoveMatching(objectInstanceID, [&](const DelayedCall& call) {
        return call.m_Callback == callback && (predicate == nullptr || predicate(call.m_UserData, predicateData) != 0);
    });
}

void DelayedCallManager::CancelCallsMatchingEither(int objectInstanceID, DelayedCallback callbackA,
                                                   DelayedCallback callbackB)
{
    RemoveMatching(objectInstanceID,
                   [&](const DelayedCall& call) { return call.m_Callback == callbackA || call.m_Callback == callbackB; });
}

bool DelayedCallManager::HasDelayedCall(int objectInstanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                                        void* predicateData) const
{
    bool found = false;
    VisitInOrder([&](const Slot& slot, uint64_t, Container::const_iterator) {
        const DelayedCall& call = slot.call;
        if (call.m_Object == objectInstanceID && call.m_Callback == callback)
            found = predicate == nullptr || (predicate(call.m_UserData, predicateData) & 1) != 0;
        return !found;
    });
    return found;
}

std::vector<DelayedCall> DelayedCallManager::TakeAllInOrder()
{
    std::vector<Slot> slots = m_NextFrameQueue.TakeAll();
    m_QueueReordered = false;
    for (const auto& [time, slot] : m_CallObjects)
        slots.push_back(slot);
    m_CallObjects.clear();
    m_MappedCallsOf.clear();
    m_NextIterator = m_CallObjects.end();
    m_NextQueued = m_NextFrameQueue.End();
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return Before(a, b); });
    std::vector<DelayedCall> calls;
    calls.reserve(slots.size());
    for (const Slot& slot : slots)
        calls.push_back(slot.call);
    return calls;
}

void DelayedCallManager::ClearAll()
{
    // Detach the calls first: callbacks and cleanups may schedule or cancel while they are walked.
    std::vector<DelayedCall> calls = TakeAllInOrder();
    for (const DelayedCall& call : calls)
    {
        if ((call.m_Mode & RunOnClear) == 0)
            continue;
        if (Object* object = FindRegisteredObject(call.m_Object))
            call.m_Callback(object, call.m_UserData);
    }
    // Calls scheduled by those callbacks are released too, without running: clearing must end empty.
    std::vector<DelayedCall> added = TakeAllInOrder();
    calls.insert(calls.end(), added.begin(), added.end());
    for (const DelayedCall& call : calls)
    {
        if (call.m_Cleanup != nullptr)
            call.m_Cleanup(call.m_UserData);
    }
    // Cleanups that scheduled again leave calls for the next clear; they are still freed with the manager.
}

void DelayedCallManager::DestroyObjectDelayed(Object* object, float delay)
{
    const int instanceID = object != nullptr ? object->GetInstanceID() : 0;
    ScheduleCall(DestroyObjectNow, instanceID, nullptr, nullptr, FixedStepPass | FramePass | RunOnClear, delay, 0.0f);
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return DynamicObjectCast<DelayedCallManager>(GetManagerBySlot(kDelayedCallManagerSlot));
}
