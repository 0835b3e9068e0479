/*
 * Provides the default behaviour of animation playables and the steps that frame an evaluation.
 * Most operations just visit the inputs, and ResolveInput lets them pass through generic playables
 * to the animation playable behind. For a frame, PrepareOutput empties the pose, the root's
 * Evaluate fills it, and FinishOutput supplies defaults for unwritten slots and turns motion
 * deltas into velocities. A set bit in the value mask means a written slot until FinishOutput
 * inverts it. Memory follows its own cycle: AllocateTree before evaluation, ReleaseTree or
 * DestroyTree at the end.
 */
#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"

using namespace gaitmor;

HumanPoseMask AnimationPlayableInput::FullMask()
{
    return human::FullHumanPoseMask();
}

AnimationPlayable::AnimationPlayable() : Playable(nullptr, nullptr, kKindAnimation), m_Allocator(MemoryLabel::Animation) {}

bool AnimationPlayable::ConnectInput(Playable* input, int index)
{
    const bool connected = Playable::ConnectInput(input, index);
    // Set whether or not the connection succeeded; ResetPoses clears it.
    m_NeedsRebind = 1;
    return connected;
}

// Resetting the flag lets AllocateMemory do its work again after a release.
void AnimationPlayable::ReleaseScriptObject()
{
    FreeEvaluationMemory();
    m_MemoryAllocated = 0;
    Playable::ReleaseScriptObject();
}

ScriptingClass* AnimationPlayable::GetAnimationScriptClass() const
{
    return GetAnimationScriptingClasses().animationPlayable;
}

ScriptingClass* AnimationPlayable::GetScriptClass() const
{
    return GetAnimationScriptClass();
}

// Accepts the playable's own script class and the general animation playable class; a null class
// matches nothing.
bool AnimationPlayable::IsScriptClass(ScriptingClass* klass) const
{
    return klass != nullptr && (klass == GetAnimationScriptClass() || klass == GetAnimationScriptingClasses().animationPlayable);
}

AnimationPlayable* AnimationPlayable::ResolveThrough(Playable* playable)
{
    // Follows first inputs only and ends at an animation playable or at null, which is what makes
    // the cast below valid.
    while (playable != nullptr && playable->GetKind() != kKindAnimation)
        playable = playable->GetInputCount() > 0 ? playable->GetInput(0) : nullptr;
    return static_cast<AnimationPlayable*>(playable);
}

// --- Added operations: the forwarding defaults --------------------------------------------------

void AnimationPlayable::AllocateMemory(const AnimationPlayableContext& /*context*/)
{
    // Nothing to allocate by default; the flag alone records that the step was done.
    m_MemoryAllocated = 1;
}

const char* AnimationPlayable::GetTypeName() const
{
    return "AnimationPlayable";
}

void AnimationPlayable::CollectClips(dynamic_array<Object*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectClips(clips);
    }
}

// Clears the rebind request here and, through the inputs, in the playables below that use this
// default.
void AnimationPlayable::ResetPoses(const AnimationPlayableContext& context, const AnimationPoseBuffer& pose)
{
    m_NeedsRebind = 0;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->ResetPoses(context, pose);
    }
}

// Passes the weight on unchanged; playables that weigh their inputs override this.
void AnimationPlayable::CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectClipEvents(events, weight);
    }
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectControllerPlayables(controllers);
    }
}

void AnimationPlayable::DestroyBehaviours()
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->DestroyBehaviours();
    }
}

void AnimationPlayable::ReleaseMemory()
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->ReleaseMemory();
    }
}

void AnimationPlayable::AddObjectUsers(void* users)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->AddObjectUsers(users);
    }
}

bool AnimationPlayable::NeedsRebind() const
{
    bool needed = m_NeedsRebind != 0;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        // The input is asked first and the known answer comes second. In the other order, || would
        // stop asking inputs after the first true.
        if (AnimationPlayable* input = ResolveInput(i))
            needed = input->NeedsRebind() || needed;
    }
    return needed;
}

bool AnimationPlayable::QueryInputs(int value) const
{
    bool answer = false;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            answer = input->QueryInputs(value) || answer;
    }
    return answer;
}

bool AnimationPlayable::CreateBehaviours(Object* owner)
{
    bool created = false;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        // The order matters here: each input has to create its behaviours, even when an earlier
        // one has already reported true.
        if (AnimationPlayable* input = ResolveInput(i))
            created = input->CreateBehaviours(owner) || created;
    }
    return created;
}

Object* AnimationPlayable::GetAsset() const
{
    return nullptr;
}

void AnimationPlayable::SetEventFlags(int /*flags*/) {}

// Inputs go first, because this object and its connections are gone after the last call. Each
// playable must be reachable by one path only, or it would be destroyed twice.
void AnimationPlayable::DestroyTree(memory::Allocator& allocator)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->DestroyTree(allocator);
    }
    DestroyWithAllocator(allocator);
}

// The counterpart of CreateWithAllocator: the virtual destructor runs for the real type, then the
// memory returns to the allocator it came from. The object must not be used afterwards.
void AnimationPlayable::DestroyWithAllocator(memory::Allocator& allocator)
{
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

// --- The protocol ---------------------------------------------------------------------------------

void AnimationPlayable::AllocateTree(AnimationPlayable* playable, const AnimationPlayableContext& context)
{
    if (playable == nullptr)
        return;
    // A parent allocates before its inputs; ReleaseTree goes the other way and releases the inputs
    // first.
    playable->AllocateMemory(context);
    for (int i = 0; i < playable->GetInputCount(); ++i)
        AllocateTree(playable->ResolveInput(i), context);
}

void AnimationPlayable::ReleaseTree(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    for (int i = 0; i < playable->GetInputCount(); ++i)
        ReleaseTree(playable->ResolveInput(i));
    playable->ReleaseScriptObject();
}

bool AnimationPlayable::ConnectAnimation(AnimationPlayable* source, AnimationPlayable* target, int sourcePort, int targetPort)
{
    const bool connected = Playable::Connect(source, target, sourcePort, targetPort);
    // Cleared after connecting, so a rebind request raised by the connection itself does not
    // remain. Both ends are cleared even if connecting failed.
    if (source != nullptr)
        source->m_NeedsRebind = 0;
    if (target != nullptr)
        target->m_NeedsRebind = 0;
    return connected;
}

void AnimationPlayable::DisconnectAnimation(AnimationPlayable* playable, int index)
{
    Playable::DisconnectInput(playable, index);
    if (playable != nullptr)
        playable->m_NeedsRebind = 0;
}

// The values themselves are left as they are: with the mask cleared they count as unwritten, and
// FinishOutput replaces them.
void AnimationPlayable::WriteEmptyPose(const AnimationPlayableContext& context, AnimationPlayableOutput& output)
{
    AnimationPoseBuffer& pose = *output.pose;
    ClearValueArrayMask(*pose.valueMask);
    if (context.NeedsMotion() && pose.motionOutput != nullptr)
        ResetMotionOutput(*pose.motionOutput);
    if (context.IsHuman())
    {
        for (human::HumanPose* humanPose : {pose.humanPose, pose.secondHumanPose})
        {
            if (humanPose != nullptr)
                human::ResetHumanPose(*humanPose);
        }
    }
}

// Gives the root a defined output even if its Evaluate writes nothing.
void AnimationPlayable::PrepareOutput(const AnimationPlayableContext& context, const AnimationPlayableInput& /*input*/,
                                      AnimationPlayableOutput& output)
{
    WriteEmptyPose(context, output);
}

void AnimationPlayable::FinishOutput(const AnimationPlayableContext& context, const AnimationPlayableInput& input,
                                     AnimationPlayableOutput& output)
{
    AnimationPoseBuffer& pose = *output.pose;
    // Now the mask marks the slots nobody wrote, exactly those to take from the defaults. It stays
    // inverted after this call, so calling FinishOutput twice would overwrite the animated slots.
    InvertValueArrayMask(*pose.valueMask);
    if (const ValueArray* defaults = input.Defaults(context))
        CopyValueArrayMasked(*defaults, *pose.values, *pose.valueMask);
    if (!context.NeedsMotion() || pose.motionOutput == nullptr)
        return;
    MotionOutput& motion = *pose.motionOutput;
    motion.deltaTime = input.delta.deltaTime;
    // The frame time is stored before this return, so a caller that keeps the deltas still gets
    // it.
    if (input.delta.keepDeltas != 0)
        return;
    // Until here the velocities hold the frame's accumulated displacement and rotation vector.
    const float rcp = motion.deltaTime != 0.0f ? 1.0f / motion.deltaTime : 0.0f;
    // A displacement of 0.1 in 0.02 seconds becomes 0.1 * 50 = 5 per second. A frame time of 0
    // gives a factor of 0, hence zero velocity instead of a division by zero.
    for (math::float4* vector : {&motion.velocity, &motion.angularVelocity})
        *vector = math::float4{vector->x * rcp, vector->y * rcp, vector->z * rcp, 0.0f};
}
