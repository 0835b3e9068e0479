#pragma once

#include <cstddef>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Simd/Float4.h"

// Kernel bodies, templates over a Float4 policy (Float4.h). The engine instantiates them with
// Float4Native; tests instantiate the scalar policy as well to check both paths.
namespace MatrixKernels
{
template <class F>
struct Columns
{
    typename F::V c[4];

    static Columns Load(const Matrix4x4f* m)
    {
        const float* p = m->GetPtr();
        return Columns{{F::Load(p), F::Load(p + 4), F::Load(p + 8), F::Load(p + 12)}};
    }
    void Store(Matrix4x4f* m) const
    {
        float* p = m->GetPtr();
        F::Store(p, c[0]);
        F::Store(p + 4, c[1]);
        F::Store(p + 8, c[2]);
        F::Store(p + 12, c[3]);
    }
};

// column j of lhs · rhs = lhs.c0·rhs(0, j) + lhs.c1·rhs(1, j) + lhs.c2·rhs(2, j) + lhs.c3·rhs(3, j)
template <class F>
Columns<F> MultiplyColumns(const Columns<F>& lhs, const Matrix4x4f* rhs)
{
    const float* r = rhs->GetPtr();
    Columns<F> out;
    for (int j = 0; j < 4; ++j)
    {
        typename F::V sum = F::Mul(lhs.c[0], F::Splat(r[4 * j]));
        sum = F::MulAdd(lhs.c[1], F::Splat(r[4 * j + 1]), sum);
        sum = F::MulAdd(lhs.c[2], F::Splat(r[4 * j + 2]), sum);
        sum = F::MulAdd(lhs.c[3], F::Splat(r[4 * j + 3]), sum);
        out.c[j] = sum;
    }
    return out;
}

template <class F>
void Copy(const Matrix4x4f* src, Matrix4x4f* dst)
{
    Columns<F>::Load(src).Store(dst);
}

template <class F>
void Transpose(const Matrix4x4f* src, Matrix4x4f* dst)
{
    Columns<F> m = Columns<F>::Load(src);
    F::Transpose(m.c[0], m.c[1], m.c[2], m.c[3]);
    m.Store(dst);
}

template <class F>
void Multiply(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    // The product is complete in registers before it is stored: out may alias lhs or rhs.
    MultiplyColumns<F>(Columns<F>::Load(lhs), rhs).Store(out);
}

template <class F>
void MultiplyArrayWithBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    const Columns<F> baseColumns = Columns<F>::Load(base);
    for (size_t i = 0; i < count; ++i)
    {
        Columns<F> baseA = MultiplyColumns<F>(baseColumns, &a[i]);
        MultiplyColumns<F>(baseA, &b[i]).Store(&out[i]);
    }
}
} // namespace MatrixKernels
