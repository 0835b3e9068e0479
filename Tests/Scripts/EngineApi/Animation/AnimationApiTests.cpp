/*
 * Exercises the animation script API against real engine components and against script records
 * built by hand. The fixture reaches the component's script object through Script, and the engine
 * builds animation states from the clips when a script asks for them. Clearing those states cuts
 * existing script objects off from the engine, which later calls must report. Event tests follow
 * an engine event into a script method and check the layout needed to copy it. The remaining tests
 * cover name hashes, marshalling of records to native code, the class cache and the copying of
 * clip records.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Scripts/EngineApi/Animation.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

namespace Api = TavixEngine;
using EngineApiTests::Raised;
using EngineApiTests::Text;

namespace AnimationApiTests
{
// Keeps the last event handed to it.
class EventListener : public Api::VortanBehaviour
{
    VORTAN_CLASS(EventListener, Api::VortanBehaviour)

public:
    // The engine finds this method by the event's function name, so the name must match both the
    // registration below and the event in the test.
    void Hear(Api::AnimationEvent* event) { s_Last = event; }

    // Being static, it outlives any one listener, so a test must clear it before playing anything.
    static inline Api::AnimationEvent* s_Last = nullptr;
};
} // namespace AnimationApiTests

VORTAN_CLASS_BEGIN(AnimationApiTests::EventListener, "TavixEngine.dll", "AnimationApiTests", "EventListener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Hear, kVortanMethodAttrPublic);
    VORTAN_STATIC_FIELD(s_Last, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

using AnimationApiTests::EventListener;

namespace
{
constexpr const char* kNullReference = "System.NullReferenceException: Object reference not set to an instance of an object";
constexpr const char* kOutOfBounds = "TavixEngine.TavixException: Animation State out of bounds!";

// The legacy component of the fixture driven through its script object.
class AnimationApi : public LegacyAnimationTest
{
protected:
    // The lookup goes through m_Animation, so this must not be called once that component has been
    // destroyed.
    Api::Animation* Script() { return static_cast<Api::Animation*>(GetScriptingObjectForNative(m_Animation)); }
    // Three clips moving "Child" along x; the component's states are built only when asked for.
    void AddThreeClips()
    {
        // The order of adding fixes the state indexes: Walk is 0, Run is 1 and Jump is 2.
        for (const char* name : {"Walk", "Run", "Jump"})
            m_Animation->AddClip(PositionClip(name, Vector3f(0, 0, 0), Vector3f(10, 0, 0), 2.0f, kWrapModeClampForever));
    }
    // Gives "(gone)" when the script object no longer has an engine state behind it.
    static std::string NameOf(System::Object* state)
    {
        AnimationState* native = AnimationState::FromScriptObject(static_cast<ScriptingObject*>(state));
        return native != nullptr ? native->GetName().c_str() : "(gone)";
    }
};
} // namespace

TEST_F(AnimationApi, TheEnumeratorStepsThroughTheStatesBuiltOnDemand)
{
    AddThreeClips();
    Api::Animation::Enumerator* states = Script()->GetEnumerator();
    // The enumerator starts before the first state, so MoveNext has to be called before the first
    // get_Current.
    EXPECT_EQ(states->m_CurrentIndex, -1);
    std::string seen;
    while (states->MoveNext())
        seen += NameOf(states->get_Current()) + " ";
    EXPECT_EQ(seen, "Walk Run Jump ");
    // After the last state the index rests at the count, 3, and another MoveNext still answers
    // false.
    EXPECT_EQ(states->m_CurrentIndex, 3);
    EXPECT_FALSE(states->MoveNext());
    states->Reset();
    ASSERT_TRUE(states->MoveNext());
    // One script object per state, kept by the state.
    EXPECT_EQ(states->get_Current(), Script()->GetStateAtIndex(0));
    EXPECT_EQ(Script()->StateByName(Text("Run")), Script()->GetStateAtIndex(1));

    // The enumerator reads the states through its owner and keeps no list of its own, so without
    // the owner it cannot move.
    states->m_Outer = nullptr;
    EXPECT_EQ(Raised([&] { states->MoveNext(); }), kNullReference);
    // For get_Current the test only asks that something is raised, not which exception it is.
    EXPECT_NE(Raised([&] { states->get_Current(); }), "nothing");
}

TEST_F(AnimationApi, IndexesOutsideTheStatesAndMissingNames)
{
    AddThreeClips();
    Api::Animation* animation = Script();
    EXPECT_EQ(animation->GetStateCount(), 3);
    // One below the first index, the first one past the end, and one far outside.
    for (int32_t index : {-1, 3, 1000})
        EXPECT_EQ(Raised([&] { animation->GetStateAtIndex(index); }), kOutOfBounds) << index;
    // Looking up by name answers null for an unknown or null name, unlike the index lookup, which
    // raises.
    EXPECT_EQ(animation->GetState(Text("Swim")), nullptr);
    EXPECT_EQ(animation->GetState(nullptr), nullptr);

    // A component without clips has no state at any index.
    m_Animation->GetClips().clear();
    m_Animation->ClearStates();
    EXPECT_EQ(animation->GetStateCount(), 0);
    EXPECT_EQ(Raised([&] { animation->GetStateAtIndex(0); }), kOutOfBounds);
}

TEST_F(AnimationApi, AStateWhoseEngineSideIsGoneRaisesGetRef)
{
    AddThreeClips();
    Api::AnimationState* walk = Script()->GetState(Text("Walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->get_length(), 2.0f);
    // This removes the engine states while the script object in walk stays alive, now with nothing
    // behind it.
    m_Animation->ClearStates();
    const std::string getRef = "System.NullReferenceException: GetRef";
    EXPECT_EQ(Raised([&] { walk->get_time(); }), getRef);
    EXPECT_EQ(Raised([&] { walk->set_time(1.0f); }), getRef);
    EXPECT_EQ(Raised([&] { walk->set_speed(1.0f); }), getRef);
    EXPECT_EQ(Raised([&] { walk->get_length(); }), getRef);
    // The rebuilt state has a script object of its own.
    Api::AnimationState* again = Script()->GetState(Text("Walk"));
    EXPECT_NE(again, walk);
    EXPECT_FLOAT_EQ(again->get_length(), 2.0f);

    m_Animation->ClearStates();
    // The script object is fetched before the root is destroyed, since Script needs the living
    // component to find it.
    Api::Animation* animation = Script();
    DestroyObjectChecked(m_Root, false);
    // The whole text is compared, so a destroyed component must raise with an empty message, not
    // with the GetRef text of a lost state.
    EXPECT_EQ(Raised([&] { animation->GetStateCount(); }), "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] { animation->Stop(); }), "System.NullReferenceException: ");
}

TEST_F(AnimationApi, SpeedAndTimeFromScriptMoveTheAnimatedTransform)
{
    // The clip moves x from 0 to 10 in 2 seconds, so x is five times the state's time.
    AnimationClip* move = PositionClip("Move", Vector3f(0, 0, 0), Vector3f(10, 0, 0), 2.0f, kWrapModeClampForever);
    m_Animation->SetClip(move);
    AddClips({move});
    Api::Animation* animation = Script();
    Step(0.0);
    ASSERT_TRUE(animation->PlayDefault());
    Api::AnimationState* state = animation->StateByName(Text("Move"));
    state->set_speed(2.0f);
    Step(0.5);
    // Half a second at speed 2 advances the state by 1 second, which puts x at 5.
    EXPECT_NEAR(state->get_time(), 1.0f, 1e-5f);
    EXPECT_NEAR(ChildPosition().x, 5.0f, 1e-4f);

    state->set_time(0.25f);
    // Step takes a point in time, not a duration. Repeating 0.5 lets no time pass, so the state
    // stays at the 0.25 just set and x is 0.25 * 5 = 1.25.
    Step(0.5);
    EXPECT_NEAR(state->get_time(), 0.25f, 1e-5f);
    EXPECT_NEAR(ChildPosition().x, 1.25f, 1e-4f);

    animation->Stop();
    EXPECT_FALSE(m_Animation->IsPlaying());
    // Play with the default mode starts the default clip again.
    EXPECT_TRUE(animation->Play(Api::PlayMode::StopSameLayer));
    EXPECT_TRUE(m_Animation->IsPlaying());
}

TEST_F(AnimationApi, ALegacyEventReachesAScriptWithItsFieldsAndState)
{
    auto* listener = static_cast<VortanBehaviour*>(
        AddComponentWithScriptClass(m_Root, ClassID::kVortanBehaviour, EventListener::StaticClass(), nullptr));
    ASSERT_NE(listener, nullptr);
    AnimationClip* clip = PositionClip("Wave", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeOnce);
    AnimationEvent event;
    // The event lies between the two steps below, 0 and 0.5, so the second step passes over it and
    // fires it.
    event.time = 0.25f;
    event.functionName = "Hear";
    event.data = "hello";
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    event.messageOptions = 1;
    // The engine event refers to the object by its instance ID, while the script receives the
    // matching script object.
    event.objectReferenceParameter = m_Child->GetInstanceID();
    clip->GetEvents().push_back(event);
    clip->InvalidateRange();
    AddClips({clip});
    AnimationState* wave = m_Animation->GetState("Wave");
    // Clears what an earlier run may have left, so that a non-null value later proves this event
    // arrived.
    EventListener::s_Last = nullptr;
    m_Animation->Play(*wave, ::Animation::kPlaySameLayer);
    Step(0.0);
    Step(0.5);

    Api::AnimationEvent* heard = EventListener::s_Last;
    ASSERT_NE(heard, nullptr);
    EXPECT_FLOAT_EQ(heard->get_time(), 0.25f);
    EXPECT_EQ(heard->get_functionName()->ToUtf8(), "Hear");
    EXPECT_EQ(heard->get_stringParameter()->ToUtf8(), "hello");
    EXPECT_FLOAT_EQ(heard->get_floatParameter(), 1.5f);
    EXPECT_EQ(heard->get_intParameter(), 7);
    EXPECT_EQ(heard->get_messageOptions(), 1);
    EXPECT_EQ(heard->get_objectReferenceParameter(), GetScriptingObjectForNative(m_Child));
    EXPECT_TRUE(heard->get_isFiredByLegacy());
    EXPECT_FALSE(heard->get_isFiredByAnimator());
    // Capturing starts only now, so the count covers the getter and nothing logged during
    // playback.
    LogCapture log;
    EXPECT_EQ(heard->get_animationState(), Script()->GetState(Text("Wave")));
    EXPECT_EQ(log.Count(), 0u) << "the legacy source reads its state quietly";
}

TEST(AnimationEventApi, ANewEventHasItsDefaultsAndTheWrongSourceGettersLogAndReturn)
{
    auto* event = VortanNew<Api::AnimationEvent>();
    EXPECT_FLOAT_EQ(event->get_time(), 0.0f);
    EXPECT_EQ(event->get_functionName()->Length(), 0);
    EXPECT_EQ(event->get_stringParameter()->Length(), 0);
    EXPECT_EQ(event->get_objectReferenceParameter(), nullptr);
    EXPECT_EQ(event->get_intParameter(), 0);
    EXPECT_FALSE(event->get_isFiredByLegacy());
    EXPECT_FALSE(event->get_isFiredByAnimator());

    // The records are filled although the event has no source, to show that the getters below log
    // an error and still return what is stored.
    event->m_AnimatorStateInfo.m_NameHash = 11;
    event->m_AnimatorClipInfo.m_Weight = 0.5f;
    LogCapture log;
    EXPECT_EQ(event->get_animationState(), nullptr);
    EXPECT_EQ(event->get_animatorStateInfo().m_NameHash, 11);
    EXPECT_FLOAT_EQ(event->get_animatorClipInfo().m_Weight, 0.5f);
    // One error for each of the three getters called above.
    EXPECT_EQ(log.CountContaining("AnimationEvent.", kLogTypeError), 3u);

    // The animator's events read their records quietly and their state with an error.
    event->m_Source = Api::AnimationEvent::kFiredByAnimator;
    // The three earlier errors are dropped so that the next count starts from zero.
    log.Clear();
    event->get_animatorStateInfo();
    event->get_animatorClipInfo();
    EXPECT_EQ(log.Count(), 0u);
    event->get_animationState();
    EXPECT_EQ(log.CountContaining("AnimationEvent.animationState", kLogTypeError), 1u);

    // The obsolete pair is the string parameter.
    event->set_data(Text("old"));
    EXPECT_EQ(event->get_stringParameter()->ToUtf8(), "old");
}

TEST(AnimationEventApi, HashLayoutAndRefusedMarshalling)
{
    auto* a = VortanNew<Api::AnimationEvent>();
    auto* b = VortanNew<Api::AnimationEvent>();
    a->set_functionName(Text("Step"));
    b->set_functionName(Text("Step"));
    a->set_time(0.5f);
    b->set_time(0.5f);
    // Two separate events with equal contents must hash alike; one changed time is enough to tell
    // them apart.
    EXPECT_EQ(a->GetHash(), b->GetHash());
    b->set_time(0.75f);
    EXPECT_NE(a->GetHash(), b->GetHash());
    // The hash reads the function name, so a null name raises where an empty one would not.
    a->set_functionName(nullptr);
    EXPECT_EQ(Raised([&] { a->GetHash(); }), kNullReference);

    // The engine's one copy of 100 bytes needs these offsets.
    struct Offset
    {
        const char* field;
        int32_t offset;
    };
    // The copied block runs from m_Time at 16 to the end of m_AnimatorClipInfo, 108 + 8 = 116,
    // which makes 100 bytes. References take 8 bytes each, so m_Time is followed by 4 bytes of
    // padding. Moving, adding or resizing a field shifts the offsets after it and breaks the copy.
    const Offset offsets[] = {{"m_Time", 16},           {"m_FunctionName", 24}, {"m_StringParameter", 32},
                              {"m_ObjectReferenceParameter", 40}, {"m_FloatParameter", 48}, {"m_IntParameter", 52},
                              {"m_MessageOptions", 56}, {"m_Source", 60},       {"m_StateSender", 64},
                              {"m_AnimatorStateInfo", 72}, {"m_AnimatorClipInfo", 108}};
    for (const Offset& expected : offsets)
    {
        ScriptingField* field = ScriptingClassGetFieldByName(Api::AnimationEvent::StaticClass(), expected.field);
        ASSERT_NE(field, nullptr) << expected.field;
        EXPECT_EQ(ScriptingFieldGetOffset(field), expected.offset) << expected.field;
    }

    // The callback counts its own calls. Zero shows that the refusal comes before any native code
    // would see a record.
    int calls = 0;
    EXPECT_EQ(Raised([&] { VortanMarshalCall(b, [](void*, void* context) { ++*static_cast<int*>(context); }, &calls); }),
              "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'm_StateSender' of type "
              "'AnimationEvent': Reference type field marshaling is not supported.");
    EXPECT_EQ(calls, 0);
}

TEST(AnimatorRecordApi, NamesAndTagsCompareByTheAnimatorHash)
{
    // The standard CRC-32 check value, and 0 for no text.
    EXPECT_EQ(static_cast<uint32_t>(Api::AnimatorNameHash(Text("123456789"))), 0xCBF43926u);
    EXPECT_EQ(Api::AnimatorNameHash(Text("")), 0);
    EXPECT_EQ(Api::AnimatorNameHash(nullptr), 0);

    // "Idle" and "Base.Idle" are hashed as whole strings, so the short name and the full path give
    // unrelated numbers.
    const int32_t idle = Api::AnimatorNameHash(Text("Idle"));
    const int32_t path = Api::AnimatorNameHash(Text("Base.Idle"));
    const int32_t tag = Api::AnimatorNameHash(Text("Calm"));
    struct StateCase
    {
        int32_t full, name, pathHash;
        bool isIdle;
    };
    // A match in any one of the three hashes is enough. In the last case all three hold the full
    // path, and the short name does not match.
    const StateCase states[] = {{idle, 0, 0, true}, {0, idle, 0, true}, {0, 0, idle, true}, {path, path, path, false}};
    for (const StateCase& c : states)
    {
        Api::AnimatorStateInfo info{};
        info.m_FullPathHash = c.full;
        info.m_NameHash = c.name;
        info.m_PathHash = c.pathHash;
        info.m_TagHash = tag;
        EXPECT_EQ(info.IsName(Text("Idle")), c.isIdle) << c.full << " " << c.name << " " << c.pathHash;
        EXPECT_TRUE(info.IsTag(Text("Calm")));
        EXPECT_FALSE(info.IsTag(Text("Idle")));
    }
    Api::AnimatorStateInfo looping{};
    // Any non-zero value counts as looping, negative ones included.
    for (int32_t loop : {0, 1, -1, 2})
    {
        looping.m_Loop = loop;
        EXPECT_EQ(looping.get_loop(), loop != 0) << loop;
    }

    Api::AnimatorTransitionInfo transition{};
    transition.m_NameHash = idle;
    transition.m_UserNameHash = tag;
    EXPECT_TRUE(transition.IsName(Text("Idle")));
    EXPECT_TRUE(transition.IsUserName(Text("Calm")));
    // With the name hash gone, only the full path can match: "Base.Idle" is accepted and "Idle" is
    // not.
    transition.m_NameHash = 0;
    transition.m_FullPathHash = path;
    EXPECT_FALSE(transition.IsName(Text("Idle")));
    EXPECT_TRUE(transition.IsName(Text("Base.Idle")));
}

TEST(AnimatorRecordApi, TransitionTypesAndTheWidenedAnyStateFlag)
{
    struct TypeCase
    {
        int32_t type;
        bool entry, exit;
    };
    // The type is read as bits: 2 marks an entry, 4 an exit and 6 both. The value 1 sets neither,
    // so an unrelated bit must not be mistaken for one of them.
    for (const TypeCase& c : {TypeCase{0, false, false}, TypeCase{2, true, false}, TypeCase{4, false, true},
                              TypeCase{6, true, true}, TypeCase{1, false, false}})
    {
        Api::AnimatorTransitionInfo info{};
        info.m_TransitionType = c.type;
        EXPECT_EQ(info.get_entry(), c.entry) << c.type;
        EXPECT_EQ(info.get_exit(), c.exit) << c.type;
    }

    // Native code sees a 32-bit 0 or 1 and may answer any non-zero value for true.
    Api::AnimatorTransitionInfo info{};
    // Each field gets a value of its own, so two fields swapped in the conversion would be
    // noticed.
    info.m_FullPathHash = 1;
    info.m_UserNameHash = 2;
    info.m_NameHash = 3;
    info.m_NormalizedTime = 0.5f;
    info.m_AnyState = true;
    info.m_TransitionType = 6;
    // The record is boxed so that the values written by native code have an object to return to.
    System::Object* boxed = VortanBoxValue(info);
    Api::AnimatorTransitionInfoNative seen{};
    // The callback first copies the record as it arrived into seen, then changes it. The copy
    // therefore shows the conversion to native form, and the boxed object shows the conversion
    // back.
    VortanMarshalCall(boxed, [](void* record, void* context) {
        auto* native = static_cast<Api::AnimatorTransitionInfoNative*>(record);
        *static_cast<Api::AnimatorTransitionInfoNative*>(context) = *native;
        // A true flag need not be 1 on the way back: 7 must also be read as true.
        native->anyState = 7;
        native->nameHash = 9;
    }, &seen);
    EXPECT_EQ(seen.fullPathHash, 1);
    EXPECT_EQ(seen.userNameHash, 2);
    EXPECT_EQ(seen.nameHash, 3);
    EXPECT_FLOAT_EQ(seen.normalizedTime, 0.5f);
    EXPECT_EQ(seen.anyState, 1);
    EXPECT_EQ(seen.transitionType, 6);
    // A reference into the boxed object, not to info, which still holds the original values.
    auto& back = *static_cast<Api::AnimatorTransitionInfo*>(VortanApiObjectUnbox(boxed));
    EXPECT_TRUE(back.get_anyState());
    EXPECT_EQ(back.m_NameHash, 9);
    // Six fields of 4 bytes each, with the flag widened to 32 bits.
    EXPECT_EQ(VortanMarshalFunctionsOf(Api::AnimatorTransitionInfo::StaticClass())->nativeSize, 24);
}

TEST(AnimationApiClasses, TheAnimationCacheAndStateMachineMessagesUseTheScriptClasses)
{
    // Capturing begins before the rebuild, so that messages about classes not found are counted
    // below.
    LogCapture log;
    RebuildScriptingClassCaches();
    const AnimationScriptingClasses& animation = GetAnimationScriptingClasses();
    EXPECT_EQ(animation.animationEvent, Api::AnimationEvent::StaticClass());
    EXPECT_EQ(animation.animationState, Api::AnimationState::StaticClass());
    EXPECT_EQ(animation.animatorStateInfo, Api::AnimatorStateInfo::StaticClass());
    EXPECT_EQ(animation.animatorTransitionInfo, Api::AnimatorTransitionInfo::StaticClass());
    EXPECT_EQ(animation.animatorClipInfo, Api::AnimatorClipInfo::StaticClass());
    for (const char* name : {"AnimationEvent", "AnimationState", "AnimatorStateInfo", "AnimatorTransitionInfo", "AnimatorClipInfo"})
        EXPECT_EQ(log.CountContaining(std::string("[TavixEngine.dll]TavixEngine.") + name), 0u) << name;

    // The method is looked up with its three parameters. Parameter indexes start at 0, so index 1
    // is the second one, the state record.
    ScriptingMethod* enter = VortanApiClassGetMethodFromName(Api::StateMachineBehaviour::StaticClass(), "OnStateEnter", 3);
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetParamType(enter, 1)), Api::AnimatorStateInfo::StaticClass());
}

TEST(AnimatorClipInfoCopy, KeepsOnlyTheIdOfALiveClip)
{
    ::AnimationClip* clip = NewObject<::AnimationClip>();
    ::AnimationClip* gone = NewObject<::AnimationClip>();
    // The ID is read while the clip still exists, because it is needed after the clip has been
    // freed.
    const int32_t goneID = gone->GetInstanceID();
    DestroyAndFreeObject(gone);
    ::AnimatorController* notAClip = NewObject<::AnimatorController>();
    // A living clip keeps its ID. A destroyed clip, a living object of another type and the ID 0
    // all end as 0.
    const struct
    {
        int32_t id;
        int32_t expected;
    } cases[] = {{clip->GetInstanceID(), clip->GetInstanceID()}, {goneID, 0}, {notAClip->GetInstanceID(), 0}, {0, 0}};
    for (const auto& c : cases)
    {
        // The destination starts with an ID of 77, which no case expects by design, so a copy that
        // leaves the field untouched would fail the cases that want 0.
        Api::AnimatorClipInfo destination{77, 0.0f};
        Api::CopyAnimatorClipInfo(Api::AnimatorClipInfo{c.id, 0.75f}, destination);
        EXPECT_EQ(destination.m_ClipInstanceID, c.expected) << c.id;
        // The weight is copied even when the clip's ID is replaced by 0.
        EXPECT_EQ(destination.m_Weight, 0.75f);
    }
    DestroyAndFreeObject(notAClip);
    DestroyAndFreeObject(clip);
}
