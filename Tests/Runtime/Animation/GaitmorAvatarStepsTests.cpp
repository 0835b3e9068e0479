/*
 * Tests the per-frame avatar steps and the records they work on: creation and destruction, feet
 * pivot, foot stabilisation, retargeting, IK, the final skeleton, and the transfers between value
 * arrays, poses and clips. The Animator fixture bundles the input, memory, scratch and output that
 * the steps share. A step reads what earlier ones left there and often overwrites it in place, so
 * the tests set fields again between calls. Memory carries state from one frame to the next, while
 * scratch holds intermediate poses. Expected numbers are small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/gaitmor/AvatarFrameSteps.h"
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"
#include "Runtime/Animation/gaitmor/EulerRotation.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"
#include "Tests/Runtime/Animation/AvatarTestConstants.h"

using namespace gaitmor;
using namespace avatar_test;
using gaitmor::human::HumanPose;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;

namespace
{
// Absolute tolerance for results that pass through trigonometry or quaternion products. Values
// that are merely copied are compared exactly instead.
constexpr float kTolerance = 1e-4f;

// Counts what is still allocated, so that destroys are seen to free every member.
class CountingAllocator final : public memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++live;
        return m_Inner.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override
    {
        // A null pointer is not counted, as no allocation stands behind it. The memory itself is
        // kept until the inner allocator goes; only the balance matters, and a record destroyed
        // twice would push it below what is expected.
        if (pointer != nullptr)
            --live;
    }
    int live = 0;

private:
    memory::ChainedAllocator m_Inner{1 << 16};
};

// A unit quaternion holds the sine and cosine of half the angle: a quarter turn gives y = w =
// 0.7071.
float4 AboutY(float radians)
{
    return float4{0.0f, std::sin(0.5f * radians), 0.0f, std::cos(0.5f * radians)};
}

// An animator's records for one avatar, created as the animator binds them.
struct Animator
{
    // Keeps references to the avatar and the allocator, so both must outlive the fixture. With
    // noAffine set, the output is created without an affine pose, and for a generic avatar without
    // a skeleton pose too.
    Animator(const AvatarConstant& avatarConstant, memory::Allocator& allocator, bool noAffine = false)
        : avatar(avatarConstant), alloc(allocator)
    {
        input = CreateAvatarStepInput(alloc);
        memory = CreateAvatarMemory(avatar, alloc);
        scratch = CreateAvatarScratch(avatar, alloc);
        output = CreateAvatarEvalOutput(avatar, noAffine, alloc);
        values = CreateUniformValueArrayConstant(kFloatType, 1, alloc);
        // Completes the output with its value arrays and motion output. It needs the output and
        // the value constant, so both are created before it.
        CreateAvatarOutputValues(*output, true, *values, alloc);
        EXPECT_TRUE(memory->m_FirstEval);
        // Cleared so that the steps run as on a later frame, with the foot and pivot memory
        // already in use.
        memory->m_FirstEval = false;
    }
    ~Animator()
    {
        // The output goes first, before the value constant its arrays were created from; the other
        // records follow in the reverse of their creation order.
        DestroyAvatarEvalOutput(output, alloc);
        DestroyValueArrayConstant(values, alloc);
        DestroyAvatarScratch(scratch, alloc);
        DestroyAvatarMemory(memory, alloc);
        DestroyAvatarStepInput(input, alloc);
    }
    const AvatarConstant& avatar;
    memory::Allocator& alloc;
    AvatarStepInput* input;
    AvatarMemory* memory;
    AvatarScratch* scratch;
    AvatarEvalOutput* output;
    ValueArrayConstant* values;
};

void ExpectNear3(const float3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, kTolerance) << what;
    EXPECT_NEAR(v.y, y, kTolerance) << what;
    EXPECT_NEAR(v.z, z, kTolerance) << what;
}

// Exact comparison of the three used components, for values that should have been copied or left
// alone. The fourth lane is ignored, and a NaN makes the result false.
bool SameBytes(const float3& a, const float3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

TEST(GaitmorAvatarRecords, CreationFollowsTheAvatarAndDestroyFreesEverything)
{
    CountingAllocator allocator;
    // The avatars live in an allocator of their own, so the live count covers only the records
    // under test.
    memory::ChainedAllocator constants(1 << 16);
    const AvatarConstant* generic = MakeGenericConstant(constants, 4);
    const AvatarConstant* humanoid = MakeHumanoidConstant(constants);
    {
        // The inner scope ends the fixture's life before the count is checked; its destructor does
        // the freeing.
        Animator a(*generic, allocator);
        EXPECT_EQ(a.scratch->humanLocalPose, nullptr) << "no humanoid skeleton, no human poses";
        ASSERT_NE(a.output->skeletonPose, nullptr);
        EXPECT_EQ(a.output->skeletonPose->m_Count, 4u);
        EXPECT_NE(a.output->affinePose, nullptr);
        EXPECT_EQ(a.output->humanPose, nullptr);
        EXPECT_EQ(a.input->targetIndex, -1);
        EXPECT_EQ(a.input->pivotScale, 1.0f);
        EXPECT_EQ(a.memory->m_PivotWeight, 0.5f);
        EXPECT_EQ(a.memory->m_AvatarX.q.w, 1.0f);
    }
    EXPECT_EQ(allocator.live, 0);
    {
        Animator plain(*generic, allocator, true);
        EXPECT_EQ(plain.output->skeletonPose, nullptr) << "with a transform hierarchy a generic avatar needs no pose";
        Animator human(*humanoid, allocator, true);
        ASSERT_NE(human.scratch->humanLocalPose, nullptr);
        EXPECT_EQ(human.scratch->humanTwistPose->m_Count, uint32_t(gaitmor::human::rigtest::kNodeCount));
        EXPECT_NE(human.output->skeletonPose, nullptr);
        EXPECT_EQ(human.output->affinePose, nullptr);
        EXPECT_NE(human.output->secondHumanPose, nullptr);
        // Frees the value part early. It also nulls the pointers, which the fixture's destructor
        // relies on when it destroys the rest of the same output.
        DestroyAvatarOutputValues(*human.output, allocator);
        EXPECT_EQ(human.output->values, nullptr);
        EXPECT_EQ(human.output->motionOutput, nullptr);
    }
    EXPECT_EQ(allocator.live, 0);

    ValueArrayConstant* values = CreateUniformValueArrayConstant(kPositionType, 2, allocator);
    struct Case
    {
        bool rootMotion, humanoid, noSecondPose;
        bool motion, human, second;
    };
    // A motion output exists with root motion or a humanoid, a human pose only with a humanoid,
    // and a second pose only if the humanoid case does not decline it.
    const Case cases[] = {
        {false, false, false, false, false, false},
        {true, false, false, true, false, false},
        {false, true, false, true, true, true},
        {false, true, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        AnimationPoseBuffer* buffer = CreateAnimationPoseBuffer(*values, c.rootMotion, c.humanoid, c.noSecondPose, allocator);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->values->m_PositionCount, 2u);
        EXPECT_EQ(buffer->motionOutput != nullptr, c.motion);
        EXPECT_EQ(buffer->humanPose != nullptr, c.human);
        EXPECT_EQ(buffer->secondHumanPose != nullptr, c.second);
        DestroyAnimationPoseBuffer(buffer, allocator);
    }
    DestroyValueArrayConstant(values, allocator);
    EXPECT_EQ(allocator.live, 0);
}

// A constant made from parts owns just itself and the index arrays it computes. The parts sit in
// another allocator and are only pointed at, so destroying the constant must bring the live count
// back to zero without touching them.
TEST(GaitmorAvatarRecords, AConstantFromPartsPointsAtThemAndBuildsItsIndexArrays)
{
    CountingAllocator allocator;
    memory::ChainedAllocator parts(1 << 16);
    const AvatarConstant* humanoid = MakeHumanoidConstant(parts);
    AvatarConstant* built = CreateAvatarConstantFromParts(humanoid->m_AvatarSkeleton.Get(), humanoid->m_AvatarSkeletonPose.Get(),
                                                          humanoid->m_DefaultPose.Get(), humanoid->m_Human.Get(), nullptr, -1, xform{}, allocator);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->m_AvatarSkeleton.Get(), humanoid->m_AvatarSkeleton.Get());
    ASSERT_EQ(built->m_HumanSkeletonIndexCount, humanoid->m_HumanSkeletonIndexCount);
    EXPECT_EQ(built->m_HumanSkeletonIndexArray[5], humanoid->m_HumanSkeletonIndexArray[5]);
    ASSERT_EQ(built->m_HumanSkeletonReverseIndexCount, kHumanoidAvatarNodes);
    EXPECT_EQ(built->m_HumanSkeletonReverseIndexArray[0], -1);
    // Human node n sits at avatar node n + 1 in this rig, so avatar node 3 leads back to human
    // node 2 and avatar node 0 to none.
    EXPECT_EQ(built->m_HumanSkeletonReverseIndexArray[3], 2);
    DestroyAvatarConstantFromParts(built, allocator);

    // The animator's default: nothing but the root-motion settings.
    AvatarConstant* empty = CreateAvatarConstantFromParts(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform{}, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(GetHumanoid(*empty), nullptr);
    EXPECT_EQ(empty->m_HumanSkeletonIndexCount, 0u);
    DestroyAvatarConstantFromParts(empty, allocator);

    // A generic avatar with a root-motion bone maps its root-motion skeleton.
    const AvatarConstant* generic = MakeGenericConstant(parts, 5);
    // A two-node skeleton whose ids are those of avatar nodes 0 and 3. Matching by id maps its
    // node 1 to avatar node 3, although the avatar has nodes in between.
    Skeleton* chain = CreateSkeleton(2, 0, parts);
    chain->m_Node[1].m_ParentId = 0;
    chain->m_ID[0] = kFirstNodeId;
    chain->m_ID[1] = kFirstNodeId + 3;
    AvatarConstant* rooted = CreateAvatarConstantFromParts(generic->m_AvatarSkeleton.Get(), nullptr, nullptr, nullptr, chain, 3, xform{}, allocator);
    ASSERT_EQ(rooted->m_RootMotionSkeletonIndexCount, 2u);
    EXPECT_EQ(rooted->m_RootMotionSkeletonIndexArray[1], 3);
    DestroyAvatarConstantFromParts(rooted, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST(GaitmorAvatarSteps, AGenericAvatarMakesTheHumanoidStepsDoNothing)
{
    memory::ChainedAllocator allocator(1 << 16);
    const AvatarConstant* generic = MakeGenericConstant(allocator, 4);
    Animator a(*generic, allocator);
    // Stabilisation and the IK pass are both switched on, so a step that does nothing does so
    // because of the avatar and not because it was not asked.
    a.input->stabilizeFeet = 1;
    a.input->ikPassRequested = 1;
    a.output->motionOutput->deltaTime = 0.1f;
    a.output->motionOutput->velocity = float4{1, 0, 0, 0};
    a.memory->m_Pivot = float3{1, 2, 3, 0};
    // Snapshots of memory and of one pose node; the four steps below must leave both as they were.
    const AvatarMemory before = *a.memory;
    const xform pose2 = a.output->skeletonPose->m_X[2];
    EvaluateFeetPivot(*generic, *a.input, *a.memory, *a.scratch, *a.output);
    RetargetHumanPose(*generic, *a.input, *a.output, *a.memory, *a.scratch, false);
    SolveAvatarIK(*generic, *a.input, *a.output, *a.memory, *a.scratch, true);
    FinishHumanSkeleton(*generic, *a.input, *a.output, *a.memory, *a.scratch);
    EXPECT_TRUE(SameBytes(a.memory->m_Pivot, before.m_Pivot));
    EXPECT_EQ(a.memory->m_PivotWeight, before.m_PivotWeight);
    EXPECT_EQ(a.output->motionOutput->velocity.x, 1.0f);
    EXPECT_TRUE(SameBytes(a.output->skeletonPose->m_X[2].t, pose2.t));
    EXPECT_TRUE(SameBytes(a.scratch->bodyX.t, xform{}.t));

    // Root motion moves any avatar: 1 · 0.5 · scale 2, turned a quarter about y.
    a.output->motionOutput->deltaTime = 0.5f;
    a.memory->m_AvatarX = xform{};
    a.memory->m_AvatarX.q = AboutY(1.5707964f);
    a.memory->m_AvatarX.s = float3{2, 2, 2, 0};
    ApplyRootMotion(*generic, *a.input, *a.output, *a.memory);
    // The step of 0.5 along x doubles to 1 with the scale, and the quarter turn about y takes +x
    // to -z.
    ExpectNear3(a.memory->m_AvatarX.t, 0, 0, -1, "moved");
    const xform delta = MotionDeltaXform(*a.output->motionOutput);
    // The delta is in the motion's own space: 1 · 0.5 = 0.5, without the avatar's scale or
    // rotation.
    ExpectNear3(delta.t, 0.5f, 0, 0, "delta");
    EXPECT_EQ(delta.s.x, 1.0f);
}

TEST(GaitmorAvatarSteps, TheFeetPivotHoldsPlantedFeetAndLeansToTheSlowerFoot)
{
    memory::ChainedAllocator allocator(1 << 16);
    const AvatarConstant* humanoid = MakeHumanoidConstant(allocator);
    Animator a(*humanoid, allocator);
    MotionOutput& mo = *a.output->motionOutput;
    HumanPose& pose = *a.output->humanPose;
    // The feet lie evenly about the origin, so a pivot weight of 0.5 puts the pivot at exactly
    // zero.
    pose.m_GoalArray[0].m_X.t = float3{-0.1f, 0, 0, 0};
    pose.m_GoalArray[1].m_X.t = float3{0.1f, 0, 0, 0};

    // Planted feet under a pivot at their midpoint: the body's slide is taken back.
    mo.deltaTime = 0.1f;
    mo.velocity = float4{1, 0, 0, 0};
    mo.rootXZWeight = 1.0f;
    a.memory->m_Pivot = float3{};
    EvaluateFeetPivot(*humanoid, *a.input, *a.memory, *a.scratch, *a.output);
    EXPECT_NEAR(mo.velocity.x, 0.0f, kTolerance);
    EXPECT_EQ(a.memory->m_PivotWeight, 0.5f) << "no foot moved";
    ExpectNear3(a.scratch->bodyX.t, 0, 0, 0, "the body stays");

    // Without XZ weight nothing is corrected.
    mo.velocity = float4{1, 0, 0, 0};
    mo.rootXZWeight = 0.0f;
    EvaluateFeetPivot(*humanoid, *a.input, *a.memory, *a.scratch, *a.output);
    EXPECT_FLOAT_EQ(mo.velocity.x, 1.0f);
    ExpectNear3(a.scratch->bodyX.t, 0.1f, 0, 0, "moved by the uncorrected delta");

    // Feet at different speeds: the left moves three times as fast, the pivot goes to the right.
    mo.rootXZWeight = 1.0f;
    // The weight matches the left foot's share of the speed: 0.3 / (0.3 + 0.1) = 0.75. From -0.1
    // to 0.1 that lands at -0.1 + 0.75 · 0.2 = 0.05.
    mo.leftFootDeltaX.t = float3{0.3f, 0, 0, 0};
    mo.rightFootDeltaX.t = float3{0.1f, 0, 0, 0};
    EvaluateFeetPivot(*humanoid, *a.input, *a.memory, *a.scratch, *a.output);
    EXPECT_FLOAT_EQ(a.memory->m_PivotWeight, 0.75f);
    ExpectNear3(a.memory->m_Pivot, 0.05f, 0, 0, "three quarters to the right foot");
    // Half the XZ weight brings the pivot weight halfway back to the middle: 0.5 + 0.5 · (0.75 -
    // 0.5) = 0.625.
    mo.rootXZWeight = 0.5f;
    EvaluateFeetPivot(*humanoid, *a.input, *a.memory, *a.scratch, *a.output);
    EXPECT_FLOAT_EQ(a.memory->m_PivotWeight, 0.625f);

    // A time step of 0: speeds 0, weight 0.5, the corrected velocity 0 and never NaN.
    mo.deltaTime = 0.0f;
    EvaluateFeetPivot(*humanoid, *a.input, *a.memory, *a.scratch, *a.output);
    EXPECT_EQ(a.memory->m_PivotWeight, 0.5f);
    EXPECT_EQ(mo.velocity.x, 0.0f);
    EXPECT_FALSE(std::isnan(a.scratch->bodyX.t.x));
}

// Stabilisation moves the remembered foot towards the pose's goal by at most speed times time
// step, ignores slow feet, and doubles the limit for fast ones. The same scheme is checked for
// distance on the left foot and for angle on the right.
TEST(GaitmorAvatarSteps, StabilisationLimitsTheFootsStepAndTurn)
{
    memory::ChainedAllocator allocator(1 << 16);
    const AvatarConstant* humanoid = MakeHumanoidConstant(allocator);
    const human::Human& human = *GetHumanoid(*humanoid);
    Animator a(*humanoid, allocator);
    a.input->stabilizeFeet = 1;
    a.input->deltaTime = 1.0f;
    struct Case
    {
        float goalX, footSpeed, dt, expectedX;
        const char* what;
    };
    // The limit is footSpeed · dt. A speed of 0.3 allows 0.3 of the 0.5 wanted, and 0.6 allows
    // more than the whole way. At 1.5 the limit doubles to 3.0, still short of the goal at 4.
    const Case steps[] = {
        {0.5f, 0.05f, 1.0f, 0.0f, "0.05 is not above 0.1: the foot stays"},
        {0.5f, 0.3f, 1.0f, 0.3f, "inside the limit: as far as it allows"},
        {0.5f, 0.6f, 1.0f, 0.5f, "below the limit: the whole way"},
        {4.0f, 1.5f, 1.0f, 3.0f, "above 1 the limit doubles"},
        {0.5f, 0.6f, 0.0f, 0.0f, "a time step of 0 moves nothing"},
    };
    for (const Case& c : steps)
    {
        // StabilizeFoot stores its result in the foot memory. Starting each case at the origin
        // makes the expected x the length of this one step.
        a.memory->m_LeftFootX = xform{};
        a.scratch->bodyX = a.memory->m_AvatarX;
        a.input->deltaTime = c.dt;
        HumanPose pose;
        pose.m_GoalArray[0].m_X.t = float3{c.goalX, 0, 0, 0};
        MotionOutput motion;
        motion.leftFootSpeed = c.footSpeed;
        StabilizeFoot(kLeftFootSide, human, *a.input, *a.memory, *a.scratch, motion, pose);
        EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, c.expectedX, kTolerance) << c.what;
        // The stabilised foot is remembered as well as written to the goal, since the next frame's
        // step starts from it.
        EXPECT_NEAR(a.memory->m_LeftFootX.t.x, c.expectedX, kTolerance) << c.what;
        EXPECT_FALSE(std::isnan(pose.m_GoalArray[0].m_X.q.w)) << c.what;
        EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 1.0f);
    }

    // 40 degrees are about 0.698 rad, the whole turn wanted. The thresholds of 10 and 100 degrees
    // are about 0.175 and 1.745 rad, so 0.5 and 1.0 fall between them and 2.0 lies above.
    const float turn = 40.0f * math::kDegreesToRadians;
    const struct
    {
        float angularSpeed, expected;
        const char* what;
    } turns[] = {
        {0.1f, 0.0f, "0.1 rad/s is not above 10 degrees: no turn"},
        {0.5f, 0.5f, "inside the limit"},
        {1.0f, turn, "below the limit: the whole turn"},
        {2.0f, turn, "above 100 degrees doubled"},
    };
    // The last step case left the time step at 0. With a step of 1 s an angular speed reads
    // directly as the largest turn in radians.
    a.input->deltaTime = 1.0f;
    for (const auto& c : turns)
    {
        a.memory->m_RightFootX = xform{};
        a.scratch->bodyX = a.memory->m_AvatarX;
        HumanPose pose;
        pose.m_GoalArray[1].m_X.q = AboutY(turn);
        MotionOutput motion;
        motion.rightFootAngularSpeed = c.angularSpeed;
        StabilizeFoot(kRightFootSide, human, *a.input, *a.memory, *a.scratch, motion, pose);
        // Recovers the angle as the inverse of AboutY, twice the arctangent of y over w. The
        // tolerance is wider than elsewhere because the angle passes through several trigonometric
        // calls.
        EXPECT_NEAR(2.0f * std::atan2(pose.m_GoalArray[1].m_X.q.y, pose.m_GoalArray[1].m_X.q.w), c.expected, 1e-3f) << c.what;
    }

    // Without stabilisation only the spacing applies: the left foot goes to -z by scale · spacing.
    memory::ChainedAllocator spaced(1 << 16);
    AvatarConstant* wide = MakeHumanoidConstant(spaced);
    // Set on a humanoid of its own, so the avatar used by the cases above keeps its spacing.
    wide->m_Human->m_FeetSpacing = 0.1f;
    a.input->stabilizeFeet = 0;
    HumanPose pose;
    MotionOutput motion;
    StabilizeFoot(kLeftFootSide, *wide->m_Human, *a.input, *a.memory, *a.scratch, motion, pose);
    ExpectNear3(pose.m_GoalArray[0].m_X.t, 0, 0, -0.1f, "spaced");
}

// Runs the steps in frame order: retarget, IK, then finish. Retargeting moves the pose from the
// avatar's space to world space, IK uses the goals and remembers the feet, and finishing writes
// the human nodes back relative to the avatar. Each step needs what the one before it left in the
// scratch and the output.
TEST(GaitmorAvatarSteps, RetargetIKAndFinishPlaceTheHumanOnTheAvatar)
{
    memory::ChainedAllocator allocator(1 << 16);
    const AvatarConstant* humanoid = MakeHumanoidConstant(allocator);
    Animator a(*humanoid, allocator);
    a.memory->m_AvatarX.t = float3{5, 0, 0, 0};
    HumanPose& pose = *a.output->humanPose;
    pose.m_RootX.t = float3{0, 1, 0, 0};
    pose.m_DoFArray[0] = 0.3f;
    // All weights start at 1 so that the clearing shows: without an IK pass, retargeting sets
    // goal, hint and look-at weights to zero.
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 1.0f;
    pose.m_LookAtWeight = float4{1, 1, 1, 1};

    RetargetHumanPose(*humanoid, *a.input, *a.output, *a.memory, *a.scratch, true);
    EXPECT_EQ(a.output->secondHumanPose->m_DoFArray[0], 0.3f) << "the copy flag copies the pose";
    for (const human::HumanGoal& goal : pose.m_GoalArray)
        EXPECT_EQ(goal.m_WeightT + goal.m_WeightR + goal.m_HintWeightT, 0.0f);
    EXPECT_EQ(pose.m_LookAtWeight.w, 0.0f);
    // Avatar position (5, 0, 0) plus body (0, 1, 0). The pose's root is overwritten with this
    // world-space value.
    ExpectNear3(pose.m_RootX.t, 5, 1, 0, "the work pose's body in world space");
    ExpectNear3(a.scratch->humanLocalPose->m_X[0].t, 5, 1, 0, "the human root");

    // The next frame's graph writes the body in its own space again.
    pose.m_RootX.t = float3{0, 1, 0, 0};
    a.input->ikPassRequested = 1;
    RetargetHumanPose(*humanoid, *a.input, *a.output, *a.memory, *a.scratch, true);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 1.0f) << "the feet are held when the IK pass runs";

    SolveAvatarIK(*humanoid, *a.input, *a.output, *a.memory, *a.scratch, true);
    EXPECT_TRUE(SameBytes(a.memory->m_LeftFootX.t, pose.m_GoalArray[0].m_X.t)) << "kept for the next frame";
    // Solving uses the goal up and clears its weight, so it does not act a second time.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.0f);
    EXPECT_NE(pose.m_GoalArray[0].m_HintT.y, 0.0f) << "default hints from the skeleton";

    FinishHumanSkeleton(*humanoid, *a.input, *a.output, *a.memory, *a.scratch);
    const SkeletonPose& out = *a.output->skeletonPose;
    ExpectNear3(out.m_X[0].t, 5, 0, 0, "node 0 is the avatar");
    const int body = AvatarNodeOfHumanNode(0);
    // Relative to node 0, which took the avatar's own transform, the world position (5, 1, 0)
    // becomes (0, 1, 0).
    ExpectNear3(out.m_X[body].t, 0, 1, 0, "the body below the avatar root");
    const int hips = AvatarNodeOfHumanNode(gaitmor::human::rigtest::NodeOf(gaitmor::human::kHips));
    // The finished human pose is scattered by index; avatar node hips holds human node hips - 1.
    EXPECT_TRUE(SameBytes(out.m_X[hips].t, a.scratch->humanLocalPose->m_X[hips - 1].t)) << "the human pose scattered";
}

TEST(GaitmorAvatarTransfers, ValuesToPoseAndBack)
{
    memory::ChainedAllocator allocator(1 << 16);
    const AvatarConstant* generic = MakeGenericConstant(allocator, 4);
    // The last number of an entry is its slot within the array of its own type, which is why
    // position has slots 0 and 1 while rotation and scale both start at 0.
    ValueConstant entries[] = {{1, kPositionType, 0}, {2, kPositionType, 1}, {3, kQuaternionType, 0}, {4, kScaleType, 0}};
    ValueArrayConstant constant;
    constant.m_ValueArray.m_Count = 4;
    constant.m_ValueArray.m_Data.Set(entries);
    ValueArray* values = CreateValueArray(constant, allocator);
    values->m_PositionValues[0] = float3{7, 7, 7, 0};
    values->m_PositionValues[1] = float3{8, 8, 8, 0};
    values->m_QuaternionValues[0] = AboutY(1.0f);
    values->m_ScaleValues[0] = float3{3, 3, 3, 0};
    // Node 0 and node 2 are bound to position 0 and 1, node 2 also to the rotation and scale.
    BoneValueIndices bindings[4];
    bindings[0].position = 0;
    bindings[2] = BoneValueIndices{1, 0, 0};
    SkeletonPose* pose = CreateSkeletonPose(4, allocator);
    // The last argument is the first node to write, and the null pointer means that no node is
    // held back for the human pose.
    ValuesToSkeletonPose(*generic->m_AvatarSkeleton, *generic->m_DefaultPose, *values, bindings, *pose, nullptr, 1);
    EXPECT_EQ(pose->m_X[0].t.x, 0.0f) << "node 0 is never written from 1 on";
    EXPECT_EQ(pose->m_X[1].t.y, 1.0f) << "unbound: the reference pose";
    EXPECT_EQ(pose->m_X[2].t.x, 8.0f);
    EXPECT_EQ(pose->m_X[2].q.y, values->m_QuaternionValues[0].y);
    EXPECT_EQ(pose->m_X[2].s.z, 3.0f);
    const int32_t reverse[4] = {-1, -1, 5, -1};
    // Cleared so that a skipped node shows as 0; the 8 written by the previous call would
    // otherwise hide the skip.
    pose->m_X[2] = xform{};
    ValuesToSkeletonPose(*generic->m_AvatarSkeleton, *generic->m_DefaultPose, *values, bindings, *pose, reverse, 1);
    EXPECT_EQ(pose->m_X[2].t.x, 0.0f) << "a node the human pose drives is skipped";

    pose->m_X[0].t = float3{1, 2, 3, 0};
    pose->m_X[2].t = float3{4, 5, 6, 0};
    // The way back writes bound channels only and includes node 0, so position 0 receives its
    // translation (1, 2, 3).
    SkeletonPoseToValues(*pose, bindings, *values);
    EXPECT_EQ(values->m_PositionValues[0].z, 3.0f);
    EXPECT_EQ(values->m_PositionValues[1].y, 5.0f);
    EXPECT_EQ(values->m_QuaternionValues[0].w, 1.0f);

    // The root-motion chain of nodes 1..3 up to node 1 (excluded): parents first, unbound from the reference.
    SkeletonPose* chain = CreateSkeletonPose(4, allocator);
    const int32_t index[4] = {0, 1, 2, 3};
    // Node 3 is unbound and takes the reference height 3. Node 2 takes position 1, which now holds
    // (4, 5, 6). The walk ends before node 1, whose entry keeps its initial zero.
    RootMotionChainFromValues(*generic->m_AvatarSkeleton, *generic->m_DefaultPose, *values, bindings, index, *chain, 3, 1);
    EXPECT_EQ(chain->m_X[3].t.y, 3.0f);
    EXPECT_EQ(chain->m_X[2].t.y, 5.0f);
    EXPECT_EQ(chain->m_X[1].t.y, 0.0f) << "the stop node is not part of the chain";
    chain->m_X[2].t = float3{9, 9, 9, 0};
    // Node 2 is the only bound node in the chain, so position 1 is the value that changes.
    RootMotionChainToValues(*generic->m_AvatarSkeleton, *chain, bindings, index, *values, 3, 1);
    EXPECT_EQ(values->m_PositionValues[1].x, 9.0f);
}

TEST(GaitmorAvatarTransfers, ClipValuesWithQuaternionEulerAndMissingCurves)
{
    memory::ChainedAllocator allocator(1 << 16);
    ValueConstant entries[] = {{1, kPositionType, 0}, {2, kQuaternionType, 0}, {3, kQuaternionType, 1}, {4, kQuaternionType, 2},
                               {5, kFloatType, 0},    {6, kIntType, 0},        {7, kIntType, 1}};
    ValueArrayConstant constant;
    constant.m_ValueArray.m_Count = 7;
    constant.m_ValueArray.m_Data.Set(entries);
    ValueArray* defaults = CreateValueArray(constant, allocator);
    defaults->m_PositionValues[0] = float3{-1, -1, -1, 0};
    defaults->m_IntValues[1] = 77;
    ValueArray* values = CreateValueArray(constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);

    // Floats: position 0..2, quaternion 3..6, Euler 7..9 (degrees, order 4), float 10, references 11 and 12.
    const float q[4] = {0.0f, 0.6f, 0.0f, 0.8f};
    std::vector<float> clip = {1, 2, 3, q[0], q[1], q[2], q[3], 30, 45, 60, 0.25f, 1, 5};
    uint16_t position[] = {0};
    // Each number is the place of a curve's first float in the clip buffer. Rotation 0 comes from
    // the quaternion at 3 and rotation 1 from the Euler angles at 7; rotation 2 has neither and
    // falls back to the default.
    uint16_t quaternion[] = {3, kNotAnimated, kNotAnimated};
    uint16_t euler[] = {kNotAnimated, 7, kNotAnimated};
    uint16_t order[] = {0, 4, 0};
    uint16_t floats[] = {10};
    uint16_t references[] = {11, 12};
    const int32_t ids[3] = {11, 22, 33};
    // Object references are stored as floats that index this table. The float 1 picks the id 22,
    // while 5 lies beyond the three entries.
    const PPtr<Object> table[] = {PPtr<Object>(ids[0]), PPtr<Object>(ids[1]), PPtr<Object>(ids[2])};
    AnimationSetClip bindings;
    bindings.positionIndex = position;
    bindings.quaternionIndex = quaternion;
    bindings.eulerIndex = euler;
    bindings.rotationOrder = order;
    bindings.floatIndex = floats;
    bindings.objectReferenceIndex = references;
    bindings.objectReferenceMapping = table;
    bindings.objectReferenceMappingCount = 3;

    // The last argument is the mask value given to entries that fall back to their default. With 0
    // the mask tells animated values from defaults.
    ClipValuesToValueArray(*defaults, clip.data(), uint32_t(clip.size()), bindings, *values, *mask, 0);
    EXPECT_EQ(values->m_PositionValues[0].z, 3.0f);
    EXPECT_EQ(values->m_QuaternionValues[0].y, 0.6f);
    // Computed with the same conversion function, so the components can be compared exactly.
    const float4 e = math::EulerDegreesToQuaternion(30, 45, 60, 4);
    EXPECT_EQ(values->m_QuaternionValues[1].x, e.x);
    EXPECT_EQ(values->m_QuaternionValues[1].w, e.w);
    EXPECT_EQ(values->m_QuaternionValues[2].w, 1.0f) << "no curve: the default";
    EXPECT_EQ(mask->m_QuaternionValues[2], 0);
    EXPECT_EQ(mask->m_QuaternionValues[1], 1);
    EXPECT_EQ(values->m_FloatValues[0], 0.25f);
    EXPECT_EQ(values->m_IntValues[0], 22) << "entry 1 of the reference table";
    EXPECT_EQ(values->m_IntValues[1], 77) << "a reference past the table keeps the default";
    EXPECT_EQ(mask->m_IntValues[1], 0);

    // A buffer shorter than the curves: the values past it are defaults, flagged by the default flag.
    ClipValuesToValueArray(*defaults, clip.data(), 5, bindings, *values, *mask, 1);
    EXPECT_EQ(values->m_PositionValues[0].x, 1.0f);
    EXPECT_EQ(values->m_QuaternionValues[0].w, 1.0f);
    EXPECT_EQ(mask->m_QuaternionValues[0], 1) << "the default flag";
    EXPECT_EQ(values->m_FloatValues[0], 0.0f);

    // Deltas: start, stop and the reference pose (the start without one).
    std::vector<ValueDelta> deltas(clip.size());
    for (size_t i = 0; i < deltas.size(); ++i)
        deltas[i] = ValueDelta{float(i), 100.0f + float(i)};
    ClipMuscleConstant muscle;
    muscle.m_ValueArrayDelta.m_Count = uint32_t(deltas.size());
    muscle.m_ValueArrayDelta.m_Data.Set(deltas.data());
    ValueArray* start = CreateValueArray(constant, allocator);
    ValueArray* stop = CreateValueArray(constant, allocator);
    ValueArray* reference = CreateValueArray(constant, allocator);
    FillValueArrayMask(*mask, 1);
    // The float's curve is at 10, so an unmasked read would give 10 and not the 0 expected below.
    mask->m_FloatValues[0] = 0;
    ClipDeltasToValueArrays(muscle, bindings, *mask, *start, *stop, *reference);
    EXPECT_EQ(start->m_PositionValues[0].y, 1.0f);
    EXPECT_EQ(stop->m_PositionValues[0].y, 101.0f);
    EXPECT_EQ(reference->m_PositionValues[0].y, 1.0f) << "no reference pose: the start";
    EXPECT_EQ(start->m_FloatValues[0], 0.0f) << "masked out";
    const float4 startEuler = math::EulerDegreesToQuaternion(7, 8, 9, 4);
    EXPECT_EQ(start->m_QuaternionValues[1].y, startEuler.y);
    std::vector<float> referencePose(clip.size(), 50.0f);
    muscle.m_ValueArrayReferencePose.m_Count = uint32_t(referencePose.size());
    muscle.m_ValueArrayReferencePose.m_Data.Set(referencePose.data());
    // With a reference pose present, the reference array takes its values from there and no longer
    // from the start.
    ClipDeltasToValueArrays(muscle, bindings, *mask, *start, *stop, *reference);
    EXPECT_EQ(reference->m_PositionValues[0].y, 50.0f);
}

TEST(GaitmorAvatarRecords, CopyEvalOutputAndTheFirstEvaluation)
{
    memory::ChainedAllocator allocator(1 << 16);
    ValueArrayConstant* constant = CreateUniformValueArrayConstant(kFloatType, 2, allocator);
    AnimationPoseBuffer* a = CreateAnimationPoseBuffer(*constant, true, true, false, allocator);
    // The target is created without a second human pose, unlike the source, so the copy also
    // covers buffers that are not shaped alike.
    AnimationPoseBuffer* b = CreateAnimationPoseBuffer(*constant, true, true, true, allocator);
    a->values->m_FloatValues[1] = 4.0f;
    a->valueMask->m_FloatValues.m_Data[1] = 1;
    a->motionOutput->bodyX.t.x = 2.0f;
    a->humanPose->m_DoFArray[3] = 0.5f;
    a->humanPose->m_DoFArray[4] = 0.5f;
    HumanPoseMask mask = human::FullHumanPoseMask();
    // Muscles 3 and 4 hold the same value in the source; with only the bit for 4 cleared, any
    // difference in the copy is the mask's doing.
    human::SetMaskBit(mask, human::kMaskFirstMuscleBit + 4, false);
    CopyEvalOutput(*a, *b, false, true, mask);
    EXPECT_EQ(b->values->m_FloatValues[1], 4.0f);
    EXPECT_EQ(b->valueMask->m_FloatValues.m_Data[1], 1);
    EXPECT_EQ(b->motionOutput->bodyX.t.x, 2.0f);
    EXPECT_EQ(b->humanPose->m_DoFArray[3], 0.5f);
    EXPECT_EQ(b->humanPose->m_DoFArray[4], 0.0f) << "masked out";

    AvatarMemory memory;
    // A time step of 0 does not count as an evaluation, so the flag stays up. The first real step
    // clears it, and a later step of 0 does not raise it again.
    ClearFirstEval(memory, 0.0f);
    EXPECT_TRUE(memory.m_FirstEval);
    ClearFirstEval(memory, 0.02f);
    EXPECT_FALSE(memory.m_FirstEval);
    ClearFirstEval(memory, 0.0f);
    EXPECT_FALSE(memory.m_FirstEval);
}

// Two humans the kernels cannot evaluate: one that maps no bone (not a humanoid, whatever its
// skeleton) and one whose foot is a root node (the limb solver turns a foot in its parent's frame).
TEST(GaitmorAvatarRecords, HumansTheKernelsCannotPlaceAreNotEvaluated)
{
    memory::ChainedAllocator allocator(1 << 16);
    AvatarConstant* boneless = MakeHumanoidConstant(allocator);
    for (int32_t& node : boneless->m_Human->m_HumanBoneIndex)
        node = -1;
    EXPECT_TRUE(ValidateAvatarConstant(*boneless));
    EXPECT_EQ(GetHumanoid(*boneless), nullptr);
    Animator a(*boneless, allocator);
    // A marker weight: retargeting without an IK pass would clear it to 0, so finding 1 afterwards
    // shows that the step returned early.
    a.output->humanPose->m_GoalArray[0].m_WeightT = 1.0f;
    RetargetHumanPose(*boneless, *a.input, *a.output, *a.memory, *a.scratch, true);
    EXPECT_EQ(a.output->humanPose->m_GoalArray[0].m_WeightT, 1.0f) << "nothing ran";

    AvatarConstant* rootFoot = MakeHumanoidConstant(allocator);
    // Node 0 is the root and so has no parent frame. The index itself is in range; what validation
    // rejects is the missing parent.
    rootFoot->m_Human->m_HumanBoneIndex[human::kLeftFoot] = 0;
    const char* reason = nullptr;
    EXPECT_FALSE(ValidateAvatarConstant(*rootFoot, &reason));
    EXPECT_STREQ(reason, "a humanoid's leg, foot, spine, arm or hand bone has no parent");
}

// A human node the avatar lacks maps to -1: scattering the human pose skips it.
TEST(GaitmorAvatarRecords, ScatteringSkipsHumanNodesTheAvatarLacks)
{
    memory::ChainedAllocator allocator(1 << 12);
    SkeletonPose* human = CreateSkeletonPose(2, allocator);
    SkeletonPose* avatar = CreateSkeletonPose(2, allocator);
    human->m_X[0].t.x = 5.0f;
    human->m_X[1].t.x = 7.0f;
    // Human node 1 goes to avatar node 0, giving 7. Used as an index, the -1 would write before
    // the start of the pose, so it must be tested for; avatar node 1 has no source and keeps its
    // 0.
    const int32_t index[2] = {-1, 0};
    ScatterSkeletonPose(*human, *avatar, 2, index);
    EXPECT_EQ(avatar->m_X[0].t.x, 7.0f);
    EXPECT_EQ(avatar->m_X[1].t.x, 0.0f);
}
