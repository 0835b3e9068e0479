/*
 * Evaluates a list of animators and carries the results into the scene. UpdateAnimators runs the
 * first pass, which selects slots, evaluates their playables, fires events and messages and
 * applies root motion; the same slots then go to the second pass, which retargets humanoids,
 * solves IK layer by layer and writes poses and properties. Between the steps, state travels in
 * each animator's avatar record, whose runIK, firstIKPass and posePending flags tell a batch what
 * is left to do. Batches run to completion before the main thread goes on to handlers.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Animation/gaitmor/AvatarFrameSteps.h"
#include "Runtime/Animation/gaitmor/BoundValueApply.h"
#include "Runtime/Animation/gaitmor/LayerConstant.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

// Both evaluation passes over every animator of a phase: the per-animator work as parallel batches,
// scripts, messages and scene writes on the main thread in between. A handler may destroy or rebind
// an animator at any step: each step finds it again by id and checks its records.

namespace
{
constexpr uint32_t kEnterExitUpdateMessages = gaitmor::kMessageStateEnter | gaitmor::kMessageStateExit | gaitmor::kMessageStateUpdate;
constexpr float kRotationLengthEpsilon = 1e-30f;
constexpr float kEventWeight = 1.0f;
// The fewest animators one job of a pass batch takes.
constexpr int kMinimumAnimatorsPerJob = 4;
// A batch is split into several jobs per thread that runs it (the workers and the waiting main
// thread): a thread that loses its core for a while, or a share of heavier animators, then holds up
// one small job instead of a whole share.
constexpr int kAnimatorJobsPerThread = 4;
// Also the length of the ranges array in RangedSlots, so AnimatorJobCount may not return more than
// this.
constexpr int kMaxAnimatorJobs = 64;

int AnimatorJobCount(int animators)
{
    const int workers = GetJobWorkerCount();
    if (workers <= 0 || animators <= 0)
        return animators > 0 ? 1 : 0;
    // Rounds up, so a remainder still gets a job: 10 animators and 3 workers give min(3, 16, 64) =
    // 3 jobs, while 1000 animators and 7 workers give min(250, 32, 64) = 32.
    const int byAnimators = (animators + kMinimumAnimatorsPerJob - 1) / kMinimumAnimatorsPerJob;
    return std::min({byAnimators, kAnimatorJobsPerThread * (workers + 1), kMaxAnimatorJobs});
}

Vector3f ToVector(const gaitmor::math::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const gaitmor::math::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

gaitmor::math::float4 NormalizedRotation(const gaitmor::math::float4& q)
{
    // This is the squared length, compared without a square root. The negated test also catches
    // NaN, which fails every comparison, so a degenerate rotation becomes the identity instead of
    // being divided by a length near zero.
    const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(length > kRotationLengthEpsilon))
        return gaitmor::math::float4{0.0f, 0.0f, 0.0f, 1.0f};
    return gaitmor::math::QuatNormalize(q);
}

bool NonZero(const Vector3f& v)
{
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}
} // namespace

// The pass steps reach the animator's records through this friend.
struct AnimatorPassAccess
{
    // One animator's share of a pass. The id is kept beside the pointer because the pointer alone
    // cannot show whether its object still exists, and the delta is fixed at selection so that
    // later steps use the same one.
    struct Slot
    {
        Animator* animator;
        int32_t instanceID;
        float deltaTime;
    };

    // The animator is still the one selected and still bound.
    static bool Alive(const Slot& slot)
    {
        // The order matters: the pointer is compared before it is followed, so IsBound is reached
        // just for an animator the registry still knows.
        return FindRegisteredObject(slot.instanceID) == slot.animator && slot.animator->IsBound();
    }

    // A batch job's animator while it is still bound, else null.
    static Animator* BoundAt(void* userData, unsigned index)
    {
        // Follows the pointer without asking the registry, so a list must hold nothing but live
        // animators when its batch starts. That is why the passes filter their lists after
        // handlers have run.
        Animator* animator = (*static_cast<std::vector<Slot>*>(userData))[index].animator;
        return animator->IsBound() ? animator : nullptr;
    }

    static void Evaluate(void* userData, unsigned index)
    {
        Slot& slot = (*static_cast<std::vector<Slot>*>(userData))[index];
        Animator& a = *slot.animator;
        // Reset before the early return, so an animator that lost its source does not move again
        // by its previous result.
        a.m_RootMotion = Animator::RootMotionResult{};
        AnimationPlayable* source = a.GetSourcePlayable();
        if (!a.IsBound() || source == nullptr)
            return;
        Animator::AvatarRecord& record = a.m_Avatar;
        // A rebound subtree (a state's clip slot given another clip) asks for a pose reset: its new
        // playables get their memory with it.
        if (!source->IsMemoryAllocated() || source->IsMemoryRequested() || source->IsPoseResetRequested())
            AnimationPlayable::AllocateTree(source, a.m_Context);
        // Comes after the allocation above, since the reset reaches playables that may have
        // received their memory just there.
        if (source->IsPoseResetRequested())
            source->ResetPoses(a.m_Context, a.m_PoseView);
        AnimationPlayableInput input;
        input.delta.deltaTime = slot.deltaTime;
        AnimationPlayableOutput output{&a.m_PoseView, 0};
        // PrepareOutput and FinishOutput bracket the evaluation and share its input and output, so
        // the three calls have to stay together in this order.
        AnimationPlayable::PrepareOutput(a.m_Context, input, output);
        source->Evaluate(a.m_Context, input, output);
        AnimationPlayable::FinishOutput(a.m_Context, input, output);

        // Rotation and scale are copied before the memory is handed to the root motion step, so
        // the deltas and velocities below are turned and scaled by the values held before that
        // call.
        const gaitmor::math::float4 rootRotation = NormalizedRotation(record.memory->m_AvatarX.q);
        const gaitmor::math::float3 rootScale = record.memory->m_AvatarX.s;
        const gaitmor::human::Human* human = gaitmor::GetHumanoid(*record.constant);
        if (record.output->motionOutput != nullptr)
        {
            if (human != nullptr)
                gaitmor::EvaluateFeetPivot(*record.constant, *record.input, *record.memory, *record.scratch, *record.output);
            gaitmor::ApplyRootMotion(*record.constant, *record.input, *record.output, *record.memory);
        }
        if ((a.m_Context.IsHuman() || a.m_Context.hasRootMotion != 0) && record.output->motionOutput != nullptr)
        {
            const gaitmor::MotionOutput& motion = *record.output->motionOutput;
            // Lengths scale with the human's size and the root's scale; a non-humanoid uses 1.
            // With h = 1.5 and a root scale of 2, a step of 0.5 along x becomes 1.5 before it is
            // rotated. Rotations and angular velocity are not scaled.
            const float h = human != nullptr ? human->m_Scale : 1.0f;
            const gaitmor::math::xform delta = gaitmor::MotionDeltaXform(motion);
            auto scaled = [&](const gaitmor::math::float3& v) {
                return gaitmor::math::float3{v.x * rootScale.x * h, v.y * rootScale.y * h, v.z * rootScale.z * h, 0.0f};
            };
            a.m_RootMotion.deltaPosition = ToVector(gaitmor::math::QuatRotate(rootRotation, scaled(delta.t)));
            a.m_RootMotion.deltaRotation = ToQuaternion(NormalizedRotation(delta.q));
            const gaitmor::math::float3 velocity{motion.velocity.x, motion.velocity.y, motion.velocity.z, 0.0f};
            const gaitmor::math::float3 angular{motion.angularVelocity.x, motion.angularVelocity.y, motion.angularVelocity.z, 0.0f};
            a.m_RootMotion.velocity = ToVector(gaitmor::math::QuatRotate(rootRotation, scaled(velocity)));
            a.m_RootMotion.angularVelocity = ToVector(gaitmor::math::QuatRotate(rootRotation, angular));
        }
        // While FireEvents is delivering, an evaluation started by a handler collects no events,
        // so handlers cannot feed themselves a new round.
        if ((a.m_Guards & Animator::kGuardFiringEvents) == 0)
            source->CollectClipEvents(a.m_PendingEvents, kEventWeight);
    }

    static void HumanPose(void* userData, unsigned index)
    {
        Animator* bound = BoundAt(userData, index);
        if (bound == nullptr)
            return;
        Animator& a = *bound;
        Animator::AvatarRecord& r = a.m_Avatar;
        // Ends up true when the human pose is off or when no controller has more than one layer,
        // which includes an empty list; a single controller with two layers makes it false.
        bool singleLayer = r.input->humanPoseOff != 0;
        if (!singleLayer)
        {
            singleLayer = true;
            for (AnimationPlayable* playable : a.m_ControllerPlayables)
                singleLayer = singleLayer && static_cast<AnimatorControllerPlayable*>(playable)->GetLayerCount() <= 1;
        }
        gaitmor::RetargetHumanPose(*r.constant, *r.input, *r.output, *r.memory, *r.scratch, singleLayer);
    }

    static void SolveIK(void* userData, unsigned index)
    {
        Animator* bound = BoundAt(userData, index);
        // runIK is set for the initial solve and then again for each layer, so an animator that
        // does not take part in a round costs this job just the test.
        if (bound == nullptr || !bound->m_Avatar.runIK)
            return;
        Animator::AvatarRecord& r = bound->m_Avatar;
        gaitmor::SolveAvatarIK(*r.constant, *r.input, *r.output, *r.memory, *r.scratch, r.firstIKPass);
        gaitmor::FinishHumanSkeleton(*r.constant, *r.input, *r.output, *r.memory, *r.scratch);
    }

    static void WriteBack(void* userData, unsigned index)
    {
        Animator* bound = BoundAt(userData, index);
        if (bound == nullptr || !bound->m_Avatar.posePending)
            return;
        Animator& a = *bound;
        Animator::AvatarRecord& r = a.m_Avatar;
        // Clearing the flag makes the write happen once per request: a humanoid written in an
        // earlier batch is passed over by the closing batch over all slots unless an IK layer
        // flagged it again.
        r.posePending = false;
        // With a transform hierarchy the pose goes to the transforms themselves. Without one it
        // stays in globalPose, and just the exposed transforms are written.
        if (a.m_HasTransformHierarchy)
        {
            if (gaitmor::GetHumanoid(*r.constant) != nullptr && r.output->skeletonPose != nullptr && r.skeletonBindings != nullptr)
                gaitmor::WritePoseToBoundTransforms(*r.skeletonBindings, *r.output->skeletonPose, 1);
            if (r.output->values != nullptr)
                gaitmor::WriteTransformCurves(*a.m_Bindings, *r.output->values, r.root);
        }
        else if (r.globalPose != nullptr && r.output->skeletonPose != nullptr && r.output->values != nullptr)
        {
            // The skinned meshes read the pose: local from the values, the root at the avatar's place.
            // A humanoid's bones and root are the human skeleton step's: the values fill the rest.
            const gaitmor::Skeleton& skeleton = *r.constant->m_AvatarSkeleton;
            const gaitmor::SkeletonPose* reference = r.constant->m_DefaultPose.Get();
            const bool humanoid = gaitmor::GetHumanoid(*r.constant) != nullptr;
            const int32_t* humanNodes = humanoid ? r.constant->m_HumanSkeletonReverseIndexArray.Get() : nullptr;
            if (reference != nullptr && a.m_Bindings->boundValues != nullptr)
                gaitmor::ValuesToSkeletonPose(skeleton, *reference, *r.output->values, a.m_Bindings->boundValues->boneCurves,
                                              *r.output->skeletonPose, humanNodes, 1);
            // Must follow the fill from the values and precede ComputeGlobalPose, because the
            // root's placement carries into every bone below it.
            if (!humanoid && r.output->skeletonPose->m_Count > 0)
                r.output->skeletonPose->m_X[0] = r.memory->m_AvatarX;
            gaitmor::ComputeGlobalPose(skeleton, *r.output->skeletonPose, *r.globalPose);
            if (r.skeletonBindings != nullptr)
                gaitmor::WriteExposedTransforms(*r.skeletonBindings, *r.globalPose, a.m_Bindings->exposedScaleFlags);
        }
        // The first pass lowers this flag before it evaluates, so it is true again once a pose was
        // written in this update.
        r.memory->m_SkeletonPoseOutputReady = true;
    }

    // One batch over the slots, each job taking a range of them: a job per animator costs the job
    // system more than a small animator's step, and every idle worker spins for each of them.
    struct RangedSlots
    {
        JobForEachFunc function;
        std::vector<Slot>* slots;
        JobRange ranges[kMaxAnimatorJobs];
    };

    static void RunRange(void* userData, unsigned job)
    {
        const RangedSlots& batch = *static_cast<const RangedSlots*>(userData);
        const JobRange& range = batch.ranges[job];
        for (size_t i = range.start; i < range.start + range.count; ++i)
            batch.function(batch.slots, unsigned(i));
    }

    static void RunBatch(JobForEachFunc function, std::vector<Slot>& slots)
    {
        if (slots.empty())
            return;
        // The batch lives on this stack frame and the jobs read it through a pointer, so the wait
        // below has to finish before the function returns.
        RangedSlots batch{function, &slots, {}};
        const int jobs = FillJobRanges(batch.ranges, int(slots.size()), AnimatorJobCount(int(slots.size())));
        JobTicket ticket;
        ScheduleParallelFor(ticket, &RunRange, &batch, jobs);
        WaitForJobs(ticket);
    }

    // Raises a guard for a scope; lowered again unless the animator is gone by then.
    class GuardScope
    {
    public:
        GuardScope(const Slot& slot, uint32_t guard) : m_Slot(slot), m_Guard(guard) { slot.animator->m_Guards |= guard; }
        ~GuardScope()
        {
            if (FindRegisteredObject(m_Slot.instanceID) == m_Slot.animator)
                m_Slot.animator->m_Guards &= ~m_Guard;
        }
        GuardScope(const GuardScope&) = delete;
        GuardScope& operator=(const GuardScope&) = delete;

    private:
        // Held by reference, so the slot must outlive the scope and its list must not grow or be
        // filtered meanwhile.
        const Slot& m_Slot;
        uint32_t m_Guard;
    };

    static void FireEvents(const Slot& slot)
    {
        Animator& a = *slot.animator;
        if (a.m_FireEvents && a.m_SourceHandle.IsValid())
        {
            GuardScope guard(slot, Animator::kGuardFiringEvents);
            // A handler may add to the list: walk a copy.
            dynamic_array<AnimationClipEventWindow> events(MemoryLabel::TempAlloc);
            events.assign(a.m_PendingEvents.begin(), a.m_PendingEvents.end());
            // Emptied before the first handler runs; whatever handlers add during the walk is
            // dropped by the clear at the end, not delivered in this round.
            a.m_PendingEvents.clear();
            for (const AnimationClipEventWindow& window : events)
            {
                // Checked before every window, since the handler of the previous one may have
                // destroyed or unbound the animator.
                if (!Alive(slot))
                    return;
                // A negative speed marks the window as played backwards, so the clip gets true for
                // its second argument.
                if (window.clip != nullptr)
                    window.clip->FireAnimationEvents(&a, window.speed < 0.0f, window.previousTime, window.currentTime);
            }
            if (!Alive(slot))
                return;
        }
        // Also reached when events are switched off, so windows do not pile up and fire late once
        // they are switched on.
        a.m_PendingEvents.clear();
    }

    static void ApplyRootMotion(const Slot& slot)
    {
        Animator& a = *slot.animator;
        GameObject* gameObject = a.GetGameObjectPtr();
        if (gameObject == nullptr)
            return;
        GuardScope guard(slot, Animator::kGuardRootMotion);
        bool handled = false;
        // Three receivers get their turn: the object's own handler, then the state behaviours,
        // then the built-in one. If either of the first two handled the move, the built-in motion
        // is left out.
        if (gameObject->HandlesMessage(EngineMessages::OnAnimatorMove))
        {
            gameObject->DispatchMessage(EngineMessages::OnAnimatorMove);
            handled = true;
        }
        if (!Alive(slot))
            return;
        {
            ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
            // The send stands left of the or, so behaviours get the message even when the object's
            // handler has already taken the move.
            handled = a.SendBehaviourMessages(gaitmor::kMessageStateMove) || handled;
        }
        if (!Alive(slot))
            return;
        Animator::AvatarRecord& r = a.m_Avatar;
        Transform* transform = gameObject->FindTransform();
        if (!handled && a.m_ApplyRootMotion)
        {
            RootMotionData data;
            data.deltaPosition = a.m_RootMotion.deltaPosition;
            data.targetRotation = ToQuaternion(NormalizedRotation(r.memory->m_AvatarX.q));
            data.gravityWeight = r.output->motionOutput != nullptr ? r.output->motionOutput->gravityWeight : 0.0f;
            MessageData message;
            message.SetPointer(&data, MessageArgumentType(kMessageArgumentRootMotionData));
            gameObject->DispatchMessage(EngineMessages::OnAnimatorMoveBuiltin, &message);
            if (!Alive(slot))
                return;
            // The transform is set directly just when the built-in receiver did not take the
            // motion. With both velocities zero it is left alone, so a standing animator does not
            // overwrite a position set elsewhere.
            if (!data.handled && (NonZero(a.m_RootMotion.velocity) || NonZero(a.m_RootMotion.angularVelocity)))
                transform->SetPositionAndRotation(ToVector(r.memory->m_AvatarX.t), ToQuaternion(NormalizedRotation(r.memory->m_AvatarX.q)));
        }
        if (r.output->values != nullptr && gaitmor::HasRootTransformCurves(*a.m_Bindings, a.m_ApplyRootMotion))
            gaitmor::WriteRootTransform(*a.m_Bindings, *r.output->values, r.root, a.m_ApplyRootMotion);
        // The transform has the last word: its position and rotation, including what a handler
        // changed, go back into the avatar's memory, so the next evaluation starts from where the
        // object really is. The scale is left as it was.
        const Vector3f p = transform->GetPosition();
        const Quaternionf q = transform->GetRotation();
        r.memory->m_AvatarX.t = gaitmor::math::float3{p.x, p.y, p.z, 0.0f};
        r.memory->m_AvatarX.q = gaitmor::math::float4{q.x, q.y, q.z, q.w};
    }

    static bool LayerAsksForIK(const Animator& a, int layer)
    {
        for (AnimationPlayable* playable : a.m_ControllerPlayables)
        {
            auto* controller = static_cast<AnimatorControllerPlayable*>(playable);
            // Controllers may differ in layer count. For layer 2, a controller with one layer is
            // passed over while one with three is asked; a single yes is enough.
            if (!controller->IsValid() || controller->GetLayerCount() <= layer)
                continue;
            const gaitmor::ControllerConstant* constant = controller->GetMemory().constant;
            const gaitmor::LayerConstant* l = constant != nullptr && uint32_t(layer) < constant->m_LayerCount
                                                  ? constant->m_LayerArray[uint32_t(layer)].Get()
                                                  : nullptr;
            if (l != nullptr && l->m_IKPass)
                return true;
        }
        return false;
    }

    static void WriteProperties(const Slot& slot)
    {
        Animator& a = *slot.animator;
        GameObject* gameObject = a.GetGameObjectPtr();
        // An inactive object returns before ClearFirstEval, so its first evaluation stays pending.
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            return;
        Animator::AvatarRecord& r = a.m_Avatar;
        if (r.output->values != nullptr)
        {
            GuardScope guard(slot, Animator::kGuardWritingPose);
            gaitmor::ApplyPPtrCurves(*a.m_Bindings, *r.output->values);
            gaitmor::ApplyFloatCurves(*a.m_Bindings, *r.output->values);
        }
        // Setting properties may have cost the animator its binding, so this check stands before
        // the record's memory is used again.
        if (!Alive(slot))
            return;
        gaitmor::FlushTransformChanges(gameObject->FindTransform());
        gaitmor::ClearFirstEval(*r.memory, slot.deltaTime);
    }

    static void FirstPass(dynamic_array<DirectorGraphEntry>& entries, bool force, std::vector<Slot>& slots)
    {
        // The first entry's graph supplies the delta for the whole list, so the entries of one
        // call are expected to share a clock: a time of 10.5 and a lastTime of 10.0 give 0.5.
        const float frameDelta = entries.empty() ? 0.0f : float(entries[0].graph->frameData.time - entries[0].graph->frameData.lastTime);
        const TimeManager* time = GetTimeManager();
        const float unscaledDelta = time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0f;
        for (DirectorGraphEntry& entry : entries)
        {
            if (entry.output == nullptr || entry.player == nullptr)
                continue;
            auto* a = static_cast<Animator*>(entry.player);
            // Binding comes before the checks, because the source handle tested next depends on
            // it.
            a->BindSourcePlayable(entry.output, entry.outputPort);
            if (!a->m_SourceHandle.IsValid() || !(a->GetEnabled() || force) || !a->EnsureReady())
                continue;
            const bool culled = a->m_CullingMode == Animator::kCullCompletely && !a->m_Visible;
            // A completely culled animator is still let through while its first evaluation is
            // pending, so it gets one evaluation even if it was never visible.
            if (!a->m_Avatar.memory->m_FirstEval && culled)
                continue;
            // Unscaled time applies just while the global play state flag is set; otherwise even
            // an unscaled animator follows the graph's clock.
            const float delta = a->m_UpdateMode == Animator::kUpdateUnscaledTime && GetGlobalPlayStateFlag() ? unscaledDelta : frameDelta;
            slots.push_back(Slot{a, a->GetInstanceID(), delta});
        }
        for (Slot& slot : slots)
        {
            Animator& a = *slot.animator;
            a.m_Avatar.input->deltaTime = slot.deltaTime;
            a.m_Avatar.input->animatorFlag = a.m_LinearVelocityBlending ? 1 : 0;
            // The fence must be passed before the Evaluate batch writes new poses, so jobs tied to
            // the old pose cannot overlap with it.
            WaitForJobs(a.m_PoseFence);
            a.m_Avatar.memory->m_SkeletonPoseOutputReady = false;
            if (force && a.m_OwnController != nullptr && a.m_OwnController->IsValid())
            {
                // A zero delta on an enabled animator does not start a new first frame; a nonzero
                // delta does, and so does a disabled animator at any delta.
                if (slot.deltaTime != 0.0f || !a.GetEnabled())
                    a.m_OwnController->StartFirstFrame();
                a.m_OwnController->UpdateStateMachines(slot.deltaTime);
                // Advancing the state machines can change the playable tree or unbind the
                // animator, so memory is allocated afterwards and just for a live one.
                if (Alive(slot))
                    AnimationPlayable::AllocateTree(a.m_OwnController, a.m_Context);
            }
        }
        // The jobs of the next batch make no registry lookup, so animators lost in the loop above
        // have to be removed first.
        slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !Alive(s); }), slots.end());
        RunBatch(&Evaluate, slots);
        {
            ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
            for (const Slot& slot : slots)
            {
                if (!Alive(slot))
                    continue;
                // Clip events go out before the state messages, and the second check is needed
                // because an event handler may end the animator.
                FireEvents(slot);
                if (Alive(slot))
                    slot.animator->SendBehaviourMessages(kEnterExitUpdateMessages);
            }
        }
        for (const Slot& slot : slots)
        {
            if (!Alive(slot))
                continue;
            ApplyRootMotion(slot);
            if (!Alive(slot))
                continue;
            for (AnimationPlayable* playable : slot.animator->m_ControllerPlayables)
                static_cast<AnimatorControllerPlayable*>(playable)->MarkFirstFrameEvaluated();
            // An invisible animator is turned away by the second pass, where visible ones have
            // this done in WriteProperties, so its first evaluation is closed here.
            if (!slot.animator->m_Visible)
                gaitmor::ClearFirstEval(*slot.animator->m_Avatar.memory, slot.deltaTime);
        }
    }

    static void SecondPass(dynamic_array<DirectorGraphEntry>& entries, bool force, std::vector<Slot>& selected)
    {
        std::vector<Slot> slots;
        std::vector<Slot> humanoids;
        int passCount = 0;
        auto consider = [&](Animator* a, float delta) {
            if (!(a->GetEnabled() || force) || !a->EnsureReady() || !a->m_Visible)
                return;
            for (AnimationPlayable* playable : a->m_ControllerPlayables)
            {
                auto* controller = static_cast<AnimatorControllerPlayable*>(playable);
                // The highest layer count of all animators sets the number of IK rounds; those
                // with fewer layers simply do not ask in the later ones.
                passCount = std::max(passCount, controller->IsValid() ? controller->GetLayerCount() : 0);
            }
            Slot slot{a, a->GetInstanceID(), delta};
            if (gaitmor::GetHumanoid(*a->m_Avatar.constant) != nullptr)
            {
                // Every humanoid is solved once before the layers are walked, whether or not one
                // of its layers asks for IK.
                a->m_Avatar.runIK = true;
                a->m_Avatar.firstIKPass = true;
                humanoids.push_back(slot);
            }
            a->m_Avatar.posePending = true;
            slots.push_back(slot);
        };
        // Slots from the first pass keep their deltas. An empty selection, as when this pass is
        // called alone, falls back to the entries and each animator's last delta.
        if (!selected.empty())
        {
            // Just existence is tested here, not the binding, since consider calls EnsureReady
            // before it uses the records.
            for (const Slot& slot : selected)
                if (FindRegisteredObject(slot.instanceID) == slot.animator)
                    consider(slot.animator, slot.deltaTime);
        }
        else
        {
            for (DirectorGraphEntry& entry : entries)
                if (entry.output != nullptr && entry.player != nullptr)
                {
                    auto* a = static_cast<Animator*>(entry.player);
                    consider(a, a->GetLastDeltaTime());
                }
        }

        // Each step reads what the one before it left in the record: retarget, solve, write. The
        // write comes before the layer loop, so IK handlers meet transforms that already hold this
        // pose.
        RunBatch(&HumanPose, humanoids);
        RunBatch(&SolveIK, humanoids);
        RunBatch(&WriteBack, humanoids);
        for (int layer = 0; layer < passCount; ++layer)
        {
            for (const Slot& slot : humanoids)
            {
                if (!Alive(slot))
                    continue;
                Animator& a = *slot.animator;
                const bool asks = LayerAsksForIK(a, layer);
                if (asks)
                {
                    GuardScope guard(slot, Animator::kGuardIK);
                    GameObject* gameObject = a.GetGameObjectPtr();
                    if (gameObject != nullptr && gameObject->HandlesMessage(EngineMessages::OnAnimatorIK))
                    {
                        MessageData message;
                        message.SetInt(layer, MessageArgumentType(kMessageArgumentInt));
                        gameObject->DispatchMessage(EngineMessages::OnAnimatorIK, &message);
                    }
                    // The inner continue leaves the record untouched; the filter after the loop
                    // then drops the lost animator before the next batch.
                    if (!Alive(slot))
                        continue;
                    {
                        ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
                        a.SendBehaviourMessages(gaitmor::kMessageStateIK);
                    }
                    if (!Alive(slot))
                        continue;
                }
                // The flags pick the work of the next two batches. If layer 0 asks and layer 1
                // does not, round 0 solves and writes again, while round 1 leaves this animator
                // alone.
                a.m_Avatar.firstIKPass = false;
                a.m_Avatar.runIK = asks;
                a.m_Avatar.posePending = asks;
            }
            humanoids.erase(std::remove_if(humanoids.begin(), humanoids.end(), [](const Slot& s) { return !Alive(s); }), humanoids.end());
            RunBatch(&SolveIK, humanoids);
            RunBatch(&WriteBack, humanoids);
        }
        slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !Alive(s); }), slots.end());
        // Humanoids written above have posePending lowered already, so this batch is left with the
        // animators that are not humanoid.
        RunBatch(&WriteBack, slots);
        ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
        for (const Slot& slot : slots)
            if (Alive(slot))
                WriteProperties(slot);
    }
};

void Animator::FirstPass(dynamic_array<DirectorGraphEntry>& entries)
{
    UpdateAnimators(entries, true, false, false);
}

void Animator::SecondPass(dynamic_array<DirectorGraphEntry>& entries)
{
    UpdateAnimators(entries, false, true, false);
}

void Animator::UpdateAnimators(dynamic_array<DirectorGraphEntry>& entries, bool first, bool second, bool force)
{
    // Filled by the first pass and read by the second within this one call; when the passes are
    // called separately, nothing is carried over and the second selects for itself.
    std::vector<AnimatorPassAccess::Slot> selected;
    if (first)
        AnimatorPassAccess::FirstPass(entries, force, selected);
    if (second)
        AnimatorPassAccess::SecondPass(entries, force, selected);
}

bool Animator::SendBehaviourMessages(uint32_t mask)
{
    if (!m_SourceHandle.IsValid() || !m_HasStateMachineBehaviours)
        return false;
    // A message may change the list: walk a copy, and stop once this animator lost its bindings.
    dynamic_array<AnimationPlayable*> controllers(MemoryLabel::TempAlloc);
    controllers.assign(m_ControllerPlayables.begin(), m_ControllerPlayables.end());
    // Kept in a local because a message may destroy this object: the check in the loop then
    // compares the pointer without first reading a member.
    const int32_t id = GetInstanceID();
    bool delivered = false;
    for (AnimationPlayable* playable : controllers)
    {
        if (FindRegisteredObject(id) != this || !IsBound())
            break;
        auto* controller = static_cast<AnimatorControllerPlayable*>(playable);
        if (controller->IsValid())
            delivered = controller->SendBehaviourMessages(mask) || delivered;
    }
    return delivered;
}
