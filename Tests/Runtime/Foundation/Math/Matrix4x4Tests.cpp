/*
 * Checks Matrix4x4f and its free functions: builders, projections, products, inverses, scale
 * classification and array transforms. Results are compared with closed-form values or with
 * ReferenceProduct, which shares no multiplication code with the operators under test. A tolerance
 * above 0 allows for rounding, while 0 states that two routes must agree exactly, as with in-place
 * and separate outputs. The inverse tests expect a refused input to return false and leave zeros
 * in the output, so those outputs often start as identity to show that the zeros were written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Tests/Runtime/Foundation/Math/MathTestHelpers.h"

namespace
{
// Scales between 0.5 and 2 keep the size of the determinant between 0.125 and 8, far from the
// point where InvertAffine refuses. The draws advance the caller's generator, so two calls give
// different matrices.
Matrix4x4f RandomAffine(MathRandom& random)
{
    Matrix4x4f m;
    m.SetTRS(random.Vector(), random.Rotation(), Vector3f(random.Range(0.5f, 2.0f), random.Range(0.5f, 2.0f), random.Range(0.5f, 2.0f)));
    return m;
}
} // namespace

TEST(Matrix4x4, IdentityConstantAndLayoutAreColumnMajor)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Matrix4x4f::identity[i], i % 5 == 0 ? 1.0f : 0.0f);

    Matrix4x4f m;
    // The translation occupies column 3, which is indices 12 to 14. Points pick it up and vectors
    // do not, as the last two checks show.
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m.Get(0, 3), 1.0f);
    EXPECT_TRUE(VectorsNear(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4), 0.0f));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1), 0.0f));
}

TEST(Matrix4x4, PerspectiveMatchesKnownValues)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    Matrix4x4f expected;
    expected.SetZero();
    // 1.7320508 is the cotangent of 30 degrees, half the 60 degree field of view. With near 0.3
    // and far 1000 the depth terms are -(far + near) / (far - near) and -2 * far * near / (far -
    // near), which gives -1000.3 / 999.7 and -600 / 999.7.
    expected.Get(0, 0) = 1.7320508f;
    expected.Get(1, 1) = 1.7320508f;
    expected.Get(2, 2) = -1000.3f / 999.7f;
    expected.Get(2, 3) = -600.0f / 999.7f;
    // This row makes w equal to -z, so points in front of the camera, at negative z, get a
    // positive w.
    expected.Get(3, 2) = -1.0f;
    EXPECT_TRUE(MatricesNear(m, expected, 1e-6f));
    EXPECT_EQ(m.Get(3, 3), 0.0f);

    Matrix4x4f wide;
    // The aspect ratio divides the horizontal term alone: twice the width halves element (0, 0).
    wide.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
    EXPECT_FLOAT_EQ(wide.Get(0, 0), m.Get(0, 0) / 2.0f);

    Matrix4x4f fromCotangent;
    fromCotangent.SetPerspectiveFromCotangent(m.Get(1, 1), 0.3f, 1000.0f);
    EXPECT_TRUE(MatricesNear(fromCotangent, m, 0.0f));
}

TEST(Matrix4x4, OrthoAndFrustumMapTheirVolumesOntoTheClipCube)
{
    Matrix4x4f ortho;
    // Arguments are left, right, bottom, top, near, far. Near and far are distances along -z, so
    // the near plane lies at z = -0.5. In x the map is 0.25 * x - 0.5, which takes -2 to -1 and 6
    // to 1.
    ortho.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 10.5f);
    EXPECT_TRUE(VectorsNear(ortho.MultiplyPoint3(Vector3f(-2.0f, -1.0f, -0.5f)), Vector3f(-1, -1, -1), 1e-6f));
    EXPECT_TRUE(VectorsNear(ortho.MultiplyPoint3(Vector3f(6.0f, 3.0f, -10.5f)), Vector3f(1, 1, 1), 1e-6f));
    EXPECT_TRUE(CompareApproximately(ortho.GetRow(3), Vector4f(0, 0, 0, 1), 0.0f));

    // Top before bottom in the arguments.
    const float left = -1.0f, right = 3.0f, top = 2.0f, bottom = -0.5f, zNear = 0.5f, zFar = 20.0f;
    Matrix4x4f frustum;
    frustum.SetFrustum(left, right, top, bottom, zNear, zFar);
    Vector3f clip;
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(left, bottom, -zNear), clip));
    EXPECT_TRUE(VectorsNear(clip, Vector3f(-1, -1, -1), 1e-5f));
    // The frustum edges are given on the near plane and grow with distance. The factor is 20 / 0.5
    // = 40, so the far top right corner is (120, 80, -20).
    const float farScale = zFar / zNear;
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(right * farScale, top * farScale, -zFar), clip));
    EXPECT_TRUE(VectorsNear(clip, Vector3f(1, 1, 1), 1e-5f));
    EXPECT_EQ(frustum.Get(3, 2), -1.0f);
    EXPECT_EQ(frustum.Get(3, 3), 0.0f);

    // A point at w = 0 has no projection.
    EXPECT_FALSE(frustum.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), clip));
    // The failed call overwrites the previous result with zeros, so the return value has to be
    // checked before clip is used.
    EXPECT_EQ(clip, Vector3f::zero);
}

TEST(Matrix4x4, AdjustDepthRangeOnOrthographicChangesOnlyDepthTerms)
{
    Matrix4x4f m;
    m.SetOrtho(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 100.0f);
    Matrix4x4f adjusted = m;
    // Arguments are the near distance the matrix was built with, then the new near and far.
    adjusted.AdjustDepthRange(0.1f, 2.0f, 50.0f);
    Matrix4x4f expected;
    expected.SetOrtho(-4.0f, 4.0f, -3.0f, 3.0f, 2.0f, 50.0f);
    EXPECT_TRUE(MatricesNear(adjusted, expected, 0.0f));
    for (int i = 0; i < 16; ++i)
    {
        // Index 10 is (2, 2) and index 14 is (2, 3), the depth scale and depth offset. The other
        // elements must keep their exact values.
        if (i != 10 && i != 14)
        {
            EXPECT_EQ(adjusted[i], m[i]) << "element " << i;
        }
    }
}

TEST(Matrix4x4, AdjustDepthRangeOnPerspectiveRebuildsTheFrustum)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    m.AdjustDepthRange(0.3f, 1.0f, 200.0f);
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1.5f, 1.0f, 200.0f);
    EXPECT_TRUE(MatricesNear(m, expected, 1e-5f));

    // An off-centre frustum keeps its edges, scaled to the new near plane.
    Matrix4x4f offCentre;
    offCentre.SetFrustum(-0.1f, 0.3f, 0.2f, -0.05f, 0.5f, 100.0f);
    // Moving the near plane from 0.5 to 1 doubles the edges, so right goes from 0.3 to 0.6 while
    // the viewing angles stay the same. The old near distance must be the true one, because the
    // edges are recovered from it.
    offCentre.AdjustDepthRange(0.5f, 1.0f, 10.0f);
    Matrix4x4f scaled;
    scaled.SetFrustum(-0.2f, 0.6f, 0.4f, -0.1f, 1.0f, 10.0f);
    EXPECT_TRUE(MatricesNear(offCentre, scaled, 1e-5f));
}

TEST(Matrix4x4, BuildersComposeAsDocumented)
{
    MathRandom random;
    const Vector3f position = random.Vector();
    const Quaternionf rotation = random.Rotation();
    // Unequal factors and a negative one make a wrong multiplication order or a lost sign visible.
    const Vector3f scale(2.0f, -0.5f, 3.0f);

    Matrix4x4f translate, rotate, scaling;
    translate.SetTranslate(position);
    QuaternionToMatrix(rotation, rotate);
    scaling.SetScale(scale);

    Matrix4x4f trs;
    trs.SetTRS(position, rotation, scale);
    // A point is scaled first, then rotated, then moved, so scaling is the rightmost factor.
    EXPECT_TRUE(MatricesNear(trs, ReferenceProduct(ReferenceProduct(translate, rotate), scaling), 1e-5f));

    Matrix4x4f rt;
    rt.SetRotationTranslation(position, rotation);
    EXPECT_TRUE(MatricesNear(rt, ReferenceProduct(translate, rotate), 1e-5f));

    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    EXPECT_TRUE(MatricesNear(ReferenceProduct(inverse, rt), Matrix4x4f::identity, 1e-5f));

    // Scale and Translate post-multiply.
    Matrix4x4f scaled = trs;
    // Post-multiplying means the new scale acts on a point before the existing transform does.
    // Pre-multiplying would also scale the translation column.
    scaled.Scale(Vector3f(1.5f, 2.0f, 0.25f));
    Matrix4x4f scaleMatrix;
    scaleMatrix.SetScale(Vector3f(1.5f, 2.0f, 0.25f));
    EXPECT_TRUE(MatricesNear(scaled, ReferenceProduct(trs, scaleMatrix), 1e-5f));

    Matrix4x4f translated = trs;
    translated.Translate(Vector3f(1.0f, -2.0f, 0.5f));
    Matrix4x4f translateMatrix;
    translateMatrix.SetTranslate(Vector3f(1.0f, -2.0f, 0.5f));
    EXPECT_TRUE(MatricesNear(translated, ReferenceProduct(trs, translateMatrix), 1e-5f));
}

TEST(Matrix4x4, BasisBuildersPlaceAxesInColumnsOrRows)
{
    // Twelve different values, so a swapped or misplaced element cannot go unnoticed.
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), p(10, 11, 12);
    Matrix4x4f basis;
    basis.SetBasis(x, y, z);
    EXPECT_EQ(basis.GetAxisX(), x);
    EXPECT_EQ(basis.GetAxisY(), y);
    EXPECT_EQ(basis.GetAxisZ(), z);
    EXPECT_TRUE(CompareApproximately(basis.GetColumn(3), Vector4f(0, 0, 0, 1), 0.0f));
    EXPECT_TRUE(CompareApproximately(basis.GetRow(3), Vector4f(0, 0, 0, 1), 0.0f));

    Matrix4x4f rows;
    rows.SetBasisTransposed(x, y, z);
    Matrix4x4f transposed = basis;
    transposed.Transpose();
    EXPECT_TRUE(MatricesNear(rows, transposed, 0.0f));

    Matrix4x4f positioned;
    positioned.SetPositionAndBasis(p, x, y, z);
    EXPECT_EQ(positioned.GetPosition(), p);
    EXPECT_EQ(positioned.Get(3, 3), 1.0f);
    EXPECT_EQ(positioned.GetAxisY(), y);
}

TEST(Matrix4x4, ProductAndTransposeMatchTheTextbook)
{
    MathRandom random(7);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f a = random.Matrix();
        const Matrix4x4f b = random.Matrix();
        Matrix4x4f product = a;
        product *= b;
        // Elements lie within 4 of zero, so a sum of four products stays within 64, and 1e-4
        // leaves room for float rounding at that size.
        EXPECT_TRUE(MatricesNear(product, ReferenceProduct(a, b), 1e-4f));
        EXPECT_TRUE(MatricesNear(a * b, product, 0.0f));

        Matrix4x4f transposed = a;
        transposed.Transpose();
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(transposed.Get(row, column), a.Get(column, row));
        }
    }
}

TEST(Matrix4x4, DeterminantOfKnownMatrices)
{
    const Matrix4x4f diagonal = MatrixFromRows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}});
    EXPECT_EQ(diagonal.GetDeterminant(), 120.0f);

    // Upper triangular: the product of the diagonal, whatever lies above it.
    const Matrix4x4f triangular = MatrixFromRows({{2, 7, -3, 1}, {0, -1, 5, 9}, {0, 0, 0.5f, 4}, {0, 0, 0, 3}});
    EXPECT_FLOAT_EQ(triangular.GetDeterminant(), -3.0f);

    // Identity with two rows exchanged: one exchange flips the sign of the determinant.
    const Matrix4x4f swap = MatrixFromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    EXPECT_EQ(swap.GetDeterminant(), -1.0f);

    // Clearing column 0 with row 0 leaves the rows (-4, -8, -12), (2, -2, 0) and (-5, -8, -10).
    // Their determinant is -80 - 160 + 312 = 72.
    const Matrix4x4f general = MatrixFromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {2, 6, 4, 8}, {3, 1, 1, 2}});
    EXPECT_FLOAT_EQ(general.GetDeterminant(), 72.0f);
}

TEST(Matrix4x4, GaussJordanInverseOfRandomMatrices)
{
    MathRandom random(99);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f m = random.Matrix();
        // A determinant near zero magnifies rounding errors beyond the 1e-3 tolerance, so such
        // matrices are skipped. Their draws are still used up, and the rest of the sequence does
        // not shift.
        if (std::fabs(m.GetDeterminant()) < 0.5f)
            continue;
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrixGaussJordan(m, inverse));
        EXPECT_TRUE(MatricesNear(ReferenceProduct(m, inverse), Matrix4x4f::identity, 1e-3f));

        Matrix4x4f inPlace = m;
        // Source and destination are the same object here. The function must not read elements it
        // has already overwritten with results.
        ASSERT_TRUE(InvertMatrixGaussJordan(inPlace, inPlace));
        EXPECT_TRUE(MatricesNear(inPlace, inverse, 0.0f));
    }
}

TEST(Matrix4x4, GaussJordanInverseOfPermutationIsItsTranspose)
{
    // Each diagonal element is 0, so elimination cannot start without picking a pivot from another
    // row.
    const Matrix4x4f permutation = MatrixFromRows({{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}});
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrixGaussJordan(permutation, inverse));
    Matrix4x4f transposed = permutation;
    transposed.Transpose();
    EXPECT_TRUE(MatricesNear(inverse, transposed, 0.0f));
}

TEST(Matrix4x4, GaussJordanInverseFailsWithZerosOnDegenerateInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first two matrices are singular. The NaN and infinity cases have no zero on the
    // diagonal, so a test for a zero pivot alone would not refuse them.
    const Matrix4x4f cases[] = {
        MatrixFromRows({{1, 0, 2, 0}, {3, 0, 4, 0}, {5, 0, 6, 1}, {7, 0, 8, 0}}), // zero column
        MatrixFromRows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}}), // dependent rows
        MatrixFromRows({{1, 0, 0, 0}, {0, nan, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
        MatrixFromRows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, inf, 0}, {0, 0, 0, 1}}),
    };
    for (const Matrix4x4f& m : cases)
    {
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(InvertMatrixGaussJordan(m, out));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i], 0.0f) << "element " << i;
    }
}

TEST(Matrix4x4, InvertAffineOfRandomTransforms)
{
    MathRandom random(3);
    for (int i = 0; i < 30; ++i)
    {
        Matrix4x4f m = RandomAffine(random);
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertAffine(m, inverse));
        // Multiplying by the full reference product checks the translation part as well as the 3x3
        // part.
        EXPECT_TRUE(MatricesNear(ReferenceProduct(m, inverse), Matrix4x4f::identity, 1e-4f));
        EXPECT_TRUE(CompareApproximately(inverse.GetRow(3), Vector4f(0, 0, 0, 1), 0.0f));

        // Row 3 of the input is ignored, and out may be in.
        m.SetRow(3, Vector4f(5, 6, 7, 8));
        // The earlier inverse was taken from the matrix with a proper last row, so an exact match
        // shows that 5, 6, 7, 8 had no effect. This also covers the static member form.
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, m));
        EXPECT_TRUE(MatricesNear(m, inverse, 0.0f));
    }
}

TEST(Matrix4x4, InvertAffineDeterminantThreshold)
{
    struct Case
    {
        float scale;
        bool expected;
    };
    // det = scale³: 1e-4 gives det² = 1e-24 (kept), 1e-7 gives 1e-42 (refused).
    const Case cases[] = {{1e-4f, true}, {1e-7f, false}, {0.0f, false}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(c.scale, c.scale, c.scale));
        // A non-zero position makes the inverse translation testable: for scale 1e-4 the x
        // position 1 becomes -1 / 1e-4 = -10000.
        m.SetPosition(Vector3f(1, 2, 3));
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_EQ(InvertAffine(m, out), c.expected) << c.scale;
        if (c.expected)
        {
            EXPECT_FLOAT_EQ(out.Get(0, 0), 1.0f / c.scale);
            EXPECT_FLOAT_EQ(out.Get(0, 3), -1.0f / c.scale);
        }
        else
        {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(out[i], 0.0f) << "element " << i;
        }
    }

    // The 3x3 part is still the identity with determinant 1, so a check of the determinant alone
    // would accept this matrix.
    Matrix4x4f withNaN = Matrix4x4f::identity;
    withNaN.SetPosition(Vector3f(0, std::numeric_limits<float>::quiet_NaN(), 0));
    Matrix4x4f out;
    EXPECT_FALSE(InvertAffine(withNaN, out));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0.0f);
}

TEST(Matrix4x4, ClassifyScale)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    };
    // A sign flip does not count as a different scale: (-2, 2, 2) is uniform. A zero on one axis
    // is non-uniform. The last case differs from 1 by about 1e-6, inside the 1e-5 tolerance passed
    // below.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScale},
        {Vector3f(2, 2, 2), kUniformScale},
        {Vector3f(-2, 2, 2), kUniformScale},
        {Vector3f(1, 1, 2), kNonUniformScale},
        {Vector3f(1, 0, 1), kNonUniformScale},
        {Vector3f(1.000001f, 1, 0.999999f), kNoScale},
    };
    MathRandom random(11);
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // A random rotation spreads each scale over several elements, so the classification cannot
        // just read the diagonal.
        m.SetTRS(random.Vector(), random.Rotation(), c.scale);
        EXPECT_EQ(ClassifyScale(m, 1e-5f), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, MultiplyMatrices3x4TreatsBothAsAffine)
{
    MathRandom random(5);
    const Matrix4x4f a = RandomAffine(random);
    const Matrix4x4f b = RandomAffine(random);
    Matrix4x4f garbageRows = b;
    // In a full 4x4 product these nines would mix the translation of a into each column. The
    // result must match the product with the proper b instead.
    garbageRows.SetRow(3, Vector4f(9, 9, 9, 9));

    Matrix4x4f out;
    MultiplyMatrices3x4(a, garbageRows, out);
    EXPECT_TRUE(MatricesNear(out, ReferenceProduct(a, b), 1e-4f));
    EXPECT_TRUE(CompareApproximately(out.GetRow(3), Vector4f(0, 0, 0, 1), 0.0f));

    Matrix4x4f aliased = a;
    // The output is also the left operand, and it must give the same values as the call with a
    // separate output.
    MultiplyMatrices3x4(aliased, b, aliased);
    EXPECT_TRUE(MatricesNear(aliased, out, 0.0f));
}

TEST(Matrix4x4, ArrayTransformsHonourStrides)
{
    MathRandom random(8);
    const Matrix4x4f m = RandomAffine(random);
    Vector3f in[5], out[5];
    for (Vector3f& v : in)
        v = random.Vector();
    MultiplyVector3Array(m, in, out, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(VectorsNear(out[i], m.MultiplyVector3(in[i]), 0.0f));

    // Interleaved: a 20-byte input record and a 16-byte output record.
    unsigned char source[5 * 20];
    unsigned char destination[5 * 16 + 1];
    // The fill value marks bytes that nobody has written. The check at offset 12 of each record
    // then shows whether a store ran past the three floats.
    std::memset(destination, 0xCD, sizeof(destination));
    for (int i = 0; i < 5; ++i)
        std::memcpy(source + 20 * i, &in[i], sizeof(Vector3f));
    MultiplyPoint3ArrayStrided(m, source, 20, destination, 16, 5);
    for (int i = 0; i < 5; ++i)
    {
        Vector3f v;
        // Copied out with memcpy because a byte array promises no float alignment and must not be
        // read through a Vector3f pointer.
        std::memcpy(&v, destination + 16 * i, sizeof(v));
        EXPECT_TRUE(VectorsNear(v, m.MultiplyPoint3(in[i]), 0.0f));
        EXPECT_EQ(destination[16 * i + 12], 0xCD);
    }
    MultiplyVector3ArrayStrided(m, source, 20, destination, 16, 5);
    for (int i = 0; i < 5; ++i)
    {
        Vector3f v;
        std::memcpy(&v, destination + 16 * i, sizeof(v));
        EXPECT_TRUE(VectorsNear(v, m.MultiplyVector3(in[i]), 0.0f));
    }

    Vector3f untouched = Vector3f(1, 2, 3);
    // A count of zero or below must write nothing.
    MultiplyVector3Array(m, in, &untouched, 0);
    MultiplyVector3Array(m, in, &untouched, -3);
    EXPECT_EQ(untouched, Vector3f(1, 2, 3));
}

TEST(Matrix4x4, ConversionsWithMatrix3x3)
{
    MathRandom random(21);
    const Matrix4x4f m = random.Matrix();
    const Matrix3x3f upper(m);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(upper.Get(row, column), m.Get(row, column));
    }

    Matrix4x4f widened(upper);
    // Starts as the random matrix, so the assignment has to clear the old row 3 and column 3 and
    // not just copy the 3x3 part.
    Matrix4x4f assigned = m;
    assigned = upper;
    EXPECT_TRUE(MatricesNear(widened, assigned, 0.0f));
    EXPECT_TRUE(CompareApproximately(widened.GetRow(3), Vector4f(0, 0, 0, 1), 0.0f));
    EXPECT_TRUE(CompareApproximately(widened.GetColumn(3), Vector4f(0, 0, 0, 1), 0.0f));
    EXPECT_EQ(widened.Get(2, 1), m.Get(2, 1));
}
