/*
 * Pins down the arithmetic, equality, hashing, conversion and text rules of the script vector
 * types, including results for NaN, negative zero and infinity. Results are compared in two ways:
 * approximate operators tolerate tiny differences, while EqualsObject on a boxed value compares
 * the components and needs the same type, so most whole-vector checks go through a box. The tests
 * share only the two constants below and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace TavixEngine;
using namespace EngineApiTests;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

TEST(Vector3, NormalizeDividesOnlyAboveTheThresholdOnTheMagnitude)
{
    // Zero, 1e-6 and NaN lengths all fail the test for being above the threshold, so they give the
    // zero vector instead of a division by almost nothing or a spread of NaN. (3, 0, 4) has length
    // 5 and gives exactly 0.6 and 0.8.
    const struct
    {
        Vector3 in;
        Vector3 expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0.000001f, 0, 0}, {0, 0, 0}},
        {{kNaN, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0.00002f, 0, 0}, {1, 0, 0}}, // 2e-5 is above 1e-5 although its square is far below it
    };
    for (const auto& c : cases)
    {
        const Vector3 n = Vector3::Normalize(c.in);
        EXPECT_EQ(n.x, c.expected.x);
        EXPECT_EQ(n.y, c.expected.y);
        EXPECT_EQ(n.z, c.expected.z);
        // The in-place form must agree with the static one for every case, the zero results
        // included.
        Vector3 inPlace = c.in;
        inPlace.NormalizeInPlace();
        EXPECT_TRUE(inPlace.EqualsObject(VortanBoxValue(n)));
    }
}

TEST(Vector3, ApproximateOperatorsAndObjectEqualityDisagreeOnNaN)
{
    EXPECT_TRUE(Vector3(0, 0, 0) == Vector3(0.000009f, 0, 0)); // squared distance 8.1e-11
    // 2e-5 squares to 4e-10, so the limit on the squared distance lies between 8.1e-11 and 4e-10.
    EXPECT_FALSE(Vector3(0, 0, 0) == Vector3(0.00002f, 0, 0));
    EXPECT_TRUE(Vector3(0, 0, 0) != Vector3(0.00002f, 0, 0));

    const Vector3 withNaN(1, kNaN, 0);
    // A NaN component makes the distance NaN, and an ordered comparison with NaN is false, so both
    // operators answer false for the same pair. Code that needs a certain answer must not replace
    // one operator by the negated other.
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_FALSE(withNaN != withNaN); // not the negation of ==
    EXPECT_TRUE(ObjectEquals(withNaN, withNaN));
    EXPECT_TRUE(ObjectEquals(Vector3(0, 0, 0), Vector3(-0.0f, 0, 0))); // equal although their hashes differ

    const Vector2 flatNaN(kNaN, 0);
    EXPECT_FALSE(flatNaN == flatNaN);
    EXPECT_FALSE(flatNaN != flatNaN);
    EXPECT_TRUE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, 0.000009f));

    // Object equality needs a box of exactly the same type.
    EXPECT_FALSE(Vector3(1, 2, 3).EqualsObject(nullptr));
    // The components match, with z at 0, so only the type of the box can make this false.
    EXPECT_FALSE(Vector3(1, 2, 0).EqualsObject(VortanBoxValue(Vector2(1, 2))));
    EXPECT_FALSE(Vector4(1, 2, 3, 4).EqualsObject(VortanBoxValue(Quaternion(1, 2, 3, 4))));
}

TEST(Vector3, AngleLerpMinMaxFollowTheScriptRules)
{
    // A zero vector has no direction, and the angle falls back to the arc cosine of 0, about 90
    // degrees. The expected value repeats the float product because the comparison is exact.
    EXPECT_EQ(Vector3::Angle(Vector3(0, 0, 0), Vector3(1, 2, 3)), std::acos(0.0f) * 57.29578f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(-1, 0, 0)), 180.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(Vector3(2, 0, 0), Vector3(0, 0, 5)), 90.0f, 1e-4f);

    const Vector3 a(1, 2, 3), b(5, -6, 7);
    // Lerp clamps t to 0..1, so 2 lands on b and -1 on a. NaN is not caught by the clamp and
    // reaches the result.
    EXPECT_TRUE(Vector3::Lerp(a, b, 2).EqualsObject(VortanBoxValue(b)));
    EXPECT_TRUE(Vector3::Lerp(a, b, -1).EqualsObject(VortanBoxValue(a)));
    EXPECT_TRUE(std::isnan(Vector3::Lerp(a, b, kNaN).x));
    // The y value works out as 2 + (-8) * 0.25 = 0.
    EXPECT_EQ(Vector3::Lerp(a, b, 0.25f).y, 2 + (-6 - 2) * 0.25f);

    // Component-wise Mathf.Min / Max: NaN in the first operand loses, in the second it wins.
    const Vector3 low = Vector3::Min(Vector3(kNaN, 1, 5), Vector3(1, kNaN, 2));
    EXPECT_EQ(low.x, 1.0f);
    EXPECT_TRUE(std::isnan(low.y));
    EXPECT_EQ(low.z, 2.0f);
    const Vector3 high = Vector3::Max(Vector3(kNaN, 1, 5), Vector3(1, kNaN, 2));
    EXPECT_EQ(high.x, 1.0f);
    EXPECT_TRUE(std::isnan(high.y));
    EXPECT_EQ(high.z, 5.0f);

    EXPECT_EQ(Vector3::Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)).z, 1.0f);
    // The differences are 3, 4 and 0, so the distance is exactly 5 and needs no tolerance.
    EXPECT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(4, 5, 1)), 5.0f);
    EXPECT_EQ(Vector2::Distance(Vector2(1, 1), Vector2(4, 5)), 5.0f);
}

TEST(Vector3, IndexersRaiseOutsideTheirRangeAndLeaveTheVectorUnchanged)
{
    Vector3 v(1, 2, 3);
    EXPECT_EQ(v.GetComponent(2), 3.0f);
    // 3 is the first index past the end; -1 and the smallest int32 cover the negative side, where
    // a check of the upper bound alone would let them through.
    for (int32_t index : {3, -1, std::numeric_limits<int32_t>::min()})
    {
        EXPECT_EQ(RaisedBy([&] { v.GetComponent(index); }), "System.IndexOutOfRangeException") << index;
        EXPECT_EQ(RaisedBy([&] { v.SetComponent(index, 9); }), "System.IndexOutOfRangeException") << index;
    }
    EXPECT_TRUE(v.EqualsObject(VortanBoxValue(Vector3(1, 2, 3))));

    Vector4 v4(1, 2, 3, 4);
    v4.SetComponent(3, 8);
    EXPECT_EQ(v4.GetComponent(3), 8.0f);
    EXPECT_EQ(RaisedBy([&] { v4.GetComponent(4); }), "System.IndexOutOfRangeException");
    Vector2 v2(1, 2);
    EXPECT_EQ(RaisedBy([&] { v2.SetComponent(2, 0); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(v2.y, 2.0f);
}

TEST(Vector3, HashesMixTheBitPatternsWithThirtyTwoBitShifts)
{
    const int32_t one = std::bit_cast<int32_t>(1.0f); // 0x3F800000
    // x enters the hash unshifted, so with y and z at zero the hash is the bit pattern of x
    // itself.
    EXPECT_EQ(Vector3(1, 0, 0).GetHashCode(), one);
    // y is shifted left by two: 0x3F800000 becomes 0xFE000000, whose top bit is set. z is shifted
    // right by two and w right by one.
    EXPECT_EQ(Vector2(0, 1).GetHashCode(), static_cast<int32_t>(0xFE000000u)); // top bits fall off: negative
    EXPECT_EQ(Vector3(0, 0, 1).GetHashCode(), one >> 2);
    EXPECT_EQ(Vector4(0, 0, 0, 1).GetHashCode(), one >> 1);
    // The pattern of -1.0f is 0xBF800000. Shifting it right by one keeps the sign and gives
    // 0xDFC00000, where a logical shift would give 0x5FC00000.
    EXPECT_EQ(Vector4(0, 0, 0, -1).GetHashCode(), std::bit_cast<int32_t>(-1.0f) >> 1); // arithmetic shift
    EXPECT_NE(Vector3(0, 0, 0).GetHashCode(), Vector3(-0.0f, 0, 0).GetHashCode());
    // The managed GetHashCode reaches the override through the box.
    EXPECT_EQ(VortanCallVirtual<&System::Object::GetHashCode>(VortanBoxValue(Vector3(1, 0, 0))), one);
}

TEST(Vector3, ConversionsBetweenTheVectorTypes)
{
    // Narrowing drops the trailing components and widening fills them with zero, so z does not
    // survive the way through Vector2.
    const Vector2 flat = Vector3(1, 2, 3);
    const Vector3 back = flat;
    EXPECT_TRUE(back.EqualsObject(VortanBoxValue(Vector3(1, 2, 0))));
    const Vector4 wide = Vector3(1, 2, 3);
    EXPECT_EQ(wide.w, 0.0f);
    const Vector4 fromFlat = Vector2(5, 6);
    EXPECT_TRUE(fromFlat.EqualsObject(VortanBoxValue(Vector4(5, 6, 0, 0))));
    const Vector3 dropped = Vector4(1, 2, 3, 4);
    EXPECT_EQ(dropped.z, 3.0f);
    EXPECT_EQ(Vector3(1, 2).z, 0.0f);
}

TEST(Vector3, TextFormsListTheComponentsInOrder)
{
    EXPECT_EQ(TextOf(Vector2(1, -2.5f)), "(1.00, -2.50)");
    // 0.125 is exact in binary, so this is a true tie, and it rounds away from zero to 0.13 and
    // not to the even 0.12.
    EXPECT_EQ(TextOf(Vector3(0.125f, 2, kNaN)), "(0.13, 2.00, NaN)");
    EXPECT_EQ(TextOf(Vector4(1, 2, 3, -kInfinity)), "(1.00, 2.00, 3.00, -Infinity)");
}

TEST(Vector3, SlerpGoesThroughTheEngineWithTClamped)
{
    const Vector3 a(1, 0, 0), b(0, 0, 2);
    const Vector3 half = Vector3::Slerp(a, b, 0.5f);
    // The expected value comes from the engine's own Slerp on Vector3f, which is why x and z can
    // be compared exactly.
    const Vector3f expected = Slerp(Vector3f(1, 0, 0), Vector3f(0, 0, 2), 0.5f);
    EXPECT_EQ(half.x, expected.x);
    EXPECT_EQ(half.z, expected.z);
    // The length is interpolated along with the direction: halfway between 1 and 2 is 1.5.
    EXPECT_NEAR(half.GetMagnitude(), 1.5f, 1e-5f);
    EXPECT_TRUE(Vector3::Slerp(a, b, 7).EqualsObject(VortanBoxValue(Vector3::Slerp(a, b, 1))));
}
