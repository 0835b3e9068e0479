/*
 * Gives callers plain function names for the 4×4 kernels by instantiating the templates with
 * Float4Native here, so code that includes only the header needs neither the template bodies nor
 * the Float4 policy.
 */
#include "Runtime/Foundation/Math/Simd/MatrixKernels.h"

#include "Runtime/Foundation/Math/Simd/MatrixKernelsImpl.h"

void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    MatrixKernels::Copy<Float4Native>(src, dst);
}

void MatrixTranspose4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    MatrixKernels::Transpose<Float4Native>(src, dst);
}

void MatrixMultiply4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    MatrixKernels::Multiply<Float4Native>(lhs, rhs, out);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    MatrixKernels::MultiplyArrayWithBase<Float4Native>(base, a, b, out, count);
}
