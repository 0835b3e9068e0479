#pragma once

#include <cstdint>

// The vector, transform and pose records of the animation evaluation core, as the clip's muscle
// constant holds them: three- and four-float values in aligned 16-byte slots so the core can load
// them as vectors. Plain records, copied byte for byte inside blobs.
namespace gaitmor::math
{
// x, y, z; the fourth lane is padding (never stored).
struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f, pad = 0.0f;
};

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// Translation, rotation (quaternion x, y, z, w), scale; identity by default.
struct xform
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 1.0f};
};
} // namespace gaitmor::math

namespace gaitmor::human
{
constexpr int kGoalCount = 4;
constexpr int kHandDoFCount = 20;
constexpr int kBodyDoFCount = 52;
constexpr int kTranslationDoFCount = 7;

struct alignas(16) HumanGoal
{
    math::xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    math::float3 m_HintT;
    float m_HintWeightT = 0.0f;
};

struct alignas(16) HandPose
{
    math::xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;
};

// Every transform identity, every other value 0.
struct alignas(16) HumanPose
{
    math::xform m_RootX;
    math::float3 m_LookAtPosition;
    math::float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kBodyDoFCount] = {};
    math::float3 m_TDoFArray[kTranslationDoFCount];
};
} // namespace gaitmor::human

namespace gaitmor
{
// Which parts of a human pose a layer or an operation keeps: bit n in word n / 32 at n % 32
// (root 0, muscles 1..52, goals 53..56, left and right fingers 57 and 58, TDoF 59..65).
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};
} // namespace gaitmor
