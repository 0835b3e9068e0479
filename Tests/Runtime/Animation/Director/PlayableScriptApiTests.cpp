// The script playables against the real director: handles, their checks, inputs and weights, the
// lock flags, destruction and casts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Vortan/InternalCalls/PlayableBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Scripts/EngineApi/Playables.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/DirectorTestFixture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

namespace Director = TavixEngine::Experimental::Director;
using EngineApiTests::Raised;

namespace PlayableScriptApiTests
{
// A script node of its own; the engine sets its handle before the constructor.
class Custom : public Director::CustomAnimationPlayable
{
    VORTAN_CLASS(Custom, Director::CustomAnimationPlayable)
};
} // namespace PlayableScriptApiTests

VORTAN_CLASS_BEGIN(PlayableScriptApiTests::Custom, "TavixEngine.dll", "PlayableScriptApiTests", "Custom", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
// Raised gives the exception as type name, colon and message, and most uses of these constants
// compare the whole string, so a change of wording in a check fails the tests too.
constexpr const char* kUseCreate =
    "System.InvalidOperationException: This playable is invalid. To create a valid playable, please use the Create method for your playable type";
constexpr const char* kNullNode = "System.NullReferenceException: This playable is null. Call IsValid() on playables to verify that "
                                  "they are valid before calling methods on them.";
constexpr const char* kDeleted = "System.InvalidOperationException: This playable is invalid. It may have been deleted.";
constexpr const char* kArgumentUnfilled = "System.ArgumentException: The playable passed as an argument is invalid. To create a "
                                          "valid playable, please use the appropriate Create method";
constexpr const char* kArgumentDeleted =
    "System.InvalidOperationException: The playable passed as an argument is invalid. It may have been deleted.";

// Copies the node and the version as they are now. The copy does not follow the node, so once the
// node's version moves on the handle counts as deleted.
Director::Playable ScriptHandle(PlayableHandle handle)
{
    return Director::Playable{handle.node, handle.version};
}

// The null handle is a null node with the first version. A zero-filled handle also has a null node
// but version 0, and the checks answer the two with different errors, so the version has to be
// tested as well.
bool IsNullHandle(const Director::Playable& playable)
{
    return playable.m_Handle == nullptr && playable.m_Version == PlayableHandleNode::kFirstVersion;
}

// Supplies the handles the tests need: live mixers with empty inputs, the engine object behind a
// handle, and handles whose playable is already destroyed.
class PlayableScriptApi : public DirectorTest
{
protected:
    // A generic mixer with the given number of empty inputs, as a script handle.
    Director::Playable Mixer(int inputs = 0)
    {
        Playable* mixer = Own<Playable>(nullptr, nullptr, Playable::kKindGenericMixer);
        // Port -1 appends, so each pass adds one empty input. The tests below rely on such an
        // input starting at weight 1.
        for (int i = 0; i < inputs; ++i)
            mixer->ConnectInput(nullptr, -1);
        return ScriptHandle(Playable::GetHandle(mixer));
    }
    // Reads the node's target without looking at the version, so it is only for live handles; a
    // null handle would be dereferenced here.
    static Playable* Native(const Director::Playable& handle)
    {
        return static_cast<PlayableHandleNode*>(handle.m_Handle)->target;
    }
    // A handle whose node has moved on.
    Director::Playable Stale()
    {
        // The handle is taken before the destruction and returned unchanged, which leaves it one
        // version behind its node.
        Director::Playable playable = Mixer();
        m_Manager->DestroyPlayable(Native(playable));
        return playable;
    }
};
} // namespace

TEST_F(PlayableScriptApi, TheReceiverAndArgumentChecksRaiseInTheirOrder)
{
    const Director::Playable valid = Mixer();
    const Director::Playable stale = Stale();
    struct Case
    {
        const char* name;
        Director::Playable handle;
        const char* receiver;
        const char* argument;
    };
    // Each row gives the error expected when the handle is the one called on and when it is passed
    // as a source. Only the null node differs in kind: calling on it raises, but connecting it is
    // allowed and means an empty input.
    const Case cases[] = {
        {"default (zero-filled)", Director::Playable{}, kUseCreate, kArgumentUnfilled},
        {"null node, version 10", ScriptHandle(PlayableHandle::Null()), kNullNode, "nothing"},
        {"stale version", stale, kDeleted, kArgumentDeleted},
        {"valid", valid, "nothing", "nothing"},
    };
    for (const Case& c : cases)
    {
        Director::Playable handle = c.handle;
        EXPECT_EQ(Raised([&] { handle.get_time(); }), c.receiver) << c.name;
        // The weight calls' engine side is called inline by their stubs: the same checks.
        EXPECT_EQ(Raised([&] { handle.get_inputCount(); }), c.receiver) << c.name;
        EXPECT_EQ(Raised([&] { handle.GetInputWeight(0); }), c.receiver) << c.name;
        EXPECT_EQ(Raised([&] { Director::Playable::SetInputWeightFromIndexInternal(handle, 0, 0.5f); }), c.receiver) << c.name;
        // The target is valid in each case, so an exception from Connect can only be about the
        // source. In the last case source and target are the same playable; the test asks only
        // that nothing is raised, not that the connection is made.
        Director::Playable target = valid;
        EXPECT_EQ(Raised([&] { Director::Playable::Connect(handle, target, 0, -1); }), c.argument) << c.name;
    }
    // Where null is not allowed, the null node is an argument-null error naming the check.
    const std::string refused = Raised([] { CheckPlayableArgument(PlayableHandle::Null(), false); });
    // Only the type is compared, as the rest of the message is not fixed by this test.
    EXPECT_EQ(refused.rfind("System.ArgumentNullException: ", 0), 0u) << refused;
    // IsValid checks nothing and raises nothing.
    Director::Playable unfilled{};
    EXPECT_FALSE(unfilled.IsValid());
    Director::Playable deleted = stale;
    EXPECT_FALSE(deleted.IsValid());
}

// The rows set two faults against each other where the order matters: a stale handle with port -1
// gives the index error, so the sign is tested first, while the same handle with port 0 gives the
// deleted error.
TEST_F(PlayableScriptApi, AWeightWriteRaisesANegativePortBeforeTheHandleAndTheHandleBeforeTheBounds)
{
    const Director::Playable stale = Stale();
    const Director::Playable two = Mixer(2);
    struct Case
    {
        const char* name;
        Director::Playable handle;
        int32_t index;
        const char* raised;
    };
    const Case cases[] = {
        {"stale, negative", stale, -1, "System.IndexOutOfRangeException"},
        {"stale, in range", stale, 0, kDeleted},
        {"default, in range", Director::Playable{}, 0, kUseCreate},
        {"valid, past the inputs", two, 2, "System.IndexOutOfRangeException"},
        {"valid, in range", two, 1, "nothing"},
    };
    for (const Case& c : cases)
    {
        Director::Playable handle = c.handle;
        const std::string raised = Raised([&] { handle.SetInputWeight(c.index, 0.5f); });
        EXPECT_EQ(raised.rfind(c.raised, 0), 0u) << c.name << ": " << raised;
    }
    // The handles are copies that share one node, so the 0.5 written through the loop's last copy
    // is seen here. Input 0 still has its starting weight of 1.
    Director::Playable written = two;
    EXPECT_EQ(written.GetInputWeight(1), 0.5f);
    EXPECT_EQ(written.GetInputWeight(0), 1.0f);
}

TEST_F(PlayableScriptApi, SetInputsConnectsInOrderAndWeighsTheRest)
{
    Director::AnimationPlayable four{Mixer(4)};
    // Fewer sources than inputs: the count stays 4, ports 0 and 1 are connected at weight 1, and
    // ports 2 and 3 are left empty at weight 0.
    auto* two = System::ArrayOf<Director::Playable>::New(2);
    (*two)[0] = Mixer();
    (*two)[1] = Mixer();
    EXPECT_TRUE(four.SetInputs(two));
    ASSERT_EQ(four.get_inputCount(), 4);
    const std::vector<float> expected = {1.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four.handle.GetInputWeight(i), expected[size_t(i)]) << i;
    EXPECT_EQ(Native(four.GetInput(0)), Native((*two)[0]));
    EXPECT_EQ(Native(four.GetInput(1)), Native((*two)[1]));
    EXPECT_TRUE(IsNullHandle(four.GetInput(2)));

    // More sources than inputs: the playable grows from 4 to 6, and the two ports that had dropped
    // to weight 0 must come back to 1.
    auto* six = System::ArrayOf<Director::Playable>::New(6);
    for (Director::Playable& source : *six)
        source = Mixer();
    EXPECT_TRUE(four.SetInputs(six));
    ASSERT_EQ(four.get_inputCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Native(four.GetInput(i)), Native((*six)[i])) << i;
        EXPECT_EQ(four.handle.GetInputWeight(i), 1.0f) << i;
    }
    // The first two sources were let go by the second call.
    EXPECT_TRUE(IsNullHandle((*two)[0].GetOutput(0)));

    // The null array raises only after the old inputs have been disconnected, so the failed call
    // still changes the playable; a caller that catches the error has lost its six connections.
    EXPECT_EQ(Raised([&] { four.SetInputs(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
    EXPECT_TRUE(IsNullHandle(four.GetInput(0))) << "the inputs stay disconnected";
}

TEST_F(PlayableScriptApi, AddRemoveAndTheInputBounds)
{
    Director::AnimationPlayable three{Mixer()};
    // AddInput returns the port it used, which is the input count before the call: 0, 1, 2 and
    // then 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(three.AddInput(Mixer()), i);
    EXPECT_EQ(three.AddInput(Mixer()), 3);
    EXPECT_EQ(three.handle.GetInputs()->m_Length, 4);

    Director::AnimationPlayable none{Mixer()};
    EXPECT_TRUE(none.RemoveAllInputs());
    // With the second argument true, -1 is accepted as standing for any port, even on a playable
    // without inputs. Without it the same index is out of range.
    EXPECT_TRUE(none.handle.CheckInputBounds(-1, true));
    EXPECT_EQ(Raised([&] { none.handle.CheckInputBounds(-1); }).rfind("System.IndexOutOfRangeException", 0), 0u);
    // Four inputs have ports 0 to 3, so 4 is the first index past them and tests the edge of the
    // upper bound.
    const std::string past = Raised([&] { three.handle.SetInputWeight(4, 0.5f); });
    EXPECT_NE(past.find("Index 4"), std::string::npos) << past;
    EXPECT_NE(past.find("has 4 inputs"), std::string::npos) << past;

    // A source that would close a cycle is refused by the engine: AddInput raises.
    Director::AnimationPlayable child{three.GetInput(0)};
    EXPECT_EQ(Raised([&] { child.AddInput(three.handle); }).rfind("System.InvalidOperationException", 0), 0u);

    // Removing an input empties its port and does not move the later ones down: port 1 is null
    // afterwards although port 2 was connected.
    EXPECT_TRUE(three.RemoveInput(1));
    EXPECT_TRUE(IsNullHandle(three.GetInput(1)));
    EXPECT_TRUE(three.RemoveAllInputs());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsNullHandle(three.GetInput(i))) << i;
    // Ports outside the inputs answer the null handle and weight 0 without raising.
    EXPECT_TRUE(IsNullHandle(three.GetInput(-1)));
    EXPECT_TRUE(IsNullHandle(three.handle.GetOutput(5)));
    // Reading a weight is lenient where writing one is not: the read answers 0 for a bad port,
    // while SetInputWeight raises for it above.
    EXPECT_EQ(three.handle.GetInputWeight(-1), 0.0f);
    EXPECT_EQ(three.handle.GetInputWeight(99), 0.0f);
}

TEST_F(PlayableScriptApi, LockFlagsRefuseWithTheirErrors)
{
    Director::Playable locked = Mixer(1);
    Director::Playable source = Mixer();
    // The locks go on after Mixer has added its input, so the one empty port is there for the
    // refused calls to act on.
    Native(locked)->SetLockFlags(Playable::kLockInputs | Playable::kLockInputWeights | Playable::kLockDestroy);
    LogCapture log;
    // The call returns true although the weight is refused, so its result does not tell whether
    // the weight changed. The error log and the weight of 1 checked below do.
    EXPECT_TRUE(locked.SetInputWeight(0, 0.25f));
    EXPECT_FALSE(Director::Playable::Connect(source, locked, 0, -1));
    Director::Playable::Disconnect(locked, 0);
    locked.Destroy();
    EXPECT_EQ(log.CountContaining("Cannot change weights on playables where canSetWeights is false.", kLogTypeError), 1u);
    // Two errors, one from Connect and one from Disconnect: both count as changing the inputs.
    EXPECT_EQ(log.CountContaining("Cannot change inputs on playables where canChangeInputs is false.", kLogTypeError), 2u);
    EXPECT_EQ(log.CountContaining("Cannot destroy playables where canDestroy is false.", kLogTypeError), 1u);
    EXPECT_EQ(locked.get_inputCount(), 1);
    EXPECT_EQ(locked.GetInputWeight(0), 1.0f);
    EXPECT_TRUE(locked.IsValid());
}

TEST_F(PlayableScriptApi, CreateDestroyAndValidity)
{
    Director::GenericMixerPlayable mixer = Director::GenericMixerPlayable::Create();
    Director::Playable handle = mixer.GetHandle();
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(Native(handle)->GetKind(), Playable::kKindGenericMixer);
    handle.set_duration(2.5);
    EXPECT_EQ(handle.get_duration(), 2.5);
    handle.set_state(Director::PlayState::Paused);
    EXPECT_EQ(handle.get_state(), Director::PlayState::Paused);
    EXPECT_EQ(handle.get_outputCount(), 1);
    // Saved before Destroy, because the node stays readable afterwards and its version is expected
    // to have moved by exactly one. That step is what makes the old handles stale.
    const int version = handle.m_Version;
    mixer.Destroy();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(static_cast<PlayableHandleNode*>(handle.m_Handle)->version, version + 1);
    EXPECT_EQ(Raised([&] { handle.get_time(); }), kDeleted);
    // The mixer keeps its old handle after Destroy, so a second call reports a deleted playable
    // and not one that was never created.
    EXPECT_EQ(Raised([&] { mixer.Destroy(); }), kDeleted);
}

TEST_F(PlayableScriptApi, EqualityHashAndCasts)
{
    Director::Playable one = Mixer();
    Director::Playable same = one;
    Director::Playable other = Mixer();
    // Equals takes an object, so the handle is boxed as a copy; equality therefore has to come
    // from the node and version, not from the identity of the box.
    System::Object* boxedSame = VortanBox(Director::Playable::StaticClass(), &same);
    EXPECT_TRUE(one.Equals(boxedSame));
    EXPECT_EQ(one.GetHashCode(), same.GetHashCode());
    EXPECT_FALSE(one.Equals(VortanBox(Director::Playable::StaticClass(), &other)));
    EXPECT_FALSE(one.Equals(nullptr));
    // The hash is the low 32 bits of the node's address XOR the version: low bits 0x1000 with
    // version 10 give 0x100A.
    const auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(one.m_Handle));
    EXPECT_EQ(static_cast<uint32_t>(one.GetHashCode()), low ^ static_cast<uint32_t>(one.m_Version));

    // A custom node made by the engine: the handle is set before its constructor, which passes.
    Playable* custom = Own<Playable>(PlayableScriptApiTests::Custom::StaticClass(), nullptr, Playable::kKindAnimation);
    const PlayableHandle handle = Playable::GetHandle(custom);
    System::Type* type = ScriptingClassGetSystemType(PlayableScriptApiTests::Custom::StaticClass());
    const auto node = reinterpret_cast<intptr_t>(handle.node);
    System::Object* cast = nullptr;
    // The cast takes the node's address as an integer together with the version, so the version is
    // what tells a live handle from an outdated one.
    EXPECT_EQ(Raised([&] { cast = Director::Playables::CastToInternal(type, node, handle.version); }), "nothing");
    ASSERT_NE(cast, nullptr);
    auto* made = static_cast<PlayableScriptApiTests::Custom*>(cast);
    EXPECT_TRUE(Director::CustomAnimationPlayable::ToPlayable(made).IsValid());
    EXPECT_EQ(Director::Playables::CastToInternal(type, node, handle.version + 1), nullptr) << "a stale version is null";
    // Unrelated to the custom node only: this same type is the right one for the generic mixer
    // cast further down.
    System::Type* unrelated = ScriptingClassGetSystemType(Director::GenericMixerPlayable::StaticClass());
    EXPECT_EQ(Raised([&] { Director::Playables::CastToInternal(unrelated, node, handle.version); }),
              "System.InvalidCastException: Invalid cast between unrelated Playable types");
    // A zero node raises, whereas a version that does not match gives null without an error;
    // callers have to handle the two differently.
    EXPECT_EQ(Raised([&] { Director::Playables::CastToInternal(type, 0, handle.version); }), "System.NullReferenceException: (null)");
    EXPECT_EQ(Raised([] { Director::CustomAnimationPlayable::ToPlayable(nullptr); }).rfind("System.NullReferenceException", 0), 0u);

    // A typed handle comes back boxed with the handle in it.
    Director::GenericMixerPlayable mixer = Director::GenericMixerPlayable::Create();
    Director::Playable mixerHandle = mixer.GetHandle();
    System::Object* boxedMixer = Director::Playables::CastToInternal(
        unrelated, reinterpret_cast<intptr_t>(mixerHandle.m_Handle), mixerHandle.m_Version);
    ASSERT_NE(boxedMixer, nullptr);
    Director::Playable unboxed = VortanUnbox<Director::GenericMixerPlayable>(boxedMixer).GetHandle();
    EXPECT_TRUE(unboxed.IsValid());
    EXPECT_TRUE(unboxed.Equals(VortanBox(Director::Playable::StaticClass(), &mixerHandle)));
    // This mixer came from Create and not through the fixture's Own, so the test destroys it
    // itself.
    mixer.Destroy();

    // Made by the script runtime's own allocation, it has no valid handle: its constructor raises
    // with the class name in the message, three times over.
    const std::string refused = Raised([] { VortanNew<PlayableScriptApiTests::Custom>(); });
    ASSERT_EQ(refused.rfind("System.InvalidOperationException: ", 0), 0u) << refused;
    // Counts how often the class name occurs, restarting one character after each hit; the first
    // assertion has already fixed the exception type.
    size_t names = 0;
    for (size_t at = refused.find("PlayableScriptApiTests.Custom"); at != std::string::npos;
         at = refused.find("PlayableScriptApiTests.Custom", at + 1))
        ++names;
    EXPECT_EQ(names, 3u) << refused;
}

TEST(PlayableScriptClasses, TheAnimationCacheFindsTheDirectorClassesWithoutAMiss)
{
    // The capture has to start before the rebuild, since the lookups run there and a miss would be
    // logged at that moment.
    LogCapture log;
    RebuildScriptingClassCaches();
    const AnimationScriptingClasses& animation = GetAnimationScriptingClasses();
    EXPECT_EQ(animation.animationClipPlayable, Director::AnimationClipPlayable::StaticClass());
    EXPECT_EQ(animation.animationLayerMixerPlayable, Director::AnimationLayerMixerPlayable::StaticClass());
    EXPECT_EQ(animation.animationMixerPlayable, Director::AnimationMixerPlayable::StaticClass());
    EXPECT_EQ(animation.animationOffsetPlayable, Director::AnimationOffsetPlayable::StaticClass());
    EXPECT_EQ(animation.animationPlayable, Director::AnimationPlayable::StaticClass());
    EXPECT_EQ(animation.animatorControllerPlayable, Director::AnimatorControllerPlayable::StaticClass());
    EXPECT_EQ(animation.customAnimationPlayable, Director::CustomAnimationPlayable::StaticClass());
    // The generic mixer is held by the core cache, not the animation one, although its class is in
    // the same namespace as the others.
    EXPECT_EQ(GetCoreScriptingClasses().genericMixerPlayable, Director::GenericMixerPlayable::StaticClass());
    for (const char* name : {"AnimationClipPlayable", "AnimationLayerMixerPlayable", "AnimationMixerPlayable", "AnimationOffsetPlayable",
                             "AnimationPlayable", "AnimatorControllerPlayable", "CustomAnimationPlayable", "GenericMixerPlayable"})
        EXPECT_EQ(log.CountContaining(std::string("TavixEngine.Experimental.Director.") + name), 0u) << name;
}
