#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"

// The per-animator records beside an avatar (step input, humanoid scratch, evaluation output), the
// evaluation output each mixer or pose playable keeps (AnimationPoseBuffer), and the avatar constant an
// animator builds from parts. Every record and member comes from the caller's allocator at bind time;
// destroy frees the members (null ones skipped), then the record.
namespace gaitmor
{
// Written by the animator before the frame steps.
struct AvatarStepInput
{
    float deltaTime = 0.0f;
    int32_t targetIndex = -1;   // the goal of the animator's target matching (read by the animator)
    float animatorScale = 1.0f; // the animator's; not read by the steps
    float pivotScale = 1.0f;    // scales the horizontal feet-pivot correction
    uint8_t stabilizeFeet = 0;
    uint8_t humanPoseOff = 0;   // the graph runs without the second pose; retargeting copies
    uint8_t animatorFlag = 0;   // the animator's; not read by the steps
    uint8_t ikPassRequested = 0;
};

struct alignas(16) AvatarScratch
{
    // The humanoid skeleton's poses; null for a generic avatar.
    SkeletonPose* humanLocalPose = nullptr;
    SkeletonPose* humanGlobalPose = nullptr;
    SkeletonPose* humanTwistPose = nullptr;
    math::xform bodyX; // the avatar root moved by this frame's root motion (the feet-pivot step)
    uint8_t computeDefaultHints = 0;
    uint8_t ikPassEnabled = 0;
    uint8_t writePosePending = 0;
};

struct AvatarEvalOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* valueMask = nullptr;
    SkeletonPose* skeletonPose = nullptr;
    AffinePose* affinePose = nullptr;
    MotionOutput* motionOutput = nullptr;
    human::HumanPose* secondHumanPose = nullptr;
    human::HumanPose* humanPose = nullptr; // the retarget step's work pose; the IK callbacks set its goals
    void* animatorData = nullptr;          // the animator's; not used by the steps
};

// What one mixer or pose playable evaluates into and copies into another.
struct AnimationPoseBuffer
{
    ValueArray* values = nullptr;
    ValueArrayMask* valueMask = nullptr;
    MotionOutput* motionOutput = nullptr;
    human::HumanPose* humanPose = nullptr;
    human::HumanPose* secondHumanPose = nullptr;
};

// A human with a skeleton of at least one node that maps its bones (its hips), else null: only such an
// avatar runs the humanoid steps (a constant that passed ValidateAvatarConstant then has every body bone).
const human::Human* GetHumanoid(const AvatarConstant& avatar);

// A constant pointing at the given parts (not copied); with a human (and a skeleton) its index and
// reverse-index arrays are built, else with a root-motion bone the root-motion index array. The
// animator's default constant has every part null, bone -1 and identity. Null when allocation fails.
AvatarConstant* CreateAvatarConstantFromParts(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose, human::Human* human,
                                              Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const math::xform& rootMotionBoneX,
                                              memory::Allocator& allocator);
// Frees the index arrays and the record, not the parts.
void DestroyAvatarConstantFromParts(AvatarConstant* constant, memory::Allocator& allocator);

AvatarStepInput* CreateAvatarStepInput(memory::Allocator& allocator);
void DestroyAvatarStepInput(AvatarStepInput* input, memory::Allocator& allocator);
// Identity transforms, pivot 0, pivot weight 0.5, first evaluation pending.
AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarScratch* CreateAvatarScratch(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarScratch(AvatarScratch* scratch, memory::Allocator& allocator);

// Skeleton and affine poses when noAffine is clear (for a skeleton with nodes); with it, only the
// skeleton pose and only for a humanoid. Both human poses for an avatar with a human.
AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& avatar, bool noAffine, memory::Allocator& allocator);
// The bound values and their mask from constant; a reset motion output when rootMotion.
bool CreateAvatarOutputValues(AvatarEvalOutput& output, bool rootMotion, const ValueArrayConstant& constant, memory::Allocator& allocator);
// Before binding again: motion output, values and mask freed and nulled.
void DestroyAvatarOutputValues(AvatarEvalOutput& output, memory::Allocator& allocator);
void DestroyAvatarEvalOutput(AvatarEvalOutput* output, memory::Allocator& allocator);

// Values and mask always; a motion output for root motion or a humanoid; the human pose for a
// humanoid, and the second one unless noSecondPose.
AnimationPoseBuffer* CreateAnimationPoseBuffer(const ValueArrayConstant& constant, bool rootMotion, bool humanoid, bool noSecondPose,
                                               memory::Allocator& allocator);
void DestroyAnimationPoseBuffer(AnimationPoseBuffer* buffer, memory::Allocator& allocator);

// Values, mask, motion (CopyMotionOutput) and, for a humanoid, the human poses under the mask (the
// second one when both buffers have it).
void CopyEvalOutput(const AnimationPoseBuffer& source, AnimationPoseBuffer& destination, bool rootMotion, bool humanoid,
                    const HumanPoseMask& mask);

// After each frame: the first evaluation ends with the first non-zero time step.
void ClearFirstEval(AvatarMemory& memory, float deltaTime);
} // namespace gaitmor
