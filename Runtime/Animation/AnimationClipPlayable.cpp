/*
 * Plays one clip: advances or accepts a time, samples the clip at the current and previous times,
 * and writes values, root motion and human pose into the output buffers. AllocateMemory caches the
 * clip's constant, binding tables and sample buffers; Evaluate reads only that cache and falls
 * back to an empty pose when it is incomplete. Times are kept in clip seconds, normalized by the
 * clip's duration and then wrapped into a cycle. The same pair of times drives both the motion
 * between frames and the window in which events fire, so whatever sets one must keep the other
 * consistent.
 */
#include "Runtime/Animation/AnimationClipPlayable.h"

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"
#include "Runtime/Animation/gaitmor/ClipHumanPose.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/RootBoneMotion.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"
#include "Runtime/Animation/gaitmor/ValueArrayBlend.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"

using namespace gaitmor;

namespace
{
// The temporary records of one evaluation, freed together.
struct ClipScratch
{
    explicit ClipScratch(memory::Allocator& allocator) : allocator(allocator) {}
    // Runs on every exit from Evaluate, including the early returns. Members whose step did not
    // run are still null here.
    ~ClipScratch()
    {
        DestroyClipOutput(previous, allocator);
        DestroyClipOutput(current, allocator);
        for (ValueArray* array : {start, stop, reference, previousValues})
            DestroyValueArray(array, allocator);
        DestroyValueArrayMask(previousMask, allocator);
        for (SkeletonPose* pose : {previousWork, currentWork})
            DestroySkeletonPose(pose, allocator);
    }
    // A copy would free the same records a second time.
    ClipScratch(const ClipScratch&) = delete;
    ClipScratch& operator=(const ClipScratch&) = delete;

    memory::Allocator& allocator;
    ClipOutput* previous = nullptr;
    ClipOutput* current = nullptr;
    ValueArray* start = nullptr;
    ValueArray* stop = nullptr;
    ValueArray* reference = nullptr;
    // The root-motion bone step: the previous time's values and two root-motion skeleton workspaces.
    ValueArray* previousValues = nullptr;
    ValueArrayMask* previousMask = nullptr;
    SkeletonPose* previousWork = nullptr;
    SkeletonPose* currentWork = nullptr;
};

// Turns velocities into the movement of one step when scale is the step's seconds: a velocity of 2
// over 0.5 seconds becomes 1. The fourth component is cleared, not scaled.
void ScaleMotionDeltas(MotionOutput& motion, float scale)
{
    for (math::float4* vector : {&motion.velocity, &motion.angularVelocity})
        *vector = math::float4{vector->x * scale, vector->y * scale, vector->z * scale, 0.0f};
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable()
{
    SetLockFlags(kLockInputs);
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    // Inside a destructor the virtual call resolves to this class's version, so the buffers made
    // from m_Allocator are released here.
    FreeEvaluationMemory();
}

ScriptingClass* AnimationClipPlayable::GetAnimationScriptClass() const
{
    return GetAnimationScriptingClasses().animationClipPlayable;
}

// --- Time -----------------------------------------------------------------------------------------

void AnimationClipPlayable::PrepareFrame(const DirectorFrameData& frameData)
{
    // A graph can reach the same playable more than once in a frame; the update id lets time
    // advance once per update. A paused playable keeps both times and its event flags as they
    // were.
    if (GetPlayState() == kPlayStatePaused || frameData.updateId == m_LastUpdateId)
        return;
    const float delta = static_cast<float>(frameData.time - frameData.lastTime);
    // Must precede the advance, since the old time is the start of the interval for motion and
    // events.
    m_PreviousTime = m_Time;
    m_Time += m_Speed * delta;
    m_LastUpdateId = frameData.updateId;
    SetEventFlags(kEventFlagsPrepared);
    // The first frame with a non-zero delta counts as the start. With deltas 0, 0.02, 0.02 the
    // state goes not started, started, running, and only the second frame carries the first-frame
    // flag. SetEventFlags replaces the flags, so that flag drops the prepared one set just above,
    // and the next preparation drops it in turn.
    if (m_TimeState == kTimeStarted)
        m_TimeState = kTimeRunning;
    else if (m_TimeState == kTimeNotStarted && delta != 0.0f)
    {
        SetEventFlags(kEventFlagFirstFrame);
        m_TimeState = kTimeStarted;
    }
}

void AnimationClipPlayable::SetDuration(double /*duration*/)
{
    WarningString("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip");
}

// Keeps the old time as the previous one, so a jump from 1 to 3 spans that whole interval for
// motion and events. SetStateTimes is the way to set both ends.
void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = m_Time;
    m_Time = static_cast<float>(time);
}

double AnimationClipPlayable::GetTime() const
{
    return m_Time;
}

// Only the pointer and the duration change here. The evaluation memory still belongs to the former
// clip until AllocateMemory compares the constants.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip = clip;
    // The qualified call bypasses this class's own SetDuration, which refuses and warns.
    Playable::SetDuration(clip != nullptr ? clip->GetLength() : 0.0);
}

float AnimationClipPlayable::ClipLength() const
{
    return m_Clip != nullptr ? m_Clip->GetAverageDuration() : 0.0f;
}

// A missing clip or one of zero length gives 0 instead of a division by zero.
float AnimationClipPlayable::Normalized(float time) const
{
    const float length = ClipLength();
    return length != 0.0f ? time / length : 0.0f;
}

// Reads m_Memory.constant without a check, so callers must have established that it is set. The
// playable's cycle offset is added to the clip's own. The caller passes the sign of time
// separately, so that a current and a previous time can be wrapped by the same rule even when they
// lie on either side of zero.
AnimationClipPlayable::WrappedTime AnimationClipPlayable::Wrap(float normalized, bool timeIsNegative) const
{
    const ClipMuscleConstant& clip = *m_Memory.constant;
    WrappedTime wrapped;
    wrapped.clipTime = ComputeClipTime(clip.m_LoopTime, &wrapped.inCycle, &wrapped.loops, timeIsNegative, normalized, clip.m_StartTime,
                                       clip.m_StopTime, clip.m_CycleOffset + m_CycleOffset, m_SampleSpeed);
    return wrapped;
}

// --- Memory ---------------------------------------------------------------------------------------

void AnimationClipPlayable::FreeEvaluationMemory()
{
    // Only the key cache and the two outputs are owned. The constant and bindings are borrowed and
    // merely forgotten; clearing all five pointers lets this run again, as the destructor does,
    // without freeing anything twice.
    if (m_Memory.clipMemory != nullptr)
        DestroyClipMemory(m_Memory.clipMemory, m_Allocator);
    DestroyClipOutput(m_Memory.current, m_Allocator);
    DestroyClipOutput(m_Memory.previous, m_Allocator);
    m_Memory.clipMemory = nullptr;
    m_Memory.current = nullptr;
    m_Memory.previous = nullptr;
    m_Memory.constant = nullptr;
    m_Memory.bindings = nullptr;
}

void AnimationClipPlayable::ReleaseMemory()
{
    ReleaseScriptObject();
}

void AnimationClipPlayable::AllocateMemory(const AnimationPlayableContext& context)
{
    const ClipMuscleConstant* constant = m_Clip != nullptr ? m_Clip->GetMuscleClip() : nullptr;
    // Cached memory fits one constant only, so a changed constant, or a clip that was taken away,
    // releases it before the allocated flag is tested.
    if (constant != m_Memory.constant || (m_Clip == nullptr && m_Memory.clipMemory != nullptr))
        ReleaseMemory();
    if (m_MemoryAllocated != 0)
        return;
    // Looks for the slot table of this clip and stops at the first match. Without a match the
    // memory stays empty and Evaluate writes an empty pose.
    for (uint32_t i = 0; i < context.clipBindingCount && m_Clip != nullptr; ++i)
    {
        const AnimationSetClip& entry = context.clipBindings[i];
        if (entry.clip != m_Clip)
            continue;
        if (constant != nullptr)
        {
            // Points into the context's array, so that array must outlive this memory or be
            // followed by a new allocation.
            m_Memory.bindings = &entry;
            m_Memory.constant = constant;
            if (const Clip* data = constant->m_Clip.Get())
            {
                // The curve count comes from the binding entry only when the context says that
                // entries carry it; otherwise it is computed from the constant.
                const uint32_t curveCount = context.bindingsCarryCurveCounts != 0 ? entry.curveCount : GetClipCurveCount(*constant);
                m_Memory.clipMemory = CreateClipMemory(*data, curveCount, m_Allocator);
                m_Memory.current = CreateClipOutput(*data, m_Allocator);
                m_Memory.previous = CreateClipOutput(*data, m_Allocator);
            }
        }
        break;
    }
    // Set even when no clip or binding was found, as it records that the attempt was made.
    m_MemoryAllocated = 1;
}

// --- Evaluation -----------------------------------------------------------------------------------

ClipMotionInput AnimationClipPlayable::MotionInput(const AnimationPlayableContext& context) const
{
    ClipMotionInput input;
    input.normalizedTime = Normalized(m_Time);
    input.previousNormalizedTime = Normalized(m_PreviousTime);
    input.speed = m_SampleSpeed;
    input.mirror = m_Mirror;
    input.cycleOffset = m_CycleOffset;
    input.cycleAbsolute = context.cycleAbsolute;
    input.startRelative = m_KeepRootAtLoopStart;
    return input;
}

void AnimationClipPlayable::Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output)
{
    // Declared before the scratch below, so it is destroyed after it: the scratch still needs this
    // allocator to free its records.
    memory::GaitmorAllocator temp(MemoryLabel::TempAlloc);
    output.flags |= m_WritesIK;
    AnimationPoseBuffer& pose = *output.pose;
    const ValueArray* defaults = input.Defaults(context);
    const ClipMuscleConstant* constant = m_Memory.constant;
    const Clip* clipData = constant != nullptr ? constant->m_Clip.Get() : nullptr;
    // Any missing piece ends the evaluation here. With m_KeepValuesWithoutClip set, the empty pose
    // is all that is written; with it clear, every value is marked as written and filled from the
    // defaults where there are any.
    if (constant == nullptr || clipData == nullptr || m_Memory.clipMemory == nullptr || m_Memory.bindings == nullptr)
    {
        WriteEmptyPose(context, output);
        if (m_KeepValuesWithoutClip == 0)
        {
            FillValueArrayMask(*pose.valueMask, 1);
            if (defaults != nullptr)
                CopyValueArray(*defaults, *pose.values);
        }
        return;
    }

    const bool needsMotion = context.NeedsMotion() && pose.motionOutput != nullptr;
    const bool isHuman = context.IsHuman() && pose.humanPose != nullptr;
    const ClipMotionInput motionInput = MotionInput(context);
    // The current time's sign is used for both wraps. From -0.1 to 0.1, for example, the previous
    // time is wrapped as non-negative too, which keeps the two loop counts comparable.
    const bool timeIsNegative = motionInput.normalizedTime < 0.0f;
    const WrappedTime current = Wrap(motionInput.normalizedTime, timeIsNegative);
    const WrappedTime previous = Wrap(motionInput.previousNormalizedTime, timeIsNegative);

    ClipScratch scratch(temp);
    // The kept outputs, or temporary ones where keeping them failed; the scratch frees only those.
    ClipOutput* currentOutput = m_Memory.current != nullptr ? m_Memory.current : (scratch.current = CreateClipOutput(*clipData, temp));
    if (currentOutput == nullptr)
        return;
    ClipOutput* previousOutput = nullptr;
    // The previous time is sampled only for root motion. Both samples share one key cache but
    // write to separate outputs, because EvaluateRootMotion compares them.
    if (needsMotion)
    {
        previousOutput = m_Memory.previous != nullptr ? m_Memory.previous : (scratch.previous = CreateClipOutput(*clipData, temp));
        if (previousOutput == nullptr)
            return;
        EvaluateClip(*clipData, previous.clipTime, *m_Memory.clipMemory, *previousOutput);
    }
    EvaluateClip(*clipData, current.clipTime, *m_Memory.clipMemory, *currentOutput);
    if (needsMotion)
        EvaluateRootMotion(*constant, motionInput, *previousOutput, *currentOutput, *pose.motionOutput, isHuman);

    // Copies the sampled curves into the pose by way of the binding table. The value mask filled
    // here also steers the delta, reference and loop steps below, so this has to come first.
    const uint32_t sampledCount = ClipOutputValueCount(*constant, *currentOutput);
    if (defaults != nullptr)
        ClipValuesToValueArray(*defaults, currentOutput->values, sampledCount, *m_Memory.bindings, *pose.values, *pose.valueMask,
                               m_KeepValuesWithoutClip != 0 ? 0 : 1);

    const bool additive = input.additive != 0;
    const bool loopPose = constant->m_LoopTime && constant->m_LoopBlend;
    const bool rootBone = needsMotion && !isHuman && context.avatar != nullptr && context.avatar->m_RootMotionBoneIndex != -1;
    // A looping root bone needs the clip's start and stop to carry its motion across loop ends.
    const bool boneBounds = rootBone && !additive && constant->m_LoopTime;
    // Remembers whether the pose received the loop correction, because the root-bone step must
    // then apply it to the previous values as well.
    bool loopPoseRan = false;
    // Start, stop and reference are created together, since ClipDeltasToValueArrays fills all
    // three. If one creation fails, the additive or loop step is skipped and the pose keeps its
    // sampled values.
    if ((additive || loopPose || boneBounds) && context.valueConstant != nullptr)
    {
        scratch.start = CreateValueArray(*context.valueConstant, temp);
        scratch.stop = CreateValueArray(*context.valueConstant, temp);
        scratch.reference = CreateValueArray(*context.valueConstant, temp);
        if (scratch.start != nullptr && scratch.stop != nullptr && scratch.reference != nullptr)
        {
            ClipDeltasToValueArrays(*constant, *m_Memory.bindings, *pose.valueMask, *scratch.start, *scratch.stop, *scratch.reference);
            // Additive wins over loop blending: an additive clip that also loops has its reference
            // subtracted and gets no loop correction.
            if (additive)
                SubtractReferenceValues(*scratch.reference, *pose.values, *pose.valueMask);
            else if (loopPose)
            {
                LoopBlendValues(*scratch.start, *scratch.stop, *pose.values, *pose.valueMask, current.inCycle);
                loopPoseRan = true;
            }
        }
    }

    if (isHuman && needsMotion)
    {
        EvaluateClipHumanPose(*constant, motionInput, *currentOutput, *pose.motionOutput, *pose.humanPose);
        // The additive pose is the difference from a reference: the clip's reference pose if it
        // has one, else its start pose. The reference is mirrored when the clip's constant is, so
        // that both sides of the subtraction match.
        if (additive)
        {
            human::HumanPose reference;
            human::InitHumanPose(reference);
            if (constant->m_ValueArrayReferencePose.size() != 0)
                ReadClipHumanPose(*constant, constant->m_ValueArrayReferencePose.begin(), constant->m_ValueArrayReferencePose.size(), reference);
            else
                ReadClipStartHumanPose(*constant, reference);
            if (constant->m_Mirror)
                human::MirrorHumanPose(reference);
            human::SubtractHumanPose(*pose.humanPose, *pose.humanPose, reference);
            // The body transform goes back to its default, so the additive layer does not carry an
            // absolute body placement.
            pose.motionOutput->bodyX = math::xform{};
        }
        // Copied last, so the second pose receives the result after any subtraction.
        if (pose.secondHumanPose != nullptr)
            human::CopyHumanPose(*pose.secondHumanPose, *pose.humanPose, 0);
    }
    else if (rootBone && additive)
        ResetMotionOutput(*pose.motionOutput);
    else if (rootBone && defaults != nullptr && context.valueConstant != nullptr)
    {
        RootBoneMotionInput bone;
        bone.bindings = context.boneBindings;
        bone.loops = constant->m_LoopTime;
        // Counts the loop ends crossed during the step: from loop 2 to loop 3 gives 1, and playing
        // backwards gives a negative count.
        bone.cycles = int(current.loops - previous.loops);
        bone.speed = motionInput.speed;
        bone.deltaTime = ClipMotionDeltaTime(*constant, motionInput);
        // Start and stop are handed over only if all three arrays exist, because only then were
        // they filled.
        if (scratch.start != nullptr && scratch.stop != nullptr && scratch.reference != nullptr)
        {
            bone.start = scratch.start;
            bone.stop = scratch.stop;
        }
        scratch.previousValues = CreateValueArray(*context.valueConstant, temp);
        scratch.previousMask = CreateValueArrayMask(*context.valueConstant, temp);
        const Skeleton* skeleton = context.avatar->m_RootMotionSkeleton.Get();
        if (skeleton != nullptr)
        {
            scratch.previousWork = CreateSkeletonPose(skeleton->m_NodeCount, temp);
            scratch.currentWork = CreateSkeletonPose(skeleton->m_NodeCount, temp);
        }
        if (scratch.previousValues != nullptr && scratch.previousMask != nullptr && scratch.previousWork != nullptr && scratch.currentWork != nullptr)
        {
            // previousOutput is set here, as rootBone implies needsMotion. The previous values get
            // their own array and mask so that the pose already written stays untouched.
            ClipValuesToValueArray(*defaults, previousOutput->values, ClipOutputValueCount(*constant, *previousOutput), *m_Memory.bindings,
                                   *scratch.previousValues, *scratch.previousMask, 0);
            // Both ends of the step need the same treatment. Correcting only the current pose
            // would make the loop correction itself show up as root motion.
            if (loopPoseRan)
                LoopBlendValues(*scratch.start, *scratch.stop, *scratch.previousValues, *scratch.previousMask, previous.inCycle);
            bone.previous = scratch.previousValues;
            EvaluateRootBoneMotion(*context.avatar, bone, *pose.values, *scratch.previousWork, *scratch.currentWork, *pose.motionOutput);
        }
    }

    if (needsMotion)
    {
        MotionOutput& motion = *pose.motionOutput;
        const int32_t gravity = context.gravityWeightIndex;
        // A gravity curve decides the weight if its index is valid and the clip wrote that value.
        // Otherwise a humanoid or an avatar with a root-motion bone takes 1 or 0 from
        // m_LoopBlendPositionY, and anything else gets 1.
        if (gravity >= 0 && uint32_t(gravity) < pose.valueMask->m_FloatValues.size() && pose.valueMask->m_FloatValues[size_t(gravity)] != 0)
            motion.gravityWeight = pose.values->m_FloatValues[size_t(gravity)];
        else if (isHuman || (context.avatar != nullptr && context.avatar->m_RootMotionBoneIndex != -1))
            motion.gravityWeight = constant->m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            motion.gravityWeight = 1.0f;
        // The core leaves velocities; the protocol carries deltas until FinishOutput.
        if (input.delta.keepDeltas == 0)
            ScaleMotionDeltas(motion, motion.deltaTime);
    }
    // Has to stay last: it samples the target time into currentOutput, overwriting the values that
    // the steps above read.
    if (input.delta.targetIndex != AnimationDeltaTime::kNoTarget && input.delta.targetMotion != nullptr)
        EvaluateTarget(context, input, *currentOutput);
}

// Relies on Evaluate having checked the constant, its clip data and the key cache. The method is
// const, yet it hands the shared key cache to EvaluateClip.
void AnimationClipPlayable::EvaluateTarget(const AnimationPlayableContext& context, const AnimationPlayableInput& input, ClipOutput& scratch) const
{
    const ClipMuscleConstant& constant = *m_Memory.constant;
    ClipMotionInput target = MotionInput(context);
    target.normalizedTime = input.delta.targetNormalizedTime;
    // With both times equal and one output passed as both samples, the result describes the target
    // moment itself and not a movement towards it.
    target.previousNormalizedTime = target.normalizedTime;
    EvaluateClip(*constant.m_Clip, Wrap(target.normalizedTime, target.normalizedTime < 0.0f).clipTime, *m_Memory.clipMemory, scratch);
    const bool isHuman = context.IsHuman();
    EvaluateRootMotion(constant, target, scratch, scratch, *input.delta.targetMotion, isHuman);
    if (isHuman && input.delta.targetPose != nullptr)
        EvaluateClipHumanPose(constant, target, scratch, *input.delta.targetMotion, *input.delta.targetPose);
}

// --- Clips and events -----------------------------------------------------------------------------

void AnimationClipPlayable::CollectClips(dynamic_array<Object*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

void AnimationClipPlayable::SetEventFlags(int flags)
{
    // Replaces the whole set; flags from an earlier call do not survive.
    m_EventFlags = flags;
}

void AnimationClipPlayable::CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight)
{
    // Nothing fires before playback has started or while no constant is cached, which Wrap needs.
    // A weight of zero still yields a window on the first frame or when clamping at exit, so those
    // events are not lost to a blend that is just beginning or ending.
    const bool fires = m_TimeState != kTimeNotStarted && m_Clip != nullptr && m_Memory.constant != nullptr && m_Clip->GetEvents().size() != 0;
    const bool wanted = weight > 0.0f || (m_EventFlags & (kEventFlagFirstFrame | kEventFlagClampAtExit)) != 0;
    if (fires && wanted)
    {
        const ClipMuscleConstant& clip = *m_Memory.constant;
        const float length = ClipLength();
        // A zero-length clip divides by 1, leaving the time unchanged, whereas Normalized would
        // return 0.
        const float divisor = length != 0.0f ? length : 1.0f;
        AnimationClipEventWindow window;
        window.clip = m_Clip;
        window.state = m_StateInfo;
        window.clipInstanceID = m_Clip->GetInstanceID();
        window.weight = weight;
        window.speed = m_SampleSpeed * m_StateInfo.speed;
        const float currentNormalized = m_Time / divisor;
        const bool timeIsNegative = currentNormalized < 0.0f;
        const WrappedTime current = Wrap(currentNormalized, timeIsNegative);
        const WrappedTime previous = Wrap(m_PreviousTime / divisor, timeIsNegative);
        window.currentTime = current.clipTime;
        window.previousTime = previous.clipTime;
        // Unrolls the window across loop ends so that its times run on in the playing direction.
        // With a length of 2, a previous time of 1.8 in loop 0 and a current one of 0.3 in loop 1,
        // the window runs from 1.8 to 2.3. Played backwards, the current time is lowered instead.
        if (current.loops > previous.loops && window.speed > 0.0f)
            window.currentTime += length * (current.loops - previous.loops);
        else if (current.loops < previous.loops && window.speed < 0.0f)
            window.currentTime -= length * (previous.loops - current.loops);

        // Moves the start slightly against the playing direction, so an event exactly at the
        // starting time falls inside. This branch also excludes the exit clamp when both flags are
        // set.
        if ((m_EventFlags & kEventFlagFirstFrame) != 0)
            window.previousTime += window.speed > 0.0f ? -kFirstFrameEventMargin : kFirstFrameEventMargin;
        else if ((m_EventFlags & kEventFlagClampAtExit) != 0 && clip.m_LoopTime && m_ExitRecord != nullptr)
        {
            float inCycle = 0.0f;
            float loops = 0.0f;
            float exitPoint = ComputeClipTime(true, &inCycle, &loops, false, m_ExitRecord->exitTime, clip.m_StartTime, clip.m_StopTime, 0.0f, 1.0f);
            // An exit time at a whole cycle wraps to the start of the next one. Adding the length
            // puts it at the end instead: exit time 1 on a clip from 0 to 2 gives 2, not 0.
            if (loops >= 1.0f && inCycle == 0.0f)
                exitPoint += length;
            // A normalized transition is scaled by the clip length: 0.25 of a 2-second clip adds
            // 0.5 seconds, while a duration in seconds is added as it is.
            exitPoint += m_ExitRecord->durationInSeconds != 0 ? m_ExitRecord->transitionDuration : m_ExitRecord->transitionDuration * length;
            // Events past the end of the transition are cut off. If the previous time lies beyond
            // it too, the window shrinks to a single point.
            if (window.currentTime >= exitPoint)
            {
                window.currentTime = exitPoint;
                if (window.previousTime > exitPoint)
                    window.previousTime = exitPoint;
            }
        }
        events.push_back(window);
    }
    // Runs even when this clip adds no window, so the base class does its own collecting in each
    // case.
    AnimationPlayable::CollectClipEvents(events, weight);
}
