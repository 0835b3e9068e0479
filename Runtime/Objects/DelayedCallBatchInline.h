#pragma once

// The per-call work of a pass's batch, inline for the batch step (every next-frame resumption comes
// through it), with the clock and order rules the manager shares with it. Taking a call and refilling
// its slot are forced inline: the step's loop keeps the manager's fields in registers between them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"

namespace DelayedCallRules
{
struct Clock
{
    double fixedStepTime = 0.0;
    double frameTime = 0.0;
    double currentTime = 0.0;
    int frameCount = 0;
};

// No time manager yet reads as time 0, frame 0.
inline Clock ClockOf(const TimeManager* time)
{
    Clock clock;
    if (time != nullptr)
    {
        clock.fixedStepTime = time->GetFixedStepTime();
        clock.frameTime = time->GetFrameTime();
        clock.currentTime = time->GetCurrentTime();
        clock.frameCount = time->GetFrameCount();
    }
    return clock;
}

// The slot's look-up inline: every scheduled call reads the clock. The running pass's time manager is
// taken without the type check while the slot still holds it (a callback may replace it).
inline Clock ReadClock(const TimeManager* passTime)
{
    const GameManager* slot = GetManagerBySlot(kTimeManagerSlot);
    if (passTime != nullptr && slot == passTime)
        return ClockOf(passTime);
    return ClockOf(DynamicObjectCast<TimeManager>(slot));
}

// When a call scheduled now in that mode comes due: its time, and the frame it may not fire before.
struct DueAt
{
    double time;
    int frameCount;
};

inline DueAt DueOf(const Clock& clock, int mode, float delay)
{
    double base = std::numeric_limits<double>::max();
    if ((mode & FixedStepPass) != 0)
        base = clock.fixedStepTime;
    if ((mode & FramePass) != 0)
        base = std::min(base, clock.frameTime);
    if ((mode & (FixedStepPass | FramePass)) == 0)
        base = clock.currentTime;
    return {static_cast<double>(delay) + base, (mode & NotBeforeNextFrame) != 0 ? clock.frameCount + 1 : -1};
}

// A call's place: time order, then scheduling order.
struct OrderKey
{
    double time;
    uint64_t sequence;
};

template <class Slot>
inline OrderKey KeyOf(const Slot& slot)
{
    return {slot.call.m_Time, slot.sequence};
}

// How far ahead of the walk the queue's slots and their calls' user data are fetched.
inline constexpr uint64_t kPrefetchSlots = 8;
inline constexpr uint64_t kPrefetchUserData = 3;
// User data is fetched two cache lines deep.
inline constexpr size_t kPrefetchUserDataBytes = 64;

inline OrderKey KeyOf(const OrderKey& key)
{
    return key;
}

template <class A, class B>
inline bool Before(const A& a, const B& b)
{
    const OrderKey x = KeyOf(a);
    const OrderKey y = KeyOf(b);
    return x.time < y.time || (x.time == y.time && x.sequence < y.sequence);
}
} // namespace DelayedCallRules

inline Object* DelayedCallManager::Pass::Find(int32_t instanceID)
{
    const uint64_t removals = GetInstanceIDMapRemovals();
    if (lastObject != nullptr && instanceID == lastID && removals == lastRemovals)
        return lastObject;
    lastObject = FindRegisteredObject(instanceID);
    lastID = instanceID;
    lastRemovals = removals;
    return lastObject;
}

inline void DelayedCallManager::Pass::Track(const Slot& slot)
{
    const DelayedCallRules::OrderKey walked{walkedTime, walkedSequence};
    if (DelayedCallRules::Before(slot, walked))
    {
        walkedInOrder = false;
        return;
    }
    walkedTime = slot.call.m_Time;
    walkedSequence = slot.sequence;
}

// The front is always live, the held slot or the end: only killing the front can uncover dead slots.
inline void DelayedCallManager::CallQueue::Kill(uint64_t position)
{
    Slot& slot = At(position);
    slot.call.m_Callback = nullptr;
    ++m_Dead;
    // The firing call's slot is counted until its hold ends: a refill then costs no count.
    if (position != m_Held)
        Uncount(slot.call.m_Object);
    if (position != m_Head)
        return;
    while (m_Head != m_Tail && m_Head != m_Held && !At(m_Head).Live())
    {
        ++m_Head;
        --m_Dead;
    }
}

inline void DelayedCallManager::CallQueue::Unhold()
{
    if (HeldInQueue() && !At(m_Held).Live())
        Uncount(At(m_Held).call.m_Object);
    UnholdRefilled();
}

inline void DelayedCallManager::CallQueue::UnholdRefilled()
{
    const bool atFront = m_Held == m_Head;
    m_Held = std::numeric_limits<uint64_t>::max();
    if (!atFront)
        return;
    while (m_Head != m_Tail && !At(m_Head).Live())
    {
        ++m_Head;
        --m_Dead;
    }
}

inline bool DelayedCallManager::RefillFiringCall(double time, int frameCount)
{
    return RefillFiringSlot(time, frameCount) != nullptr;
}

inline DelayedCallManager::Slot* DelayedCallManager::RefillFiringSlot(double time, int frameCount)
{
    // A time below a queued one's is refilled too: the pass's end puts the queue back in order.
    if (std::isnan(time) || m_FiringPosition < m_NextFrameQueue.Begin() || m_FiringPosition >= m_NextFrameQueue.End())
        return nullptr;
    // Killing the slot only cleared its callback: the rest of the call is still there.
    Slot& slot = m_NextFrameQueue.At(m_FiringPosition);
    slot.call.m_Callback = m_FiringCallback;
    slot.call.m_Time = time;
    slot.call.m_FrameCount = frameCount;
    slot.call.m_TimeStamp = m_TimeStamp;
    slot.sequence = m_Sequence++;
    m_NextFrameQueue.Revive();
    m_FiringCallback = nullptr;
    m_QueueReordered = true;
    return &slot;
}

[[gnu::always_inline]] inline bool DelayedCallBatch::TakeNext()
{
    if (m_Pending)
        EndFired();
    DelayedCallManager& calls = m_Calls;
    DelayedCallManager::CallQueue& queue = calls.m_NextFrameQueue;
    // A nested pass, or a clear, left the walk at the end: the outer pass, and so the run, ends there.
    const uint64_t position = calls.m_NextQueued;
    if (position < queue.Begin() || position >= queue.End())
        return false;
    const DelayedCallManager::Slot& slot = queue.At(position);
    const DelayedCall& call = slot.call;
    // What the walk checks of a queued call, and the map's next must not come first. Calls that repeat
    // are not refillable; a dead slot is the walk's to skip.
    if (call.m_Callback != m_Callback || !(call.m_Time <= m_Pass.currentTime) || (call.m_Mode & m_Pass.mode) == 0 ||
        call.m_TimeStamp == calls.m_TimeStamp || call.m_FrameCount > m_Pass.frameCount || call.m_Repeat)
        return false;
    if (calls.m_NextIterator != calls.m_CallObjects.end() &&
        !DelayedCallRules::Before(slot, calls.m_NextIterator->second))
        return false;
    // Without its object the call only runs its cleanup: the walk does that.
    Object* target = m_Pass.Find(call.m_Object);
    if (target == nullptr)
        return false;

    calls.m_NextQueued = position + 1;
    __builtin_prefetch(&queue.At(position + 1 + DelayedCallRules::kPrefetchSlots));
    const uint64_t userDataAhead = position + 1 + DelayedCallRules::kPrefetchUserData;
    if (const char* ahead = static_cast<const char*>(queue.At(userDataAhead).call.m_UserData))
    {
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + DelayedCallRules::kPrefetchUserDataBytes);
    }
    queue.Hold(position);
    calls.m_Firing = true;
    calls.m_FiringPosition = position;
    calls.m_FiringCallback = m_Callback;
    m_Target = target;
    m_UserData = call.m_UserData;
    m_Cleanup = call.m_Cleanup;
    m_Mode = call.m_Mode;
    m_Position = position;
    queue.KillHeld();
    ++m_Taken;
    return true;
}

[[gnu::always_inline]] inline bool DelayedCallBatch::Reschedule(int mode)
{
    DelayedCallManager& calls = m_Calls;
    // A manager that took this one's slot gets a new call: scheduling looks the manager up by its slot.
    // Still firing (not refilled, no nested pass), the call's slot is held with the rest of the call.
    // The mode is the one Next read: the held slot's fields stay as they were until a refill.
    if (GetManagerBySlot(kDelayedCallManagerSlot) != &calls || calls.m_FiringCallback == nullptr || m_Mode != mode)
        return false;
    const DelayedCallRules::DueAt due =
        DelayedCallRules::DueOf(DelayedCallRules::ReadClock(calls.m_PassTime), mode, 0.0f);
    // The firing position is the batch's own: the refilled slot is the one the pass tracks.
    const DelayedCallManager::Slot* slot = calls.RefillFiringSlot(due.time, due.frameCount);
    if (slot == nullptr)
        return false;
    // What EndFired does for a call that keeps its user data.
    calls.m_Firing = false;
    calls.m_NextFrameQueue.UnholdRefilled();
    m_Pass.Track(*slot);
    return true;
}

