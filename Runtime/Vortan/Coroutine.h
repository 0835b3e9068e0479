#pragma once

#include <cstdint>

#include "Runtime/Objects/ScriptingTypes.h"

class AsyncOperation;
class DelayedCallBatch;
class Object;
class VortanBehaviour;

// One running script coroutine, driven on behalf of its behaviour: each step calls the enumerator's
// MoveNext, reads Current and from the yielded value decides what resumes it (a queued delayed call,
// the end of another coroutine, an asynchronous operation). Main thread only.
//
// References: the starter until the start returns, Run while a step runs, each queued resumption (its
// cleanup is Release) and a wait for another coroutine. The behaviour's list holds none. A managed
// TavixEngine.Coroutine only keeps the record's memory after the count reached zero; its finalizer frees it.
struct Coroutine
{
    Coroutine();
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    Coroutine* previous = nullptr; // links in the behaviour's list; null when not listed
    Coroutine* next = nullptr;
    ScriptingObject* enumerator = nullptr; // kept alive by enumeratorHandle
    uint32_t enumeratorHandle = 0;         // 0 once finished
    ScriptingMethod* startMethod = nullptr;
    ScriptingMethod* moveNext = nullptr;
    ScriptingMethod* getCurrent = nullptr;
    VortanBehaviour* behaviour = nullptr; // null once stopped
    int32_t refCount = 0;
    uint32_t managedWrapper = 0;
    bool finished = false;
    bool listed = false;
    bool resumeNow = false;   // the step yielded a finished Coroutine: Run steps again
    bool failedNestedWait = false; // holds the reference of a nested routine that threw at once
    bool nativeFrame = false;      // the enumerator is a native coroutine frame (decided once at start)
    bool handedOn = false; // the step refilled its firing resumption, which keeps that call's reference
    Coroutine* waitingCoroutine = nullptr;   // the one coroutine waiting for this one
    Coroutine* waitedForCoroutine = nullptr; // the coroutine this one waits for
    AsyncOperation* asyncOperation = nullptr; // the last operation waited for (one reference)

    // One step. False when the step released the last reference (the record is gone).
    static bool Run(Coroutine* coroutine, bool* threw);
    // The callback of every queued resumption: true when the caller must still release its reference.
    static bool Continue(Object* target, void* coroutine);
    // Fires a run of queued resumptions the delayed-call pass hands over, each as Continue would.
    static void StepBatch(DelayedCallBatch& batch);
    // The cleanup of every queued resumption. True while the record still exists.
    static bool Release(Coroutine* coroutine);
    // Decides nativeFrame from the resolved MoveNext; called once the methods are set.
    static void ClassifyEnumerator(Coroutine* coroutine);
    static void ReleaseCallback(void* coroutine) { Release(static_cast<Coroutine*>(coroutine)); }
    static void Stop(Coroutine* coroutine);
    // The managed Coroutine's finalizer; null is ignored.
    static void ReleaseCoroutine(Coroutine* coroutine);

    // Number of records alive (tests and leak checks).
    static int LiveCount();

private:
    // What a MoveNext made already came to.
    struct Stepped
    {
        bool moved;
        bool failed;
    };
    // Run, from the first MoveNext's outcome when that was made already.
    static bool RunSteps(Coroutine* coroutine, bool* threw, const Stepped* first);
    static bool InvokeMoveNext(Coroutine* coroutine, bool* threw);
    static void ProcessCurrent(Coroutine* coroutine);
    static void HandleYieldValue(Coroutine* coroutine, ScriptingObject* value);
    static void Queue(Coroutine* coroutine, int mode, float delay);
};

// The behaviour's coroutines in start order.
struct CoroutineList
{
    Coroutine* first = nullptr;
    Coroutine* last = nullptr;

    bool Empty() const { return first == nullptr; }
    void Append(Coroutine* coroutine);
    void Remove(Coroutine* coroutine);
};
