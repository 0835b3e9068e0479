#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "Runtime/Objects/GameManager.h"

class TimeManager;

// Bits of a delayed call's mode: as a pass filter they say in which passes of the frame a call may fire;
// when scheduling, bits 1 and 2 choose the clock its delay is counted from.
enum DelayedCallMode : int
{
    FixedStepPass = 1,       // the pass inside the fixed-step block; fixed-step clock
    FramePass = 2,           // the passes after Update and after LateUpdate; frame clock
    FrameStartPass = 4,      // the pass before the fixed-step block
    NotBeforeNextFrame = 8,  // may not fire before the frame count has advanced
    AfterSceneLoadPass = 16, // the pass when a scene load completes
    EndOfFramePass = 32,     // the pass at the end of a rendered frame
    RunOnClear = 64,         // the callback still runs when the manager is cleared first
};

// Returns false when the call's user data must stay alive (its cleanup is then not called).
using DelayedCallback = bool (*)(Object* object, void* userData);
using DelayedCallCleanup = void (*)(void* userData);
// Non-zero accepts the call.
using DelayedCallPredicate = int (*)(void* callUserData, void* predicateData);

class DelayedCallBatch;
// Fires a run of queued calls of one callback, one after another (see DelayedCallManager::SetBatchStep).
using DelayedCallBatchStep = void (*)(DelayedCallBatch& batch);
// The callback whose calls are batched and the step they go to (both null: none).
struct DelayedCallBatching
{
    DelayedCallback callback = nullptr;
    DelayedCallBatchStep step = nullptr;
};

// Laid out to fit a slot of the manager's queues into one cache line.
struct DelayedCall
{
    double m_Time = 0.0;
    void* m_UserData = nullptr;
    DelayedCallback m_Callback = nullptr;
    DelayedCallCleanup m_Cleanup = nullptr;
    int m_FrameCount = -1;
    float m_RepeatRate = 0.0f;
    int m_Object = 0;
    int m_Mode = 0;
    int m_TimeStamp = 0;
    bool m_Repeat = false;
};

// Runs native callbacks later on behalf of an object (by instance id): a call fires only in passes whose
// filter shares a bit with its mode, once its time is due, and only while its object is loaded.
//
// Main thread only. Callbacks may schedule, cancel and query calls while a pass runs: a call scheduled
// during a pass waits for the next pass, and cancelling the call the pass would look at next is safe.
class DelayedCallManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)

public:
    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // The destructor frees the calls without running callbacks or cleanups; ClearAll ran at clean-up.

    void CleanupBeforeDestroy() override;

    // Never fires at once, even with a negative delay. A non-zero repeat rate makes the call repeat.
    // A null callback is refused with an error.
    void ScheduleCall(DelayedCallback callback, int objectInstanceID, void* userData, DelayedCallCleanup cleanup,
                      int mode, float delay, float repeatRate);
    // Removes the object's calls with that callback that the predicate accepts (null accepts all),
    // running their cleanups; the callbacks are not called.
    // The call now firing schedules itself again with its object, user data and cleanup, in that mode,
    // without delay or repeat (a coroutine yielding null): what ScheduleCall does for it, without its
    // generic work; the call's slot is refilled in place. False, with nothing scheduled, when these are
    // not the firing call's or its slot is gone: the caller then goes through ScheduleCall.
    bool RescheduleFiringCall(DelayedCallback callback, int objectInstanceID, void* userData,
                              DelayedCallCleanup cleanup, int mode);
    void CancelCalls(int objectInstanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                     void* predicateData);
    void CancelCallsMatchingEither(int objectInstanceID, DelayedCallback callbackA, DelayedCallback callbackB);
    bool HasDelayedCall(int objectInstanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                        void* predicateData) const;

    // One pass for the filter bits: fires the due calls in time order, then scheduling order. The
    // manager's own virtual, after GameManager's hooks.
    virtual void Update(int mode);
    // Runs the callbacks of calls marked RunOnClear whose object is loaded, then every cleanup, and
    // empties the manager.
    void ClearAll();

    // Destroys the object after delay seconds (assets are refused). Null is ignored.
    void DestroyObjectDelayed(Object* object, float delay);

    size_t GetCallCount() const { return m_CallObjects.size() + m_NextFrameQueue.LiveCount(); }

    // The outermost pass hands a due queued call with that callback, with the due queued calls of that
    // callback right behind it, to the step in one go (a scheduler's next-frame resumptions): the step
    // fires each through the batch, in the same order and with the same effects as one by one. One
    // callback for the process; null stops batching. Returns what it replaces.
    static DelayedCallBatching SetBatchStep(DelayedCallback callback, DelayedCallBatchStep step);

private:
    friend class DelayedCallBatch;

    // A call with its place in scheduling order, which breaks ties between equal times across both stores.
    // A removed queued call is marked by a null callback (a scheduled call never has one).
    struct alignas(64) Slot
    {
        DelayedCall call;
        uint64_t sequence = 0;

        bool Live() const { return call.m_Callback != nullptr; }
    };
    static_assert(sizeof(Slot) == 64);
    // Keyed by time; equal keys keep insertion order and positions stay valid across other changes.
    using Container = std::multimap<double, Slot>;
    using Iterator = Container::iterator;

    // Calls scheduled without delay whose time is not below the last one queued: in (time, sequence)
    // order by construction, so most next-frame resumptions are appended and popped without touching
    // the map. A ring indexed by ever-growing logical positions; removed calls stay as dead slots until
    // they reach the front or the ring is compacted between passes.
    class CallQueue
    {
    public:
        uint64_t Begin() const { return m_Head; }
        uint64_t End() const { return m_Tail; }
        bool Empty() const { return m_Head == m_Tail; }
        size_t LiveCount() const { return static_cast<size_t>(m_Tail - m_Head) - m_Dead; }
        Slot& At(uint64_t position) { return m_Slots.data()[position & m_Mask]; }
        const Slot& At(uint64_t position) const { return m_Slots.data()[position & m_Mask]; }
        Slot& Back() { return At(m_Tail - 1); }
        // A new slot at the back for a call of that object (its other contents are left to the caller).
        Slot& PushBack(int objectInstanceID);
        void Kill(uint64_t position);
        // Keeps the front from moving past that position while its call fires, so the slot can be
        // refilled in place; Unhold drops the dead front again.
        void Hold(uint64_t position) { m_Held = position; }
        // Kills the held slot as its call fires: it stays counted, and the front stops at it.
        void KillHeld()
        {
            At(m_Held).call.m_Callback = nullptr;
            ++m_Dead;
        }
        void Unhold();
        // Unhold when the held slot was just refilled: its count stands.
        void UnholdRefilled();
        // The killed held slot counts as live again (its contents are the caller's).
        void Revive() { --m_Dead; }
        // Drops the dead front; squeezes out the dead middle once it outweighs the live calls.
        // Positions change, so never while a pass walks the queue.
        void Compact();
        // Puts the live calls in (time, scheduling) order. Positions change, as with Compact.
        void Sort();
        // Takes every call out, leaving the queue empty.
        std::vector<Slot> TakeAll();
        // How many of the object's calls are live: a cancel stops scanning once it has met them all.
        uint32_t LiveCallsOf(int objectInstanceID) const;

    private:
        // The live calls, out of the queue (left empty); the counts stay with the caller.
        std::vector<Slot> TakeLive();
        void Uncount(int objectInstanceID);
        bool HeldInQueue() const { return m_Held >= m_Head && m_Held < m_Tail; }

        // Live calls per object, and the held slot's call while it is held: a call that fires and is
        // refilled in place stays counted throughout, and the hold's end settles a call not refilled.
        std::unordered_map<int, uint32_t> m_CountOf;
        std::vector<Slot> m_Slots; // the size is a power of two (or zero)
        uint64_t m_Mask = 0;       // the size less one, kept for the walk's many look-ups
        uint64_t m_Held = std::numeric_limits<uint64_t>::max();
        uint64_t m_Head = 0;
        uint64_t m_Tail = 0;
        size_t m_Dead = 0;
    };

    // Places a new call of that time and object (after every call scheduled before it) and returns it to
    // be filled in: only its time and object are set, and the call is counted in the store it lands in.
    // The reference is good until the next insert.
    DelayedCall& Insert(double time, bool noDelay, int objectInstanceID);
    // Unlinks the node; a pass then goes on with the node after it.
    void Remove(Container::const_iterator it);
    uint64_t FirstLiveQueued(uint64_t position) const;
    // Refills the slot of the queued call now firing when the call schedules itself again for the
    // next frame (a coroutine yielding null): the slot is kept and the generic insert skipped. The
    // queue may then be out of order until the pass ends (see m_QueueReordered).
    // False when the slot is gone (the queue was cleared or sorted meanwhile).
    bool RefillFiringCall(double time, int frameCount);
    // The same, giving the refilled slot (null when it is gone).
    Slot* RefillFiringSlot(double time, int frameCount);
    bool IsFiringCall(DelayedCallback callback, int objectInstanceID, void* userData, DelayedCallCleanup cleanup,
                      int mode) const;
    // Puts the queue back in (time, scheduling) order. Positions change: only where no walk goes on
    // after it (a pass's end, or a nested pass's start, which ends the outer pass).
    void SortQueue();
    // What one pass walks with: its filter and clock, the last object found, and how far the queue's
    // order held.
    struct Pass
    {
        int mode = 0;
        int frameCount = 0;
        double currentTime = 0.0;
        int32_t lastID = 0;
        Object* lastObject = nullptr;
        uint64_t lastRemovals = 0;
        // The largest key among the queued calls walked so far: a walked call below it, or a call not
        // yet walked below it, means a refilled slot broke the queue's order.
        double walkedTime = -std::numeric_limits<double>::infinity();
        uint64_t walkedSequence = 0;
        bool walkedInOrder = true;

        // The call's object: the last one found is reused while no id has left the map since.
        Object* Find(int32_t instanceID);
        // Notes a walked queued call's place.
        void Track(const Slot& slot);
    };
    // Visits every call in (time, scheduling) order: visit(slot, queue position or the end, map position
    // or the end) returns false to stop. The stores must not change meanwhile.
    template <class Visitor>
    void VisitInOrder(Visitor visit) const;
    template <class Matches>
    void RemoveMatching(int objectInstanceID, Matches matches);
    // Empties both stores, returning their calls in (time, scheduling) order.
    std::vector<DelayedCall> TakeAllInOrder();

    // The map's calls are counted per object, as the queue counts its own, so that a cancel stops
    // walking the map once it has met all of the object's calls (and skips it when there are none).
    void CountMapped(int objectInstanceID);
    void UncountMapped(int objectInstanceID);

    Container m_CallObjects;
    std::unordered_map<int, uint32_t> m_MappedCallsOf;
    CallQueue m_NextFrameQueue;
    // The running pass's next call: the earlier of the map's and the queue's next.
    Iterator m_NextIterator;
    uint64_t m_NextQueued = 0;
    // The callback of the queued call the outermost pass is firing, or null. The call's slot stays held
    // and dead at m_FiringPosition while it fires, its other fields untouched.
    DelayedCallback m_FiringCallback = nullptr; // null once refilled: a second schedule is a new call
    uint64_t m_FiringPosition = 0;
    bool m_Firing = false;
    // A slot was refilled in place during the outermost pass: the queue may be out of order behind the
    // pass; the pass's end sorts it when it is, and a nested pass sorts it before walking.
    bool m_QueueReordered = false;
    // The time manager the running passes found in its slot: scheduling during a pass reads the clock
    // through it while the slot still holds it, without the slot's type check.
    const TimeManager* m_PassTime = nullptr;
    int m_PassDepth = 0;
    int m_TimeStamp = 0;
    uint64_t m_Sequence = 0;
};

// The run of calls a pass hands to a batch step. Each Next takes the run's next call, fired as the pass
// fires a call (no longer pending, its slot held for a refill, a nested pass ending the run); Fired says
// what its callback returned, and the call is ended as the pass ends it by the next Next (or when the
// step returns). Calls whose object is gone, and any call the walk would treat otherwise, end the run:
// the pass fires them one by one.
class DelayedCallBatch
{
public:
    DelayedCallBatch(DelayedCallManager& calls, DelayedCallManager::Pass& pass, DelayedCallback callback)
        : m_Calls(calls), m_Pass(pass), m_Callback(callback)
    {
    }
    DelayedCallBatch(const DelayedCallBatch&) = delete;
    DelayedCallBatch& operator=(const DelayedCallBatch&) = delete;

    // False at the run's end; after true, Fired (or a Reschedule that refilled) must follow before the next.
    bool Next();
    // Next, inline for a step that includes DelayedCallBatchInline.h.
    bool TakeNext();
    // The firing call's object (never null) and user data.
    Object* Target() const { return m_Target; }
    void* UserData() const { return m_UserData; }
    // RescheduleFiringCall for the firing call with its own callback, object, user data and cleanup,
    // with the same answer. When its slot was refilled the call is also ended, as Fired(false) would
    // end it; when not, the call still fires. Inline for the step: defined in DelayedCallBatchInline.h.
    bool Reschedule(int mode);
    // The callback returned release: true runs the call's cleanup.
    void Fired(bool release)
    {
        m_Release = release;
        m_Pending = true;
    }
    // Ends the last call if Fired was its last word; the pass calls it when the step returns.
    void Finish()
    {
        if (m_Pending)
            EndFired();
    }
    int TakenCount() const { return m_Taken; }

private:
    void EndFired();

    DelayedCallManager& m_Calls;
    DelayedCallManager::Pass& m_Pass;
    DelayedCallback m_Callback;
    Object* m_Target = nullptr;
    void* m_UserData = nullptr;
    DelayedCallCleanup m_Cleanup = nullptr;
    uint64_t m_Position = 0;
    int m_Mode = 0;
    int m_Taken = 0;
    bool m_Release = false;
    bool m_Pending = false;
};

// The delayed-call manager of manager slot 8, or null while the slot is empty. Main thread.
DelayedCallManager* GetDelayedCallManagerPtr();
