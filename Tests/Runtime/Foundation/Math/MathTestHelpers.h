/*
 * Supplies seeded random inputs, tolerance comparisons and a slow reference product to the math
 * tests. A MathRandom owns one engine and each draw advances it, so adding or reordering draws
 * changes the values that later draws in the same test get. The comparisons return an
 * AssertionResult instead of asserting, so a test wraps them in EXPECT_TRUE and the failure
 * message shows the values compared. MatrixFromRows and ReferenceProduct go through Get(row,
 * column), so they do not depend on the storage order.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Fixed-seed random values for the comparison tests: the same inputs on every run.
class MathRandom
{
public:
    explicit MathRandom(unsigned seed = 12345u) : m_Engine(seed) {}

    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }
    Vector3f Vector(float extent = 10.0f) { return Vector3f(Range(-extent, extent), Range(-extent, extent), Range(-extent, extent)); }
    Quaternionf Rotation()
    {
        // The four components are drawn from a cube, so the rotations are not evenly spread, but
        // both signs of w occur.
        Quaternionf q(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1));
        return Normalize(q);
    }
    Matrix4x4f Matrix(float extent = 4.0f)
    {
        Matrix4x4f m;
        for (float& element : m.m_Data)
            element = Range(-extent, extent);
        return m;
    }
    // The distribution includes both ends, hence count - 1. count must be at least 1: for 0 the
    // unsigned subtraction wraps to the largest value.
    unsigned Index(unsigned count) { return std::uniform_int_distribution<unsigned>(0, count - 1)(m_Engine); }

private:
    std::mt19937 m_Engine;
};

inline ::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written as a negated <= so that a NaN difference counts as a failure; a plain > would
        // let it pass. With epsilon 0 the elements must compare equal. Index 13 is reported as row
        // 1, column 3.
        if (!(std::fabs(a[i] - b[i]) <= epsilon))
            return ::testing::AssertionFailure() << "element " << i << " (row " << i % 4 << ", column " << i / 4 << "): " << a[i] << " vs " << b[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatricesNear(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon)
{
    for (int i = 0; i < 9; ++i)
    {
        if (!(std::fabs(a[i] - b[i]) <= epsilon))
            return ::testing::AssertionFailure() << "element " << i << " (row " << i % 3 << ", column " << i / 3 << "): " << a[i] << " vs " << b[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VectorsNear(const Vector3f& a, const Vector3f& b, float epsilon)
{
    if (std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// Equal as rotations: q and −q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float epsilon)
{
    if (CompareApproximately(a, b, epsilon) || CompareApproximately(a, -b, epsilon))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ", " << b.w << ")";
}

inline Matrix4x4f MatrixFromRows(const float (&rows)[4][4])
{
    Matrix4x4f m;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            m.Get(row, column) = rows[row][column];
    }
    return m;
}

// The textbook product, element by element in double, as the reference for the kernels.
inline Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // The product of two floats is exact in double, so rounding enters only in the
            // additions and the final conversion.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.Get(row, k)) * double(b.Get(k, column));
            out.Get(row, column) = float(sum);
        }
    }
    return out;
}
