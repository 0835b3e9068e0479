/*
 * Tests vector arithmetic, the normalising functions, perpendicular vectors and Slerp, with
 * emphasis on degenerate input: zero length, NaN, huge components, parallel and opposite vectors.
 * Results that are exact in single precision are compared with EXPECT_EQ, the rest within small
 * tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Tests/Runtime/Foundation/Math/MathTestHelpers.h"

TEST(Vector3, ArithmeticAndProducts)
{
    const Vector3f a(1, 2, 3), b(-4, 5, 0.5f);
    EXPECT_EQ(a + b, Vector3f(-3, 7, 3.5f));
    EXPECT_EQ(a - b, Vector3f(5, -3, 2.5f));
    EXPECT_EQ(a * 2.0f, Vector3f(2, 4, 6));
    // -4 + 10 + 1.5 = 7.5; all terms are exact in binary, so no tolerance is needed.
    EXPECT_EQ(Dot(a, b), 7.5f);
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(Cross(a, b), Vector3f(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4));
    EXPECT_FLOAT_EQ(Magnitude(Vector3f(2, 3, 6)), 7.0f);
    static_assert(sizeof(Vector3f) == 12 && sizeof(Vector2f) == 8 && sizeof(Vector4f) == 16);
}

TEST(Vector3, NormalizeOfZeroAndNaNGivesFallback)
{
    EXPECT_EQ(Normalize(Vector3f(0, 0, 0)), Vector3f::zero);
    EXPECT_EQ(NormalizeSafe(Vector3f(0, 0, 0), Vector3f::yAxis), Vector3f::yAxis);
    // Comparisons with NaN are false, so the length test has to be written so that NaN ends up in
    // the fallback.
    EXPECT_EQ(Normalize(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0)), Vector3f::zero);
    EXPECT_EQ(Normalize(Vector2f(0, 0)), Vector2f::zero);
    EXPECT_TRUE(VectorsNear(Normalize(Vector3f(0, 3, 4)), Vector3f(0, 0.6f, 0.8f), 1e-7f));
}

TEST(Vector3, NormalizeRobust)
{
    struct Case
    {
        Vector3f input;
        Vector3f expected;
        float expectedInverseLength;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows that expect (0, 1, 0) with inverse length 0 are the fallback. For the huge vector the
    // length is 5e30, so the inverse is 2e-31, although 3e30 squared would overflow a float.
    const Case cases[] = {
        {Vector3f(3, 0, -4), Vector3f(0.6f, 0, -0.8f), 0.2f},
        {Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(nan, 1, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-6f, -2, 1e-6f), Vector3f(0, -1, 0), 0.5f},
        // Components too large to square in single precision.
        {Vector3f(3e30f, 4e30f, 0), Vector3f(0.6f, 0.8f, 0), 2e-31f},
        // Equal magnitudes: x wins ties.
        {Vector3f(-5, 5, 0), Vector3f(-0.70710677f, 0.70710677f, 0), 0.14142136f},
    };
    for (const Case& c : cases)
    {
        // Starts at an impossible value, so a call that left the output unset would fail.
        float inverseLength = -1.0f;
        const Vector3f result = NormalizeRobust(c.input, inverseLength);
        EXPECT_TRUE(VectorsNear(result, c.expected, 1e-6f)) << c.input.x << " " << c.input.y << " " << c.input.z;
        // The tolerance is relative; for the fallback it becomes 0, which demands exactly 0.
        EXPECT_NEAR(inverseLength, c.expectedInverseLength, c.expectedInverseLength * 1e-6f);
    }
}

TEST(Vector3, OrthoNormalVectorIsPerpendicularAndUnit)
{
    MathRandom random(37);
    const Vector3f fixed[] = {Vector3f::xAxis, Vector3f::zAxis, Vector3f(0, 0, -3), Vector3f(1, 1, 1)};
    for (int i = 0; i < 24; ++i)
    {
        // Four fixed directions, then twenty random ones. The inputs are not unit length, yet the
        // result must be.
        const Vector3f n = i < 4 ? fixed[i] : random.Vector();
        const Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(Dot(o, n), 0.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
}

TEST(VectorSlerp, InterpolatesDirectionAndLengthApart)
{
    // Length and direction are blended separately: the lengths 2 and 3 give 2.5 halfway, while the
    // direction turns by 45 degrees. A plain lerp would give (1, 1.5, 0), which is shorter.
    const Vector3f half = Slerp(Vector3f(2, 0, 0), Vector3f(0, 3, 0), 0.5f);
    EXPECT_NEAR(Magnitude(half), 2.5f, 1e-6f);
    EXPECT_TRUE(VectorsNear(Normalize(half), Normalize(Vector3f(1, 1, 0)), 1e-6f));

    EXPECT_TRUE(VectorsNear(Slerp(Vector3f(2, 0, 0), Vector3f(0, 3, 0), 0.0f), Vector3f(2, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(Slerp(Vector3f(2, 0, 0), Vector3f(0, 3, 0), 1.0f), Vector3f(0, 3, 0), 1e-6f));

    // Opposite vectors turn about a perpendicular axis.
    const Vector3f opposite = Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    // The turn axis is not prescribed; only unit length and a vanishing x are required at the
    // halfway point.
    EXPECT_NEAR(Magnitude(opposite), 1.0f, 1e-6f);
    EXPECT_NEAR(opposite.x, 0.0f, 1e-6f);
}

TEST(VectorSlerp, DegenerateInputFallsBackToLerp)
{
    // Zero length and parallel vectors.
    EXPECT_TRUE(VectorsNear(Slerp(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0), 0.0f));
    // Parallel vectors span no rotation plane, so the result is the straight blend 1 + 0.5 * (3 -
    // 1) = 2, expected exactly.
    EXPECT_TRUE(VectorsNear(Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0), 0.0f));
}
