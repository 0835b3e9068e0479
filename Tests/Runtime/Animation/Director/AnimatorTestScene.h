#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/AddComponent.h"
#include "Tests/Runtime/Animation/AnimatedHierarchy.h"
#include "Tests/Runtime/Animation/Director/DirectorTestFixture.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

// One state playing clip 0.
inline state_machine_test::Machine IdleOnly()
{
    state_machine_test::Machine machine;
    machine.states = {state_machine_test::State{}};
    return machine;
}

// An animator on "Root" above "Cube", controllers of hand-built machines whose state i plays clip i,
// baked clips that move the cube's local position, and frames of the director run by hand on a clock
// that moves kStep per frame.
class AnimatorTest : public DirectorTest
{
protected:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kClipRate = 30.0f;
    static constexpr int kCubeX = 0;

    void SetUp() override
    {
        DirectorTest::SetUp();
        s_Now = 1.0;
        m_PreviousSource = SetTimeSinceStartupSource(&Now);
        m_Time->SetMaximumDeltaTime(10.0f);
        m_Time->ResetTime(true);
        m_Time->Update();
        m_Cube = m_Scene.Add("Cube", m_Scene.Root());
    }
    void TearDown() override
    {
        m_Scene.Destroy();
        DirectorTest::TearDown();
        for (AnimatorController* controller : m_Controllers)
            DestroyAndFreeObject(controller);
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
        SetTimeSinceStartupSource(m_PreviousSource);
    }

    // A clip of the cube's local position baked at kClipRate, one row (x, y, z) per frame.
    AnimationClip* PositionClip(const std::vector<gaitmor::math::float3>& frames, bool loop = true, const char* path = "Cube")
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        m_Clips.push_back(clip);
        ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
        clip->SetMuscleClipSize(sizeof(ClipMuscleConstant));
        gaitmor::memory::Allocator& allocator = clip->GetClipAllocator();
        DenseClip& dense = constant->m_Clip->m_DenseClip;
        constexpr size_t kCurves = 3;
        dense.m_CurveCount = kCurves;
        dense.m_FrameCount = int32_t(frames.size());
        dense.m_SampleRate = kClipRate;
        gaitmor::AllocateBlobArray(dense.m_SampleArray.m_Count, dense.m_SampleArray.m_Data, kCurves * frames.size(), allocator);
        for (size_t f = 0; f < frames.size(); ++f)
        {
            dense.m_SampleArray[f * kCurves + 0] = frames[f].x;
            dense.m_SampleArray[f * kCurves + 1] = frames[f].y;
            dense.m_SampleArray[f * kCurves + 2] = frames[f].z;
        }
        gaitmor::AllocateBlobArray(constant->m_ValueArrayDelta.m_Count, constant->m_ValueArrayDelta.m_Data, kCurves, allocator);
        constant->m_StopTime = float(frames.size() - 1) / kClipRate;
        constant->m_LoopTime = loop;
        GenericBinding binding;
        binding.path = TextHash(path);
        binding.attribute = kBoundCurvePosition;
        binding.classID = ClassID::kTransform;
        clip->GetBindingConstant().genericBindings.push_back(binding);
        return clip;
    }
    // The cube's x from 0 to distance and the motion's x from 0 to speed over one second: the fourth
    // curve is read as the root motion's x.
    AnimationClip* MotionClip(float distance, float speed)
    {
        AnimationClip* clip = MoveClip(distance);
        ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
        DenseClip& dense = constant->m_Clip->m_DenseClip;
        constexpr uint32_t kCurves = 4;
        const uint32_t frames = uint32_t(dense.m_FrameCount);
        std::vector<float> samples;
        for (uint32_t f = 0; f < frames; ++f)
        {
            for (uint32_t c = 0; c < 3; ++c)
                samples.push_back(dense.m_SampleArray[f * 3 + c]);
            samples.push_back(speed * float(f) / kClipRate);
        }
        gaitmor::memory::Allocator& allocator = clip->GetClipAllocator();
        dense.m_CurveCount = kCurves;
        gaitmor::AllocateBlobArray(dense.m_SampleArray.m_Count, dense.m_SampleArray.m_Data, samples.size(), allocator);
        std::copy(samples.begin(), samples.end(), dense.m_SampleArray.begin());
        gaitmor::AllocateBlobArray(constant->m_ValueArrayDelta.m_Count, constant->m_ValueArrayDelta.m_Data, kCurves, allocator);
        constexpr int kMotionXEntry = 0;
        constant->m_IndexArray[kMotionXEntry] = 3;
        return clip;
    }
    // x from 0 to distance over one second.
    AnimationClip* MoveClip(float distance)
    {
        std::vector<gaitmor::math::float3> frames;
        for (int f = 0; f <= int(kClipRate); ++f)
            frames.push_back(gaitmor::math::float3{distance * float(f) / kClipRate, 0.0f, 0.0f, 0.0f});
        return PositionClip(frames);
    }
    // One second at x.
    AnimationClip* StillClip(float x)
    {
        return PositionClip(std::vector<gaitmor::math::float3>(size_t(kClipRate) + 1, gaitmor::math::float3{x, 0.0f, 0.0f, 0.0f}));
    }

    AnimatorController* Controller(const std::vector<state_machine_test::Machine>& machines, const std::vector<state_machine_test::LayerSpec>& layers,
                                   const std::vector<AnimationClip*>& clips, const char* name = "Walker")
    {
        auto* controller = NewObject<AnimatorController>();
        m_Controllers.push_back(controller);
        controller->SetName(name);
        controller->SetControllerConstant(state_machine_test::BuildController(machines, layers, controller->GetControllerAllocator()), 0);
        for (AnimationClip* clip : clips)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        controller->OnAfterLoad(0);
        return controller;
    }

    Animator* AddAnimator(RuntimeAnimatorController* controller, GameObject* on = nullptr)
    {
        auto* animator = static_cast<Animator*>(AddComponent(on != nullptr ? on : m_Scene.RootObject(), Animator::GetTypeStatic()->classID, nullptr, nullptr));
        EXPECT_NE(animator, nullptr);
        if (animator != nullptr && controller != nullptr)
            animator->SetRuntimeAnimatorController(controller);
        return animator;
    }

    // One frame: the clock moves, the director advances its graphs and runs the animator's phases.
    void Frame(float step = kStep)
    {
        s_Now += double(step);
        m_Time->Update();
        m_Manager->PrepareFrames();
        for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
            m_Manager->ProcessPhase(phase);
    }
    float CubeX() { return m_Cube->GetLocalPosition().x; }

    AnimatedHierarchy m_Scene{"Root"};
    Transform* m_Cube = nullptr;
    std::vector<AnimatorController*> m_Controllers;
    std::vector<AnimationClip*> m_Clips;

private:
    static double Now() { return s_Now; }
    static inline double s_Now = 1.0;
    TimeSinceStartupSource m_PreviousSource = nullptr;
};
