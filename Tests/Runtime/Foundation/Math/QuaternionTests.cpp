/*
 * Checks quaternion products, normalisation and Slerp. Rotations are compared by their effect on a
 * vector or through SameRotation where either sign will do, and component by component where the
 * sign itself matters. Slerp is tested on both sides of the 0.95 dot product, above which a
 * normalised lerp is expected.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Tests/Runtime/Foundation/Math/MathTestHelpers.h"

TEST(Quaternion, ProductComposesRotations)
{
    MathRandom random(31);
    for (int i = 0; i < 20; ++i)
    {
        const Quaternionf a = random.Rotation();
        const Quaternionf b = random.Rotation();
        const Vector3f v = random.Vector();
        // a·b applies b first.
        EXPECT_TRUE(VectorsNear(RotateVectorByQuat(a * b, v), RotateVectorByQuat(a, RotateVectorByQuat(b, v)), 1e-4f));
        EXPECT_TRUE(SameRotation(a * Inverse(a), Quaternionf::identity, 1e-6f));
    }
}

TEST(Quaternion, NormalizeOfZeroGivesIdentity)
{
    EXPECT_EQ(Normalize(Quaternionf(0, 0, 0, 0)), Quaternionf::identity);
    // A NaN component makes the length NaN, and this too must end in identity.
    EXPECT_EQ(Normalize(Quaternionf(NAN, 0, 0, 1)), Quaternionf::identity);
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    EXPECT_TRUE(CompareApproximately(Normalize(Quaternionf(0, 0, 3, 4)), Quaternionf(0, 0, 0.6f, 0.8f), 1e-7f));
}

TEST(QuaternionSlerp, TakesTheShorterArc)
{
    const Quaternionf a = Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    // a and -a are the same rotation, so there is no arc to travel and the result stays at a, even
    // at t = 1. A plain lerp half way would add up to zero.
    EXPECT_TRUE(CompareApproximately(Slerp(a, -a, 0.5f), a, 1e-6f));
    EXPECT_TRUE(CompareApproximately(Slerp(a, -a, 1.0f), a, 1e-6f));

    // A quarter turn about z, half way: an eighth turn.
    const Quaternionf quarter(0, 0, std::sin(kPI / 4), std::cos(kPI / 4));
    const Quaternionf half = Slerp(Quaternionf::identity, quarter, 0.5f);
    EXPECT_TRUE(CompareApproximately(half, Quaternionf(0, 0, std::sin(kPI / 8), std::cos(kPI / 8)), 1e-6f));
    EXPECT_TRUE(CompareApproximately(Slerp(Quaternionf::identity, quarter, 0.0f), Quaternionf::identity, 1e-6f));
    EXPECT_TRUE(CompareApproximately(Slerp(Quaternionf::identity, quarter, 1.0f), quarter, 1e-6f));
}

TEST(QuaternionSlerp, NearlyParallelUsesNormalisedLerp)
{
    const Quaternionf a = Quaternionf::identity;
    const Quaternionf b = Normalize(Quaternionf(0.0f, 0.2f, 0.0f, 1.0f)); // dot ≈ 0.98
    // Guards the premise: below this dot product the expected value would test the wrong branch.
    ASSERT_GE(Dot(a, b), 0.95f);
    const Quaternionf expected = Normalize(a + (b - a) * 0.3f);
    EXPECT_TRUE(CompareApproximately(Slerp(a, b, 0.3f), expected, 1e-7f));
}
