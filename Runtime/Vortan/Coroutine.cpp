#include "Runtime/Vortan/Coroutine.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/DelayedCallBatchInline.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
int g_LiveCoroutines = 0;

// Null resumes in the next frame after Update; waits count on the frame clock.
constexpr int kNextFrameMode = FramePass | NotBeforeNextFrame;

int32_t BehaviourID(const Coroutine* coroutine)
{
    return coroutine->behaviour != nullptr ? coroutine->behaviour->GetInstanceID() : 0;
}

// The enumerator when it is a native coroutine frame; null for any other enumerator.
VortanCoroutineEnumerator* NativeFrame(const Coroutine* coroutine)
{
    return coroutine->nativeFrame ? static_cast<VortanCoroutineEnumerator*>(coroutine->enumerator) : nullptr;
}

void Free(Coroutine* coroutine)
{
    delete coroutine;
}

// Every pass hands its runs of due resumptions to one step.
[[maybe_unused]] const bool g_ResumptionsBatched = [] {
    DelayedCallManager::SetBatchStep(&Coroutine::Continue, &Coroutine::StepBatch);
    return true;
}();
} // namespace

void CoroutineList::Append(Coroutine* coroutine)
{
    coroutine->previous = last;
    coroutine->next = nullptr;
    if (last != nullptr)
        last->next = coroutine;
    else
        first = coroutine;
    last = coroutine;
    coroutine->listed = true;
}

void CoroutineList::Remove(Coroutine* coroutine)
{
    if (!coroutine->listed)
        return;
    if (coroutine->previous != nullptr)
        coroutine->previous->next = coroutine->next;
    else
        first = coroutine->next;
    if (coroutine->next != nullptr)
        coroutine->next->previous = coroutine->previous;
    else
        last = coroutine->previous;
    coroutine->previous = nullptr;
    coroutine->next = nullptr;
    coroutine->listed = false;
}

Coroutine::Coroutine()
{
    ++g_LiveCoroutines;
}

void Coroutine::ClassifyEnumerator(Coroutine* coroutine)
{
    // The frame's class is sealed, so a MoveNext resolved to its class means get_Current is its own too.
    coroutine->nativeFrame = coroutine->moveNext != nullptr &&
                             ScriptingMethodGetClass(coroutine->moveNext) == VortanCoroutineEnumerator::StaticClass();
}

Coroutine::~Coroutine()
{
    --g_LiveCoroutines;
}

int Coroutine::LiveCount()
{
    return g_LiveCoroutines;
}

[[gnu::always_inline]] inline bool Coroutine::InvokeMoveNext(Coroutine* coroutine, bool* threw)
{
    // The resolved override is called directly: the same call SetupCoroutine.InvokeMoveNext makes,
    // without a second managed frame per step. A native coroutine frame skips the generic invoke and
    // its boxed result.
    ScriptingException* exception = nullptr;
    bool moved = false;
    if (VortanCoroutineEnumerator* frame = NativeFrame(coroutine))
        moved = VortanCoroutineStep(coroutine->moveNext, frame, &exception);
    else
    {
        static ScriptingArguments s_NoArguments;
        ScriptingObject* result =
            ScriptingInvokeMethod(coroutine->moveNext, coroutine->enumerator, s_NoArguments, &exception, 0);
        moved = exception == nullptr && result != nullptr && *static_cast<const uint8_t*>(ScriptingObjectUnbox(result)) != 0;
    }
    *threw = exception != nullptr;
    if (exception != nullptr)
    {
        ScriptingLogException(exception, BehaviourID(coroutine), nullptr);
        return false;
    }
    return moved;
}

void Coroutine::Queue(Coroutine* coroutine, int mode, float delay)
{
    // The slot's look-up inline: every step that waits comes here.
    DelayedCallManager* calls = DynamicObjectCast<DelayedCallManager>(GetManagerBySlot(kDelayedCallManagerSlot));
    if (calls == nullptr)
        return;
    const int32_t id = BehaviourID(coroutine);
    // Resuming from the resumption now firing (a step yielding null): its slot is refilled and keeps
    // its reference, so Continue tells the pass not to release it.
    if (delay == 0.0f && calls->RescheduleFiringCall(&Coroutine::Continue, id, coroutine, &Coroutine::ReleaseCallback, mode))
    {
        coroutine->handedOn = true;
        return;
    }
    ++coroutine->refCount;
    calls->ScheduleCall(&Coroutine::Continue, id, coroutine, &Coroutine::ReleaseCallback, mode, delay, 0.0f);
}

bool Coroutine::Run(Coroutine* coroutine, bool* threw)
{
    return RunSteps(coroutine, threw, nullptr);
}

inline bool Coroutine::RunSteps(Coroutine* coroutine, bool* threw, const Stepped* first)
{
    // Yielding a finished Coroutine continues at once. Looping here instead of recursing keeps a
    // routine that does so in a loop off the stack; past the bound it resumes next frame instead.
    constexpr int kMaxImmediateSteps = 1000;
    for (int step = 0;; ++step)
    {
        bool failed = false;
        bool moved = false;
        if (step == 0 && first != nullptr)
        {
            moved = first->moved;
            failed = first->failed;
        }
        else
        {
            ++coroutine->refCount;
            moved = InvokeMoveNext(coroutine, &failed);
        }
        const int32_t count = coroutine->refCount;
        Release(coroutine);
        if (count == 1)
            return false;
        if (threw != nullptr && step == 0)
            *threw = failed;
        if (failed)
            return true;
        if (!moved)
        {
            if (Coroutine* waiting = coroutine->waitingCoroutine)
            {
                waiting->waitedForCoroutine = nullptr;
                coroutine->waitingCoroutine = nullptr;
                if (waiting->behaviour != nullptr)
                {
                    coroutine->finished = true;
                    Run(waiting, nullptr);
                }
                Release(waiting);
            }
            return true;
        }
        if (coroutine->behaviour == nullptr)
            return true;
        ProcessCurrent(coroutine);
        if (!coroutine->resumeNow)
            return true;
        coroutine->resumeNow = false;
        if (coroutine->behaviour == nullptr)
            return true;
        if (step + 1 >= kMaxImmediateSteps)
        {
            Queue(coroutine, kNextFrameMode, 0.0f);
            return true;
        }
    }
}

void Coroutine::ProcessCurrent(Coroutine* coroutine)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* current = nullptr;
    if (VortanCoroutineEnumerator* frame = NativeFrame(coroutine))
        current = frame->get_Current();
    else
    {
        static ScriptingArguments s_NoArguments;
        current = ScriptingInvokeMethod(coroutine->getCurrent, coroutine->enumerator, s_NoArguments, &exception, 0);
    }
    if (exception != nullptr)
    {
        ScriptingLogException(exception, BehaviourID(coroutine), nullptr);
        return;
    }
    if (current == nullptr)
    {
        Queue(coroutine, kNextFrameMode, 0.0f);
        return;
    }
    HandleYieldValue(coroutine, current);
}

void Coroutine::HandleYieldValue(Coroutine* coroutine, ScriptingObject* value)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ScriptingClass* klass = ScriptingObjectGetClass(value);
    auto is = [klass](ScriptingClass* other) { return other != nullptr && ScriptingClassIsSubclassOf(klass, other); };
    const int32_t contextID = BehaviourID(coroutine);

    if (is(classes.waitForSeconds))
    {
        float delay = 0.0f;
        std::memcpy(&delay, static_cast<const unsigned char*>(static_cast<const void*>(value)) + kVortanObjectHeaderSize,
                    sizeof(float));
        if (std::isnan(delay))
            ErrorStringObject("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.",
                              contextID);
        // The delayed-call manager keeps a NaN time as never due, behind every other call.
        Queue(coroutine, kNextFrameMode, delay);
        return;
    }
    if (is(classes.waitForFixedUpdate))
    {
        Queue(coroutine, FixedStepPass, 0.0f);
        return;
    }
    if (is(classes.waitForEndOfFrame))
    {
        Queue(coroutine, EndOfFramePass, -1.0f);
        return;
    }
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClass* enumeratorClass = manager != nullptr ? manager->GetCommonClasses().iEnumerator : nullptr;
    if (is(enumeratorClass))
    {
        ++coroutine->refCount;
        Coroutine* nested = nullptr;
        if (coroutine->behaviour == nullptr || !coroutine->behaviour->CreateCoroutine(value, nullptr, &nested))
        {
            // The nested routine failed at once: this one is never resumed and keeps its reference
            // until it is stopped, which releases it.
            coroutine->failedNestedWait = true;
            return;
        }
        if (nested != nullptr)
        {
            nested->waitingCoroutine = coroutine;
            coroutine->waitedForCoroutine = nested;
            return;
        }
        // The nested routine ended in its first step: resume next frame, on the reference taken above.
        --coroutine->refCount;
        Queue(coroutine, kNextFrameMode, 0.0f);
        return;
    }
    if (is(classes.coroutine))
    {
        Coroutine* other = GetScriptingNativeRecord<Coroutine>(value);
        if (other == nullptr || other->finished)
        {
            coroutine->resumeNow = true; // Run takes the next step at once
            return;
        }
        if (other->waitingCoroutine != nullptr)
        {
            LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
                       "for another coroutine!",
                       0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, contextID, 0, 0);
            return;
        }
        ++coroutine->refCount;
        other->waitingCoroutine = coroutine;
        coroutine->waitedForCoroutine = other;
        return;
    }
    if (is(classes.asyncOperation))
    {
        if (auto* operation = GetScriptingNativeRecord<AsyncOperation>(value))
        {
            if (operation->IsDone())
            {
                Queue(coroutine, kNextFrameMode, 0.0f);
                return;
            }
            if (operation->HasCompletionCallback())
            {
                ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An "
                                  "asynchronous operation can only be yielded once.",
                                  contextID);
                Queue(coroutine, kNextFrameMode, 0.0f);
                return;
            }
            ++coroutine->refCount;
            operation->SetCompletionCallback([](Object* owner, void* data) { Continue(owner, data); },
                                             coroutine->behaviour, coroutine, &Coroutine::ReleaseCallback);
            if (coroutine->asyncOperation != nullptr)
                coroutine->asyncOperation->Release();
            coroutine->asyncOperation = operation;
            operation->Retain();
            return;
        }
    }
    Queue(coroutine, kNextFrameMode, 0.0f);
}

bool Coroutine::Continue(Object* target, void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (target != nullptr && target == coroutine->behaviour)
        return Run(coroutine, nullptr) && !std::exchange(coroutine->handedOn, false);
    ErrorStringObject("Coroutine continue failure", 0);
    return true;
}

void Coroutine::StepBatch(DelayedCallBatch& batch)
{
    // Continue for each, the routine's own resumption known to be the firing one.
    while (batch.TakeNext())
    {
        auto* coroutine = static_cast<Coroutine*>(batch.UserData());
        if (batch.Target() != coroutine->behaviour)
        {
            batch.Fired(Continue(batch.Target(), coroutine));
            continue;
        }
        ++coroutine->refCount;
        // Kept apart from the Stepped record RunSteps takes, whose address would hold them in memory.
        bool failed = false;
        const bool moved = InvokeMoveNext(coroutine, &failed);
        // The usual step: a native frame yielded null, and its record lives on. What Run would do from
        // here comes down to the release of the step's reference and the resumption next frame.
        const VortanCoroutineEnumerator* frame = NativeFrame(coroutine);
        if (moved && coroutine->refCount > 1 && coroutine->behaviour != nullptr && frame != nullptr &&
            frame->m_Current == nullptr)
        {
            --coroutine->refCount;
            // Queue's reschedule: every resumption is scheduled with the routine's behaviour, the record and
            // ReleaseCallback, and the behaviour is the call's object still. The refilled resumption keeps
            // its reference.
            if (batch.Reschedule(kNextFrameMode))
                continue;
            Queue(coroutine, kNextFrameMode, 0.0f);
            batch.Fired(!std::exchange(coroutine->handedOn, false));
            continue;
        }
        const Stepped first{moved, failed};
        batch.Fired(RunSteps(coroutine, nullptr, &first) && !std::exchange(coroutine->handedOn, false));
    }
}

bool Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->refCount > 0)
        return true;
    coroutine->finished = true;
    if (Coroutine* waiting = coroutine->waitingCoroutine)
    {
        coroutine->waitingCoroutine = nullptr;
        waiting->waitedForCoroutine = nullptr;
        Release(waiting);
    }
    if (Coroutine* awaited = coroutine->waitedForCoroutine)
    {
        awaited->waitingCoroutine = nullptr;
        coroutine->waitedForCoroutine = nullptr;
    }
    if (coroutine->behaviour != nullptr)
        coroutine->behaviour->GetCoroutines().Remove(coroutine);
    if (AsyncOperation* operation = coroutine->asyncOperation)
    {
        coroutine->asyncOperation = nullptr;
        if (operation->HasCompletionCallback())
            operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    ScriptingGCHandleFree(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
    coroutine->enumerator = nullptr;
    if (coroutine->managedWrapper != 0)
        return true;
    Free(coroutine);
    return false;
}

void Coroutine::Stop(Coroutine* coroutine)
{
    if (coroutine->behaviour != nullptr)
        coroutine->behaviour->GetCoroutines().Remove(coroutine);
    coroutine->behaviour = nullptr;
    if (Coroutine* awaited = coroutine->waitedForCoroutine)
    {
        awaited->waitingCoroutine = nullptr;
        coroutine->waitedForCoroutine = nullptr;
        Release(coroutine);
    }
    else if (coroutine->failedNestedWait)
    {
        coroutine->failedNestedWait = false;
        Release(coroutine);
    }
    else if (coroutine->asyncOperation != nullptr && coroutine->asyncOperation->HasCompletionCallback())
    {
        // Dropping the callback runs no cleanup: the wait's reference is released here.
        coroutine->asyncOperation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        Release(coroutine);
    }
}

void Coroutine::ReleaseCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->managedWrapper == 0)
        return;
    if (coroutine->refCount == 0)
    {
        if (coroutine->listed)
            ErrorString("coroutine->IsInList()");
        Free(coroutine);
        return;
    }
    coroutine->managedWrapper = 0;
}
