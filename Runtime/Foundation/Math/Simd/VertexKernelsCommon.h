#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Math/Simd/MatrixKernelsImpl.h"

// Per-vertex building blocks shared by the vertex and skinning kernels. Vertex streams are read
// and written with exact-width accesses from any byte address: nothing outside a record is touched.
namespace VertexKernels
{
template <class F>
using Columns = MatrixKernels::Columns<F>;

inline void ReadFloat3(const uint8_t* p, float (&out)[3])
{
    std::memcpy(out, p, sizeof(out));
}

// x, y, z of M·(p, 1), with p read at src.
template <class F>
typename F::V TransformPoint(const Columns<F>& m, const uint8_t* src)
{
    float p[3];
    ReadFloat3(src, p);
    typename F::V r = F::Mul(m.c[0], F::Splat(p[0]));
    r = F::MulAdd(m.c[1], F::Splat(p[1]), r);
    r = F::MulAdd(m.c[2], F::Splat(p[2]), r);
    return F::Add(r, m.c[3]);
}

// The 3×3 part of M times the three floats at src.
template <class F>
typename F::V TransformVector(const Columns<F>& m, const uint8_t* src)
{
    float v[3];
    ReadFloat3(src, v);
    typename F::V r = F::Mul(m.c[0], F::Splat(v[0]));
    r = F::MulAdd(m.c[1], F::Splat(v[1]), r);
    return F::MulAdd(m.c[2], F::Splat(v[2]), r);
}

// tangent' = (3×3 part · t.xyz, t.w): the handedness in w is copied as stored.
template <class F>
void TransformTangent(const Columns<F>& m, const uint8_t* src, uint8_t* dst)
{
    F::Store3(dst, TransformVector<F>(m, src));
    std::memcpy(dst + 12, src + 12, sizeof(float));
}
} // namespace VertexKernels
