/*
 * Allocates, frees and copies the records that surround an avatar during evaluation. The builders
 * with several parts note failed allocations as they go and then hand the half-built record to the
 * matching destroy function, which relies on members starting null and being skipped when null.
 * Create and destroy must therefore be given the same allocator. GetHumanoid decides whether
 * humanoid skeleton poses are made, while bound values are attached to an evaluation output in a
 * separate call, so they can be replaced without rebuilding its poses. CopyEvalOutput and
 * ClearFirstEval allocate nothing.
 */
#include "Runtime/Animation/gaitmor/AvatarEvaluation.h"

#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MotionOutputBlend.h"

namespace gaitmor
{
namespace
{
using human::HumanPose;

// A missing skeleton counts the same as one without nodes, so callers need a single test against
// 0.
uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_NodeCount : 0;
}

// count 32-bit entries (no array for 0); false when the allocator fails.
bool NewIndexArray(memory::Allocator& allocator, uint32_t count, uint32_t& countField, OffsetPtr<int32_t>& pointer, int32_t*& out)
{
    // The outputs are cleared first, so both the empty and the failed return leave a count of 0
    // with a null pointer, which the destroy function can skip.
    out = nullptr;
    countField = 0;
    pointer.Reset();
    if (count == 0)
        return true;
    out = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, alignof(int32_t)));
    if (out == nullptr)
        return false;
    // Count and pointer are set only once the memory exists, so a non-zero count has an array
    // behind it. The entries are not filled here; the caller must write them.
    countField = count;
    pointer.Set(out);
    return true;
}

// Takes the pointer by reference and nulls it, so freeing the same member twice does nothing the
// second time. It releases the record alone, not anything the record points at.
template <class T>
void Free(T*& record, memory::Allocator& allocator)
{
    if (record != nullptr)
        allocator.Deallocate(record);
    record = nullptr;
}
} // namespace

const human::Human* GetHumanoid(const AvatarConstant& avatar)
{
    // A validated human that maps its hips maps every bone the body placement reads.
    const human::Human* human = avatar.m_Human.Get();
    // Entry 0 is the hips. A human with an empty skeleton or unmapped hips gives null here even
    // though m_Human is set, so the two tests are not interchangeable.
    return human != nullptr && NodeCount(human->m_Skeleton.Get()) > 0 && human->m_HumanBoneIndex[0] >= 0 ? human : nullptr;
}

// The parts are linked, not owned: they must outlive the constant, and the caller still has to
// free them, also when null is returned.
AvatarConstant* CreateAvatarConstantFromParts(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose, human::Human* human,
                                              Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const math::xform& rootMotionBoneX,
                                              memory::Allocator& allocator)
{
    AvatarConstant* constant = CreateBlobTarget<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(skeleton);
    constant->m_AvatarSkeletonPose.Set(skeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    bool built = true;
    // A human skeleton takes precedence: with one present, the root-motion index array is not
    // built even if a root-motion bone is given.
    if (humanSkeleton != nullptr && skeleton != nullptr)
    {
        int32_t* index = nullptr;
        int32_t* reverse = nullptr;
        // The index array has one entry per human node and the reverse array one per avatar node:
        // a human of 25 nodes on an avatar of 60 gets 25 and 60 entries. If the first allocation
        // fails, the second is not tried.
        built = NewIndexArray(allocator, humanSkeleton->m_NodeCount, constant->m_HumanSkeletonIndexCount, constant->m_HumanSkeletonIndexArray, index) &&
                NewIndexArray(allocator, skeleton->m_NodeCount, constant->m_HumanSkeletonReverseIndexCount,
                              constant->m_HumanSkeletonReverseIndexArray, reverse);
        if (built && index != nullptr)
            BuildSkeletonIndexMap(index, *humanSkeleton, *skeleton);
        // The reverse map is built from the index map, so the index map has to be filled first.
        if (built && reverse != nullptr)
            BuildReverseIndexMap(reverse, index, *humanSkeleton, *skeleton);
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && skeleton != nullptr)
    {
        int32_t* index = nullptr;
        built = NewIndexArray(allocator, rootMotionSkeleton->m_NodeCount, constant->m_RootMotionSkeletonIndexCount,
                              constant->m_RootMotionSkeletonIndexArray, index);
        if (built && index != nullptr)
            BuildSkeletonIndexMap(index, *rootMotionSkeleton, *skeleton);
    }
    if (!built)
    {
        // Frees whichever arrays were made before the failure; the parts stay untouched.
        DestroyAvatarConstantFromParts(constant, allocator);
        return nullptr;
    }
    return constant;
}

void DestroyAvatarConstantFromParts(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    for (OffsetPtr<int32_t>* array :
         {&constant->m_HumanSkeletonIndexArray, &constant->m_HumanSkeletonReverseIndexArray, &constant->m_RootMotionSkeletonIndexArray})
    {
        if (!array->IsNull())
            allocator.Deallocate(array->Get());
    }
    allocator.Deallocate(constant);
}

AvatarStepInput* CreateAvatarStepInput(memory::Allocator& allocator)
{
    return CreateBlobTarget<AvatarStepInput>(allocator);
}

void DestroyAvatarStepInput(AvatarStepInput* input, memory::Allocator& allocator)
{
    Free(input, allocator);
}

// The avatar is not read: the record has the same size for every rig.
AvatarMemory* CreateAvatarMemory(const AvatarConstant&, memory::Allocator& allocator)
{
    return CreateBlobTarget<AvatarMemory>(allocator);
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    Free(memory, allocator);
}

AvatarScratch* CreateAvatarScratch(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarScratch* scratch = CreateBlobTarget<AvatarScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    const human::Human* human = GetHumanoid(avatar);
    if (human != nullptr && !avatar.m_AvatarSkeleton.IsNull())
    {
        // These poses are sized by the human's own skeleton, not by the avatar's hierarchy. A
        // generic avatar skips this block and still gets a valid scratch, with null poses.
        const uint32_t count = human->m_Skeleton->m_NodeCount;
        scratch->humanLocalPose = CreateSkeletonPose(count, allocator);
        scratch->humanGlobalPose = CreateSkeletonPose(count, allocator);
        scratch->humanTwistPose = CreateSkeletonPose(count, allocator);
        // Tested after all three attempts, so the poses exist together or not at all; later steps
        // rely on this and test only humanLocalPose.
        if (scratch->humanLocalPose == nullptr || scratch->humanGlobalPose == nullptr || scratch->humanTwistPose == nullptr)
        {
            DestroyAvatarScratch(scratch, allocator);
            return nullptr;
        }
    }
    return scratch;
}

void DestroyAvatarScratch(AvatarScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    DestroySkeletonPose(scratch->humanLocalPose, allocator);
    DestroySkeletonPose(scratch->humanGlobalPose, allocator);
    DestroySkeletonPose(scratch->humanTwistPose, allocator);
    allocator.Deallocate(scratch);
}

AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& avatar, bool noAffine, memory::Allocator& allocator)
{
    AvatarEvalOutput* output = CreateBlobTarget<AvatarEvalOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const uint32_t nodes = NodeCount(avatar.m_AvatarSkeleton.Get());
    bool failed = false;
    // A humanoid keeps the skeleton pose even with noAffine, because FinishHumanSkeleton writes
    // its result there. A generic avatar with noAffine gets neither pose.
    if (nodes > 0 && (!noAffine || GetHumanoid(avatar) != nullptr))
    {
        output->skeletonPose = CreateSkeletonPose(nodes, allocator);
        failed = output->skeletonPose == nullptr;
        if (!noAffine)
        {
            output->affinePose = CreateAffinePose(nodes, allocator);
            failed = failed || output->affinePose == nullptr;
        }
    }
    // Tests m_Human itself rather than GetHumanoid, so a human with unmapped hips still gets both
    // human poses.
    if (!avatar.m_Human.IsNull())
    {
        output->humanPose = CreateBlobTarget<HumanPose>(allocator);
        output->secondHumanPose = CreateBlobTarget<HumanPose>(allocator);
        failed = failed || output->humanPose == nullptr || output->secondHumanPose == nullptr;
    }
    if (failed)
    {
        DestroyAvatarEvalOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Overwrites the three members without freeing what they held, so an output that is already bound
// must go through DestroyAvatarOutputValues first or its old arrays leak.
bool CreateAvatarOutputValues(AvatarEvalOutput& output, bool rootMotion, const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    if (rootMotion)
    {
        output.motionOutput = CreateBlobTarget<MotionOutput>(allocator);
        if (output.motionOutput != nullptr)
            ResetMotionOutput(*output.motionOutput);
    }
    output.values = CreateValueArray(constant, allocator);
    output.valueMask = CreateValueArrayMask(constant, allocator);
    // A null motion output is a failure only when root motion was asked for. On failure the
    // members end up null and the output itself survives, ready for another attempt.
    if ((rootMotion && output.motionOutput == nullptr) || output.values == nullptr || output.valueMask == nullptr)
    {
        DestroyAvatarOutputValues(output, allocator);
        return false;
    }
    return true;
}

// Nulling each member lets DestroyAvatarEvalOutput run this again later without a double free.
void DestroyAvatarOutputValues(AvatarEvalOutput& output, memory::Allocator& allocator)
{
    Free(output.motionOutput, allocator);
    DestroyValueArray(output.values, allocator);
    output.values = nullptr;
    DestroyValueArrayMask(output.valueMask, allocator);
    output.valueMask = nullptr;
}

void DestroyAvatarEvalOutput(AvatarEvalOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The members go before the record, since their pointers are stored in it.
    DestroyAvatarOutputValues(*output, allocator);
    DestroySkeletonPose(output->skeletonPose, allocator);
    DestroyAffinePose(output->affinePose, allocator);
    Free(output->humanPose, allocator);
    Free(output->secondHumanPose, allocator);
    allocator.Deallocate(output);
}

AnimationPoseBuffer* CreateAnimationPoseBuffer(const ValueArrayConstant& constant, bool rootMotion, bool humanoid, bool noSecondPose,
                                               memory::Allocator& allocator)
{
    AnimationPoseBuffer* buffer = CreateBlobTarget<AnimationPoseBuffer>(allocator);
    if (buffer == nullptr)
        return nullptr;
    buffer->values = CreateValueArray(constant, allocator);
    buffer->valueMask = CreateValueArrayMask(constant, allocator);
    // Failures are collected instead of returned at once, so one exit below cleans up whatever was
    // allocated.
    bool failed = buffer->values == nullptr || buffer->valueMask == nullptr;
    if (rootMotion || humanoid)
    {
        buffer->motionOutput = CreateBlobTarget<MotionOutput>(allocator);
        failed = failed || buffer->motionOutput == nullptr;
    }
    if (humanoid)
    {
        buffer->humanPose = CreateBlobTarget<HumanPose>(allocator);
        failed = failed || buffer->humanPose == nullptr;
        if (!noSecondPose)
        {
            buffer->secondHumanPose = CreateBlobTarget<HumanPose>(allocator);
            failed = failed || buffer->secondHumanPose == nullptr;
        }
    }
    if (failed)
    {
        DestroyAnimationPoseBuffer(buffer, allocator);
        return nullptr;
    }
    return buffer;
}

void DestroyAnimationPoseBuffer(AnimationPoseBuffer* buffer, memory::Allocator& allocator)
{
    if (buffer == nullptr)
        return;
    DestroyValueArray(buffer->values, allocator);
    DestroyValueArrayMask(buffer->valueMask, allocator);
    Free(buffer->motionOutput, allocator);
    Free(buffer->humanPose, allocator);
    Free(buffer->secondHumanPose, allocator);
    allocator.Deallocate(buffer);
}

// A part is copied only when both buffers have it. Buffers made with different flags can therefore
// be copied into each other, and a part missing from the source leaves the destination's old
// content in place.
void CopyEvalOutput(const AnimationPoseBuffer& source, AnimationPoseBuffer& destination, bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    if (source.values != nullptr && destination.values != nullptr)
        CopyValueArray(*source.values, *destination.values);
    // Mind the argument order: CopyValueArray takes the source first, while the mask, motion and
    // human pose copies take the destination first.
    if (source.valueMask != nullptr && destination.valueMask != nullptr)
        CopyValueArrayMask(*destination.valueMask, *source.valueMask);
    if (source.motionOutput != nullptr && destination.motionOutput != nullptr)
        CopyMotionOutput(*destination.motionOutput, *source.motionOutput, rootMotion, humanoid, mask);
    if (!humanoid)
        return;
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        human::CopyHumanPoseMasked(*destination.humanPose, *source.humanPose, mask);
    if (source.secondHumanPose != nullptr && destination.secondHumanPose != nullptr)
        human::CopyHumanPoseMasked(*destination.secondHumanPose, *source.secondHumanPose, mask);
}

void ClearFirstEval(AvatarMemory& memory, float deltaTime)
{
    // With steps of 0, 0 and 0.016 the flag survives the first two frames and clears on the third.
    // Once false it stays false here. While it is set, the pivot correction and foot stabilization
    // are skipped, as they need data from an earlier frame.
    memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f;
}
} // namespace gaitmor
