/*
 * Tests the script component API on probe script classes declared here and registered under the
 * Game namespace. Probe methods append lines to one shared trace, and the fixture moves a clock,
 * runs one frame's pass of the delayed-call manager and returns the lines that frame produced. The
 * first group of tests drives coroutines, delayed calls and the direct step entry points this way.
 * The later ones need no frames: they create scriptable objects and query the class attributes
 * declared in the registration tables. Raised turns an exception into text, so failures are
 * compared as strings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/Coroutine.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace ScriptComponentTests
{
// The list is a function-local static returned by reference, so the probes and the fixture read,
// clear and swap out the same object.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

class Runner : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Runner, TavixEngine::VortanBehaviour)

public:
    // The last line comes one step after the last yield: Frames(2) traces "frame 0", "frame 1" and
    // "done" in three steps. With a count of 0 the first step already traces "done".
    VortanCoroutine Frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Trace().push_back("frame " + std::to_string(i));
            co_yield nullptr;
        }
        Trace().push_back("done");
    }
    VortanCoroutine Unnamed()
    {
        Trace().push_back("unnamed");
        co_yield nullptr;
    }
    // Doubling makes the result differ from the argument, so a returned 42 for 21 shows that the
    // method really ran.
    int32_t Secret(int32_t value) { return value * 2; }
    void Tick() { Trace().push_back("tick"); }
};

// Requirements and the one-per-object rule, in a chain below VortanBehaviour.
class NeedA : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(NeedA, TavixEngine::VortanBehaviour)
};
class NeedB : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(NeedB, TavixEngine::VortanBehaviour)
};
class Base1 : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Base1, TavixEngine::VortanBehaviour)
};
// Both this class and its base carry a requirement and the one-per-object rule in their tables, so
// queries must combine or choose between two levels.
class Derived1 : public Base1
{
    VORTAN_CLASS(Derived1, Base1)
};
class Ordered : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Ordered, TavixEngine::VortanBehaviour)
};
class OrderedChild : public Ordered
{
    VORTAN_CLASS(OrderedChild, Ordered)
};

class Settings : public TavixEngine::ScriptableObject
{
    VORTAN_CLASS(Settings, TavixEngine::ScriptableObject)

public:
    // The 3 is set by the constructor, so reading it back tells a constructed instance from zeroed
    // memory.
    int32_t m_Level = 3;
};
} // namespace ScriptComponentTests

using namespace ScriptComponentTests;

constexpr const char* kTestImage = "EngineApiTests.dll";

// Lookups by name go through this table. Three of the methods are public in C++ but registered as
// private, so the tests that call them by name also show that access does not limit the lookup.
VORTAN_CLASS_BEGIN(Runner, kTestImage, "Game", "Runner", kVortanTypeAttrPublic)
    VORTAN_METHOD(Frames, kVortanMethodAttrPublic);
    VORTAN_METHOD(Unnamed, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Secret, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Tick, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(NeedA, kTestImage, "Game", "NeedA", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(NeedB, kTestImage, "Game", "NeedB", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Base1, kTestImage, "Game", "Base1", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, NeedA::StaticClass());
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::DisallowMultipleComponent);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Derived1, kTestImage, "Game", "Derived1", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, NeedB::StaticClass());
    // Repeated although Base1 has it too: the parent query still has to answer Base1, and this
    // entry brings the class's own attribute count to two.
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::DisallowMultipleComponent);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Ordered, kTestImage, "Game", "Ordered", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::DefaultExecutionOrder, -20);
    // OrderedChild registers no attributes, so its editor-script and order answers can come only
    // from this table by inheritance.
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::EditorScriptAttribute);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OrderedChild, kTestImage, "Game", "OrderedChild", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Settings, kTestImage, "Game", "Settings", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Level, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

namespace
{
// A runner on a live game object, with the clock and the delayed-call manager the coroutines need.
class ScriptComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = VortanNew<Api::GameObject>(Text("Runner"));
        m_Runner = m_GameObject->AddComponentOfType<Runner>();
        // Counts are compared with this value rather than with zero, so records alive before the
        // test do not matter. It must be read before the test starts a coroutine.
        m_Baseline = Coroutine::LiveCount();
        Trace().clear();
    }
    // Destroying the game object must bring the live count back to the baseline. A handle keeps
    // its stopped record alive, so a test that stops coroutines has to finalize their handles
    // first.
    void TearDown() override
    {
        Api::Object::DestroyImmediate(m_GameObject, false);
        EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);
    }
    // Plays one frame and returns its trace. Lines traced since the last frame, such as those from
    // starting a coroutine, are dropped first, so check Trace() before calling this if they
    // matter.
    std::vector<std::string> Frame()
    {
        Trace().clear();
        m_Now += 0.1;
        // Time and frame count move before the update, so the pass sees the new frame. In the
        // first frame the clock reads 0.1 and a call delayed by 0.05 is due.
        m_Time->SetFrameTime(m_Now);
        m_Time->SetFrameCount(++m_FrameCount);
        m_Calls->Update(FramePass);
        // The exchange also leaves the trace empty, so a later direct look at it shows only newer
        // lines.
        return std::exchange(Trace(), {});
    }

    // Both managers are fixture members, so they are in their slots before SetUp adds the
    // component and stay there until TearDown has destroyed it.
    NewManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    NewManagerInSlot<DelayedCallManager> m_Calls{kDelayedCallManagerSlot};
    Api::GameObject* m_GameObject = nullptr;
    Runner* m_Runner = nullptr;
    int m_Baseline = 0;
    double m_Now = 0.0;
    int m_FrameCount = 0;
};

using Strings = std::vector<std::string>;

// A C++ coroutine's enumerator as script code passes it.
System::Collections::IEnumerator* Routine(VortanCoroutine coroutine)
{
    // The cast is unchecked and the wrapper is passed by value, so the enumerator is used after
    // this wrapper is gone.
    return reinterpret_cast<System::Collections::IEnumerator*>(coroutine.Enumerator());
}
} // namespace

TEST_F(ScriptComponentTest, CoroutinesStartFromAnEnumeratorAndStopByHandle)
{
    auto* routine = Routine(m_Runner->Frames(3));
    TavixEngine::Coroutine* handle = m_Runner->StartCoroutineFromEnumerator(routine);
    ASSERT_NE(handle, nullptr);
    // Starting runs the body up to its first yield at once, before any frame is played.
    EXPECT_EQ(Trace(), Strings{"frame 0"});
    EXPECT_EQ(Frame(), Strings{"frame 1"});
    // Stopped while waiting at its second yield, so neither "frame 2" nor "done" may follow.
    m_Runner->StopCoroutineByHandle(handle);
    EXPECT_EQ(Frame(), Strings{});
    EXPECT_EQ(Raised([&] { m_Runner->StartCoroutine_Auto(nullptr); }), "System.NullReferenceException: (null)");
    handle->Finalize(); // the handle kept the stopped record until now
}

TEST_F(ScriptComponentTest, ReleasingTheHandleOfARunningCoroutineKeepsItsRecordUntilItEnds)
{
    TavixEngine::Coroutine* handle =
        m_Runner->StartCoroutineFromEnumerator(Routine(m_Runner->Frames(2)));
    ASSERT_NE(handle, nullptr);
    handle->Finalize(); // what the collector runs once the handle is unreachable
    EXPECT_EQ(handle->nativePtr, nullptr);
    // The scheduler still steps the record (ASan: no freed memory is touched).
    EXPECT_EQ(Frame(), Strings{"frame 1"});
    // The third step leaves the loop and ends the body, and with the handle already released the
    // record goes then, not at TearDown.
    EXPECT_EQ(Frame(), Strings{"done"});
    EXPECT_EQ(Coroutine::LiveCount(), m_Baseline);
    // With its nativePtr cleared, the handle is refused in the same way as a null reference.
    EXPECT_EQ(Raised([&] { m_Runner->StopCoroutineByHandle(handle); }), "System.NullReferenceException: (null)");
    handle->Finalize(); // a second release finds nothing
}

TEST_F(ScriptComponentTest, CoroutinesByNameCallTheMethodWithoutAnArgumentForNull)
{
    std::vector<TavixEngine::Coroutine*, VortanTracedAllocator<TavixEngine::Coroutine*>> handles; // scanned
    handles.push_back(m_Runner->StartCoroutineByName(Text("Unnamed")));
    EXPECT_EQ(Trace(), Strings{"unnamed"});
    handles.push_back(m_Runner->StartCoroutine(Text("Frames"), VortanBoxValue<int32_t>(1)));
    // Starting Frames(1) traced "frame 0", which Frame() dropped. This pass resumes both
    // coroutines, but Unnamed ends without a line.
    EXPECT_EQ(Frame(), Strings{"done"});
    EXPECT_EQ(Raised([&] { m_Runner->StartCoroutine(nullptr, nullptr); }), "System.NullReferenceException: (null)");
    {
        LogCapture log;
        // The missing argument is logged and answered with null, not raised as an exception. The
        // capture's scope ends right after, so it covers this call alone.
        EXPECT_EQ(m_Runner->StartCoroutineByName(Text("Frames")), nullptr) << "it needs its count";
        EXPECT_EQ(log.CountContaining("Calling function Frames with no parameters but the function requires 1."), 1u);
    }
    // Five steps make sure the coroutine is still running when all are stopped.
    handles.push_back(m_Runner->StartCoroutine(Text("Frames"), VortanBoxValue<int32_t>(5)));
    m_Runner->StopAllCoroutines();
    EXPECT_EQ(Frame(), Strings{});
    for (TavixEngine::Coroutine* handle : handles)
    {
        // A start by name can answer null, as the Frames call without a count does, so each entry
        // is checked before its record is released.
        if (handle != nullptr)
            handle->Finalize();
    }
}

TEST_F(ScriptComponentTest, DelayedCallsByName)
{
    m_Runner->Invoke(Text("Tick"), 0.05f);
    EXPECT_TRUE(m_Runner->IsInvoking(Text("Tick")));
    EXPECT_TRUE(m_Runner->IsInvokingAny());
    EXPECT_EQ(Frame(), Strings{"tick"});
    EXPECT_FALSE(m_Runner->IsInvokingAny());
    m_Runner->InvokeRepeating(Text("Tick"), 0.05f, 0.0f); // a rate of 0 calls once
    EXPECT_EQ(Frame(), Strings{"tick"});
    EXPECT_EQ(Frame(), Strings{});
    // The rate is above 0 but below the 0.00001 limit, so it is refused, whereas exactly 0 is
    // accepted as a single call.
    EXPECT_EQ(Raised([&] { m_Runner->InvokeRepeating(Text("Tick"), 1.0f, 0.000001f); }),
              "TavixEngine.TavixException: Invoke repeat rate has to be larger than 0.00001F)");
    m_Runner->InvokeRepeating(Text("Tick"), 0.05f, 0.1f);
    // The clock stands at 0.3, so the call would be due at 0.35 and the next frame, at 0.4, would
    // run it if it were not cancelled.
    m_Runner->CancelInvokeAll();
    EXPECT_EQ(Frame(), Strings{});
}

TEST_F(ScriptComponentTest, TheGuiLayoutSwitchStartsOn)
{
    EXPECT_TRUE(m_Runner->get_useGUILayout());
    m_Runner->set_useGUILayout(false);
    EXPECT_FALSE(m_Runner->get_useGUILayout());
}

TEST_F(ScriptComponentTest, TheEngineStepEntryPoints)
{
    using TavixEngine::SetupCoroutine;
    auto* routine = Routine(m_Runner->Frames(1));
    // Starts as neither 0 nor 1, so both expected answers prove that the byte was written.
    uint8_t answer = 7;
    SetupCoroutine::InvokeMoveNext(routine, &answer);
    EXPECT_EQ(answer, 1);
    SetupCoroutine::InvokeMoveNext(routine, &answer);
    EXPECT_EQ(answer, 0) << "finished";
    Trace().clear();
    // rfind with position 0 returns 0 only when the text starts with the given name, so the
    // exception type is checked and its message left open.
    EXPECT_EQ(Raised([&] { SetupCoroutine::InvokeMoveNext(routine, nullptr); }).rfind("System.ArgumentException", 0), 0u);
    EXPECT_EQ(Raised([&] { SetupCoroutine::InvokeMoveNext(nullptr, &answer); }).rfind("System.NullReferenceException", 0),
              0u);
    // Non-public methods are found too; a null value means no argument.
    System::Object* doubled = SetupCoroutine::InvokeMember(m_Runner, Text("Secret"), VortanBoxValue<int32_t>(21));
    EXPECT_EQ(VortanUnbox<int32_t>(doubled), 42);
    SetupCoroutine::InvokeMember(m_Runner, Text("Tick"), nullptr);
    EXPECT_EQ(Trace(), Strings{"tick"});
    EXPECT_EQ(Raised([&] { SetupCoroutine::InvokeMember(nullptr, Text("Tick"), nullptr); }).rfind("System.NullReferenceException", 0),
              0u);
}

TEST_F(ScriptComponentTest, PolledWaitsAnswerThroughTheirOverride)
{
    auto* now = VortanNew<TavixEngine::WaitForRealtimeSeconds>(0.0f);
    EXPECT_FALSE(now->get_stillWaiting());
    EXPECT_FALSE(System::Collections::IEnumerator::MoveNext(now)) << "a zero wait is over at its first check";
    EXPECT_EQ(System::Collections::IEnumerator::Current(now), nullptr);
    // An hour is far longer than the test runs, so the wait is certainly still pending at this
    // check.
    auto* later = VortanNew<TavixEngine::WaitForRealtimeSeconds>(3600.0f);
    EXPECT_TRUE(System::Collections::IEnumerator::MoveNext(later));
    EXPECT_EQ(System::Collections::IEnumerator::Current(later), nullptr);
}

TEST(ScriptableObjectApi, InstancesAreMadeByTypeOrNameAndBoundToAnEngineObject)
{
    Settings* settings = TavixEngine::ScriptableObject::CreateInstance<Settings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(Api::Object::IsAlive(settings));
    EXPECT_EQ(settings->m_Level, 3) << "its constructor ran";
    // Here npos is the wanted result: the text must not start with the cast exception's name.
    EXPECT_EQ(Raised([] { TavixEngine::ScriptableObject::CreateInstance<NeedA>(); }).rfind("System.InvalidCastException", 0),
              std::string::npos)
        << "a behaviour class makes no scriptable object: null, not a bad cast";
    EXPECT_EQ(TavixEngine::ScriptableObject::CreateInstance(Text("NoSuchClass")), nullptr);
    Api::Object::DestroyImmediate(settings, false);
    // The script object can still be asked after its engine object is destroyed, so the pointer is
    // not null but no longer counts as alive.
    EXPECT_FALSE(Api::Object::IsAlive(settings));
    // The pose forms of Instantiate refuse a scriptable object.
    Settings* source = TavixEngine::ScriptableObject::CreateInstance<Settings>();
    EXPECT_EQ(Raised([&] { Api::Object::Instantiate(static_cast<Api::Object*>(source), TavixEngine::Vector3(), TavixEngine::Quaternion::Identity()); }),
              std::string("System.ArgumentException: ") + Api::Object::kPoseRefusedMessage);
    Api::Object::DestroyImmediate(source, false);
}

TEST(AttributeHelperEngineApi, TheEnginesFourQuestions)
{
    System::ArrayOf<System::Type*>* base = Api::AttributeHelperEngine::GetRequiredComponents(Api::TypeArgument<Base1>());
    ASSERT_NE(base, nullptr);
    // Base1's single requirement comes back as three entries padded with null, while Derived1's
    // two come back as exactly two. Callers must therefore skip null entries and not take the
    // length as the number of requirements.
    ASSERT_EQ(base->Length(), 3);
    EXPECT_EQ((*base)[0], Api::TypeArgument<NeedA>());
    EXPECT_EQ((*base)[1], nullptr);
    EXPECT_EQ((*base)[2], nullptr);
    System::ArrayOf<System::Type*>* derived = Api::AttributeHelperEngine::GetRequiredComponents(Api::TypeArgument<Derived1>());
    ASSERT_NE(derived, nullptr);
    ASSERT_EQ(derived->Length(), 2);
    EXPECT_EQ((*derived)[0], Api::TypeArgument<NeedB>()) << "its own first";
    EXPECT_EQ((*derived)[1], Api::TypeArgument<NeedA>());
    // No requirements gives a null array, not an empty one.
    EXPECT_EQ(Api::AttributeHelperEngine::GetRequiredComponents(Api::TypeArgument<NeedA>()), nullptr);
    EXPECT_EQ(Api::AttributeHelperEngine::GetRequiredComponents(nullptr), nullptr);

    // Derived1 carries the rule itself, yet the answer is the ancestor that has it. This lets a
    // Base1 and a Derived1 on one object be seen as duplicates.
    EXPECT_EQ(Api::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Api::TypeArgument<Derived1>()),
              Api::TypeArgument<Base1>());
    EXPECT_EQ(Api::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Api::TypeArgument<NeedA>()), nullptr);

    EXPECT_TRUE(Api::AttributeHelperEngine::CheckIsEditorScript(Api::TypeArgument<OrderedChild>()));
    EXPECT_FALSE(Api::AttributeHelperEngine::CheckIsEditorScript(Api::TypeArgument<TavixEngine::VortanBehaviour>()));
    EXPECT_FALSE(Api::AttributeHelperEngine::CheckIsEditorScript(nullptr));

    EXPECT_EQ(Api::AttributeHelperEngine::GetDefaultExecutionOrderFor(Api::TypeArgument<Ordered>()), -20);
    EXPECT_EQ(Api::AttributeHelperEngine::GetDefaultExecutionOrderFor(Api::TypeArgument<OrderedChild>()), -20) << "inherited";
    EXPECT_EQ(Api::AttributeHelperEngine::GetDefaultExecutionOrderFor(Api::TypeArgument<NeedA>()), 0);
    EXPECT_EQ(Raised([] { Api::AttributeHelperEngine::GetDefaultExecutionOrderFor(nullptr); }).rfind("System.NullReferenceException", 0),
              0u);
}

TEST(AttributeHelperEngineApi, AddingAComponentFollowsTheAnswers)
{
    {
        // Requirements are scripts the player already knows (made here by adding each once).
        ScriptGameObject known("Known");
        known->AddComponentOfType<NeedA>();
        known->AddComponentOfType<NeedB>();
    }
    ScriptGameObject go("Rules");
    // Derived1 names only NeedB. NeedA comes from Base1's table, so the checks below cover
    // inherited requirements too.
    Derived1* added = go->AddComponentOfType<Derived1>();
    ASSERT_NE(added, nullptr);
    EXPECT_NE(go->GetComponentOfType<NeedA>(), nullptr) << "requirements are added first";
    EXPECT_NE(go->GetComponentOfType<NeedB>(), nullptr);
    // Capturing starts after the successful add, so the counted lines belong to the refused one.
    LogCapture log;
    // No plain Base1 was added before: the Derived1 already there is what blocks it.
    EXPECT_EQ(go->AddComponentOfType<Base1>(), nullptr) << "one per game object";
    EXPECT_GE(log.Count(), 1u);
}

TEST(ScriptRuntimeReflection, TypeTestsAndAttributeInstances)
{
    System::Type* derived = Api::TypeArgument<Derived1>();
    System::Type* base = Api::TypeArgument<Base1>();
    EXPECT_TRUE(derived->IsSubclassOf(base));
    // A type is not a subclass of itself, so the test is strict.
    EXPECT_FALSE(base->IsSubclassOf(base));
    EXPECT_TRUE(base->IsAssignableFrom(derived));
    EXPECT_FALSE(derived->IsAssignableFrom(base));
    EXPECT_EQ(derived->get_BaseType(), base);
    EXPECT_EQ(derived->get_FullName()->ToUtf8(), "Game.Derived1");
    EXPECT_EQ(derived->get_Name()->ToUtf8(), "Derived1");

    // Without inheritance just the class's own NeedB entry is returned. Asking with true adds
    // Base1's and gives two.
    System::ArrayOf<System::Object*>* own = derived->GetCustomAttributes(Api::TypeArgument<TavixEngine::RequireComponent>(), false);
    ASSERT_EQ(own->Length(), 1);
    EXPECT_EQ(static_cast<TavixEngine::RequireComponent*>((*own)[0])->m_Type0, Api::TypeArgument<NeedB>());
    EXPECT_EQ(derived->GetCustomAttributes(Api::TypeArgument<TavixEngine::RequireComponent>(), true)->Length(), 2);
    // A null filter matches any attribute type, here one RequireComponent and one
    // DisallowMultipleComponent.
    EXPECT_EQ(derived->GetCustomAttributes(nullptr, false)->Length(), 2) << "every attribute of the class";
    auto* order = static_cast<TavixEngine::DefaultExecutionOrder*>(
        (*Api::TypeArgument<OrderedChild>()->GetCustomAttributes(Api::TypeArgument<TavixEngine::DefaultExecutionOrder>(), true))[0]);
    // The instance found through OrderedChild holds the constructor argument given in Ordered's
    // table.
    EXPECT_EQ(order->get_order(), -20);
}
