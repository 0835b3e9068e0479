/*
 * Drives the Animation component through whole updates and checks the poses, weights and states
 * that come out, then tests curve binding, the curve hash and the network exchange of states. A
 * typical test builds clips with easily computed values, adds them, plays or enables states, steps
 * the clock and compares the child's position with a figure worked out by hand. The later tests
 * also call the animation manager, BindLegacyCurve, the state provider and a NetworkView directly,
 * where Step would hide the part under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/LegacyCurveBinding.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Platform/NetKit/BitStream.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/EventManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"

namespace
{
using LegacyAnimation = LegacyAnimationTest;

void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The clip covers 4 units in 2 seconds, so x is twice the wrapped time: 0.5 gives 1 and 1.5 gives
// 3.
TEST_F(LegacyAnimation, PlayingMovesTheChildEachUpdate)
{
    AddClips({PositionClip("Move", Vector3f(0, 0, 0), Vector3f(4, 0, 0), 2.0f, kWrapModeLoop)});
    AnimationState* state = m_Animation->GetState("Move");
    ASSERT_NE(state, nullptr);
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    EXPECT_TRUE(m_Animation->IsInManagerList());
    Step(0.0);
    ExpectVector(ChildPosition(), Vector3f(0, 0, 0));
    Step(0.5);
    ExpectVector(ChildPosition(), Vector3f(1, 0, 0));
    Step(2.5); // loops: wrapped time 0.5
    ExpectVector(ChildPosition(), Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(state->GetWrappedTime(), 0.5f);
    // The state's own time runs on unwrapped; only the wrapped time falls back into the clip's
    // range.
    EXPECT_DOUBLE_EQ(state->GetTime(), 2.5);
    // From here every half second of clock takes half a second off the state's time: 2.5 goes to
    // 2.0, which wraps to 0, and then to 1.5.
    state->SetSpeed(-1.0f);
    Step(3.0);
    EXPECT_FLOAT_EQ(state->GetWrappedTime(), 0.0f);
    Step(3.5); // backwards past the start: wraps to the end
    EXPECT_FLOAT_EQ(state->GetWrappedTime(), 1.5f);
    ExpectVector(ChildPosition(), Vector3f(3, 0, 0));
}

TEST_F(LegacyAnimation, PingPongRunsBackOnOddPasses)
{
    AddClips({PositionClip("Swing", Vector3f(0, 0, 0), Vector3f(0, 2, 0), 1.0f, kWrapModePingPong)});
    m_Animation->Play(*m_Animation->GetState("Swing"), Animation::kPlaySameLayer);
    Step(0.0);
    // A quarter second into the second pass, which runs backwards: the sample time is 2 - 1.25 =
    // 0.75, and 0.75 * 2 = 1.5.
    Step(1.25);
    ExpectVector(ChildPosition(), Vector3f(0, 1.5f, 0));
    // The third pass runs forwards again, half a second in: 0.5 * 2 = 1.
    Step(2.5);
    ExpectVector(ChildPosition(), Vector3f(0, 1.0f, 0));
}

TEST_F(LegacyAnimation, AOnceStateStopsAtItsEndAndHoldsTheFinalPose)
{
    AddClips({PositionClip("Jump", Vector3f(0, 0, 0), Vector3f(0, 0, 3), 1.0f, kWrapModeOnce)});
    AnimationState* state = m_Animation->GetState("Jump");
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    Step(0.0);
    Step(0.5);
    ExpectVector(ChildPosition(), Vector3f(0, 0, 1.5f));
    // Jumps over the end at 1.0. This one update must clamp the sample time, write the last pose
    // and stop the state; otherwise the child would be left at the 1.5 of the previous step.
    Step(1.4);
    EXPECT_FALSE(state->GetEnabled()) << "stopped in the update that passed the end";
    EXPECT_FLOAT_EQ(state->GetStopWrappedTime(), 1.0f);
    ExpectVector(ChildPosition(), Vector3f(0, 0, 3)); // sampled once more at the stop time
    // Stopping also resets weight and time, so the final pose has to be written without relying on
    // either.
    EXPECT_EQ(state->GetWeight(), 0.0f);
    EXPECT_EQ(state->GetTime(), 0.0);
}

// A single key gives the clip a range of length zero. Wrapping a time by that length would divide
// by zero, and the NaN would end up in the transform, so the wrapped time has to stay at 0.
TEST_F(LegacyAnimation, ClipsOfOneKeyCurvesLoopWithoutWritingNaN)
{
    AnimationClip* clip = NewLegacyClip("Pose", kWrapModeLoop);
    Vector3Curve curve;
    curve.path = "Child";
    KeyframeT<Vector3f> key(0.0f, Vector3f(1, 2, 3));
    // The address of one key and the address just past it form a range of one element.
    curve.curve.Assign(&key, &key + 1);
    clip->GetPositionCurves().push_back(curve);
    clip->InvalidateRange();
    AddClips({clip});
    for (int mode : {kWrapModeLoop, kWrapModePingPong})
    {
        AnimationState* state = m_Animation->GetState("Pose");
        state->SetWrapMode(mode);
        m_Animation->Play(*state, Animation::kPlaySameLayer);
        // The mode's number only serves as a start time. The wrapped time has to be 0 whatever the
        // clock says.
        Step(mode);
        Step(mode + 0.7);
        EXPECT_EQ(state->GetWrappedTime(), 0.0f);
        ExpectVector(ChildPosition(), Vector3f(1, 2, 3));
    }
}

TEST_F(LegacyAnimation, WeightsAreNormalisedByLayer)
{
    // Both curves are constant, so the result depends on the weights alone and not on the time
    // sampled.
    AnimationClip* a = PositionClip("A", Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, kWrapModeLoop);
    AnimationClip* b = PositionClip("B", Vector3f(8, 0, 0), Vector3f(8, 0, 0), 1.0f, kWrapModeLoop);
    AddClips({a, b});
    AnimationState* sa = m_Animation->GetState("A");
    AnimationState* sb = m_Animation->GetState("B");
    // One state at weight 0.3 applies in full.
    m_Animation->Play(*sb, Animation::kPlaySameLayer);
    // The layer's weights add up to 0.3 and are scaled up to 1. Unscaled, x would be 0.3 * 8 =
    // 2.4.
    sb->SetWeight(0.3f);
    Step(0.0);
    ExpectVector(ChildPosition(), Vector3f(8, 0, 0));

    // Layer 2 at 0.25 takes its share first; layer 1 at weight 1 gets the remaining 0.75.
    sa->SetLayer(1);
    sb->SetLayer(2);
    sa->SetEnabled(true);
    sa->SetWeight(1.0f);
    sb->SetWeight(0.25f);
    Step(0.1);
    // 0.25 * 8 from the upper layer plus 0.75 * 0 from the lower.
    ExpectVector(ChildPosition(), Vector3f(2, 0, 0));
    EXPECT_EQ(m_Animation->GetStates()[0], sb) << "higher layers sort first";
}

TEST_F(LegacyAnimation, AdditiveStatesAddTheirChangeSinceTheFirstKey)
{
    AnimationClip* base = PositionClip("Base", Vector3f(1, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    // The x of 5 is a decoy: it is the same in both keys, so it is no change since the first key
    // and must not reach the child.
    AnimationClip* bob = PositionClip("Bob", Vector3f(5, 0, 0), Vector3f(5, 2, 0), 1.0f, kWrapModeLoop);
    AddClips({base, bob});
    AnimationState* additive = m_Animation->GetState("Bob");
    // Blend mode 1 makes the state additive: it adds a weighted difference on top of the blend and
    // takes no share from the base state.
    additive->SetBlendMode(1);
    m_Animation->Play(*m_Animation->GetState("Base"), Animation::kPlayAllLayers);
    additive->SetLayer(1);
    additive->SetEnabled(true);
    additive->SetWeight(0.5f);
    Step(0.0);
    Step(0.5);
    // (1, 0, 0) from the blend, plus half of (5, 1, 0) - (5, 0, 0).
    ExpectVector(ChildPosition(), Vector3f(1, 0.5f, 0));
}

TEST_F(LegacyAnimation, MoreThanThirtyTwoStatesBlendCurveByCurve)
{
    // One more than thirty-two, the smallest count that the test's name covers.
    constexpr int kStates = 33;
    for (int i = 0; i < kStates; ++i)
    {
        const std::string name = "S" + std::to_string(i);
        // Clips are added one at a time because the list given to AddClips has its length fixed in
        // the source; the states are then built once after the loop.
        m_Animation->AddClip(PositionClip(name.c_str(), Vector3f(float(i), 0, 0), Vector3f(float(i), 0, 0), 1.0f, kWrapModeLoop));
    }
    m_Animation->BuildAnimationStates();
    ASSERT_EQ(m_Animation->GetStateCount(), kStates);
    for (AnimationState* state : m_Animation->GetStates())
    {
        // Enabled directly, since Play with kPlaySameLayer would stop the other states of the
        // layer.
        state->SetEnabled(true);
        state->SetWeight(1.0f);
    }
    Step(0.25);
    // Equal weights on one layer: the mean of 0 .. 32.
    ExpectVector(ChildPosition(), Vector3f(16, 0, 0));
}

TEST_F(LegacyAnimation, OppositeQuaternionsBlendWithoutCancelling)
{
    // A turn of 45 degrees about y.
    const Quaternionf q = NormalizeTransformRotation(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
    AnimationClip* clips[2];
    for (int i = 0; i < 2; ++i)
    {
        clips[i] = NewLegacyClip(i == 0 ? "Q" : "MinusQ", kWrapModeLoop);
        QuaternionCurve curve;
        curve.path = "Child";
        // The second clip holds the negated quaternion, which is the same rotation. Summed at 0.5
        // each without matching signs, the two would cancel to zero.
        const Quaternionf value = i == 0 ? q : q * -1.0f;
        KeyframeT<Quaternionf> keys[2] = {KeyframeT<Quaternionf>(0.0f, value), KeyframeT<Quaternionf>(1.0f, value)};
        // Equal keys with zero slopes hold the value constant over the whole clip.
        keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = Quaternionf(0, 0, 0, 0);
        curve.curve.Assign(keys, keys + 2);
        clips[i]->GetRotationCurves().push_back(curve);
        clips[i]->InvalidateRange();
    }
    AddClips({clips[0], clips[1]});
    for (AnimationState* state : m_Animation->GetStates())
    {
        state->SetEnabled(true);
        state->SetWeight(0.5f);
    }
    Step(0.2);
    const Quaternionf r = m_Child->FindTransform()->GetLocalRotation();
    // The absolute value accepts either sign of the result; 1 means the same rotation as q.
    EXPECT_NEAR(std::fabs(Dot(r, q)), 1.0f, 1e-4f);
}

TEST_F(LegacyAnimation, QueuedStatesStartWhenTheLayerRunsOut)
{
    AnimationClip* once = PositionClip("Once", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeOnce);
    AnimationClip* next = PositionClip("Next", Vector3f(5, 0, 0), Vector3f(6, 0, 0), 1.0f, kWrapModeOnce);
    AddClips({once, next});
    m_Animation->Play(*m_Animation->GetState("Once"), Animation::kPlaySameLayer);
    // Queueing returns a separate state, a clone of "Next" that waits disabled. The component
    // deletes it after it has played, so this pointer must not be used past that point.
    AnimationState* clone = m_Animation->QueueCrossFade(*m_Animation->GetState("Next"), Animation::kQueueAfterOthers, Animation::kPlaySameLayer, 0.0f);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), core::string("Next - Queued Clone"));
    EXPECT_FALSE(clone->GetEnabled());
    Step(0.0);
    Step(0.6);
    EXPECT_FALSE(clone->GetEnabled());
    Step(1.0); // the once state reaches its end: the clone starts in this update
    EXPECT_TRUE(clone->GetEnabled());
    Step(2.5); // the clone finishes and is deleted in the following update
    Step(2.6);
    // Looked up by name, because the clone has been deleted and its pointer is dangling.
    EXPECT_EQ(m_Animation->GetState("Next - Queued Clone"), nullptr);
    EXPECT_EQ(m_Animation->GetStates().size(), 2u);

    // Behind a looping state a queued state never starts.
    AnimationState* loop = m_Animation->GetState("Once");
    // The same state now loops, so its layer does not run out.
    loop->SetWrapMode(kWrapModeLoop);
    m_Animation->Play(*loop, Animation::kPlaySameLayer);
    AnimationState* waiting = m_Animation->QueueCrossFade(*m_Animation->GetState("Next"), Animation::kQueueAfterOthers, Animation::kPlaySameLayer, 0.0f);
    // Ten updates from 3.0 to 7.5, several times round a clip of one second, without a start.
    for (double t = 3.0; t < 8.0; t += 0.5)
        Step(t);
    EXPECT_FALSE(waiting->GetEnabled());
}

TEST_F(LegacyAnimation, PlayModeFourStopsEveryLayerAndModeZeroOnlyItsOwn)
{
    AnimationClip* a = PositionClip("A", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    AnimationClip* b = PositionClip("B", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    AddClips({a, b});
    AnimationState* sa = m_Animation->GetState("A");
    AnimationState* sb = m_Animation->GetState("B");
    // Puts B on a layer of its own, so that playing A with kPlaySameLayer has no reason to stop
    // it.
    sb->SetLayer(3);
    m_Animation->Play(*sb, Animation::kPlaySameLayer);
    m_Animation->Play(*sa, Animation::kPlaySameLayer);
    EXPECT_TRUE(sa->GetEnabled());
    EXPECT_TRUE(sb->GetEnabled()) << "another layer is left alone";
    m_Animation->Play(*sa, Animation::kPlayAllLayers);
    EXPECT_FALSE(sb->GetEnabled());
}

TEST_F(LegacyAnimation, PlayingAStateOfAnotherComponentIsRefused)
{
    AddClips({PositionClip("A", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop)});
    AnimationState foreign;
    // Uses a clip the component does know, so the refusal has to depend on the state object and
    // not on its clip.
    foreign.Init("Foreign", m_Clips[0], kWrapModeLoop, false, 0.0);
    LogCapture log;
    m_Animation->Play(foreign, Animation::kPlaySameLayer);
    EXPECT_EQ(log.CountContaining("The animation state Foreign could not be played"), 1u);
    EXPECT_EQ(m_Animation->QueueCrossFade(foreign, Animation::kQueueAfterOthers, Animation::kPlaySameLayer, 0.0f), nullptr);
    // The capture keeps counting, so 2 means one message from Play and one from QueueCrossFade.
    EXPECT_EQ(log.CountContaining("could not be played"), 2u);
}

TEST_F(LegacyAnimation, CrossFadeMovesWeightsOverTheFadeLength)
{
    AnimationClip* a = PositionClip("A", Vector3f(0, 0, 0), Vector3f(0, 0, 0), 4.0f, kWrapModeLoop);
    AnimationClip* b = PositionClip("B", Vector3f(4, 0, 0), Vector3f(4, 0, 0), 4.0f, kWrapModeLoop);
    AddClips({a, b});
    AnimationState* sa = m_Animation->GetState("A");
    AnimationState* sb = m_Animation->GetState("B");
    m_Animation->Play(*sa, Animation::kPlaySameLayer);
    Step(0.0);
    // The fade takes one second, so a quarter second later the weights are 0.25 and 0.75, and x is
    // 0.25 * 4 = 1.
    m_Animation->CrossFade(*sb, Animation::kPlaySameLayer, true, 1.0f);
    Step(0.25);
    EXPECT_NEAR(sb->GetWeight(), 0.25f, 1e-5f);
    EXPECT_NEAR(sa->GetWeight(), 0.75f, 1e-5f);
    ExpectVector(ChildPosition(), Vector3f(1, 0, 0));
    // Past the end of the fade. The incoming weight stops at 1 and does not go on to 1.5.
    Step(1.5);
    EXPECT_FALSE(sa->GetEnabled()) << "faded out and stopped";
    EXPECT_EQ(sb->GetWeight(), 1.0f);
}

TEST_F(LegacyAnimation, NonLegacyClipsAreSkippedWithAWarning)
{
    AnimationClip* modern = PositionClip("Modern", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    modern->SetLegacy(false);
    AnimationClip* legacy = PositionClip("Old", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    // Has to exist before AddClips, which is where the warning is raised.
    LogCapture log;
    AddClips({modern, legacy});
    EXPECT_EQ(log.CountContaining("The AnimationClip 'Modern' used by the Animation component", kLogTypeWarning), 1u);
    EXPECT_EQ(m_Animation->GetStateCount(), 1);
    EXPECT_NE(m_Animation->GetState("Old"), nullptr);
}

TEST_F(LegacyAnimation, DefaultClipPlaysOrReportsItsAbsence)
{
    AnimationClip* clip = PositionClip("Idle", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    AnimationClip* stray = PositionClip("Stray", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    // The first of three outcomes: no clip is set. Next comes a clip that is set but was not
    // added, which also logs a message, and last one that is set and added.
    EXPECT_FALSE(m_Animation->PlayDefaultClip(Animation::kPlaySameLayer)) << "no default clip";
    AddClips({clip});
    // The fixture made this clip, but it was not passed to AddClips, so the component has no state
    // for it.
    m_Animation->SetClip(stray);
    LogCapture log;
    EXPECT_FALSE(m_Animation->PlayDefaultClip(Animation::kPlaySameLayer));
    EXPECT_EQ(log.CountContaining("Default clip could not be found in attached animations list."), 1u);
    m_Animation->SetClip(clip);
    EXPECT_TRUE(m_Animation->PlayDefaultClip(Animation::kPlaySameLayer));
    EXPECT_TRUE(m_Animation->GetState("Idle")->GetEnabled());
}

TEST_F(LegacyAnimation, ComponentsWithoutStatesOrVisibleRenderersStayOutOfTheManager)
{
    // Building with no clips leaves no states, and a component with nothing to play does not join
    // the manager's list.
    m_Animation->BuildAnimationStates();
    EXPECT_EQ(m_Animation->GetStateCount(), 0);
    EXPECT_FALSE(m_Animation->IsInManagerList());

    AddClips({PositionClip("A", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop)});
    EXPECT_TRUE(m_Animation->IsInManagerList());
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_FALSE(m_Animation->IsVisible()) << "no renderer below the game object";
    EXPECT_FALSE(m_Animation->IsInManagerList());
    // Going by the checks, this type keeps the component in the list with no renderer in sight,
    // whatever its name suggests.
    m_Animation->SetCullingType(Animation::kCullAlways);
    EXPECT_TRUE(m_Animation->IsInManagerList());
    m_Animation->SetEnabled(false);
    EXPECT_FALSE(m_Animation->IsInManagerList());
}

TEST_F(LegacyAnimation, RendererVisibilityEventsDecideWhetherTheComponentIsUpdated)
{
    auto* renderer = static_cast<Renderer*>(AddComponentUnchecked(m_Child, 23));
    ASSERT_NE(renderer, nullptr);
    AddClips({PositionClip("A", Vector3f(0, 0, 0), Vector3f(4, 0, 0), 4.0f, kWrapModeLoop)});
    m_Animation->Play(*m_Animation->GetState("A"), Animation::kPlaySameLayer);
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    // The renderer sits on the child, so the list is gathered from the hierarchy below the
    // component and not just from its own object.
    ASSERT_EQ(m_Animation->GetCullingRenderers().size(), 1u);
    EXPECT_FALSE(m_Animation->IsInManagerList()) << "its renderer has not been seen";

    // Becoming visible joins the manager and updates at once.
    m_Time->SetFrameTime(1.0);
    GetEventManager().FireEvent(renderer, 0);
    EXPECT_TRUE(m_Animation->IsInManagerList());
    ExpectVector(ChildPosition(), Vector3f(1, 0, 0));
    // Event 1 is the counterpart of event 0: the renderer is no longer visible, and the component
    // leaves the list.
    GetEventManager().FireEvent(renderer, 1);
    EXPECT_FALSE(m_Animation->IsInManagerList());

    // The component holds pointers to its culling renderers, so a destroyed one must be dropped or
    // the next visibility check would follow a dangling pointer.
    DestroyObjectChecked(renderer, false);
    EXPECT_TRUE(m_Animation->GetCullingRenderers().empty()) << "a destroyed renderer leaves the list";
}

// The destructor runs on the deletion thread: everything shared with the main thread (the clips'
// user lists, the manager's list, the bound targets' listeners) is left before it.
TEST_F(LegacyAnimation, TheMainThreadCleanupLeavesTheClipsAndTheManager)
{
    AnimationClip* clip = PositionClip("A", Vector3f(0, 0, 0), Vector3f(4, 0, 0), 4.0f, kWrapModeLoop);
    AddClips({clip});
    m_Animation->Play(*m_Animation->GetState("A"), Animation::kPlaySameLayer);
    Step(0.5);
    // Checked beforehand, so that the empty lists after the cleanup show that something was really
    // undone.
    ASSERT_FALSE(clip->GetUsers().IsEmpty());
    ASSERT_TRUE(m_Animation->IsInManagerList());

    // Only the cleanup runs here and the component itself stays alive, so its lists can still be
    // read. TearDown destroys it later in the usual way.
    m_Animation->CleanupBeforeDestroy();
    EXPECT_TRUE(clip->GetUsers().IsEmpty());
    EXPECT_FALSE(m_Animation->IsInManagerList());
    EXPECT_TRUE(m_Animation->GetStates().empty());
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty());
}

TEST_F(LegacyAnimation, TheManagerRunsFixedListsOnlyInsideFixedSteps)
{
    AddClips({PositionClip("A", Vector3f(0, 0, 0), Vector3f(10, 0, 0), 10.0f, kWrapModeLoop)});
    // Moves the component from the manager's normal list to its fixed one.
    m_Animation->SetAnimatePhysics(true);
    m_Animation->Play(*m_Animation->GetState("A"), Animation::kPlaySameLayer);
    AnimationManager* manager = GetAnimationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->fixedList.Front(), m_Animation);
    EXPECT_TRUE(manager->normalList.IsEmpty());

    m_Time->SetFrameTime(1.0);
    // Calls the manager directly because it is what chooses between the lists; Step would update
    // the component whatever list it is in.
    UpdateAnimationManager(*manager);
    ExpectVector(ChildPosition(), Vector3f(0, 0, 0)); // the frame pass leaves fixed components alone
    m_Time->SetInsideFixedStep(true);
    // Inside a fixed step the fixed time counts and not the frame time: at 1 unit a second, x is 2
    // and not 1.
    m_Time->SetFixedStepTime(2.0);
    UpdateAnimationManager(*manager);
    m_Time->SetInsideFixedStep(false);
    ExpectVector(ChildPosition(), Vector3f(2, 0, 0));
}

TEST_F(LegacyAnimation, ACurveOnAMissingPathIsDroppedAndADestroyedTargetRebinds)
{
    AnimationClip* clip = PositionClip("A", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    Vector3Curve lost;
    lost.path = "Nobody/Here";
    lost.curve = LinearVectorCurve(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1.0f);
    // Added after PositionClip marked the range as out of date. The range is unaffected, as this
    // curve also runs from 0 to 1 second.
    clip->GetScaleCurves().push_back(lost);
    AddClips({clip});
    m_Animation->Play(*m_Animation->GetState("A"), Animation::kPlaySameLayer);
    Step(0.0);
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 1u) << "the missing path was compacted away";
    EXPECT_EQ(m_Animation->GetAnimatedTransforms().size(), 1u);
    // Position alone: the dropped scale curve must not leave its channel marked as animated.
    EXPECT_EQ(m_Animation->GetChannelMask(), uint32_t(kTransformPositionChanged));

    // m_Child dangles from here on, so this test must not use it or ChildPosition again. The bound
    // curve still targets the child until the next update rebinds.
    DestroyObjectChecked(m_Child, false);
    Step(0.5);
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty()) << "rebound before writing to the destroyed child";
}

TEST_F(LegacyAnimation, GameObjectActivityIsAnimated)
{
    AnimationClip* clip = NewLegacyClip("Blink", kWrapModeLoop);
    FloatCurve curve;
    curve.path = "Child";
    curve.attribute = "m_IsActive";
    curve.classID = 1;
    KeyframeT<float> keys[3] = {KeyframeT<float>(0.0f, 1.0f), KeyframeT<float>(0.5f, 0.0f), KeyframeT<float>(1.0f, 0.0f)};
    // Falls from 1 to 0 in half a second, a slope of -2.
    keys[0].outSlope = keys[1].inSlope = -2.0f;
    curve.curve.Assign(keys, keys + 3);
    clip->GetFloatCurves().push_back(curve);
    clip->InvalidateRange();
    AddClips({clip});
    m_Animation->Play(*m_Animation->GetState("Blink"), Animation::kPlaySameLayer);
    Step(0.0);
    EXPECT_TRUE(m_Child->IsActive());
    // On the stretch between the last two keys, which are both 0, so the object is switched off.
    Step(0.75);
    EXPECT_FALSE(m_Child->IsActive());
}

TEST_F(LegacyAnimation, MaterialAttributesBindByTheirSuffix)
{
    Tavix::Component* renderer = AddComponentUnchecked(m_Child, 23);
    ASSERT_NE(renderer, nullptr);
    // Expected parse of each attribute. A leading "[n]." picks the material, 0 without it; r or x
    // counts as component 0 and a as 3. For a texture, scale takes components 0 and 1 and offset 2
    // and 3, so "offset.y" is 3. An index that is too large, negative or not a number is refused,
    // as is a suffix that is unknown or has extra characters.
    struct Case
    {
        const char* attribute;
        bool binds;
        uint32_t kind;
        uint32_t component;
        intptr_t materialIndex;
    };
    const Case cases[] = {
        {"_Glossiness", true, AnimationBoundCurve::kMaterialFloat, 0, 0},
        {"[1]._Color.a", true, AnimationBoundCurve::kMaterialVectorComponent, 3, 1},
        {"_Color.r", true, AnimationBoundCurve::kMaterialVectorComponent, 0, 0},
        {"_Vec.y", true, AnimationBoundCurve::kMaterialVectorComponent, 1, 0},
        {"_MainTex.offset.y", true, AnimationBoundCurve::kMaterialScaleOffsetComponent, 3, 0},
        {"_MainTex.scale.x", true, AnimationBoundCurve::kMaterialScaleOffsetComponent, 0, 0},
        {"_MainTex.r2", false, 0, 0, 0},
        {"_MainTex.q", false, 0, 0, 0},
        {"[99999999999]._Color.a", false, 0, 0, 0},
        {"[-1]._Color.a", false, 0, 0, 0},
        {"[x]._Color.a", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        AnimationBoundCurve record;
        const bool bound = BindLegacyCurve(21, *m_Child->FindTransform(), c.attribute, record);
        ASSERT_EQ(bound, c.binds) << c.attribute;
        // A refused attribute gives no record to check.
        if (!bound)
            continue;
        EXPECT_EQ(record.kind & AnimationBoundCurve::kKindMask, c.kind) << c.attribute;
        // kind packs two numbers: the sort of target in its low bits and the component above
        // kComponentShift. "[1]._Color.a" holds kMaterialVectorComponent below and 3 above.
        EXPECT_EQ(record.kind >> AnimationBoundCurve::kComponentShift, c.component) << c.attribute;
        // For material curves this pointer field carries the material index as a plain integer, so
        // it must not be followed as an address.
        EXPECT_EQ(reinterpret_cast<intptr_t>(record.targetValue), c.materialIndex) << c.attribute;
        EXPECT_EQ(record.targetObject, renderer);
        // The renderer has no material at these indices: nothing is written, nothing breaks.
        SetBoundFloatValue(record, 0.5f);
    }
}

TEST_F(LegacyAnimation, TransformAttributesBindWhereTheCurveShapeFits)
{
    AnimationBoundCurve record;
    ASSERT_TRUE(BindLegacyCurve(4, *m_Child->FindTransform(), "m_LocalEuler", record));
    // The direct call accepts a transform channel by its name alone. Whether the curve's shape
    // fits is decided elsewhere, which the second half tests through the whole component.
    EXPECT_EQ(record.kind, uint32_t(AnimationBoundCurve::kLocalEuler));
    EXPECT_FALSE(BindLegacyCurve(4, *m_Child->FindTransform(), "m_NoSuchField", record));
    EXPECT_FALSE(BindLegacyCurve(1, *m_Child->FindTransform(), "m_Nothing", record));

    // A float curve that names a transform channel is not bound to it.
    AnimationClip* clip = NewLegacyClip("Odd", kWrapModeLoop);
    // One float cannot fill a position of three components, so the curve has to be dropped
    // although its path and attribute both exist.
    FloatCurve curve;
    curve.path = "Child";
    curve.attribute = "m_LocalPosition";
    curve.classID = 4;
    curve.curve = LinearFloatCurve(0.0f, 1.0f, 1.0f);
    clip->GetFloatCurves().push_back(curve);
    clip->InvalidateRange();
    AddClips({clip});
    m_Animation->Play(*m_Animation->GetState("Odd"), Animation::kPlaySameLayer);
    Step(0.0);
    Step(0.5);
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty());
}

TEST(LegacyCurveHash, IsTheElfHashOfPathAndAttributeWithFourMixedIn)
{
    // ELF hash of "a" is 0x61, of "b" 0x62: 0x61 ^ 4 ^ 0x62 = 7.
    EXPECT_EQ(LegacyCurveHash("a", "b"), 7u);
    // Equal texts cancel: 0 ^ 4 ^ 0 would be 4, and "a"/"e" gives 0x61 ^ 4 ^ 0x65 = 0, which becomes 2.
    EXPECT_EQ(LegacyCurveHash("a", "e"), 2u);
    // Both empty texts hash to 0, so only the mixed-in 4 remains.
    EXPECT_EQ(LegacyCurveHash("", ""), 4u);
}

TEST_F(LegacyAnimation, TheNetworkProviderWritesNoMoreRecordsThanStates)
{
    AddClips({PositionClip("A", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 4.0f, kWrapModeLoop)});
    m_Animation->Play(*m_Animation->GetState("A"), Animation::kPlaySameLayer);
    Step(0.0);
    Step(1.25);
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->GetStateCount(m_Animation), 1);
    // Room for three records while the component has one state, so a write past the state count
    // shows up.
    uint8_t records[3 * IAnimationStateNetworkProvider::kRecordBytes];
    // A fill pattern that marks the bytes nobody has written.
    std::memset(records, 0xAB, sizeof(records));
    provider->GetStates(m_Animation, records, 3);
    EXPECT_EQ(records[0], 1);
    float weight = 0.0f;
    float time = 0.0f;
    // Byte 0 of a record is the enabled flag, the weight starts at byte 4 and the time at byte 8.
    // Copying the bytes avoids reading a float through a byte pointer.
    std::memcpy(&weight, records + 4, 4);
    std::memcpy(&time, records + 8, 4);
    EXPECT_EQ(weight, 1.0f);
    EXPECT_EQ(time, 1.25f);
    EXPECT_EQ(records[IAnimationStateNetworkProvider::kRecordBytes], 0xAB) << "the second record is not written";

    const float newTime = 5.5f;
    std::memcpy(records + 8, &newTime, 4);
    records[0] = 0;
    // Again offers three records for one state. The last two still hold the fill pattern, and the
    // state must take its values from the first.
    provider->SetStates(m_Animation, records, 3);
    AnimationState* state = m_Animation->GetState("A");
    EXPECT_FALSE(state->GetEnabled());
    EXPECT_DOUBLE_EQ(state->GetTime(), 5.5);
    // 5.5 wrapped by the clip's 4 seconds is 1.5.
    EXPECT_FLOAT_EQ(state->GetWrappedTime(), 1.5f);
}
// A network view observing the animation packs each state's record and puts it back on receipt.
TEST_F(LegacyAnimation, ANetworkViewCarriesTheStatesRecords)
{
    AddClips({PositionClip("A", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 4.0f, kWrapModeLoop)});
    m_Animation->Play(*m_Animation->GetState("A"), Animation::kPlaySameLayer);
    Step(0.0);
    Step(1.25);
    auto* view = static_cast<NetworkView*>(AddComponentByName(m_Animation->GetGameObjectPtr(), "NetworkView", nullptr));
    view->SetObserved(m_Animation);
    view->SetStateSynchronization(StateSyncUnreliable);
    BitStream stream;
    view->Pack(stream, nullptr, nullptr, StateUpdateMessage);
    // The message header: timestamp marker, time, id, the compact unassigned view ID.
    constexpr size_t kHeaderBytes = 1 + 8 + 1 + 2;
    // Pack writes the header into the stream but Unpack starts at the body, so the 12 header bytes
    // are skipped by hand. A change to the header's layout has to be repeated in this sum.
    stream.IgnoreBytes(kHeaderBytes);
    AnimationState* state = m_Animation->GetState("A");
    // Moves the state away from what was packed, so the checks below pass only if Unpack really
    // writes the record back.
    state->SetEnabled(false);
    state->SetTime(3.0);
    view->Unpack(stream, NetworkMessageInfo(), StateUpdateMessage);
    EXPECT_TRUE(state->GetEnabled());
    EXPECT_NEAR(state->GetTime(), 1.25, 0.01);
}
} // namespace
