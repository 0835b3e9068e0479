/*
 * Connects the animation code to the rest of the engine: it publishes the service object and the
 * skinning job, and supplies the global bone poses that job reads. Registration only stores the
 * callbacks; the initialize callback creates the service and the cleanup callback destroys it. A
 * skin job asks the animator for a global pose, turns it into one matrix per bone, then releases
 * what it holds, its own record included. The pose may belong to the animator or be a temporary
 * one, and the owned flag carries that difference to the release.
 */
#include "Runtime/Animation/AnimationModule.h"

#include <new>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
constexpr size_t kModuleAlignment = 16;

// Writes the three axes and then the translation as consecutive groups of four. The fourth entries
// 0, 0, 0, 1 make the affine transform a full matrix.
Matrix4x4f ToMatrix(const gaitmor::math::affineX& a)
{
    const float data[16] = {a.c0.x, a.c0.y, a.c0.z, 0.0f, a.c1.x, a.c1.y, a.c1.z, 0.0f,
                            a.c2.x, a.c2.y, a.c2.z, 0.0f, a.t.x,  a.t.y,  a.t.z,  1.0f};
    return Matrix4x4f(data);
}

void* PassThrough(void* argument)
{
    return argument;
}
} // namespace

// --- The interface ------------------------------------------------------------------------------------

bool GaitmorAnimation::MapBonesToSkeleton(Animator* animator, const uint32_t* boneHashes, size_t count, int16_t* outIndices)
{
    // The mapping serves animators without a transform hierarchy, whose bones are known only as
    // skeleton nodes.
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const gaitmor::AvatarConstant* constant = animator->GetAvatarConstant();
    const gaitmor::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    // Checked after the skeleton, so an empty list succeeds only on an animator that has one.
    if (count == 0)
        return true;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t node = gaitmor::FindSkeletonNode(*skeleton, boneHashes[i]);
        // Written before the test: if the second of three hashes is unknown, entry 0 holds a node,
        // entry 1 holds -1, entry 2 is untouched and the result is false.
        outIndices[i] = int16_t(node);
        if (node == -1)
        {
            Avatar* avatar = animator->GetAvatar();
            ErrorStringObject(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in "
                                     "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                     avatar != nullptr ? avatar->GetName() : "NULL"),
                              avatar != nullptr ? avatar->GetInstanceID() : 0);
            return false;
        }
    }
    return true;
}

void GaitmorAnimation::RegisterBinding(int32_t classID, int32_t bindingType, IAnimationBinding* binding)
{
    RegisterClassBinding(CreateAnimationBindingRegistry(), classID, bindingType, binding);
}

// Points into the animator, so the result is valid only as long as the animator is.
JobTicket* GaitmorAnimation::GetAnimatorMember(Animator* animator)
{
    return animator != nullptr ? &animator->GetPoseFence() : nullptr;
}

// --- The skin job -------------------------------------------------------------------------------------

void RunAnimatorSkinJob(void* record)
{
    auto* job = static_cast<AnimatorSkinJob*>(record);
    gaitmor::math::xform rootX;
    bool owned = false;
    gaitmor::SkeletonPose* pose = job->animator != nullptr ? job->animator->GetGlobalSkeletonPose(job->rootNode, rootX, owned) : nullptr;
    const int32_t nodes = pose != nullptr ? int32_t(pose->m_Count) : 0;
    // The output is filled even without a pose, so whoever reads the matrices finds identities
    // rather than unset memory. With no bones there is nothing to fill and no error.
    if (pose == nullptr && job->boneCount > 0)
    {
        ErrorString("no animated pose. thread failure.");
        for (int32_t i = 0; i < job->boneCount; ++i)
            job->outMatrices[i] = Matrix4x4f::identity;
    }
    else if (pose != nullptr)
    {
        Matrix4x4f inverse = Matrix4x4f::identity;
        if (job->worldSpace == 0)
        {
            gaitmor::math::xform inverseX;
            // Inverts rotation and translation only; the root's scale is not read. With an
            // unrotated root at (2, 0, 0) the inverse moves by (-2, 0, 0), so a bone at (5, 0, 0)
            // ends at (3, 0, 0).
            inverseX.q = gaitmor::math::QuatConj(rootX.q);
            const gaitmor::math::float3 t = gaitmor::math::QuatRotate(inverseX.q, rootX.t);
            inverseX.t = gaitmor::math::float3{-t.x, -t.y, -t.z, 0.0f};
            inverse = ToMatrix(gaitmor::math::XformToAffine(inverseX));
        }
        for (int32_t i = 0; i < job->boneCount; ++i)
        {
            // A missing node table, a negative node or one past the pose's count gives an identity
            // global matrix.
            const int32_t node = job->boneNodes != nullptr ? job->boneNodes[i] : -1;
            const Matrix4x4f global = node >= 0 && node < nodes ? ToMatrix(gaitmor::math::XformToAffine(pose->m_X[uint32_t(node)]))
                                                                : Matrix4x4f::identity;
            // World space delivers the global matrices alone. Otherwise the product applies from
            // right to left: bind pose first, then the bone's global transform, then the root's
            // inverse.
            if (job->worldSpace != 0)
                job->outMatrices[i] = global;
            else if (job->bindPoses != nullptr)
                job->outMatrices[i] = inverse * global * job->bindPoses[i];
            else
                job->outMatrices[i] = inverse * global;
        }
    }
    // Only a temporary pose is freed here; otherwise the pointer is the animator's own pose.
    if (owned)
        Animator::ReleaseSkeletonPose(pose);
    // Must follow the loop above, which reads the bind poses this reference keeps.
    if (job->bindPoseOwner != nullptr)
        job->bindPoseOwner->Release();
    // The job ends its own record, which must come from the same memory label. Nobody may touch it
    // after this call.
    job->~AnimatorSkinJob();
    TAVIX_FREE(MemoryLabel::TempJobAlloc, job);
}

// --- The animator's global pose -----------------------------------------------------------------------

gaitmor::SkeletonPose* Animator::GetGlobalSkeletonPose(int32_t bone, gaitmor::math::xform& boneX, bool& owned)
{
    owned = false;
    const gaitmor::Skeleton* skeleton = m_Avatar.constant != nullptr ? m_Avatar.constant->m_AvatarSkeleton.Get() : nullptr;
    if (m_Avatar.globalPose == nullptr || skeleton == nullptr)
        return nullptr;
    // A bone index outside the pose, such as -1, gives a default xform. Both successful paths run
    // this, so boneX is set whenever a pose is returned.
    auto boneOf = [&](const gaitmor::SkeletonPose& pose) {
        boneX = bone >= 0 && uint32_t(bone) < pose.m_Count ? pose.m_X[uint32_t(bone)] : gaitmor::math::xform{};
    };
    if (m_Avatar.memory->m_SkeletonPoseOutputReady)
    {
        boneOf(*m_Avatar.globalPose);
        return m_Avatar.globalPose;
    }
    // The returned pose outlives this allocator object. ReleaseSkeletonPose frees it through
    // another one with the same label, so the two labels must stay equal.
    gaitmor::memory::GaitmorAllocator temp(MemoryLabel::TempAlloc);
    gaitmor::SkeletonPose* local = gaitmor::CreateSkeletonPose(skeleton->m_NodeCount, temp);
    gaitmor::SkeletonPose* global = gaitmor::CreateSkeletonPose(skeleton->m_NodeCount, temp);
    if (local == nullptr || global == nullptr)
    {
        gaitmor::DestroySkeletonPose(local, temp);
        gaitmor::DestroySkeletonPose(global, temp);
        return nullptr;
    }
    if (const gaitmor::SkeletonPose* defaults = m_Avatar.constant->m_DefaultPose.Get())
        gaitmor::CopySkeletonPose(*defaults, *local);
    // Places node 0 where the avatar is. It must precede ComputeGlobalPose, which carries the
    // root's transform down to the other nodes.
    if (local->m_Count > 0)
        local->m_X[0] = m_Avatar.memory->m_AvatarX;
    gaitmor::ComputeGlobalPose(*skeleton, *local, *global);
    gaitmor::DestroySkeletonPose(local, temp);
    boneOf(*global);
    owned = true;
    return global;
}

void Animator::ReleaseSkeletonPose(gaitmor::SkeletonPose* pose)
{
    gaitmor::memory::GaitmorAllocator temp(MemoryLabel::TempAlloc);
    gaitmor::DestroySkeletonPose(pose, temp);
}

// --- Start and cleanup --------------------------------------------------------------------------------

void StartAnimationModule()
{
    // A second start keeps the instance already published.
    if (GetIAnimation() != nullptr)
        return;
    // Built in place on labelled memory, so cleanup has to call the destructor and free with the
    // same label instead of using delete.
    void* memory = TAVIX_MALLOC_ALIGNED(MemoryLabel::Animation, sizeof(GaitmorAnimation), kModuleAlignment);
    SetIAnimation(new (memory) GaitmorAnimation());
    SetAnimatorSkinJobFunction(&RunAnimatorSkinJob);
}

void CleanupAnimationModule()
{
    // Withdrawn before the service object goes, the reverse of the start.
    SetAnimatorSkinJobFunction(nullptr);
    if (auto* module = static_cast<GaitmorAnimation*>(GetIAnimation()))
    {
        // Unpublished before it is destroyed, so GetIAnimation does not return a dead object; the
        // null also lets a later start create a new one.
        SetIAnimation(nullptr);
        module->~GaitmorAnimation();
        TAVIX_FREE(MemoryLabel::Animation, module);
    }
}

void RegisterModule_Animation(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&PassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&StartAnimationModule, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupAnimationModule, nullptr, nullptr);
}
