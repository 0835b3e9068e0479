/*
 * Checks the pose arithmetic of transforms in parent chains: world values, matrices, conversions
 * between spaces and the setters that take world values. Most expectations compare two independent
 * routes to the same result, such as a world position against the position column of the matrix.
 * Shared pose chains supply plain, rotated, stretched and mirrored cases. Further tests cover kept
 * world positions that must follow changes above them, and degenerate input such as zero scale,
 * zero quaternions and a zero axis.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>

#include "Tests/Runtime/Objects/TransformTestFixture.h"

namespace
{
// A local pose. The angles are in radians and become a quaternion only in Apply.
struct Pose
{
    Vector3f position;
    Vector3f euler;
    Vector3f scale;
};

void Apply(Transform& t, const Pose& pose)
{
    t.SetLocalPositionRotationScale(pose.position, EulerToQuaternion(pose.euler), pose.scale);
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// A quaternion and its negation describe the same rotation, so a match with either sign passes.
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f)
{
    return CompareApproximately(a, b, tolerance) || CompareApproximately(a, -b, tolerance);
}

// Grandparent, parent and child poses: plain, rotated, non-uniform, mirrored on one and on two axes.
const Pose kChains[][3] = {
    {{{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}, {{0, 1, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 0, 1}, {0, 0, 0}, {1, 1, 1}}},
    {{{1, 0, 0}, {0.3f, 0.2f, 0.1f}, {2, 2, 2}}, {{0, 1, 0}, {0, 1.1f, 0}, {1, 1, 1}}, {{1, 1, 1}, {0.5f, 0, 0}, {1, 1, 1}}},
    {{{0, 0, 0}, {0, 0, 0.7f}, {1, 3, 0.5f}}, {{2, 1, 0}, {0.4f, 0, 0}, {2, 1, 1}}, {{1, 0, 1}, {0, 0.2f, 0}, {1, 2, 1}}},
    {{{0, 0, 0}, {0, 0, 0}, {-1, 1, 1}}, {{1, 2, 0}, {0, 0, 0.5f}, {1, 1, 1}}, {{0, 1, 0}, {0.2f, 0.3f, 0}, {1, 1, 1}}},
    {{{3, 0, 0}, {0.1f, 0.2f, 0.3f}, {-2, -2, 2}}, {{1, 2, 0}, {0, 0.4f, 0.5f}, {1, -1, 1}}, {{0, 1, 2}, {0.2f, 0, 0}, {-1, 1, 1}}},
};
} // namespace

using TransformPoseTest = TransformTest;

// World values, matrices and conversions agree with each other for every chain, and the world
// setters invert the getters.
TEST_F(TransformPoseTest, WorldValuesAgreeWithMatrices)
{
    // Index of the third chain in kChains, whose scales differ in magnitude between axes, such as
    // (1, 3, 0.5). Under rotation this gives shear, so the checks on direction and diagonal scale
    // do not hold for it. Keep the index in step when chains are added or reordered.
    constexpr int kNonUniformChain = 2;
    for (int chainIndex = 0; chainIndex < static_cast<int>(std::size(kChains)); ++chainIndex)
    {
        SCOPED_TRACE(chainIndex);
        const auto& chain = kChains[chainIndex];
        Transform* a = Make("A");
        Transform* b = Make("B", a);
        Transform* c = Make("C", b);
        Apply(*a, chain[0]);
        Apply(*b, chain[1]);
        Apply(*c, chain[2]);

        // Taken while the chain still has its table pose; the world setter at the end of the loop
        // changes C.
        const Matrix4x4f localToWorld = c->GetLocalToWorldMatrix();
        ExpectNear(localToWorld.GetPosition(), c->GetPosition(), 1e-4f, "position");
        const Vector3f point(0.3f, -1.2f, 2.0f);
        ExpectNear(localToWorld.MultiplyPoint3(point), c->TransformPoint(point), 1e-4f, "TransformPoint");
        ExpectNear(point, c->InverseTransformPoint(c->TransformPoint(point)), 1e-4f, "InverseTransformPoint");
        ExpectNear(c->GetWorldToLocalMatrix().MultiplyPoint3(c->TransformPoint(point)), point, 1e-4f, "WorldToLocal");

        // Directions are turned and mirrored but keep their length, so the way back must give the
        // unit x axis again.
        const Vector3f direction = c->TransformDirection(Vector3f(1, 0, 0));
        ExpectNear(c->InverseTransformDirection(direction), Vector3f(1, 0, 0), 1e-5f, "InverseTransformDirection");
        if (chainIndex != kNonUniformChain)
        {
            // Uniform magnitudes: the matrix column points the transformed direction (which ignores
            // the transform's own scale, mirror included), and the world rotation (mirrors
            // included) leaves a diagonal scale matrix.
            const float ownSign = std::signbit(chain[2].scale.x) ? -1.0f : 1.0f;
            // In the last chain C has scale x = -1, which flips the matrix column but not the
            // transformed direction. Feeding in (-1, 0, 0) cancels that flip. Normalize then
            // removes the magnitude, such as the factor 2 of the second chain's root.
            const Vector3f column = localToWorld.MultiplyVector3(Vector3f(ownSign, 0, 0));
            ExpectNear(Normalize(column), direction, 1e-4f, "TransformDirection");
            const Matrix3x3f scale = c->GetWorldScaleMatrix();
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    if (row != column)
                    {
                        EXPECT_NEAR(scale.Get(row, column), 0.0f, 1e-4f) << row << ", " << column;
                    }
                }
            }
        }

        // The one-pass sweep over the tree agrees with the walks to the root.
        dynamic_array<Vector3f> swept(MemoryLabel::TempAlloc);
        const TransformAccess access = a->GetTransformAccess();
        // The sweep gives the start entry first and then its descendants in depth-first order,
        // here A, B, C.
        CalculateSubtreeWorldPositions(*access.hierarchy, access.index, swept);
        ASSERT_EQ(swept.size(), 3u);
        ExpectNear(a->GetPosition(), swept[0], 1e-4f, "swept A");
        ExpectNear(b->GetPosition(), swept[1], 1e-4f, "swept B");
        ExpectNear(c->GetPosition(), swept[2], 1e-4f, "swept C");
        // Emptied so that the second result stands alone. Starting at B's entry gives two
        // positions, B at 0 and C at 1.
        swept.clear();
        CalculateSubtreeWorldPositions(*access.hierarchy, b->GetHierarchyIndexInternal(), swept);
        ASSERT_EQ(swept.size(), 2u);
        ExpectNear(c->GetPosition(), swept[1], 1e-4f, "swept from B");

        // The target pose is given in world space, so the setter has to undo the parents'
        // rotation, scale and mirroring. The position is compared with a wider tolerance than the
        // getters above, since it passes through that inverse and back.
        c->SetPositionAndRotation(Vector3f(5, -1, 2), EulerToQuaternion(Vector3f(0.1f, 0.9f, -0.4f)));
        ExpectNear(Vector3f(5, -1, 2), c->GetPosition(), 1e-3f, "SetPosition");
        EXPECT_TRUE(SameRotation(EulerToQuaternion(Vector3f(0.1f, 0.9f, -0.4f)), c->GetRotation(), 1e-4f));
    }
}

// World positions are kept per entry between reads: after each kind of change to an ancestor or to
// the tree, a read again agrees with the world matrix built by its own walk to the root.
TEST_F(TransformPoseTest, KeptWorldPositionsFollowEveryChangeAboveThem)
{
    Transform* a = Make("A");
    Transform* b = Make("B", a);
    Transform* c = Make("C", b);
    // A second tree with a stretched, rotated root, so that moving B under it changes the world
    // positions of B and C.
    Transform* other = Make("Other");
    Apply(*a, kChains[1][0]);
    Apply(*b, kChains[1][1]);
    Apply(*c, kChains[1][2]);
    Apply(*other, kChains[2][0]);

    // One named change to the trees. The steps run in table order on the same transforms and build
    // on each other: "the new root moved" affects C only because the step before put B under
    // Other.
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"deferred local position of the parent", [&] { b->SetLocalPosition(Vector3f(4, 0, -1)); }},
        {"rotation of the root", [&] { a->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0, 0.8f, 0.2f))); }},
        {"deferred scale of the root", [&] { a->SetLocalScale(Vector3f(1, -2, 3)); }},
        {"world position without notification", [&] { b->SetPositionWithoutNotification(Vector3f(-3, 2, 1)); }},
        {"serialized pose taken into the entry",
         [&] { b->SetLocalPoseSerialized(EulerToQuaternion(Vector3f(0.5f, 0, 0)), Vector3f(1, 1, 1), Vector3f(2, 2, 2)); }},
        {"parent moved to another tree", [&] { b->SetParent(other, Transform::kLocalPositionStays); }},
        {"the new root moved", [&] { other->SetPosition(Vector3f(9, 8, 7)); }},
        {"parent made a root", [&] { b->SetParent(nullptr, Transform::kLocalPositionStays); }},
        {"parent moved back, child moved within the tree",
         [&] {
             // B returns to A, then C leaves B and comes back. The chain A, B, C is whole again,
             // which the last step needs for a move of A to reach C.
             b->SetParent(a, Transform::kLocalPositionStays);
             c->SetParent(a, Transform::kLocalPositionStays);
             c->SetParent(b, Transform::kLocalPositionStays);
         }},
        {"tree grown past its capacity, then the root moved",
         [&] {
             // Eight more children take the tree from 3 entries to 11. Moving A afterwards checks
             // that B and C still follow their root once the store has grown.
             for (int i = 0; i < 8; ++i)
                 Make("Extra", a);
             a->SetPosition(Vector3f(-1, -2, -3));
         }},
    };
    for (const Step& step : steps)
    {
        // Without this read nothing would be kept from before the change, and a stale value could
        // not show up.
        static_cast<void>(c->GetPosition()); // keeps the matrices of C and its ancestors
        step.change();
        // B is checked as well as C, since a change may reach the moved transform and its child by
        // different routes.
        ExpectNear(c->GetLocalToWorldMatrix().GetPosition(), c->GetPosition(), 1e-4f, step.what);
        ExpectNear(b->GetLocalToWorldMatrix().GetPosition(), b->GetPosition(), 1e-4f, step.what);
    }
}

TEST_F(TransformPoseTest, MirroringParentTurnsDirectionsAndRotations)
{
    Transform* parent = Make("P");
    Transform* child = Make("C", parent);
    parent->SetLocalScaleNotify(Vector3f(-1, 1, 1));
    // The parent's negative x scale turns the direction round although lengths are otherwise left
    // alone.
    EXPECT_EQ(child->TransformDirection(Vector3f(1, 0, 0)), Vector3f(-1, 0, 0));
    // The child's local turn about z is mirrored: it turns the other way in the world.
    child->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0, 0, 0.5f)));
    EXPECT_TRUE(SameRotation(EulerToQuaternion(Vector3f(0, 0, -0.5f)), child->GetRotation()));
}

TEST_F(TransformPoseTest, WorldToLocalStaysFiniteWithZeroScale)
{
    Transform* parent = Make("P");
    Transform* child = Make("C", parent);
    // Scale 0 on x has no inverse, and dividing by it would put infinities or NaN into the matrix.
    // The test asks only for finite results, not for a particular value on the flattened axis.
    parent->SetLocalScaleNotify(Vector3f(0, 2, 1));
    child->SetLocalPositionNotify(Vector3f(1, 1, 1));
    const Matrix4x4f m = child->GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << i;
    EXPECT_TRUE(IsFinite(child->InverseTransformPoint(Vector3f(3, 3, 3))));
}

TEST_F(TransformPoseTest, RotationsAreStoredNormalised)
{
    Transform* t = Make("T");
    // A zero quaternion has no direction to normalise, so identity is stored in its place. (0, 0,
    // 2, 0) has length 2 and is stored as (0, 0, 1, 0). The world setter below follows the same
    // rule for zero.
    t->SetLocalRotationNotify(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    t->SetLocalRotationNotify(Quaternionf(0, 0, 2, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 1, 0));
    t->SetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
}

TEST_F(TransformPoseTest, RotateAroundTurnsInWorldSpace)
{
    Transform* parent = Make("P");
    Transform* t = Make("T", parent);
    parent->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.4f, 0, 0)));
    t->SetLocalPositionNotify(Vector3f(1, 2, 3));
    const Vector3f position = t->GetPosition();
    const Quaternionf before = t->GetRotation();
    // The axis has length 2 on purpose: the angle alone sets the amount. The expected quarter turn
    // about z uses the half angle, sin 45° and cos 45°, on a unit axis.
    t->RotateAroundInternal(Vector3f(0, 0, 2), kPI / 2.0f);
    // About its own position: it does not move.
    ExpectNear(position, t->GetPosition(), 1e-5f, "position");
    const Quaternionf turn(0, 0, std::sin(kPI / 4.0f), std::cos(kPI / 4.0f));
    // The turn stands on the left of the old rotation, which applies it along world axes. Under
    // the tilted parent a turn about the local z axis would give a different result.
    EXPECT_TRUE(SameRotation(turn * before, t->GetRotation(), 1e-5f));
    // A zero axis turns nothing.
    const Quaternionf kept = t->GetLocalRotation();
    // A zero axis cannot be normalised, so this checks that the stored rotation survives the call.
    t->RotateAroundInternal(Vector3f::zero, 1.0f);
    EXPECT_TRUE(CompareApproximately(t->GetLocalRotation(), kept, 1e-6f));
}

TEST_F(TransformPoseTest, KeptWorldPoseUnderNonUniformRotatedParentKeepsOnlyTheScaleDiagonal)
{
    Transform* parent = Make("P");
    parent->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0, 0, kPI / 4.0f)));
    parent->SetLocalScaleNotify(Vector3f(2, 1, 1));
    Transform* t = Make("T");
    t->SetLocalScaleNotify(Vector3f(3, 3, 3));
    // For x and y the 45° turn weighs both factors by half: 0.5 · 1/2 + 0.5 · 1 = 0.75, times 3 is
    // 2.25. The off-diagonal part, 0.5 · (1/2 - 1) · 3 = -0.75, has no place in a scale vector and
    // is dropped.
    ASSERT_TRUE(t->SetParent(parent, Transform::kWorldPositionStays));
    // Local rotation -45°, world rotation identity: diag(R(45°) · diag(1/2, 1, 1) · R(-45°) · 3) =
    // (2.25, 2.25, 3); the shear of the exact world pose is lost.
    ExpectNear(Vector3f(2.25f, 2.25f, 3.0f), t->GetLocalScale(), 1e-4f, "scale");
    EXPECT_TRUE(SameRotation(Quaternionf::identity, t->GetRotation()));
}
