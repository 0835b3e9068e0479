/*
 * Supplies the fixture and curve builders for tests of the Animation component. SetUp makes the
 * clock, a two-level hierarchy and the component; a test then builds clips, hands them over with
 * AddClips and moves time on with Step, reading the result back from the child's transform. The
 * fixture owns the clips it makes and frees them after the component that uses them.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"

// A linear vector curve from a at time 0 to b at time length.
inline AnimationCurveVector3 LinearVectorCurve(const Vector3f& a, const Vector3f& b, float length)
{
    // length must not be zero. From 0 to 4 over 2 seconds the slope is 2 per second.
    const Vector3f slope = (b - a) * (1.0f / length);
    KeyframeT<Vector3f> keys[2] = {KeyframeT<Vector3f>(0.0f, a), KeyframeT<Vector3f>(length, b)};
    // Giving both ends the slope of the straight line between the keys makes a cubic curve run
    // exactly along that line, so tests can work out values by simple proportion.
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = slope;
    AnimationCurveVector3 curve;
    curve.Assign(keys, keys + 2);
    return curve;
}

// The float counterpart, with the same need for a non-zero length.
inline AnimationCurve LinearFloatCurve(float a, float b, float length)
{
    const float slope = (b - a) / length;
    KeyframeT<float> keys[2] = {KeyframeT<float>(0.0f, a), KeyframeT<float>(length, b)};
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = slope;
    AnimationCurve curve;
    curve.Assign(keys, keys + 2);
    return curve;
}

// A hierarchy "Root" > "Child" with an Animation on the root, a time manager in its slot, and clips made
// by the test; everything is destroyed afterwards.
class LegacyAnimationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        m_Root = CreateGameObjectWithTransform("Root");
        // Kept so that TearDown can tell whether the root still exists without touching a pointer
        // that may be stale.
        m_RootID = m_Root->GetInstanceID();
        m_Child = CreateGameObjectWithTransform("Child");
        m_Child->FindTransform()->SetParent(m_Root->FindTransform());
        m_Root->Activate();
        m_Child->Activate();
        m_Animation = static_cast<Animation*>(AddComponentUnchecked(m_Root, Animation::GetTypeStatic()->classID));
        ASSERT_NE(m_Animation, nullptr);
    }
    void TearDown() override
    {
        // A test may have destroyed the root itself. The lookup goes by ID and the pointer is only
        // compared, not followed.
        if (FindRegisteredObject(m_RootID) == m_Root)
            DestroyObjectChecked(m_Root, false);
        // The clips go after the root, whose Animation component still refers to them until it is
        // destroyed.
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
        // The slot is emptied before the manager is freed, so it does not keep a dangling pointer.
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Time);
    }

    AnimationClip* NewLegacyClip(const char* name, int wrapMode = 0)
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(wrapMode);
        m_Clips.push_back(clip);
        return clip;
    }
    // A clip moving "Child" (or path) from a to b over length seconds.
    AnimationClip* PositionClip(const char* name, const Vector3f& a, const Vector3f& b, float length, int wrapMode,
                                const char* path = "Child")
    {
        AnimationClip* clip = NewLegacyClip(name, wrapMode);
        Vector3Curve curve;
        curve.path = path;
        curve.curve = LinearVectorCurve(a, b, length);
        clip->GetPositionCurves().push_back(curve);
        // The curve was pushed straight into the clip's own list, so the clip has to be told that
        // its time range is out of date.
        clip->InvalidateRange();
        return clip;
    }
    void AddClips(std::initializer_list<AnimationClip*> clips)
    {
        for (AnimationClip* clip : clips)
            m_Animation->AddClip(clip);
        // Built once, after all the clips are in. GetState finds a clip's state only from here on.
        m_Animation->BuildAnimationStates();
    }
    // Sets the clock and runs one update of the component.
    void Step(double time)
    {
        // Clock and argument get the same time, and the clock goes first, so code that reads it
        // during the update agrees with the argument.
        m_Time->SetFrameTime(time);
        m_Animation->UpdateAnimation(time);
    }
    Vector3f ChildPosition() { return m_Child->FindTransform()->GetLocalPosition(); }

    TimeManager* m_Time = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    int32_t m_RootID = 0;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};
