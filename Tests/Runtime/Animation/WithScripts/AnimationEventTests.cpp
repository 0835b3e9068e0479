/*
 * Tests how animation events turn into calls on a script: fired one at a time, then over a time
 * window of a clip, then by playing a state. A registered script class sits on the animated object
 * and writes a line into a shared list for each call, so the order of firing is checked by
 * comparing that list. The list outlives a test, so the fixture empties it before each one. The
 * playing tests step to 0 first; the argument of Step is a point in time, not an amount to add.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"

namespace AnimationEventTests
{
// Backed by int32_t, as the event hands over its intParameter: 1 arrives as Angry.
enum class Mood : int32_t
{
    Calm = 0,
    Angry = 1,
};

// A static inside the function is built on first use, and handlers and tests share the one list.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}
} // namespace AnimationEventTests

VORTAN_DECLARE_ENUM(AnimationEventTests::Mood)

namespace AnimationEventTests
{
// Notes every call with its argument; Reverse turns the firing state round, Halt stops it.
class Listener : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Listener, TavixEngine::VortanBehaviour)

public:
    void Step() { Heard().push_back("step"); }
    void Weigh(float value) { Heard().push_back("float " + std::to_string(value)); }
    void Count(int32_t value) { Heard().push_back("int " + std::to_string(value)); }
    void Say(System::String* text) { Heard().push_back("string " + std::string(ScriptingStringToUtf8(text).c_str())); }
    void Feel(Mood mood) { Heard().push_back("enum " + std::to_string(int(mood))); }
    void Take(TavixEngine::Object* object) { Heard().push_back(object == nullptr ? "object null" : "object"); }
    // Registered like the rest, so that the name is found and the refusal is due to the two
    // parameters.
    void Both(int32_t, int32_t) { Heard().push_back("both"); }
    void Guarded() { Heard().push_back((GetScriptCallbackGuard() & kDisallowImmediateDestroy) != 0 ? "guarded" : "open"); }
    void Reverse()
    {
        // Noted before the state is touched, so the call shows up in the list even when there is
        // no firing state to reverse.
        Heard().push_back("reverse");
        if (AnimationState* state = GetFiringAnimationState())
            state->SetSpeed(-state->GetSpeed());
    }
};
} // namespace AnimationEventTests

VORTAN_ENUM_BEGIN(AnimationEventTests::Mood, "TavixEngine.dll", "AnimationTests", "Mood", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Calm);
    VORTAN_ENUM_VALUE(Angry);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(AnimationEventTests::Listener, "TavixEngine.dll", "AnimationTests", "Listener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Step, kVortanMethodAttrPublic);
    VORTAN_METHOD(Weigh, kVortanMethodAttrPublic);
    VORTAN_METHOD(Count, kVortanMethodAttrPublic);
    VORTAN_METHOD(Say, kVortanMethodAttrPublic);
    VORTAN_METHOD(Feel, kVortanMethodAttrPublic);
    VORTAN_METHOD(Take, kVortanMethodAttrPublic);
    VORTAN_METHOD(Both, kVortanMethodAttrPublic);
    VORTAN_METHOD(Guarded, kVortanMethodAttrPublic);
    VORTAN_METHOD(Reverse, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using AnimationEventTests::Heard;
using AnimationEventTests::Listener;
using Strings = std::vector<std::string>;

namespace
{

class AnimationEvents : public LegacyAnimationTest
{
protected:
    // The base runs first because m_Root comes from it, and a failed assertion here keeps the test
    // body from running.
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        Heard().clear();
        m_Listener = static_cast<VortanBehaviour*>(
            AddComponentWithScriptClass(m_Root, ClassID::kVortanBehaviour, Listener::StaticClass(), nullptr));
        ASSERT_NE(m_Listener, nullptr);
    }
    static AnimationEvent Event(float time, const char* function)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        return event;
    }
    // A looping clip of length 1 on "Child" with the events.
    AnimationClip* EventClip(std::initializer_list<AnimationEvent> events, int wrapMode = kWrapModeLoop)
    {
        AnimationClip* clip = PositionClip("Events", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, wrapMode);
        for (const AnimationEvent& event : events)
            clip->GetEvents().push_back(event);
        // Comes after the events are added, so that no range worked out without them stays in use.
        clip->InvalidateRange();
        return clip;
    }

    // Checked for null and otherwise unused: events reach the script through m_Animation, and
    // results come back through Heard().
    VortanBehaviour* m_Listener = nullptr;
};

TEST_F(AnimationEvents, TheArgumentFollowsTheParameterType)
{
    AnimationEvent weigh = Event(0, "Weigh");
    weigh.floatParameter = 2.5f;
    AnimationEvent count = Event(0, "Count");
    count.intParameter = 7;
    AnimationEvent say = Event(0, "Say");
    say.data = "hello";
    AnimationEvent feel = Event(0, "Feel");
    feel.intParameter = 1;
    AnimationEvent takeMissing = Event(0, "Take");
    // An ID with no object behind it: the handler is still called, with null, and Fire still
    // returns true.
    takeMissing.objectReferenceParameter = 123456;
    AnimationEvent take = Event(0, "Take");
    take.objectReferenceParameter = m_Root->FindTransform()->GetInstanceID();
    for (const AnimationEvent* event : {&weigh, &count, &say, &feel, &takeMissing, &take})
        EXPECT_TRUE(AnimationEvent::Fire(*event, m_Animation, nullptr));
    EXPECT_EQ(Heard(), (Strings{"float 2.500000", "int 7", "string hello", "enum 1", "object null", "object"}));
}

TEST_F(AnimationEvents, ATwoParameterMethodIsNeverCalledAndLogsEachFiring)
{
    LogCapture log;
    const AnimationEvent both = Event(0, "Both");
    AnimationEvent::Fire(both, m_Animation, nullptr);
    AnimationEvent::Fire(both, m_Animation, nullptr);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(log.CountContaining("Failed to call AnimationEvent Both of class Listener.\nThe function must have either 0 or "
                                  "1 parameters"),
              2u);
}

TEST_F(AnimationEvents, HandlersRunGuardedAndNotOnInactiveObjects)
{
    AnimationEvent::Fire(Event(0, "Guarded"), m_Animation, nullptr);
    EXPECT_EQ(GetScriptCallbackGuard() & kDisallowImmediateDestroy, 0u) << "restored afterwards";
    m_Root->SetActive(false);
    EXPECT_FALSE(AnimationEvent::Fire(Event(0, "Step"), m_Animation, nullptr));
    EXPECT_EQ(Heard(), (Strings{"guarded"}));
}

TEST_F(AnimationEvents, FireAnimationEventsLoopsThroughTheWindow)
{
    AnimationClip* clip = EventClip({Event(0.25f, "Count"), Event(0.75f, "Step")});
    clip->GetEvents()[0].intParameter = 1;
    ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
    constant->m_StartTime = 0.0f;
    constant->m_StopTime = 1.0f;
    constant->m_LoopTime = true;
    // The window spans two lengths: from 0.5 the events lie at 0.75, 1.25, 1.75 and 2.25, so the
    // two handlers alternate, starting with Step.
    clip->FireAnimationEvents(m_Animation, false, 0.5f, 2.5f);
    EXPECT_EQ(Heard(), (Strings{"step", "int 1", "step", "int 1"}));

    // An event at exactly `to` fires forward, one at exactly `from` does not.
    Heard().clear();
    clip->FireAnimationEvents(m_Animation, false, 0.25f, 0.75f);
    EXPECT_EQ(Heard(), (Strings{"step"}));

    // A looping clip of length 0 makes one pass.
    Heard().clear();
    constant->m_StopTime = 0.0f;
    // With no length, the window of 5 cannot be split into rounds; both events fire once, in time
    // order, although 0.25 and 0.75 lie beyond the stop time.
    clip->FireAnimationEvents(m_Animation, false, 0.0f, 5.0f);
    EXPECT_EQ(Heard(), (Strings{"int 1", "step"}));

    Heard().clear();
    constant->m_StopTime = 1.0f;
    // The flag true runs the window backwards: from 0.8 down to 0.2 it meets 0.75 first, then
    // 0.25.
    clip->FireAnimationEvents(m_Animation, true, 0.8f, 0.2f);
    EXPECT_EQ(Heard(), (Strings{"step", "int 1"}));
}

TEST_F(AnimationEvents, ALoopFiresTheEventAtItsEndBeforeWrapping)
{
    AnimationClip* clip = EventClip({Event(0.0f, "Count"), Event(1.0f, "Step")});
    clip->GetEvents()[0].intParameter = 0;
    AddClips({clip});
    AnimationState* state = m_Animation->GetState("Events");
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    // This first step sets the starting point at 0. The event at 0 is held back until time moves,
    // and then fires with the step to 0.5 although it lies exactly at the start.
    Step(0.0);
    EXPECT_TRUE(Heard().empty()) << "a step of no time fires nothing";
    Step(0.5);
    EXPECT_EQ(Heard(), (Strings{"int 0"}));
    Heard().clear();
    // 0.5 to 1.2 crosses the end: the event at 1.0 belongs to the round that finishes, the one at
    // 0.0 to the next, so Step is heard before Count.
    Step(1.2);
    EXPECT_EQ(Heard(), (Strings{"step", "int 0"}));
}

TEST_F(AnimationEvents, PingPongFiresForwardToTheEndThenBack)
{
    AnimationClip* clip = EventClip({Event(0.8f, "Count"), Event(0.95f, "Weigh"), Event(1.0f, "Step")}, kWrapModePingPong);
    clip->GetEvents()[0].intParameter = 8;
    AddClips({clip});
    AnimationState* state = m_Animation->GetState("Events");
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    Step(0.0);
    Step(0.9);
    Heard().clear();
    // 1.1 folds back to 0.9, so 0.95 is passed twice and 0.8 is not reached. Weigh has no
    // parameter set, hence the 0.000000.
    Step(1.1);
    // After 0.9 up to 1 (the event at 1 once), then from 1 back down to 0.9.
    EXPECT_EQ(Heard(), (Strings{"float 0.000000", "step", "float 0.000000"}));
}

TEST_F(AnimationEvents, ReversingTheSpeedReseedsSoNoEventIsSkippedOrRepeated)
{
    AnimationClip* clip = EventClip({Event(0.2f, "Count"), Event(0.6f, "Step")}, kWrapModeClampForever);
    clip->GetEvents()[0].intParameter = 2;
    AddClips({clip});
    AnimationState* state = m_Animation->GetState("Events");
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    Step(0.0);
    Step(0.7);
    EXPECT_EQ(Heard(), (Strings{"int 2", "step"}));
    Heard().clear();
    // Both events have fired going forward; the backward run crosses 0.6 and ends exactly at 0.2,
    // and the end of a window counts, so both fire again.
    state->SetSpeed(-1.0f);
    Step(1.2); // back from 0.7 to 0.2
    EXPECT_EQ(Heard(), (Strings{"step", "int 2"}));
}

TEST_F(AnimationEvents, AHandlerTurningTheStateRoundPlaysOnFromItsEvent)
{
    AnimationClip* clip = EventClip({Event(0.2f, "Count"), Event(0.5f, "Reverse")}, kWrapModeClampForever);
    clip->GetEvents()[0].intParameter = 3;
    AddClips({clip});
    AnimationState* state = m_Animation->GetState("Events");
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    Step(0.0);
    Step(0.3);
    Heard().clear();
    Step(0.7); // reaches 0.5 and turns round there
    EXPECT_EQ(Heard(), (Strings{"reverse"}));
    // Without the handler the step would reach 0.7. The remaining 0.2 is given up instead of being
    // played backwards, so wrapped and unwrapped time both stand at 0.5.
    EXPECT_FLOAT_EQ(state->GetWrappedTime(), 0.5f);
    EXPECT_DOUBLE_EQ(state->GetTime(), 0.5);
    Heard().clear();
    Step(1.1); // back from 0.5 to 0.1: the event at 0.2 fires, the one at 0.5 does not again
    EXPECT_EQ(Heard(), (Strings{"int 3"}));
}
} // namespace
