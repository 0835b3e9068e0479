/*
 * Holds one pose buffer, which ResetPoses fills when a capture was requested and Evaluate copies
 * to its output. AllocateMemory has to create the buffer first; without it Evaluate writes an
 * empty pose and a capture stores nothing.
 */
#include "Runtime/Animation/AnimationPosePlayable.h"

#include "Runtime/Vortan/ScriptingClassCaches.h"

using namespace gaitmor;

AnimationPosePlayable::~AnimationPosePlayable()
{
    FreeEvaluationMemory();
}

bool AnimationPosePlayable::IsScriptClass(ScriptingClass* klass) const
{
    return klass != nullptr && klass == GetAnimationScriptingClasses().animationPlayable;
}

void AnimationPosePlayable::FreeEvaluationMemory()
{
    if (m_Pose != nullptr)
        DestroyAnimationPoseBuffer(m_Pose, m_Allocator);
    // Cleared so that a second call does not free the buffer twice and Evaluate falls back to the
    // empty pose.
    m_Pose = nullptr;
}

void AnimationPosePlayable::AllocateMemory(const AnimationPlayableContext& context)
{
    if (m_MemoryAllocated != 0)
        return;
    if (context.valueConstant != nullptr)
        m_Pose = CreateAnimationPoseBuffer(*context.valueConstant, context.NeedsMotion(), context.IsHuman(), context.HasOneHumanPose(),
                                           m_Allocator);
    m_MemoryAllocated = 1;
}

void AnimationPosePlayable::Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output)
{
    if (m_Pose == nullptr)
    {
        WriteEmptyPose(context, output);
        return;
    }
    CopyEvalOutput(*m_Pose, *output.pose, context.NeedsMotion(), context.IsHuman(), input.humanMask);
}

void AnimationPosePlayable::ResetPoses(const AnimationPlayableContext& context, const AnimationPoseBuffer& pose)
{
    // The capture uses the full mask; the input's human mask is applied later, when Evaluate plays
    // the pose back.
    if (m_CaptureRequested != 0 && m_Pose != nullptr)
        CopyEvalOutput(pose, *m_Pose, context.NeedsMotion(), context.IsHuman(), AnimationPlayableInput::FullMask());
    // Dropped even when there was no buffer to fill, so a request covers one reset.
    m_CaptureRequested = 0;
    AnimationPlayable::ResetPoses(context, pose);
}
