/*
 * Runs ten engine controller playables beside the plain loop, built from the same machines and
 * blend values, and compares them after each frame. Both sides take one step of 1/60 s, then the
 * engine's memory and graph are read against the loop's runs and layer weights. State carries over
 * between frames on both sides, so one difference would spread, and a fatal failure therefore ends
 * the frame loop. A count of ended transitions guards against a run in which nothing switched.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Tests/Runtime/Animation/Director/PlainStateMachineLoop.h"

using namespace plain_state_machine;

namespace
{
// Every value the floor writes, against the engine's playable graph and memories, frame by frame:
// the floor is a floor of the engine's work only while its outputs are the engine's.
void ExpectSameOutputs(AnimatorControllerPlayable& playable, PlainControllers& plain, int index, int frame)
{
    const AnimatorControllerPlayable::Memory& memory = playable.GetMemory();
    for (int m = 0; m < kLayers; ++m)
    {
        SCOPED_TRACE(testing::Message() << "playable " << index << " machine " << m << " frame " << frame);
        // Runs lie flat, kLayers to a controller: machine 1 of playable 3 is at 3 * 2 + 1 = 7.
        MachineRun& run = plain.runs[size_t(index) * kLayers + size_t(m)];
        const StateMachineMemory& machine = *memory.controllerMemory->m_StateMachineMemory[uint32_t(m)].Get();
        // The discrete state is asserted, since times and weights are not comparable once the
        // sides are in different states. ASSERT leaves only this function, so the test's loops
        // check HasFatalFailure themselves.
        ASSERT_EQ(machine.m_CurrentStateIndex, uint32_t(run.current));
        ASSERT_EQ(machine.m_InTransition, run.inTransition);
        ASSERT_EQ(machine.m_CleanAfterTransition, run.clean);
        EXPECT_EQ(machine.m_CurrentStatePreviousTime, run.time[0]);
        EXPECT_EQ(machine.m_CurrentStateDuration, run.duration[0]);
        EXPECT_EQ(machine.m_CurrentStateSpeedModifier, run.speedModifier[0]);
        EXPECT_EQ(machine.m_TransitionTime, run.transitionTime);
        EXPECT_EQ(machine.m_TransitionIndex, run.transitionIndex);
        // The loop leaves next and time[1] at their last values when a transition ends, so they
        // are compared only while one runs.
        if (run.inTransition)
        {
            EXPECT_EQ(machine.m_NextStateIndex, uint32_t(run.next));
            EXPECT_EQ(machine.m_NextStatePreviousTime, run.time[1]);
        }
        EXPECT_EQ(machine.m_MotionSetAutoWeightArray[0], run.autoWeight);
        const StateMachineStepOutput& output = *memory.workspace->stateMachineOutputs[m];
        EXPECT_EQ(output.currentMessages, run.messages[0]);
        EXPECT_EQ(output.nextMessages, run.messages[1]);

        AnimationPlayable* mixer = memory.machines[size_t(m)].mixers[0];
        for (int port = 0; port < 2; ++port)
        {
            SCOPED_TRACE(testing::Message() << "port " << port);
            EXPECT_EQ(Playable::GetInputWeight(mixer, port), run.portWeights[port]);
            const Playable* stateMixer = mixer->GetInput(port);
            ASSERT_NE(stateMixer, nullptr);
            // Port resolves through atPort, which is swapped after a finished transition; indexing
            // mixers directly would then compare the wrong state.
            const StateMixer& plainMixer = run.Port(port);
            ASSERT_EQ(stateMixer->GetInputCount(), kClipInputs + 1);
            EXPECT_EQ(Playable::GetInputWeight(stateMixer, kClipInputs), plainMixer.poseWeight);
            for (int k = 0; k < kClipInputs; ++k)
            {
                SCOPED_TRACE(testing::Message() << "clip input " << k);
                const auto* clip = static_cast<AnimationClipPlayable*>(stateMixer->GetInput(k));
                const ClipInput& plainClip = plainMixer.clips[k];
                EXPECT_EQ(Playable::GetInputWeight(stateMixer, k), plainClip.weight);
                EXPECT_EQ(clip->GetMessageMask(), plainClip.messageMask);
                // The loop fills in the record only for inputs with weight; an unweighted one
                // keeps what an earlier state left there, so only its weight and mask are
                // compared.
                if (plainClip.weight == 0.0f)
                    continue;
                EXPECT_EQ(clip->GetSpeed(), plainClip.speed);
                EXPECT_EQ(clip->GetMirror(), plainClip.mirror);
                EXPECT_EQ(clip->GetCycleOffset(), plainClip.cycleOffset);
                const AnimationClipStateInfo& info = const_cast<AnimationClipPlayable*>(clip)->GetStateInfo();
                EXPECT_EQ(info.nameHash, plainClip.nameHash);
                EXPECT_EQ(info.pathHash, plainClip.pathHash);
                EXPECT_EQ(info.fullPathHash, plainClip.fullPathHash);
                EXPECT_EQ(info.tagHash, plainClip.tagHash);
                EXPECT_EQ(info.loop, plainClip.loop);
            }
        }
    }
    const AnimationLayerMixerPlayable* layerMixer = playable.GetLayerMixer();
    ASSERT_NE(layerMixer, nullptr);
    for (int l = 0; l < kLayers; ++l)
        EXPECT_EQ(Playable::GetInputWeight(layerMixer, l), plain.layerMixerWeights[size_t(index) * kLayers + size_t(l)]) << "layer " << l;
}
} // namespace

// Over enough frames that the machines above the switch value run through every state (each
// transition starting, running, ending and having its ports settled) while the others hold theirs.
TEST(PlainStateMachineLoop, WritesWhatTheEngineStepWritesOnTheBenchControllers)
{
    // Blend values are i / 10, so ten playables cover 0.0 to 0.9: 6 to 9 pass the 0.5 switch,
    // while 5 sits exactly on it and fails the strict comparison.
    constexpr int kPlayables = 10;
    constexpr int kFrames = 240;
    ControllerWorld world(kPlayables);
    PlainControllers plain(kPlayables);
    int transitionsSeen = 0;
    for (int frame = 0; frame < kFrames && !HasFatalFailure(); ++frame)
    {
        for (AnimatorControllerPlayable* playable : world.playables)
            playable->UpdateStateMachines(kFrameStep);
        plain.Frame();
        for (int i = 0; i < kPlayables && !HasFatalFailure(); ++i)
            ExpectSameOutputs(*world.playables[size_t(i)], plain, i, frame);
        // clean is set by the step that ends a transition and cleared at the start of the next, so
        // reading it once a frame counts each ended transition once.
        for (const MachineRun& run : plain.runs)
            transitionsSeen += run.clean ? 1 : 0;
    }
    // Transitions ended, or the comparison covered the held states only.
    EXPECT_GT(transitionsSeen, kPlayables);
}
