#pragma once

#include "Runtime/Animation/gaitmor/AvatarEvaluation.h"

// The avatar-side steps of an animator's frame, in the order the animator runs them: feet pivot and
// root motion (avatar job), retargeting with feet stabilisation (retarget job), IK and twist with the
// write-back onto the avatar pose (IK job). Each touches only its own animator's records, reads the
// constant, allocates nothing (the retarget step's pose lives on the stack). The humanoid steps do
// nothing for a generic avatar (GetHumanoid null) or an output without the records they need.
namespace gaitmor
{
enum FootSide
{
    kLeftFootSide = 0,
    kRightFootSide = 1,
};

// Speed limits of feet stabilisation: a limit at or below the least is 0 (the foot stays); above the
// doubling one it doubles.
constexpr float kLeastFootSpeed = 0.1f;
constexpr float kDoubledFootSpeed = 1.0f;
constexpr float kLeastFootTurn = 0.17453292f;   // 10 degrees, radians per second
constexpr float kDoubledFootTurn = 1.7453293f;  // 100 degrees

// The body's delta corrected so that the feet pivot stays put, the pivot weight carried to the next
// frame, and scratch.bodyX. A time step of 0 leaves the velocity 0 and the weight 0.5.
void EvaluateFeetPivot(const AvatarConstant& avatar, const AvatarStepInput& input, AvatarMemory& memory, AvatarScratch& scratch,
                       AvatarEvalOutput& output);
// m_AvatarX moved by the frame's motion (scaled by the human's scale for a humanoid).
void ApplyRootMotion(const AvatarConstant& avatar, const AvatarStepInput& input, AvatarEvalOutput& output, AvatarMemory& memory);
math::xform MotionDeltaXform(const MotionOutput& motion);

// humanPose placed on the human skeleton (copy: secondHumanPose becomes a copy of humanPose and no
// muscle pose is used); goal and look-at weights cleared; the feet stabilised when the IK pass asks.
void RetargetHumanPose(const AvatarConstant& avatar, const AvatarStepInput& input, AvatarEvalOutput& output, AvatarMemory& memory,
                       AvatarScratch& scratch, bool copy);
// One foot's goal held near its stored transform within the speed and turn limits, then spaced.
void StabilizeFoot(FootSide side, const human::Human& human, const AvatarStepInput& input, AvatarMemory& memory, const AvatarScratch& scratch,
                   const MotionOutput& motion, human::HumanPose& pose);
void SolveAvatarIK(const AvatarConstant& avatar, const AvatarStepInput& input, AvatarEvalOutput& output, AvatarMemory& memory,
                   AvatarScratch& scratch, bool computeDefaultHints);
// Twist spread, then the human pose scattered onto a copy of the avatar pose (node 0 m_AvatarX).
void FinishHumanSkeleton(const AvatarConstant& avatar, const AvatarStepInput& input, AvatarEvalOutput& output, AvatarMemory& memory,
                         AvatarScratch& scratch);
} // namespace gaitmor
