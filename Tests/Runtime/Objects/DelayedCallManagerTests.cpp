#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
// What the callbacks and cleanups did, in order: "name" for a callback, "~name" for a cleanup.
std::vector<std::string> s_Trace;
bool s_CallbackResult = true;

const char* NameOf(void* userData)
{
    return static_cast<const char*>(userData);
}

bool Record(Object* /*object*/, void* userData)
{
    s_Trace.push_back(NameOf(userData));
    return s_CallbackResult;
}

bool RecordOther(Object* object, void* userData)
{
    return Record(object, userData);
}

void RecordCleanup(void* userData)
{
    s_Trace.push_back(std::string("~") + NameOf(userData));
}

// The one callback batched in a suite's batched run: each of its due queued calls fires through the
// batch, as a scheduler's batched step fires them.
DelayedCallback s_Batched = nullptr;

void FireEach(DelayedCallBatch& batch)
{
    while (batch.Next())
        batch.Fired(s_Batched(batch.Target(), batch.UserData()));
}

// Every test runs once with each call fired one by one, once with its fixture's callback batched.
class DelayedCalls : public GameObjectTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Batched = Batched();
        if (GetParam())
            m_Batching = DelayedCallManager::SetBatchStep(s_Batched, FireEach);
        s_Trace.clear();
        s_CallbackResult = true;
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        m_Target = MakeGameObject("Target");
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        SetManagerBySlot(kDelayedCallManagerSlot, m_Calls);
        ASSERT_EQ(GetTimeManager(), m_Time);
        ASSERT_EQ(GetDelayedCallManagerPtr(), m_Calls);
    }
    void TearDown() override
    {
        if (GetParam())
            DelayedCallManager::SetBatchStep(m_Batching.callback, m_Batching.step);
        DestroyAndFreeObject(m_Calls); // empties its slot
        DestroyAndFreeObject(m_Time);
        EXPECT_EQ(GetManagerBySlot(kTimeManagerSlot), nullptr);
        GameObjectTest::TearDown();
    }

    void Schedule(const char* name, int mode, float delay, float repeatRate = 0.0f)
    {
        m_Calls->ScheduleCall(Record, m_Target->GetInstanceID(), const_cast<char*>(name), RecordCleanup, mode, delay,
                              repeatRate);
    }
    void SetFrame(double time, int frameCount)
    {
        m_Time->SetFrameTime(time);
        m_Time->SetFrameCount(frameCount);
    }
    std::vector<std::string> Pass(int mode)
    {
        s_Trace.clear();
        m_Calls->Update(mode);
        return std::exchange(s_Trace, {});
    }

    virtual DelayedCallback Batched() const { return Record; }

    using Trace = std::vector<std::string>;
    DelayedCallBatching m_Batching; // what the batched run replaced
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    GameObject* m_Target = nullptr;
};
} // namespace

TEST_P(DelayedCalls, DueCallsFireByTimeThenSchedulingOrderAndLaterOnesWait)
{
    Schedule("late", FramePass, 2.0f);
    Schedule("first", FramePass, 0.5f);
    Schedule("tie-a", FramePass, 1.0f);
    Schedule("tie-b", FramePass, 1.0f);
    Schedule("tie-c", FramePass, 1.0f);

    SetFrame(1.0, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"first", "~first", "tie-a", "~tie-a", "tie-b", "~tie-b", "tie-c", "~tie-c"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    SetFrame(2.0, 2);
    EXPECT_EQ(Pass(FramePass), (Trace{"late", "~late"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, PassesFireOnlyCallsSharingABitWithTheirFilter)
{
    const struct
    {
        int callMode;
        int passMode;
        bool fires;
    } cases[] = {
        {FramePass, FramePass, true},
        {FramePass, FixedStepPass, false},
        {FixedStepPass | FramePass, FixedStepPass, true},
        {FixedStepPass | FramePass | FrameStartPass, FrameStartPass, true},
        {EndOfFramePass, FramePass, false},
        {EndOfFramePass, EndOfFramePass, true},
        {AfterSceneLoadPass, AfterSceneLoadPass, true},
        {FramePass | RunOnClear, FrameStartPass, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "call " << c.callMode << ", pass " << c.passMode);
        Schedule("call", c.callMode, 0.0f);
        EXPECT_EQ(Pass(c.passMode).size(), c.fires ? 2u : 0u);
        m_Calls->ClearAll();
    }
}

TEST_P(DelayedCalls, DelayCountsFromTheClockTheModeChooses)
{
    m_Time->SetFixedStepTime(10.0);
    m_Time->SetFrameTime(20.0);
    const struct
    {
        int mode;
        bool scheduledInsideFixedStep;
        double due; // delay 1
    } cases[] = {
        {FixedStepPass, false, 11.0},
        {FramePass, false, 21.0},
        {FixedStepPass | FramePass, false, 11.0}, // the smaller clock
        {FrameStartPass, false, 21.0},            // current time: the frame clock outside the fixed step
        {FrameStartPass, true, 11.0},             // and the fixed-step clock inside it
        {EndOfFramePass, true, 11.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.scheduledInsideFixedStep ? " inside" : ""));
        m_Time->SetInsideFixedStep(c.scheduledInsideFixedStep);
        Schedule("call", c.mode, 1.0f);
        m_Time->SetInsideFixedStep(true); // the pass reads the current time: drive it through the fixed clock
        m_Time->SetFixedStepTime(c.due - 0.25);
        EXPECT_TRUE(Pass(c.mode).empty());
        m_Time->SetFixedStepTime(c.due);
        EXPECT_EQ(Pass(c.mode), (Trace{"call", "~call"}));
        m_Time->SetFixedStepTime(10.0);
        m_Time->SetInsideFixedStep(false);
    }
}

TEST_P(DelayedCalls, CallScheduledDuringAPassWaitsForTheNextPassEvenWhenOverdue)
{
    struct Context
    {
        DelayedCallManager* calls;
        int target;
    } context{m_Calls, m_Target->GetInstanceID()};
    m_Calls->ScheduleCall(
        [](Object*, void* userData) {
            auto* ctx = static_cast<Context*>(userData);
            s_Trace.push_back("outer");
            ctx->calls->ScheduleCall(Record, ctx->target, const_cast<char*>("inner"), nullptr, FramePass, -5.0f, 0.0f);
            return false;
        },
        m_Target->GetInstanceID(), &context, nullptr, FramePass, 0.0f, 0.0f);

    EXPECT_EQ(Pass(FramePass), (Trace{"outer"}));
    EXPECT_EQ(Pass(FramePass), (Trace{"inner"}));
}

TEST_P(DelayedCalls, NotBeforeNextFrameHoldsTheCallForTheRestOfTheFrame)
{
    SetFrame(3.0, 7);
    Schedule("next-frame", NotBeforeNextFrame | FramePass, 0.0f);
    EXPECT_TRUE(Pass(FramePass).empty());
    EXPECT_TRUE(Pass(FramePass).empty()); // the LateUpdate pass of the same frame
    SetFrame(3.0, 8);
    EXPECT_EQ(Pass(FramePass), (Trace{"next-frame", "~next-frame"}));
}

TEST_P(DelayedCalls, RepeatingCallBehindTheClockCatchesUpOnePeriodPerPass)
{
    Schedule("tick", FixedStepPass | FramePass, 0.0f, 0.1f);
    SetFrame(0.35, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"tick"})); // the cleanup never runs for a repeat
    EXPECT_EQ(Pass(FramePass), (Trace{"tick"}));
    EXPECT_EQ(Pass(FramePass), (Trace{"tick"}));
    EXPECT_EQ(Pass(FramePass), (Trace{"tick"})); // due at 0.3
    EXPECT_TRUE(Pass(FramePass).empty());        // now due at 0.4
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
}

TEST_P(DelayedCalls, RepeatCopyLandingBehindTheNextCallFiresAgainInTheSamePass)
{
    Schedule("repeat", FramePass, 0.0f, 0.1f); // copy lands at 0.1, behind "once" at 0.05
    Schedule("once", FramePass, 0.05f);
    SetFrame(0.3, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"repeat", "once", "~once", "repeat"}));
}

TEST_P(DelayedCalls, NaNDelaysAndRepeatRatesAreKeptAsNeverDueBehindEveryOtherCall)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Schedule("nan-delay", FramePass, nan);
    Schedule("nan-repeat", FramePass, 0.1f, nan); // fires once; its copy would be due at NaN
    Schedule("later", FramePass, 0.5f);
    SetFrame(1.0, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"nan-repeat", "later", "~later"}));
    Schedule("next", FramePass, 0.2f);
    SetFrame(100.0, 2);
    EXPECT_EQ(Pass(FramePass), (Trace{"next", "~next"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 2u);
    s_Trace.clear();
    m_Calls->CancelCalls(m_Target->GetInstanceID(), Record, nullptr, nullptr);
    EXPECT_EQ(s_Trace, (Trace{"~nan-delay", "~nan-repeat"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, NegativeRepeatWithNextFrameBitFiresOncePerFrame)
{
    SetFrame(5.0, 1);
    Schedule("poll", FramePass | NotBeforeNextFrame, 0.0f, -1.0f);
    EXPECT_TRUE(Pass(FramePass).empty());
    SetFrame(5.0, 2);
    EXPECT_EQ(Pass(FramePass), (Trace{"poll"}));
    EXPECT_TRUE(Pass(FramePass).empty());
    SetFrame(5.0, 3);
    EXPECT_EQ(Pass(FramePass), (Trace{"poll"}));
}

TEST_P(DelayedCalls, CallOfADestroyedObjectIsDroppedWithItsCleanupOnly)
{
    GameObject* doomed = MakeGameObject("Doomed");
    m_Calls->ScheduleCall(Record, doomed->GetInstanceID(), const_cast<char*>("gone"), RecordCleanup, FramePass, 1.0f,
                          0.5f);
    DestroyAndFreeObject(doomed);
    EXPECT_TRUE(Pass(FixedStepPass).empty()); // not due: untouched
    SetFrame(1.0, 1);
    EXPECT_TRUE(Pass(FixedStepPass).empty()); // due, but another pass: still untouched
    EXPECT_EQ(Pass(FramePass), (Trace{"~gone"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, ACallbackDestroyingItsObjectDropsTheObjectsLaterCallsInTheSamePass)
{
    // Consecutive calls of one object share a look-up; the destruction in between must still be seen.
    static GameObject* s_Doomed = nullptr;
    s_Doomed = MakeGameObject("Doomed");
    auto destroy = [](Object*, void* userData) {
        s_Trace.push_back(NameOf(userData));
        DestroyAndFreeObject(s_Doomed);
        return true;
    };
    m_Calls->ScheduleCall(destroy, s_Doomed->GetInstanceID(), const_cast<char*>("first"), RecordCleanup, FramePass,
                          0.0f, 0.0f);
    m_Calls->ScheduleCall(Record, s_Doomed->GetInstanceID(), const_cast<char*>("second"), RecordCleanup, FramePass,
                          0.0f, 0.0f);
    Schedule("other", FramePass, 0.0f);
    EXPECT_EQ(Pass(FramePass), (Trace{"first", "~first", "~second", "other", "~other"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, CallbackReturningFalseKeepsItsUserData)
{
    s_CallbackResult = false;
    Schedule("kept", FramePass, 0.0f);
    EXPECT_EQ(Pass(FramePass), (Trace{"kept"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, CallWithoutCallbackIsRefused)
{
    LogCapture log;
    m_Calls->ScheduleCall(nullptr, m_Target->GetInstanceID(), nullptr, RecordCleanup, FramePass, 0.0f, 0.0f);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_EQ(log.CountContaining("A delayed call needs a callback.", kLogTypeError), 1u);
    EXPECT_TRUE(Pass(FramePass).empty());
}

TEST_P(DelayedCalls, CancelAndQueryHonourObjectCallbackAndPredicate)
{
    const int target = m_Target->GetInstanceID();
    GameObject* other = MakeGameObject("Other");
    Schedule("a", FramePass, 1.0f);
    Schedule("b", FramePass, 2.0f);
    m_Calls->ScheduleCall(RecordOther, target, const_cast<char*>("other-callback"), RecordCleanup, FramePass, 1.0f, 0);
    m_Calls->ScheduleCall(Record, other->GetInstanceID(), const_cast<char*>("other-object"), RecordCleanup, FramePass,
                          1.0f, 0);
    auto rejectAll = [](void*, void*) { return 0; };
    auto isNamed = [](void* userData, void* wanted) { return std::string(NameOf(userData)) == NameOf(wanted) ? 1 : 0; };
    auto evenOnly = [](void*, void*) { return 2; }; // only bit 0 counts for the query

    m_Calls->CancelCalls(target, Record, rejectAll, nullptr);
    EXPECT_TRUE(s_Trace.empty());
    EXPECT_EQ(m_Calls->GetCallCount(), 4u);

    EXPECT_TRUE(m_Calls->HasDelayedCall(target, Record, nullptr, nullptr));
    EXPECT_TRUE(m_Calls->HasDelayedCall(target, Record, isNamed, const_cast<char*>("b")));
    EXPECT_FALSE(m_Calls->HasDelayedCall(target, Record, isNamed, const_cast<char*>("other-object")));
    EXPECT_FALSE(m_Calls->HasDelayedCall(target, Record, evenOnly, nullptr));

    m_Calls->CancelCalls(target, Record, isNamed, const_cast<char*>("b"));
    EXPECT_EQ(std::exchange(s_Trace, {}), (Trace{"~b"}));
    m_Calls->CancelCalls(target, Record, nullptr, nullptr);
    EXPECT_EQ(std::exchange(s_Trace, {}), (Trace{"~a"}));
    EXPECT_TRUE(m_Calls->HasDelayedCall(target, RecordOther, nullptr, nullptr));
    EXPECT_TRUE(m_Calls->HasDelayedCall(other->GetInstanceID(), Record, nullptr, nullptr));

    Schedule("c", FramePass, 3.0f);
    m_Calls->CancelCallsMatchingEither(target, Record, RecordOther);
    EXPECT_EQ(std::exchange(s_Trace, {}), (Trace{"~other-callback", "~c"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 1u); // the other object's call
}

TEST_P(DelayedCalls, CancellingTheNextCallFromACallbackLetsThePassGoOnAfterIt)
{
    struct Context
    {
        DelayedCallManager* calls;
        int target;
    } context{m_Calls, m_Target->GetInstanceID()};
    m_Calls->ScheduleCall(
        [](Object*, void* userData) {
            auto* ctx = static_cast<Context*>(userData);
            s_Trace.push_back("canceller");
            ctx->calls->CancelCallsMatchingEither(ctx->target, RecordOther, RecordOther);
            return false;
        },
        m_Target->GetInstanceID(), &context, nullptr, FramePass, 0.0f, 0.0f);
    m_Calls->ScheduleCall(RecordOther, m_Target->GetInstanceID(), const_cast<char*>("victim"), RecordCleanup, FramePass,
                          0.0f, 0.0f);
    Schedule("after", FramePass, 0.0f);

    EXPECT_EQ(Pass(FramePass), (Trace{"canceller", "~victim", "after", "~after"}));
}

TEST_P(DelayedCalls, ClearingRunsRunOnClearCallbacksOfLiveObjectsThenEveryCleanup)
{
    GameObject* doomed = MakeGameObject("Doomed");
    Schedule("plain", FramePass, 100.0f);
    Schedule("on-clear", FramePass | RunOnClear, 100.0f);
    m_Calls->ScheduleCall(Record, doomed->GetInstanceID(), const_cast<char*>("dead-on-clear"), RecordCleanup,
                          FramePass | RunOnClear, 0.0f, 0.0f);
    DestroyAndFreeObject(doomed);

    m_Calls->ClearAll();
    EXPECT_EQ(s_Trace, (Trace{"on-clear", "~dead-on-clear", "~plain", "~on-clear"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, DelayedDestroyTakesTheGameObjectWithItsComponentsAndChildrenWhenDue)
{
    GameObject* parent = MakeGameObjectWithTransform("Parent");
    GameObject* doomed = MakeGameObjectWithTransform("Doomed", parent);
    GameObject* child = MakeGameObjectWithTransform("Child", doomed);
    const int doomedIDs[] = {doomed->GetInstanceID(), doomed->FindTransform()->GetInstanceID(), child->GetInstanceID(),
                             child->FindTransform()->GetInstanceID()};
    m_Calls->DestroyObjectDelayed(doomed, 1.0f);
    m_Calls->DestroyObjectDelayed(nullptr, 0.0f); // dropped when it comes up

    SetFrame(0.5, 1);
    m_Calls->Update(FramePass);
    EXPECT_NE(FindRegisteredObject(doomedIDs[0]), nullptr);
    SetFrame(1.0, 2);
    m_Calls->Update(FramePass);
    for (int id : doomedIDs)
        EXPECT_EQ(FindRegisteredObject(id), nullptr) << id;
    EXPECT_EQ(parent->FindTransform()->GetChildrenCount(), 0u);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, DelayedDestroyOfAComponentLeavesTheListAndRefusesATransform)
{
    LogCapture log;
    GameObject* gameObject = MakeGameObjectWithTransform("Lamp");
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    const int probeID = probe->GetInstanceID();
    m_Calls->DestroyObjectDelayed(probe, 0.0f);
    m_Calls->DestroyObjectDelayed(gameObject->FindTransform(), 0.0f);
    m_Calls->Update(FramePass);

    EXPECT_EQ(FindRegisteredObject(probeID), nullptr);
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), gameObject->FindTransform());
    EXPECT_EQ(log.CountContaining("Can't destroy Transform component of 'Lamp'. If you want to destroy the game object, "
                                  "please call 'Destroy' on the game object instead. Destroying the transform component "
                                  "is not allowed.",
                                  kLogTypeError),
              1u);
}

TEST_P(DelayedCalls, PendingDelayedDestroyIsCarriedOutWhenTheManagerIsCleared)
{
    GameObject* doomed = MakeGameObject("Doomed");
    const int gameObjectID = doomed->GetInstanceID();
    m_Calls->DestroyObjectDelayed(doomed, 60.0f);
    m_Calls->ClearAll();
    EXPECT_EQ(FindRegisteredObject(gameObjectID), nullptr);
}

// Undelayed calls take a fast lane of their own; the order across both stores is still time, then
// scheduling order.
TEST_P(DelayedCalls, UndelayedAndDelayedCallsInterleaveByTimeThenSchedulingOrder)
{
    SetFrame(1.0, 1);
    Schedule("lane-a", FramePass, 0.0f);
    SetFrame(0.5, 1);
    Schedule("early", FramePass, 0.0f);    // earlier than the lane's last call
    Schedule("delayed", FramePass, 0.5f);  // due at 1.0, like lane-a
    SetFrame(1.0, 1);
    Schedule("lane-b", FramePass, 0.0f);
    Schedule("later", FramePass, 0.25f);

    SetFrame(1.0, 2);
    EXPECT_EQ(Pass(FramePass), (Trace{"early", "~early", "lane-a", "~lane-a", "delayed", "~delayed", "lane-b", "~lane-b"}));
    SetFrame(1.25, 3);
    EXPECT_EQ(Pass(FramePass), (Trace{"later", "~later"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_P(DelayedCalls, RepeatCopyLandingBetweenAnUndelayedNextCallAndALaterOneFiresInTheSamePass)
{
    Schedule("repeat", FramePass, 0.0f, 0.25f); // fires at 0, copies land at 0.25, 0.5, 0.75
    Schedule("mapped", FramePass, 0.375f);
    SetFrame(0.125, 0);
    Schedule("queued", FramePass, 0.0f);
    SetFrame(0.625, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"repeat", "queued", "~queued", "repeat", "mapped", "~mapped", "repeat"}));
    EXPECT_EQ(Pass(FramePass), Trace{}); // the copy at 0.75 is not due
}

// A lane call that never fires in these passes holds the lane's front while thousands of calls behind
// it come and go: they still fire in order, and the count stays exact.
TEST_P(DelayedCalls, CallsBehindAnUndelayedCallThatStaysKeepFiringAndCounting)
{
    Schedule("after-load", AfterSceneLoadPass, 0.0f);
    static const char* const kNames[] = {"a", "b", "c"};
    for (int frame = 1; frame <= 200; ++frame)
    {
        for (int i = 0; i < 50; ++i)
            Schedule(kNames[i % 3], FramePass | NotBeforeNextFrame, 0.0f);
        EXPECT_EQ(m_Calls->GetCallCount(), 51u);
        SetFrame(frame, frame);
        const Trace fired = Pass(FramePass);
        ASSERT_EQ(fired.size(), 100u);
        EXPECT_EQ(fired[0], "a");
        EXPECT_EQ(fired[98], "b");
        EXPECT_EQ(fired[99], "~b");
        EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    }
    m_Calls->CancelCalls(m_Target->GetInstanceID(), Record, nullptr, nullptr);
    EXPECT_EQ(std::exchange(s_Trace, {}), (Trace{"~after-load"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

namespace
{
// A call that fires like a coroutine yielding null: it schedules itself again for the next frame while
// it fires (after its optional action), so the pass refills its slot in place.
struct Again
{
    const char* name;
    void (*action)();
};
constexpr int kNextFrame = FramePass | NotBeforeNextFrame;
DelayedCallManager* s_Calls = nullptr;
TimeManager* s_Time = nullptr;
int s_TargetID = 0;

void AgainCleanup(void* userData)
{
    s_Trace.push_back(std::string("~") + static_cast<Again*>(userData)->name);
}

bool StepAgain(Object* /*object*/, void* userData)
{
    auto* step = static_cast<Again*>(userData);
    s_Trace.push_back(step->name);
    if (step->action != nullptr)
        step->action();
    s_Calls->ScheduleCall(StepAgain, s_TargetID, step, AgainCleanup, kNextFrame, 0.0f, 0.0f);
    return false;
}

class RefilledCalls : public DelayedCalls
{
protected:
    void SetUp() override
    {
        DelayedCalls::SetUp();
        s_Calls = m_Calls;
        s_Time = m_Time;
        s_TargetID = m_Target->GetInstanceID();
    }
    void ScheduleAgain(Again& step) { m_Calls->ScheduleCall(StepAgain, s_TargetID, &step, AgainCleanup, kNextFrame, 0.0f, 0.0f); }
    DelayedCallback Batched() const override { return StepAgain; }
};
} // namespace

TEST_P(RefilledCalls, KeepTimeThenSchedulingOrderWithCallsAddedOrLeftBehindMeanwhile)
{
    static Again a{"a", nullptr};
    static Again b{"b", [] {
                       s_Calls->ScheduleCall(Record, s_TargetID, const_cast<char*>("x"), RecordCleanup, kNextFrame,
                                             0.0f, 0.0f);
                   }};
    static Again c{"c", nullptr};
    ScheduleAgain(a);
    Schedule("scene", AfterSceneLoadPass, 0.0f); // left behind by the frame passes
    ScheduleAgain(b);
    ScheduleAgain(c);
    SetFrame(1.0, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"a", "b", "c"}));
    SetFrame(2.0, 2);
    EXPECT_EQ(Pass(FramePass | AfterSceneLoadPass), (Trace{"scene", "~scene", "a", "x", "~x", "b", "c"}));
    SetFrame(3.0, 3);
    EXPECT_EQ(Pass(FramePass), (Trace{"a", "x", "~x", "b", "c"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 4u);
}

TEST_P(RefilledCalls, APassInsideACallbackWalksThemInOrder)
{
    static Again a{"a", nullptr};
    static Again b{"b", [] {
                       s_Time->SetFrameCount(2); // lets the refilled call fire in the inner pass
                       s_Calls->Update(FramePass);
                   }};
    ScheduleAgain(a);
    ScheduleAgain(b);
    Schedule("c", FramePass, 0.0f);
    SetFrame(1.0, 1);
    // The inner pass ends the outer one; it fires what was scheduled before it in scheduling order.
    EXPECT_EQ(Pass(FramePass), (Trace{"a", "b", "c", "~c", "a"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 2u);
}

TEST_P(RefilledCalls, CancellingFromACallbackRunsTheCleanupsInTimeThenSchedulingOrder)
{
    static Again a{"a", nullptr};
    ScheduleAgain(a);
    m_Calls->ScheduleCall(
        [](Object*, void*) {
            s_Trace.push_back("canceller");
            s_Calls->CancelCallsMatchingEither(s_TargetID, StepAgain, Record);
            return false;
        },
        s_TargetID, nullptr, nullptr, FramePass, 0.0f, 0.0f);
    Schedule("c", FramePass, 0.0f);
    SetFrame(1.0, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"a", "canceller", "~c", "~a"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

namespace
{
// Steps that reschedule through the firing call's own entry; what each one tried is noted.
struct Rescheduled
{
    const char* name;
    void* userData;   // what it passes as its user data (its own record, or another)
    int mode;
    bool again = false; // tries a second time after the first succeeded
};
std::vector<std::string> s_Answers;

void RescheduledCleanup(void* userData)
{
    s_Trace.push_back(std::string("~") + static_cast<Rescheduled*>(userData)->name);
}

bool StepRescheduled(Object* /*object*/, void* userData)
{
    auto* step = static_cast<Rescheduled*>(userData);
    s_Trace.push_back(step->name);
    const bool first = s_Calls->RescheduleFiringCall(StepRescheduled, s_TargetID, step->userData, RescheduledCleanup, step->mode);
    s_Answers.push_back(std::string(step->name) + (first ? " refilled" : " refused"));
    if (step->again)
        s_Answers.push_back(s_Calls->RescheduleFiringCall(StepRescheduled, s_TargetID, step, RescheduledCleanup, step->mode)
                                ? "again refilled"
                                : "again refused");
    return !first; // a refilled call keeps its user data: no cleanup
}

class RescheduledCalls : public RefilledCalls
{
protected:
    void SetUp() override
    {
        RefilledCalls::SetUp();
        s_Answers.clear();
    }
    void ScheduleStep(Rescheduled& step)
    {
        m_Calls->ScheduleCall(StepRescheduled, s_TargetID, &step, RescheduledCleanup, kNextFrame, 0.0f, 0.0f);
    }
    DelayedCallback Batched() const override { return StepRescheduled; }
};
} // namespace

// Only the call now firing, asking with its own callback, object, user data, cleanup and mode, is refilled
// (once); anything else is refused with nothing scheduled, and the refilled calls keep their order.
TEST_P(RescheduledCalls, RefillOnlyTheFiringCallAndKeepItsOrder)
{
    EXPECT_FALSE(m_Calls->RescheduleFiringCall(StepRescheduled, s_TargetID, nullptr, RescheduledCleanup, kNextFrame));
    static char other[] = "other";
    static Rescheduled a{"a", &a, kNextFrame, true};
    static Rescheduled b{"b", other, kNextFrame};
    static Rescheduled c{"c", &c, FramePass};
    static Rescheduled d{"d", &d, kNextFrame};
    ScheduleStep(a);
    ScheduleStep(b);
    ScheduleStep(c);
    Schedule("x", kNextFrame, 0.0f);
    ScheduleStep(d);
    SetFrame(1.0, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"a", "b", "~b", "c", "~c", "x", "~x", "d"}));
    EXPECT_EQ(s_Answers, (Trace{"a refilled", "again refused", "b refused", "c refused", "d refilled"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 2u);
    EXPECT_EQ(Pass(FramePass), Trace{}); // not before the next frame
    SetFrame(2.0, 2);
    EXPECT_EQ(Pass(FramePass), (Trace{"a", "d"}));
    m_Calls->CancelCalls(s_TargetID, StepRescheduled, nullptr, nullptr);
    EXPECT_EQ(s_Trace, (Trace{"~a", "~d"}));
}

// A callback that puts another time manager in the slot mid-pass: a later call refilled in the same pass
// counts from the new clock, as a call scheduled then would.
TEST_P(RescheduledCalls, RefillReadsTheClockInTheSlotWhenItChangesDuringThePass)
{
    TimeManager* later = NewObject<TimeManager>();
    later->SetFrameTime(5.0);
    later->SetFrameCount(5);
    static TimeManager* s_Later = later;
    s_Later = later;
    m_Calls->ScheduleCall(
        [](Object*, void*) {
            SetManagerBySlot(kTimeManagerSlot, s_Later);
            return false;
        },
        s_TargetID, nullptr, nullptr, FramePass, 0.0f, 0.0f);
    static Rescheduled a{"a", &a, kNextFrame};
    ScheduleStep(a);
    SetFrame(1.0, 1);
    EXPECT_EQ(Pass(FramePass), (Trace{"a"}));
    SetManagerBySlot(kTimeManagerSlot, m_Time);
    SetFrame(2.0, 5);
    EXPECT_EQ(Pass(FramePass), Trace{}); // due at 5.0, from frame 6
    SetFrame(5.0, 6);
    EXPECT_EQ(Pass(FramePass), (Trace{"a"}));
    m_Calls->CancelCalls(s_TargetID, StepRescheduled, nullptr, nullptr);
    s_Trace.clear();
    DestroyAndFreeObject(later);
}

namespace
{
// A coroutine-like call of its own object: it refills its slot each frame it fires.
struct Resumed
{
    std::string name;
    int object = 0;
    bool thinned = false; // cancelled first in the cases that thin the queue out
    bool cancelsOwnObject = false; // cancels its object's other calls while it fires, then goes on
};

void ResumedCleanup(void* userData)
{
    s_Trace.push_back("~" + static_cast<Resumed*>(userData)->name);
}

bool StepResumed(Object* /*object*/, void* userData)
{
    auto* step = static_cast<Resumed*>(userData);
    s_Trace.push_back(step->name);
    if (step->cancelsOwnObject)
        s_Calls->CancelCalls(step->object, StepResumed, [](void* data, void* self) { return data != self ? 1 : 0; }, step);
    s_Calls->ScheduleCall(StepResumed, step->object, step, ResumedCleanup, kNextFrame, 0.0f, 0.0f);
    return false;
}

class CountedCancels : public RefilledCalls
{
protected:
    DelayedCallback Batched() const override { return StepResumed; }
};
} // namespace

// The queue counts each object's live calls so that a cancel scans only as far as the object's last one;
// whatever moved the slots meanwhile, a cancel still finds exactly its object's calls, in order.
TEST_P(CountedCancels, CancelsFindExactlyTheObjectsCallsAmongOthersAfterRefillsSortsAndCompaction)
{
    struct Case
    {
        const char* name;
        bool targetQueued;   // the target's undelayed calls sit among the bystander's
        bool refill;         // a pass first refills every queued call in place
        bool leftBehind;     // a bystander call the pass leaves behind mid-queue, so its end sorts the queue
        bool thin;           // most bystander calls are cancelled first, so the queue is compacted
        bool selfCancel;     // the target's first call cancels the target's other calls while it fires
        Trace targetCleanups;
    };
    const Case cases[] = {
        {"no queued calls", false, false, false, false, false, {"~t-late"}},
        {"queued among others", true, false, false, false, false, {"~t0", "~t1", "~t2", "~t-late"}},
        {"after a refill in place", true, true, false, false, false, {"~t0", "~t1", "~t2", "~t-late"}},
        {"after a refill and a sort", true, true, true, false, false, {"~t0", "~t1", "~t2", "~t-late"}},
        {"after a compaction", true, false, false, true, false, {"~t0", "~t1", "~t2", "~t-late"}},
        {"after a refill and a compaction", true, true, false, true, false, {"~t0", "~t1", "~t2", "~t-late"}},
        {"no queued calls after a compaction", false, true, false, true, false, {"~t-late"}},
        {"after cancelling from its own firing call", true, true, false, false, true, {"~t0"}},
    };
    constexpr int kBystanderCalls = 200;
    constexpr int kTargetEvery = 70; // the target's queued calls among the bystander's
    GameObject* bystander = MakeGameObject("Bystander");
    const int target = s_TargetID;
    const int other = bystander->GetInstanceID();
    std::vector<std::unique_ptr<Resumed>> steps; // kept for every case: a failed one leaves calls behind
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetFrame(0.0, 0);
        Trace bystanderCleanups;
        auto schedule = [&](std::string name, int object, float delay, int mode) {
            steps.push_back(std::make_unique<Resumed>(Resumed{std::move(name), object}));
            m_Calls->ScheduleCall(StepResumed, object, steps.back().get(), ResumedCleanup, mode, delay, 0.0f);
            return steps.back().get();
        };
        int targetIndex = 0;
        for (int i = 0; i < kBystanderCalls; ++i)
        {
            if (c.targetQueued && i % kTargetEvery == 1)
            {
                Resumed* step = schedule("t" + std::to_string(targetIndex++), target, 0.0f, kNextFrame);
                step->cancelsOwnObject = c.selfCancel && targetIndex == 1;
            }
            if (c.leftBehind && i == kBystanderCalls / 2)
            {
                schedule("b-behind", other, 0.0f, AfterSceneLoadPass);
                bystanderCleanups.insert(bystanderCleanups.begin(), "~b-behind"); // its time stays the earliest
            }
            Resumed* step = schedule("b" + std::to_string(i), other, 0.0f, kNextFrame);
            step->thinned = c.thin && i > 0 && i <= 150; // the front stays, so the dead slots stay too
            if (!step->thinned)
                bystanderCleanups.push_back("~b" + std::to_string(i));
        }
        schedule("t-late", target, 5.0f, kNextFrame); // in the map
        SetFrame(1.0, 1);
        if (c.refill)
            Pass(FramePass);
        if (c.thin)
        {
            m_Calls->CancelCalls(other, StepResumed, [](void* data, void*) { return static_cast<Resumed*>(data)->thinned ? 1 : 0; },
                                 nullptr);
            s_Trace.clear();
        }

        m_Calls->CancelCalls(target, StepResumed, nullptr, nullptr);
        EXPECT_EQ(std::exchange(s_Trace, {}), c.targetCleanups);
        EXPECT_EQ(m_Calls->GetCallCount(), bystanderCleanups.size());
        m_Calls->CancelCalls(target, StepResumed, nullptr, nullptr);
        EXPECT_TRUE(s_Trace.empty());
        m_Calls->CancelCalls(other, StepResumed, nullptr, nullptr);
        EXPECT_EQ(std::exchange(s_Trace, {}), bystanderCleanups);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(OneByOneAndBatched, DelayedCalls, testing::Bool());
INSTANTIATE_TEST_SUITE_P(OneByOneAndBatched, RefilledCalls, testing::Bool());
INSTANTIATE_TEST_SUITE_P(OneByOneAndBatched, RescheduledCalls, testing::Bool());
INSTANTIATE_TEST_SUITE_P(OneByOneAndBatched, CountedCancels, testing::Bool());
