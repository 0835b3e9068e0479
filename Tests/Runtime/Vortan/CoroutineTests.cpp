#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Platform/ScriptRuntime/VortanFrames.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/Coroutine.h"
#include "Runtime/Vortan/InternalCalls/VortanBehaviourBindings.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace CoroutineTests
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

void Note(const std::string& text)
{
    Trace().push_back(text);
}

// What ActsLater does to another behaviour in its second step.
enum class Act : int32_t
{
    StopFrames,
    Deactivate,
    Destroy,
};
VortanBehaviour* s_ActedOn = nullptr;

class Routines : public CoreBehaviour
{
    VORTAN_CLASS(Routines, CoreBehaviour)

public:
    VortanBehaviour* Native() { return static_cast<VortanBehaviour*>(ScriptingObjectToNative(this)); }

    VortanCoroutine Frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Note("frame " + std::to_string(i));
            co_yield nullptr;
        }
        Note("frames end");
    }
    VortanCoroutine Immediate()
    {
        Note("immediate");
        co_return;
    }
    VortanCoroutine Seconds(float delay)
    {
        co_yield VortanNew<TavixEngine::WaitForSeconds>(delay);
        Note("waited");
    }
    VortanCoroutine Outer(int32_t nestedFrames)
    {
        Note("outer");
        co_yield Frames(nestedFrames);
        Note("outer end");
    }
    VortanCoroutine Fails()
    {
        Note("fails");
        co_yield nullptr;
        VortanThrow<System::InvalidOperationException>("step failed");
    }
    VortanCoroutine FailsAtOnce()
    {
        VortanThrow<System::InvalidOperationException>("first step failed");
        co_return;
    }
    VortanCoroutine AwaitsFailure()
    {
        co_yield FailsAtOnce();
        Note("never");
    }
    VortanCoroutine Awaits(TavixEngine::Coroutine* other)
    {
        co_yield other;
        Note("awaited");
    }
    VortanCoroutine StopsItself()
    {
        Note("stopping");
        Native()->StopCoroutineByName("StopsItself");
        co_yield nullptr;
        Note("never");
    }
    VortanCoroutine YieldsFinished(TavixEngine::Coroutine* finished)
    {
        for (int32_t i = 0; i < 5000; ++i)
            co_yield finished;
        Note("loop end");
    }
    VortanCoroutine AwaitsOperation(System::Object* operation)
    {
        co_yield operation;
        Note("loaded");
    }
    VortanCoroutine ActsLater(int32_t act)
    {
        co_yield nullptr;
        Note("acting");
        switch (static_cast<Act>(act))
        {
        case Act::StopFrames:
            s_ActedOn->StopCoroutineByName("Frames");
            break;
        case Act::Deactivate:
            s_ActedOn->GetGameObjectPtr()->SetActive(false);
            break;
        case Act::Destroy:
            DestroyObjectChecked(s_ActedOn->GetGameObjectPtr(), false);
            break;
        }
        co_yield nullptr;
        Note("actor end");
    }
    // Resumed in a fixed step, then from that resumption to the next frame (another mode).
    VortanCoroutine FixedThenFrame()
    {
        co_yield VortanNew<TavixEngine::WaitForFixedUpdate>();
        Note("fixed");
        co_yield nullptr;
        Note("frame");
        co_yield nullptr;
        Note("fixed then frame end");
    }
    bool NotACoroutine() { return true; }
    // In its second step: a native call scheduled without delay, a routine started, then one more frame.
    VortanCoroutine Busy()
    {
        co_yield nullptr;
        Note("busy");
        GetDelayedCallManagerPtr()->ScheduleCall(&NoteInvoked, Native()->GetInstanceID(), nullptr, nullptr, FramePass,
                                                 0.0f, 0.0f);
        Native()->StartCoroutineByName("Frames", ScriptingValueBox(VortanCorlib::Int32(), &kStartedFrames));
        co_yield nullptr;
        Note("busy end");
    }
    VortanCoroutine DestroysItself()
    {
        co_yield nullptr;
        Note("destroying itself");
        DestroyObjectChecked(Native()->GetGameObjectPtr(), false);
        co_yield nullptr;
        Note("never");
    }
    // Runs a whole frame pass inside its second step.
    VortanCoroutine RunsNestedPass()
    {
        co_yield nullptr;
        Note("nesting");
        GetDelayedCallManagerPtr()->Update(FramePass);
        Note("nested");
        co_yield nullptr;
        Note("nester end");
    }

private:
    static constexpr int32_t kStartedFrames = 1;
    static bool NoteInvoked(::Object* /*object*/, void* /*userData*/)
    {
        Note("invoked");
        return false;
    }
};

// "TavixEngine.AsyncOperation": the native operation in its first field.
class AsyncOperationApi : public System::Object
{
    VORTAN_CLASS(AsyncOperationApi, System::Object)

public:
    void* m_Ptr;
};

// An enumerator the engine cannot step as a native frame: its steps go through the invoke boundary.
ScriptCoroutine HandWritten()
{
    Note("hand 0");
    co_yield nullptr;
    Note("hand 1");
    co_yield nullptr;
    VortanThrow<System::InvalidOperationException>("hand-written routine failed");
}

struct TestOperation : AsyncOperation
{
    TestOperation() : AsyncOperation(MemoryLabel::Default) {}
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    bool done = false;
};
} // namespace CoroutineTests

using namespace CoroutineTests;

VORTAN_CLASS_BEGIN(Routines, kImage, "CoroutineTests", "Routines", kVortanTypeAttrPublic)
    VORTAN_METHOD(Frames, kVortanMethodAttrPublic);
    VORTAN_METHOD(Immediate, kVortanMethodAttrPublic);
    VORTAN_METHOD(Seconds, kVortanMethodAttrPublic);
    VORTAN_METHOD(Outer, kVortanMethodAttrPublic);
    VORTAN_METHOD(Fails, kVortanMethodAttrPublic);
    VORTAN_METHOD(FailsAtOnce, kVortanMethodAttrPublic);
    VORTAN_METHOD(AwaitsFailure, kVortanMethodAttrPublic);
    VORTAN_METHOD(Awaits, kVortanMethodAttrPublic);
    VORTAN_METHOD(StopsItself, kVortanMethodAttrPublic);
    VORTAN_METHOD(YieldsFinished, kVortanMethodAttrPublic);
    VORTAN_METHOD(AwaitsOperation, kVortanMethodAttrPublic);
    VORTAN_METHOD(ActsLater, kVortanMethodAttrPublic);
    VORTAN_METHOD(FixedThenFrame, kVortanMethodAttrPublic);
    VORTAN_METHOD(NotACoroutine, kVortanMethodAttrPublic);
    VORTAN_METHOD(Busy, kVortanMethodAttrPublic);
    VORTAN_METHOD(DestroysItself, kVortanMethodAttrPublic);
    VORTAN_METHOD(RunsNestedPass, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AsyncOperationApi, kEngineImage, "TavixEngine", "AsyncOperation", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

namespace
{
using Strings = std::vector<std::string>;

ScriptingObject* BoxInt(int32_t value)
{
    return ScriptingValueBox(VortanCorlib::Int32(), &value);
}

ScriptingObject* BoxFloat(float value)
{
    return ScriptingValueBox(VortanCorlib::Single(), &value);
}

class CoroutineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        (void)TavixEngine::SetupCoroutine::StaticClass(); // the engine-API classes the bridge looks up
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        SetManagerBySlot(kDelayedCallManagerSlot, m_Calls);
        m_GameObject = CreateGameObjectWithTransform("Runner");
        m_GameObjectID = m_GameObject->GetInstanceID();
        m_GameObject->Activate();
        ScriptingObject* instance = AddComponentWithType(m_GameObject, ScriptingClassGetSystemType(Routines::StaticClass()));
        m_Behaviour = static_cast<VortanBehaviour*>(ScriptingObjectToNative(instance));
        m_Baseline = Coroutine::LiveCount();
        Trace().clear();
    }
    void TearDown() override
    {
        if (FindRegisteredObject(m_GameObjectID) == m_GameObject)
        {
            while (m_GameObject->GetComponentCount() > 0)
            {
                Tavix::Component* component = m_GameObject->GetComponentPtrAtIndex(0);
                m_GameObject->RemoveComponentAtIndex(0);
                DestroyAndFreeObject(component);
            }
            DestroyAndFreeObject(m_GameObject);
        }
        EXPECT_EQ(Coroutine::LiveCount(), m_Baseline); // every record released, none leaked
        DestroyAndFreeObject(m_Calls);
        DestroyAndFreeObject(m_Time);
    }
    // One frame: the clock advances, then the pass after Update runs.
    Strings Frame(double deltaTime = 0.1)
    {
        Trace().clear();
        m_Now += deltaTime;
        m_Time->SetFrameTime(m_Now);
        m_Time->SetFrameCount(++m_FrameCount);
        m_Calls->Update(FramePass);
        return std::exchange(Trace(), {});
    }
    Coroutine* Start(const char* name, ScriptingObject* argument = nullptr)
    {
        return m_Behaviour->StartCoroutineByName(name, argument);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    GameObject* m_GameObject = nullptr;
    int32_t m_GameObjectID = 0;
    VortanBehaviour* m_Behaviour = nullptr;
    int m_Baseline = 0;
    double m_Now = 0.0;
    int m_FrameCount = 0;
};
} // namespace

TEST(VortanCoroutine, EnumeratorStepsTheFrameAndRefusesResetAndReentry)
{
    Routines* routines = VortanNew<Routines>();
    VortanCoroutineEnumerator* enumerator = routines->Frames(2).Enumerator();
    ScriptingMethod* method = VortanApiClassGetMethodFromName(Routines::StaticClass(), "Frames", 1);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetReturnType(method)), System::Collections::IEnumerator::StaticClass());

    Trace().clear();
    EXPECT_TRUE(System::Collections::IEnumerator::MoveNext(enumerator));
    ScriptingGCCollect(); // the frame is reachable only through the enumerator
    EXPECT_TRUE(System::Collections::IEnumerator::MoveNext(enumerator));
    EXPECT_FALSE(System::Collections::IEnumerator::MoveNext(enumerator));
    EXPECT_FALSE(System::Collections::IEnumerator::MoveNext(enumerator)); // finished stays finished
    EXPECT_EQ(Trace(), (Strings{"frame 0", "frame 1", "frames end"}));
    EXPECT_THROW(System::Collections::IEnumerator::Reset(enumerator), VortanManagedException);

    // A failed step passes its exception on once; the frame never runs again.
    VortanCoroutineEnumerator* failing = routines->Fails().Enumerator();
    EXPECT_TRUE(failing->MoveNext());
    EXPECT_THROW(failing->MoveNext(), VortanManagedException);
    EXPECT_EQ(failing->m_Frame, nullptr);
    EXPECT_FALSE(failing->MoveNext());

    // A body that steps its own enumerator is refused.
    struct Reentrant
    {
        static VortanCoroutine Body(VortanCoroutineEnumerator** self, bool* refused)
        {
            try
            {
                (*self)->MoveNext();
            }
            catch (const VortanManagedException& thrown)
            {
                *refused = thrown.Object()->m_VortanClass == System::InvalidOperationException::StaticClass();
            }
            co_return;
        }
    };
    VortanCoroutineEnumerator* self = nullptr;
    bool refused = false;
    self = Reentrant::Body(&self, &refused).Enumerator();
    EXPECT_FALSE(self->MoveNext());
    EXPECT_TRUE(refused);
}

TEST(VortanCoroutine, InvokeMemberCallsByNameWithAFittingArgument)
{
    Routines* routines = VortanNew<Routines>();
    int32_t two = 2;
    System::Object* result = VortanInvokeMember(routines, "Frames", ScriptingValueBox(VortanCorlib::Int32(), &two));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_VortanClass, VortanCoroutineEnumerator::StaticClass());
    EXPECT_NE(VortanUnbox<bool>(VortanInvokeMember(routines, "NotACoroutine", nullptr)), false);
    EXPECT_THROW(VortanInvokeMember(routines, "Frames", System::String::New("two")), VortanManagedException);
    EXPECT_THROW(VortanInvokeMember(routines, "Missing", nullptr), VortanManagedException);
    EXPECT_THROW(VortanInvokeMember(nullptr, "Frames", nullptr), VortanManagedException);
}

TEST_F(CoroutineTest, ANullYieldResumesInTheNextFrameOnlyAndARoutineWithoutYieldEndsAtOnce)
{
    Coroutine* running = Start("Frames", BoxInt(2));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(Trace(), (Strings{"frame 0"}));
    Trace().clear();
    m_Calls->Update(FramePass); // same frame: not yet
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Frame(), (Strings{"frame 1"}));
    EXPECT_EQ(Frame(), (Strings{"frames end"}));
    EXPECT_EQ(Frame(), Strings{});

    Trace().clear();
    EXPECT_EQ(Start("Immediate"), nullptr);
    EXPECT_EQ(Trace(), (Strings{"immediate"}));
    EXPECT_EQ(m_Behaviour->StartCoroutineByNameManaged("Immediate", nullptr), nullptr);
}

TEST_F(CoroutineTest, WaitForSecondsCountsFrameTimeAndANaNDelayNeverFires)
{
    LogCapture log;
    ASSERT_NE(Start("Seconds", BoxFloat(0.0f)), nullptr);
    EXPECT_EQ(Frame(), (Strings{"waited"})); // 0 seconds still waits one frame

    ASSERT_NE(Start("Seconds", BoxFloat(0.25f)), nullptr);
    EXPECT_EQ(Frame(0.1), Strings{});
    EXPECT_EQ(Frame(0.1), Strings{});
    EXPECT_EQ(Frame(0.1), (Strings{"waited"}));

    ASSERT_NE(Start("Seconds", BoxFloat(std::numeric_limits<float>::quiet_NaN())), nullptr);
    EXPECT_EQ(log.CountContaining("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."), 1u);
    ASSERT_NE(Start("Frames", BoxInt(1)), nullptr);
    EXPECT_EQ(Frame(), (Strings{"frames end"})); // other calls keep firing
    EXPECT_EQ(Frame(1000.0), Strings{});
    m_Behaviour->StopAllCoroutines(); // releases the NaN wait
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(CoroutineTest, NestedRoutinesResumeTheirCaller)
{
    // A nested routine that ends in its first step: the caller resumes next frame.
    ASSERT_NE(Start("Outer", BoxInt(0)), nullptr);
    EXPECT_EQ(Trace(), (Strings{"outer", "frames end"}));
    EXPECT_EQ(Frame(), (Strings{"outer end"}));

    // One that takes frames: the caller resumes inside its final step, in the same pass.
    Trace().clear();
    ASSERT_NE(Start("Outer", BoxInt(2)), nullptr);
    EXPECT_EQ(Trace(), (Strings{"outer", "frame 0"}));
    EXPECT_EQ(Frame(), (Strings{"frame 1"}));
    EXPECT_EQ(Frame(), (Strings{"frames end", "outer end"}));
}

TEST_F(CoroutineTest, FailuresEndTheRoutineAndItsWaiters)
{
    LogCapture log;
    // A nested routine failing in its first step leaves its caller waiting until it is stopped.
    ASSERT_NE(Start("AwaitsFailure"), nullptr);
    EXPECT_EQ(log.CountContaining("first step failed"), 1u);
    EXPECT_EQ(Frame(), Strings{});
    EXPECT_EQ(Coroutine::LiveCount(), m_Baseline + 1);
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);
    // Stopping that one routine by name releases its wait as well.
    ASSERT_NE(Start("AwaitsFailure"), nullptr);
    EXPECT_EQ(Coroutine::LiveCount(), m_Baseline + 1);
    m_Behaviour->StopCoroutineByName("AwaitsFailure");
    EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);

    // A routine waiting for one that throws later ends unresumed.
    ScriptingObject* failing = m_Behaviour->StartCoroutineByNameManaged("Fails", nullptr);
    ASSERT_NE(failing, nullptr);
    ASSERT_NE(Start("Awaits", failing), nullptr);
    EXPECT_EQ(Frame(), Strings{});
    EXPECT_EQ(log.CountContaining("step failed"), 3u); // the two first-step failures above, then this one
    EXPECT_EQ(Frame(), Strings{});
    // The finished record lives on for its managed Coroutine; the finalizer frees it.
    auto* record = GetScriptingNativeRecord<Coroutine>(failing);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->finished);
    static_cast<TavixEngine::Coroutine*>(failing)->ReleaseCoroutine();
    EXPECT_EQ(GetScriptingNativeRecord<Coroutine>(failing), nullptr);
}

TEST_F(CoroutineTest, WaitingForACoroutine)
{
    LogCapture log;
    ScriptingObject* awaited = m_Behaviour->StartCoroutineByNameManaged("Frames", BoxInt(1));
    ASSERT_NE(awaited, nullptr);
    ASSERT_NE(Start("Awaits", awaited), nullptr);
    EXPECT_EQ(Start("Awaits", awaited), nullptr); // a second waiter is refused and ends
    EXPECT_EQ(log.CountContaining("Another coroutine is already waiting for this coroutine!"), 1u);
    EXPECT_EQ(Frame(), (Strings{"frames end", "awaited"}));

    // A finished Coroutine continues at once, also thousands of times in a loop.
    Trace().clear();
    EXPECT_EQ(Start("Awaits", awaited), nullptr);
    EXPECT_EQ(Trace(), (Strings{"awaited"}));
    Trace().clear();
    ASSERT_NE(Start("YieldsFinished", awaited), nullptr);
    Strings seen = Trace();
    for (int i = 0; i < 10 && seen.empty(); ++i)
        seen = Frame();
    EXPECT_EQ(seen, (Strings{"loop end"}));
    static_cast<TavixEngine::Coroutine*>(awaited)->ReleaseCoroutine();
}

TEST_F(CoroutineTest, StoppingRoutines)
{
    LogCapture log;
    EXPECT_EQ(Start("StopsItself"), nullptr); // stopped in its own first step: it ends there
    EXPECT_EQ(Trace(), (Strings{"stopping"}));
    EXPECT_EQ(Frame(), Strings{});
    EXPECT_EQ(log.CountContaining("Coroutine continue failure"), 0u);

    ScriptingObject* byObject = m_Behaviour->StartCoroutineByNameManaged("Frames", BoxInt(3));
    Coroutine* byName = Start("Frames", BoxInt(3));
    ASSERT_NE(byObject, nullptr);
    ASSERT_NE(byName, nullptr);
    m_Behaviour->StopCoroutineByCoroutine(GetScriptingNativeRecord<Coroutine>(byObject));
    EXPECT_EQ(Frame(), (Strings{"frame 1"}));
    m_Behaviour->StopCoroutineByName("Frames");
    EXPECT_EQ(Frame(), Strings{});
    static_cast<TavixEngine::Coroutine*>(byObject)->ReleaseCoroutine();

    // Deactivating the game object stops them; an inactive one starts none.
    ASSERT_NE(Start("Frames", BoxInt(3)), nullptr);
    m_GameObject->SetActive(false);
    EXPECT_EQ(Frame(), Strings{});
    EXPECT_EQ(Start("Frames", BoxInt(3)), nullptr);
    EXPECT_EQ(log.CountContaining("Coroutine 'Frames' couldn't be started because the the game object 'Runner' is inactive!"),
              1u);
    EXPECT_EQ(m_Behaviour->StartCoroutineManaged(nullptr), nullptr);
    EXPECT_EQ(log.CountContaining("Coroutine couldn't be started because the the game object 'Runner' is inactive!"), 1u);
}

// The scheduler's step runs a native frame as the managed MoveNext call does: the body sees the same
// frames (with or without the method that made it, also on a full frame stack), a step from inside is
// refused, the failure passes on once, and the frame stack is left as it was.
TEST_F(CoroutineTest, TheSchedulerStepRunsAFrameAsTheMoveNextCall)
{
    struct Body
    {
        static void NoteFrames()
        {
            char* text = VortanApiStringToUtf8(VortanCurrentStackTrace());
            Note(text != nullptr ? text : "");
            VortanApiFree(text);
        }
        static VortanCoroutine Run(VortanCoroutineEnumerator** self)
        {
            NoteFrames();
            co_yield nullptr;
            try
            {
                (*self)->MoveNext();
            }
            catch (const VortanManagedException& thrown)
            {
                Note(thrown.Object()->m_VortanClass == System::InvalidOperationException::StaticClass() ? "refused" : "other");
            }
            NoteFrames();
            co_yield nullptr;
            VortanThrow<System::InvalidOperationException>("body failed");
        }
    };
    VortanMethod* moveNext = VortanApiClassGetMethodFromName(VortanCoroutineEnumerator::StaticClass(), "MoveNext", 0);
    VortanMethod* named = VortanApiClassGetMethodFromName(Routines::StaticClass(), "Frames", 1);
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(named, nullptr);
    auto run = [&](bool scheduler, VortanMethod* method, int outerFrames) {
        VortanFrameStack& stack = t_VortanFrames;
        const int depth = stack.depth;
        for (int i = 0; i < outerFrames; ++i)
        {
            if (stack.depth < VortanFrameStack::kCapacity)
                stack.frames[stack.depth] = named;
            ++stack.depth;
        }
        Trace().clear();
        VortanCoroutineEnumerator* self = nullptr;
        self = Body::Run(&self).Enumerator();
        self->m_Method = method;
        for (int step = 0; step < 4; ++step)
        {
            System::Exception* exception = nullptr;
            bool moved = false;
            if (scheduler)
                moved = VortanCoroutineStep(moveNext, self, &exception);
            else
            {
                try
                {
                    VortanFrameScope frame(moveNext);
                    moved = self->MoveNext();
                }
                catch (const VortanManagedException& thrown)
                {
                    exception = thrown.Object();
                }
            }
            Note(std::string(moved ? "moved" : "ended") + (exception != nullptr ? " threw" : ""));
        }
        Note(stack.depth == depth + outerFrames ? "balanced" : "unbalanced");
        stack.depth = depth;
        return std::exchange(Trace(), {});
    };
    for (VortanMethod* method : {named, static_cast<VortanMethod*>(nullptr)})
    {
        for (int outerFrames : {0, VortanFrameStack::kCapacity - 1, VortanFrameStack::kCapacity + 1})
        {
            SCOPED_TRACE(std::to_string(outerFrames) + (method != nullptr ? " named" : " unnamed"));
            const Strings stepped = run(true, method, outerFrames);
            EXPECT_EQ(stepped, run(false, method, outerFrames));
            ASSERT_EQ(stepped.size(), 8u);
            EXPECT_EQ(stepped[2], "refused");
            EXPECT_EQ(Strings(stepped.begin() + 4, stepped.end()),
                      (Strings{"moved", "ended threw", "ended", "balanced"}));
            if (outerFrames == 0)
            {
                // Innermost first: the method that made the frame, then the step's MoveNext.
                const std::string expected =
                    std::string(method != nullptr ? "  at CoroutineTests.Routines.Frames (System.Int32)\n" : "") +
                    "  at System.Runtime.CompilerServices.CoroutineEnumerator.MoveNext ()\n";
                EXPECT_EQ(stepped[0], expected);
            }
        }
    }
}

TEST_F(CoroutineTest, NativeFramesAndOtherEnumeratorsStepAlike)
{
    LogCapture log;
    auto* handWritten =
        static_cast<TavixEngine::Coroutine*>(m_Behaviour->StartCoroutineManaged(HandWritten().Enumerator()));
    ASSERT_NE(handWritten, nullptr);
    ASSERT_NE(Start("Fails"), nullptr);
    EXPECT_EQ(Trace(), (Strings{"hand 0", "fails"}));
    EXPECT_EQ(Frame(), (Strings{"hand 1"}));
    EXPECT_EQ(log.CountContaining("InvalidOperationException: step failed"), 1u);
    EXPECT_EQ(Frame(), Strings{});
    EXPECT_EQ(log.CountContaining("hand-written routine failed"), 1u);
    // Each failure's trace names where it left: a native frame started by name runs in its method's frame
    // above the managed MoveNext step; a hand-written enumerator's MoveNext is the step itself.
    std::vector<std::string> traces;
    for (const LogCapture::Entry& entry : log.Entries())
        traces.push_back(entry.stackTrace.substr(0, entry.stackTrace.find('\n', entry.stackTrace.find('\n') + 1)));
    EXPECT_EQ(traces, (Strings{"stripped:  at CoroutineTests.Routines.Fails ()\n  at System.Runtime.CompilerServices.CoroutineEnumerator.MoveNext ()",
                               "stripped:  at BridgeTests.CoroutineEnumerator.MoveNext ()\n"}));
    EXPECT_EQ(Frame(), Strings{});
    handWritten->ReleaseCoroutine(); // the finished record lived on for its managed Coroutine
}

TEST_F(CoroutineTest, RefusedStarts)
{
    LogCapture log;
    EXPECT_EQ(Start("Missing"), nullptr);
    EXPECT_EQ(log.CountContaining("Coroutine 'Missing' couldn't be started!"), 1u);
    EXPECT_EQ(Start("NotACoroutine"), nullptr); // not declared to return an enumerator: no coroutine
    Coroutine* none = nullptr;
    EXPECT_FALSE(m_Behaviour->CreateCoroutine(BoxInt(3), nullptr, &none));
    EXPECT_EQ(log.CountContaining("Coroutine couldn't be started!"), 1u);
}

TEST_F(CoroutineTest, BindingsCheckTheirRoutineAndReceiver)
{
    TestManager().SetClassForNativeType(TypeOf<Tavix::Component>(), EngineComponent::StaticClass());
    ScriptingObject* self = m_Behaviour->GetInstance();
    ScriptingObject* transform = GetScriptingObjectForNative(m_GameObject->FindTransform());
    ASSERT_NE(transform, nullptr);
    auto raisedClass = [](auto call) -> ScriptingClass* {
        try
        {
            call();
        }
        catch (const VortanManagedException& thrown)
        {
            return thrown.Object()->m_VortanClass;
        }
        return nullptr;
    };
    EXPECT_EQ(raisedClass([&] { VortanCallInternal<VortanBehaviour_StartCoroutine_Auto_Internal>(self, nullptr); }),
              System::NullReferenceException::StaticClass());
    EXPECT_EQ(raisedClass([&] {
                  VortanCallInternal<VortanBehaviour_StartCoroutine_Auto_Internal>(transform, BoxInt(1));
              }),
              System::ArgumentException::StaticClass());

    ScriptingObject* routine =
        VortanCallInternal<VortanBehaviour_StartCoroutine>(self, ScriptingStringNew("Frames"), BoxInt(2));
    ASSERT_NE(routine, nullptr);
    VortanCallInternal<VortanBehaviour_StopCoroutine_Auto>(self, routine);
    EXPECT_EQ(Frame(), Strings{});
    VortanCallInternal<Coroutine_ReleaseCoroutine>(routine);
    EXPECT_EQ(raisedClass([&] { VortanCallInternal<VortanBehaviour_StopCoroutine_Auto>(self, routine); }),
              System::NullReferenceException::StaticClass()); // its record was released
}

TEST_F(CoroutineTest, AnAsynchronousOperationResumesItsOneWaiterWhenItCompletes)
{
    LogCapture log;
    auto* operation = TAVIX_NEW(TestOperation, MemoryLabel::Default);
    auto* wrapper = VortanNew<AsyncOperationApi>();
    wrapper->m_Ptr = operation;

    ASSERT_NE(Start("AwaitsOperation", wrapper), nullptr);
    EXPECT_EQ(operation->GetRefCount(), 2); // the waiting coroutine holds one
    // A second waiter is told off and simply resumes next frame.
    ASSERT_NE(Start("AwaitsOperation", wrapper), nullptr);
    EXPECT_EQ(log.CountContaining("This asynchronous operation is already being yielded from another coroutine."), 1u);
    EXPECT_EQ(Frame(), (Strings{"loaded"}));
    operation->done = true;
    Trace().clear();
    operation->InvokeCompletionCallback();
    EXPECT_EQ(Trace(), (Strings{"loaded"}));
    EXPECT_EQ(operation->GetRefCount(), 1);

    // A done operation resumes next frame; stopping a pending wait releases it.
    ASSERT_NE(Start("AwaitsOperation", wrapper), nullptr);
    EXPECT_EQ(Frame(), (Strings{"loaded"}));
    operation->done = false;
    ASSERT_NE(Start("AwaitsOperation", wrapper), nullptr);
    m_Behaviour->StopAllCoroutines();
    EXPECT_FALSE(operation->HasCompletionCallback());
    operation->Release();
}

// The routine stepped first in a frame has already been scheduled for the next frame when a later step
// in the same pass stops it, deactivates its game object or destroys it: it is not stepped again.
TEST_F(CoroutineTest, ARoutineStoppedLaterInThePassThatSteppedItIsNotSteppedAgain)
{
    for (const Act act : {Act::StopFrames, Act::Deactivate, Act::Destroy})
    {
        SCOPED_TRACE(static_cast<int>(act));
        GameObject* runner = CreateGameObjectWithTransform("Stepped");
        GameObject* actor = CreateGameObjectWithTransform("Actor");
        runner->Activate();
        actor->Activate();
        const int32_t runnerID = runner->GetInstanceID();
        auto add = [](GameObject* gameObject) {
            ScriptingObject* instance = AddComponentWithType(gameObject, ScriptingClassGetSystemType(Routines::StaticClass()));
            return static_cast<VortanBehaviour*>(ScriptingObjectToNative(instance));
        };
        s_ActedOn = add(runner);
        VortanBehaviour* acting = add(actor);
        ASSERT_NE(s_ActedOn->StartCoroutineByName("Frames", BoxInt(5)), nullptr);
        ASSERT_NE(acting->StartCoroutineByName("ActsLater", ScriptingValueBox(VortanCorlib::Int32(), &act)), nullptr);
        EXPECT_EQ(Frame(), (Strings{"frame 1", "acting"}));
        EXPECT_EQ(Frame(), (Strings{"actor end"}));
        EXPECT_EQ(Frame(), Strings{});
        EXPECT_EQ(FindRegisteredObject(runnerID) != nullptr, act != Act::Destroy);
        DestroyObjectChecked(actor, false);
        if (act != Act::Destroy)
            DestroyObjectChecked(runner, false);
        EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
}

// A resumption that fired resumes the routine next frame in its own slot (keeping its reference) only
// when it was a next-frame one: resumed from a fixed step, the routine still waits for the frame pass;
// stopping a routine that resumed either way releases every record.
TEST_F(CoroutineTest, AResumptionGoesOnInItsSlotOnlyForTheSameKindOfWait)
{
    ASSERT_NE(Start("FixedThenFrame"), nullptr);
    EXPECT_EQ(Frame(), Strings{}); // waits for the fixed step
    Trace().clear();
    m_Calls->Update(FixedStepPass);
    EXPECT_EQ(Trace(), (Strings{"fixed"}));
    Trace().clear();
    m_Calls->Update(FixedStepPass); // the next-frame resumption is not a fixed-step one
    EXPECT_EQ(Trace(), Strings{});
    EXPECT_EQ(Frame(), (Strings{"frame"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    EXPECT_EQ(Frame(), (Strings{"fixed then frame end"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);

    ASSERT_NE(Start("Frames", BoxInt(10)), nullptr);
    EXPECT_EQ(Frame(), (Strings{"frame 1"}));
    EXPECT_EQ(Frame(), (Strings{"frame 2"}));
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(Frame(), Strings{});
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);
}

// The pass hands runs of due next-frame resumptions to one batched step. Whatever a step does to the
// routines behind it (a failure, destroying its own or a later behaviour, stopping, starting, a new
// delayed call, a whole nested pass), the frames go exactly as when every resumption fires one by one:
// the same steps in the same order, the same log entries with the same stack traces.
TEST_F(CoroutineTest, BatchedResumptionsGoAsOneByOne)
{
    struct Scenario
    {
        const char* name;
        std::vector<std::vector<const char*>> routines; // per behaviour, started in this order
        int destroyTarget;                              // the behaviour ActsLater destroys
    };
    const std::vector<Scenario> scenarios = {
        {"mixed",
         {{"Frames", "Fails", "Busy", "Frames"}, {"ActsLater", "DestroysItself", "Frames"}, {"Frames", "Frames"}},
         2},
        {"nested pass", {{"Frames", "RunsNestedPass", "Frames"}, {"Fails", "Frames"}}, 1},
    };
    auto run = [&](const Scenario& scenario, bool batched) {
        const DelayedCallBatching batching =
            batched ? DelayedCallBatching{} : DelayedCallManager::SetBatchStep(nullptr, nullptr);
        LogCapture log;
        Strings seen;
        std::vector<GameObject*> owners;
        std::vector<VortanBehaviour*> behaviours;
        for (size_t b = 0; b < scenario.routines.size(); ++b)
        {
            owners.push_back(CreateGameObjectWithTransform("Batched"));
            owners.back()->Activate();
            ScriptingObject* instance = AddComponentWithType(owners.back(), ScriptingClassGetSystemType(Routines::StaticClass()));
            behaviours.push_back(static_cast<VortanBehaviour*>(ScriptingObjectToNative(instance)));
        }
        s_ActedOn = behaviours[static_cast<size_t>(scenario.destroyTarget)];
        std::vector<int32_t> ids;
        for (GameObject* owner : owners)
            ids.push_back(owner->GetInstanceID());
        Trace().clear();
        const int32_t frames = 4;
        const int32_t destroy = static_cast<int32_t>(Act::Destroy);
        for (size_t b = 0; b < behaviours.size(); ++b)
        {
            for (const char* name : scenario.routines[b])
            {
                ScriptingObject* argument = nullptr;
                if (std::string(name) == "Frames")
                    argument = BoxInt(frames);
                else if (std::string(name) == "ActsLater")
                    argument = ScriptingValueBox(VortanCorlib::Int32(), &destroy);
                behaviours[b]->StartCoroutineByName(name, argument);
            }
        }
        seen = std::exchange(Trace(), {});
        for (int f = 0; f < frames + 2; ++f)
        {
            seen.push_back("-- frame");
            for (const std::string& step : Frame())
                seen.push_back(step);
        }
        for (const LogCapture::Entry& entry : log.Entries())
            seen.push_back("log: " + entry.message + " | " + entry.stackTrace);
        for (size_t b = 0; b < owners.size(); ++b)
        {
            if (FindRegisteredObject(ids[b]) == owners[b])
                DestroyObjectChecked(owners[b], false);
        }
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
        EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);
        if (!batched)
            DelayedCallManager::SetBatchStep(batching.callback, batching.step);
        return seen;
    };
    for (const Scenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        const Strings batched = run(scenario, true);
        const Strings oneByOne = run(scenario, false);
        EXPECT_EQ(batched, oneByOne);
        // The cases the scenario is meant to reach did happen.
        auto count = [&](const std::string& text) {
            return std::count_if(batched.begin(), batched.end(),
                                 [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        EXPECT_EQ(count("InvalidOperationException: step failed"), 1);
        EXPECT_EQ(count("at CoroutineTests.Routines.Fails ()"), 1);
        EXPECT_EQ(count("never"), 0);
    }
}
