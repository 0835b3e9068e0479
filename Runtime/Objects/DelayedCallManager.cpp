#include "Runtime/Objects/DelayedCallManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/DelayedDestroy.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/TimeManager.h"

TAVIX_IMPLEMENT_OBJECT(DelayedCallManager, 98)

namespace
{
struct Clock
{
    double fixedStepTime = 0.0;
    double frameTime = 0.0;
    double currentTime = 0.0;
    int frameCount = 0;
};

// No time manager yet reads as time 0, frame 0.
Clock ReadClock()
{
    Clock clock;
    if (const TimeManager* time = GetTimeManager())
    {
        clock.fixedStepTime = time->GetFixedStepTime();
        clock.frameTime = time->GetFrameTime();
        clock.currentTime = time->GetCurrentTime();
        clock.frameCount = time->GetFrameCount();
    }
    return clock;
}

bool DestroyObjectNow(Object* object, void* /*userData*/)
{
    DestroyObjectForDelayedCall(object);
    return false;
}
} // namespace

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
    const Clock clock = ReadClock();
    double base = std::numeric_limits<double>::max();
    if ((mode & FixedStepPass) != 0)
        base = clock.fixedStepTime;
    if ((mode & FramePass) != 0)
        base = std::min(base, clock.frameTime);
    if ((mode & (FixedStepPass | FramePass)) == 0)
        base = clock.currentTime;

    DelayedCall call;
    call.m_Time = static_cast<double>(delay) + base;
    // NaN would break the map's ordering: such a call is kept as never due (it can still be cancelled).
    if (std::isnan(call.m_Time))
        call.m_Time = std::numeric_limits<double>::infinity();
    call.m_FrameCount = (mode & NotBeforeNextFrame) != 0 ? clock.frameCount + 1 : -1;
    call.m_RepeatRate = repeatRate;
    call.m_Repeat = repeatRate != 0.0f;
    call.m_UserData = userData;
    call.m_Callback = callback;
    call.m_Cleanup = cleanup;
    call.m_Object = objectInstanceID;
    call.m_Mode = mode;
    call.m_TimeStamp = m_TimeStamp;
    // A multimap inserts after the calls of an equal time: same time, scheduling order.
    m_CallObjects.emplace(call.m_Time, call);
}

void DelayedCallManager::Remove(Iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    m_CallObjects.erase(it);
}

void DelayedCallManager::Update(int mode)
{
    const Clock clock = ReadClock();
    ++m_TimeStamp;

    Iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->first <= clock.currentTime)
    {
        m_NextIterator = std::next(it);
        const DelayedCall& call = it->second;
        if ((call.m_Mode & mode) == 0 || call.m_TimeStamp == m_TimeStamp || call.m_FrameCount > clock.frameCount)
        {
            it = m_NextIterator;
            continue;
        }

        DelayedCall fired = call;
        Object* object = FindRegisteredObject(fired.m_Object);
        if (object != nullptr && fired.m_Repeat)
        {
            DelayedCall next = fired;
            next.m_Time += next.m_RepeatRate;
            if ((next.m_Mode & NotBeforeNextFrame) != 0)
                next.m_FrameCount = ReadClock().frameCount + 1;
            m_CallObjects.emplace(next.m_Time, next);
            Remove(it);
            fired.m_Callback(object, fired.m_UserData);
        }
        else if (object != nullptr)
        {
            Remove(it);
            const bool release = fired.m_Callback(object, fired.m_UserData);
            if (release && fired.m_Cleanup != nullptr)
                fired.m_Cleanup(fired.m_UserData);
        }
        else
        {
            Remove(it);
            if (fired.m_Cleanup != nullptr)
                fired.m_Cleanup(fired.m_UserData);
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

template <class Matches>
void DelayedCallManager::RemoveMatching(int objectInstanceID, Matches matches)
{
    // Unlink first, run the cleanups after: a cleanup that cancels or schedules calls cannot pull a node
    // out from under the walk.
    std::vector<DelayedCall> removed;
    for (Iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        const Iterator current = it++;
        if (current->second.m_Object == objectInstanceID && matches(current->second))
        {
            removed.push_back(current->second);
            Remove(current);
        }
    }
    for (const DelayedCall& call : removed)
    {
        if (call.m_Cleanup != nullptr)
            call.m_Cleanup(call.m_UserData);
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
    for (const auto& [time, call] : m_CallObjects)
    {
        if (call.m_Object != objectInstanceID || call.m_Callback != callback)
            continue;
        if (predicate == nullptr || (predicate(call.m_UserData, predicateData) & 1) != 0)
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Detach the set first: callbacks and cleanups may schedule or cancel while it is walked.
    Container calls;
    calls.swap(m_CallObjects);
    m_NextIterator = m_CallObjects.end();
    for (const auto& [time, call] : calls)
    {
        if ((call.m_Mode & RunOnClear) == 0)
            continue;
        if (Object* object = FindRegisteredObject(call.m_Object))
            call.m_Callback(object, call.m_UserData);
    }
    // Calls scheduled by those callbacks are released too, without running: clearing must end empty.
    while (!m_CallObjects.empty())
    {
        calls.merge(m_CallObjects);
        m_NextIterator = m_CallObjects.end();
    }
    for (const auto& [time, call] : calls)
    {
        if (call.m_Cleanup != nullptr)
            call.m_Cleanup(call.m_UserData);
    }
    calls.clear();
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
