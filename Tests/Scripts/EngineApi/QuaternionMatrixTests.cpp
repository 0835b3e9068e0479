/*
 * Pins down the arithmetic of the script-side Quaternion and Matrix4x4, including their behaviour
 * for NaN, zero, non-unit and out-of-range input. Results that must be exact are compared by bytes
 * or by object equality, and those that involve rounding use a tolerance. Several tests take the
 * engine's own Quaternionf or Matrix4x4f as the reference, so script and engine must agree. Matrix
 * elements lie column by column, at position row + 4 * column, and the index tests depend on that
 * layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace TavixEngine;
using namespace EngineApiTests;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Stricter than comparing floats: 0 and -0 count as different, while a NaN matches a NaN with the
// same bits.
bool SameBits(const Matrix4x4& a, const Matrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4)) == 0;
}

// Runs from -3.0 to 4.5 in steps of 0.5. All sixteen values differ, so a swapped row, column or
// position shows up, and each is exact in a float.
Matrix4x4 Sample()
{
    Matrix4x4::Elements e;
    for (size_t i = 0; i < 16; ++i)
        e[i] = static_cast<float>(i) * 0.5f - 3.0f;
    return Matrix4x4::FromElements(e);
}
} // namespace

TEST(Quaternion, InequalityComparesTheDotProduct)
{
    EXPECT_FALSE(Quaternion::Identity() != Quaternion::Identity());
    EXPECT_TRUE(Quaternion(0, 0, 0, 1) != Quaternion(0, 0, 0, -1)); // same rotation, negated
    EXPECT_TRUE(Quaternion(0, 0, 0, 0.5f) != Quaternion(0, 0, 0, 1)); // non-unit values differ by magnitude
    // The dot product is NaN here and != still answers false, so NaN operands do not count as
    // unequal. Object equality on the next line does accept a NaN against the same NaN.
    EXPECT_FALSE(Quaternion(kNaN, 0, 0, 1) != Quaternion(0, 0, 0, 1));
    EXPECT_TRUE(ObjectEquals(Quaternion(kNaN, 0, 0, 1), Quaternion(kNaN, 0, 0, 1)));
}

TEST(Quaternion, EulerDegreesWrapOnlyClearlyOutsideTheCircle)
{
    const Vector3 euler = Quaternion::AngleAxis(-90, Vector3(0, 1, 0)).GetEulerDegrees();
    EXPECT_NEAR(euler.y, 270.0f, 1e-3f);
    EXPECT_NEAR(euler.x, 0.0f, 1e-3f);

    // The limits lie slightly outside 0 to 360: -0.0029 is kept but -90 gains 360, and 359.99 is
    // kept but 359.995 loses 360. The comparison is exact, so the second expected value is
    // computed in float just as the wrap does it.
    const struct
    {
        float in;
        float expected;
    } cases[] = {
        {-0.0029f, -0.0029f},            // a hair below zero stays negative
        {359.995f, 359.995f - 360.0f},   // a hair below 360 wraps to about -0.005
        {-90.0f, 270.0f},
        {400.0f, 40.0f},
        {359.99f, 359.99f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quaternion::MakePositive(Vector3(c.in, 0, 0)).x, c.expected) << c.in;
    // NaN must pass through the wrap unchanged in kind and not be turned into an ordinary angle.
    EXPECT_TRUE(std::isnan(Quaternion::MakePositive(Vector3(kNaN, 0, 0)).x));

    const Vector3 roundTrip = Quaternion::FromEulerDegrees(10, 20, 30).GetEulerDegrees();
    EXPECT_NEAR(roundTrip.x, 10.0f, 1e-3f);
    EXPECT_NEAR(roundTrip.y, 20.0f, 1e-3f);
    EXPECT_NEAR(roundTrip.z, 30.0f, 1e-3f);
    // A zero quaternion normalises to the identity on the engine side.
    const Vector3 zero = Quaternion(0, 0, 0, 0).GetEulerDegrees();
    EXPECT_TRUE(zero.EqualsObject(VortanBoxValue(Vector3(0, 0, 0))));
    // A non-unit rotation is normalised first; NaN in gives NaN out.
    const Vector3 scaled = Quaternion::FromEulerDegrees(10, 20, 30).GetEulerDegrees();
    const Quaternion q = Quaternion::FromEulerDegrees(10, 20, 30);
    // Doubling all four components keeps the rotation but not the unit length, so the angles agree
    // only if the length is divided out first.
    const Vector3 doubled = Quaternion(q.x * 2, q.y * 2, q.z * 2, q.w * 2).GetEulerDegrees();
    EXPECT_NEAR(doubled.z, scaled.z, 1e-3f);
    EXPECT_TRUE(std::isnan(Quaternion(kNaN, 0, 0, 1).GetEulerDegrees().y));
}

TEST(Quaternion, ProductRotationAndTheEngineCalls)
{
    const Vector3 v(1, 2, 3);
    EXPECT_TRUE((Quaternion::Identity() * v).EqualsObject(VortanBoxValue(v)));
    // A quarter turn about +Y takes +X to -Z, which fixes the sign convention of AngleAxis and of
    // the product with a vector.
    const Vector3 turned = Quaternion::AngleAxis(90, Vector3(0, 1, 0)) * Vector3(1, 0, 0);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);

    const Quaternion q(0.1f, -0.7f, 0.3f, 0.64f);
    // Multiplying by the identity must give back the same bytes; a product that renormalised its
    // result could change them, as q is not exactly of unit length.
    const Quaternion same = q * Quaternion::Identity();
    EXPECT_EQ(std::memcmp(&same, &q, sizeof(q)), 0);
    const Quaternionf engine = q.ToEngine() * Quaternionf(0.5f, 0.5f, -0.5f, 0.5f);
    const Quaternion script = q * Quaternion(0.5f, 0.5f, -0.5f, 0.5f);
    EXPECT_NEAR(script.x, engine.x, 1e-6f);
    EXPECT_NEAR(script.w, engine.w, 1e-6f);

    // The inverse is the conjugate, not divided by the squared length.
    EXPECT_TRUE(ObjectEquals(Quaternion::Inverse(Quaternion(0, 0, 0, 2)), Quaternion(0, 0, 0, 2)));
    EXPECT_TRUE(ObjectEquals(Quaternion::Inverse(Quaternion(1, -2, 3, 4)), Quaternion(-1, 2, -3, 4)));
    // A zero (or too short) axis gives the identity.
    EXPECT_TRUE(ObjectEquals(Quaternion::AngleAxis(45, Vector3(0, 0, 0)), Quaternion::Identity()));
    EXPECT_TRUE(ObjectEquals(Quaternion::AngleAxis(45, Vector3(1e-7f, 0, 0)), Quaternion::Identity()));

    // The inputs have lengths 2 and 3, and only their directions may count: the rotation takes +X
    // to +Y without scaling it.
    const Vector3 to = Quaternion::FromToRotation(Vector3(2, 0, 0), Vector3(0, 3, 0)) * Vector3(1, 0, 0);
    EXPECT_NEAR(to.y, 1.0f, 1e-6f);
    EXPECT_EQ(TextOf(Quaternion(0, 0, 0, 1)), "(0.00, 0.00, 0.00, 1.00)");
}

TEST(Matrix4x4, ProductAndPointTransform)
{
    const Matrix4x4 m = Sample();
    EXPECT_TRUE(SameBits(Matrix4x4::Identity() * m, m));
    EXPECT_TRUE(SameBits(m * Matrix4x4::Identity(), m));

    // The product follows the scalar rule bit for bit: each element summed left to right.
    Matrix4x4::Elements l = m.GetElements(), r = Matrix4x4::Inverse(m * m).GetElements(), expected;
    // Float addition is not associative, so the grouping is part of the expected result:
    // regrouping the four terms could change the last bit and fail the byte comparison.
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 4; ++column)
            expected[row + 4 * column] = ((l[row] * r[4 * column] + l[row + 4] * r[4 * column + 1]) +
                                          l[row + 8] * r[4 * column + 2]) + l[row + 12] * r[4 * column + 3];
    EXPECT_TRUE(SameBits(m * Matrix4x4::FromElements(r), Matrix4x4::FromElements(expected)));

    Matrix4x4 moved = Matrix4x4::Identity();
    moved.SetElement(12, 10);
    moved.SetElement(13, 20);
    moved.SetElement(14, 30);
    // Position 3 is row 3, column 0. A full projective transform would get w = 99 * 1 + 1 = 100
    // and divide by it; the 3x4 form just adds the translation held in positions 12 to 14, giving
    // (11, 22, 33).
    moved.SetElement(3, 99); // row 3 is ignored
    EXPECT_TRUE(moved.MultiplyPoint3x4(Vector3(1, 2, 3)).EqualsObject(VortanBoxValue(Vector3(11, 22, 33))));
}

TEST(Matrix4x4, IndexersMapRowAndColumnToOnePosition)
{
    const Matrix4x4 m = Sample();
    const struct
    {
        // Only the combined position is checked, not row and column on their own. (1, 2) gives 1 +
        // 4 * 2 = 9, and (4, 0) is accepted as position 4, the same element as (0, 1).
        int32_t row, column, position;
    } reads[] = {{1, 2, 9}, {3, 3, 15}, {4, 0, 4}, {0, 0, 0}};
    for (const auto& r : reads)
        EXPECT_EQ(m.GetElement(r.row, r.column), m.GetElement(r.position)) << r.row << "," << r.column;

    const struct
    {
        // Each pair must land outside 0 to 15: (0, 4) and (16, 0) both give 16. The extreme values
        // cover overflow: 4 * the largest int32 wraps to -4 in 32 bits, which is still out of
        // range.
        int32_t row, column;
    } raises[] = {{-1, 0}, {0, 4}, {16, 0}, {0, std::numeric_limits<int32_t>::max()}, {std::numeric_limits<int32_t>::min(), 0}};
    for (const auto& r : raises)
        EXPECT_EQ(RaisedBy([&] { m.GetElement(r.row, r.column); }), "System.IndexOutOfRangeException")
            << r.row << "," << r.column;

    Matrix4x4 target = m;
    // This overload takes a position and a value, so 16 is one past the last element. The matrix
    // must be unchanged after the exception.
    EXPECT_EQ(RaisedBy([&] { target.SetElement(16, 1); }), "System.IndexOutOfRangeException");
    EXPECT_TRUE(SameBits(target, m));
}

TEST(Matrix4x4, ColumnsAndRowsCheckTheirIndexBeforeTouchingAnything)
{
    const Matrix4x4 identity = Matrix4x4::Identity();
    EXPECT_TRUE(identity.GetColumn(3).EqualsObject(VortanBoxValue(Vector4(0, 0, 0, 1))));
    Matrix4x4 m = identity;
    m.SetRow(0, Vector4(1, 2, 3, 4));
    // Column 1 reads 2 from the new row 0 and 1 from the identity's diagonal. Position 12 is row
    // 0, column 3, and so holds the row's last value, 4.
    EXPECT_TRUE(m.GetColumn(1).EqualsObject(VortanBoxValue(Vector4(2, 1, 0, 0))));
    EXPECT_EQ(m.GetElement(12), 4.0f);

    // A bad row writes nothing at all (row 4 would otherwise fill positions 4, 8 and 12 first).
    for (int32_t row : {4, 7, -1, std::numeric_limits<int32_t>::max()})
    {
        Matrix4x4 target = identity;
        EXPECT_EQ(RaisedBy([&] { target.SetRow(row, Vector4(9, 9, 9, 9)); }), "System.IndexOutOfRangeException");
        EXPECT_TRUE(SameBits(target, identity)) << row;
        EXPECT_EQ(RaisedBy([&] { identity.GetColumn(row); }), "System.IndexOutOfRangeException");
    }
}

TEST(Matrix4x4, ObjectEqualityHashAndText)
{
    Matrix4x4 a = Matrix4x4::Identity();
    // A NaN in the same place in both matrices must not make them unequal as objects.
    a.SetElement(6, kNaN);
    Matrix4x4 b = a;
    EXPECT_TRUE(ObjectEquals(a, b));
    b.SetElement(0, 2);
    EXPECT_FALSE(ObjectEquals(a, b));
    // A boxed value of another type is unequal, even though these numbers match the first column
    // of an identity matrix.
    EXPECT_FALSE(a.EqualsObject(VortanBoxValue(Vector4(1, 0, 0, 0))));

    const Matrix4x4 m = Sample();
    // The hash is built from the hashes of the four columns, in order.
    EXPECT_EQ(m.GetHashCode(), HashFour(m.GetColumn(0).GetHashCode(), m.GetColumn(1).GetHashCode(),
                                        m.GetColumn(2).GetHashCode(), m.GetColumn(3).GetHashCode()));
    // The text goes row by row although storage goes by column, so the translation ends the first
    // three rows. The last row has a line break too.
    EXPECT_EQ(TextOf(Matrix4x4::Identity() * Matrix4x4::TRS(Vector3(5, 6, 7), Quaternion::Identity(), Vector3(1, 1, 1))),
              "1.0000\t0.0000\t0.0000\t5.0000\n0.0000\t1.0000\t0.0000\t6.0000\n"
              "0.0000\t0.0000\t1.0000\t7.0000\n0.0000\t0.0000\t0.0000\t1.0000\n");
}

TEST(Matrix4x4, InverseAndTrsComeFromTheEngine)
{
    const Quaternion rotation = Quaternion::AngleAxis(30, Vector3(1, 2, 3));
    const Matrix4x4 trs = Matrix4x4::TRS(Vector3(1, 2, 3), rotation, Vector3(2, 2, 2));
    Matrix4x4f expected;
    expected.SetTRS(Vector3f(1, 2, 3), rotation.ToEngine(), Vector3f(2, 2, 2));
    EXPECT_TRUE(SameBits(trs, Matrix4x4::FromEngine(expected)));

    const Matrix4x4 product = trs.GetInverse() * trs;
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(product.GetElement(i), Matrix4x4::Identity().GetElement(i), 1e-5f) << i;

    Matrix4x4 singular = Matrix4x4::Identity();
    // Position 10 is the z entry on the diagonal. Setting it to 0 makes the determinant 0, and the
    // inverse is then all zeros and not infinities or NaN.
    singular.SetElement(10, 0);
    const Matrix4x4 inverse = Matrix4x4::Inverse(singular);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(inverse.GetElement(i), 0.0f) << i;

    Matrix4x4 set = Matrix4x4::Identity();
    set.SetTRS(Vector3(1, 2, 3), rotation, Vector3(2, 2, 2));
    EXPECT_TRUE(SameBits(set, trs));
}
