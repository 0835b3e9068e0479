#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Foundation/Math/Simd/Float4.h"

// The quaternion, transform and trigonometric kernels of the evaluation core, lane-parallel over a
// four-float policy (Float4.h). Every path runs the same sequence of IEEE operations, seeds included,
// so the SSE2 and scalar builds give the same bits.
namespace gaitmor::math
{
// A 3x4 affine matrix: the rotation's columns scaled by the matching scale lane (w lanes 0), then the
// translation (w lane carried from the source).
struct alignas(16) affineX
{
    float4 c0{1.0f, 0.0f, 0.0f, 0.0f};
    float4 c1{0.0f, 1.0f, 0.0f, 0.0f};
    float4 c2{0.0f, 0.0f, 1.0f, 0.0f};
    float4 t{0.0f, 0.0f, 0.0f, 0.0f};
};

// Six pairs of sign vectors the axes code multiplies Euler angles by (one table per unit, same values).
inline constexpr float4 EulerSignTable[12] = {
    {1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
    {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {1, -1, 1, 1}, {1, 1, 1, -1},
};

// Below this magnitude a scale lane counts as 1 when divided by.
constexpr float kScaleEpsilon = 1e-9f;

namespace detail
{
// Integer seeds of the estimates: the first is within 3.5% of 1/sqrt(a), the second within 12% of 1/a.
constexpr uint32_t kRsqrtMagic = 0x5F375A86u;
constexpr uint32_t kRcpMagic = 0x7EF311C3u;

template <class P>
typename P::V Load(const float3& v) { return P::Load(&v.x); }
template <class P>
typename P::V Load(const float4& v) { return P::Load(&v.x); }
template <class P>
float4 ToFloat4(const typename P::V& v)
{
    float4 r;
    P::Store(&r.x, v);
    return r;
}
template <class P>
float3 ToFloat3(const typename P::V& v)
{
    float3 r;
    P::Store(&r.x, v);
    return r;
}

// The dot product of all four lanes, in every lane.
template <class P>
typename P::V Dot4(const typename P::V& a, const typename P::V& b)
{
    const typename P::V m = P::Mul(a, b);
    const typename P::V s = P::Add(m, P::template Swizzle<1, 0, 3, 2>(m));
    return P::Add(s, P::template Swizzle<2, 3, 0, 1>(s));
}

template <class P>
typename P::V Cross(const typename P::V& a, const typename P::V& b)
{
    return P::Sub(P::Mul(P::template Swizzle<1, 2, 0, 3>(a), P::template Swizzle<2, 0, 1, 3>(b)),
                  P::Mul(P::template Swizzle<2, 0, 1, 3>(a), P::template Swizzle<1, 2, 0, 3>(b)));
}

// 1/sqrt(a) for positive lanes: seed, one step to the precision of a hardware estimate, then the two
// Newton-Raphson steps that make it full single precision.
template <class P>
typename P::V Rsqrt(const typename P::V& a)
{
    const typename P::V half = P::Mul(a, P::Splat(0.5f));
    const typename P::V threeHalves = P::Splat(1.5f);
    typename P::V y = P::template IntegerSeed<1>(a, kRsqrtMagic);
    for (int step = 0; step < 3; ++step)
        y = P::Mul(y, P::Sub(threeHalves, P::Mul(half, P::Mul(y, y))));
    return y;
}

// 1/a for non-zero lanes of either sign: seed of |a| with a's sign, two steps to the estimate, two more.
template <class P>
typename P::V Rcp(const typename P::V& a)
{
    const typename P::V zero = P::Splat(0.0f);
    const typename P::V sign = P::SelectLess(a, zero, P::Splat(-1.0f), P::Splat(1.0f));
    const typename P::V two = P::Splat(2.0f);
    typename P::V y = P::Mul(P::template IntegerSeed<0>(P::Abs(a), kRcpMagic), sign);
    for (int step = 0; step < 4; ++step)
        y = P::Mul(y, P::Sub(two, P::Mul(a, y)));
    return y;
}

template <class P>
typename P::V QuatMul(const typename P::V& a, const typename P::V& b)
{
    using V = typename P::V;
    const V r = P::Mul(P::Splat(P::template Lane<3>(a)), b);
    const V x = P::Mul(P::Mul(P::Splat(P::template Lane<0>(a)), P::template Swizzle<3, 2, 1, 0>(b)), P::Set(1, -1, 1, -1));
    const V y = P::Mul(P::Mul(P::Splat(P::template Lane<1>(a)), P::template Swizzle<2, 3, 0, 1>(b)), P::Set(1, 1, -1, -1));
    const V z = P::Mul(P::Mul(P::Splat(P::template Lane<2>(a)), P::template Swizzle<1, 0, 3, 2>(b)), P::Set(-1, 1, 1, -1));
    return P::Add(P::Add(r, x), P::Add(y, z));
}

template <class P>
typename P::V QuatConj(const typename P::V& q)
{
    return P::Mul(q, P::Set(-1, -1, -1, 1));
}

// v + 2w(u x v) + 2u x (u x v): the cross products have a zero w lane, so v's w lane passes through.
template <class P>
typename P::V QuatRotate(const typename P::V& q, const typename P::V& v)
{
    using V = typename P::V;
    const V two = P::Splat(2.0f);
    const V uv = Cross<P>(q, v);
    const V uuv = Cross<P>(q, uv);
    return P::Add(v, P::Add(P::Mul(P::Mul(P::Splat(P::template Lane<3>(q)), two), uv), P::Mul(two, uuv)));
}

template <class P>
typename P::V QuatNormalize(const typename P::V& q)
{
    return P::Mul(q, Rsqrt<P>(Dot4<P>(q, q)));
}

template <class P>
typename P::V SafeRcpScale(const typename P::V& s)
{
    return P::SelectLess(P::Abs(s), P::Splat(kScaleEpsilon), P::Splat(1.0f), Rcp<P>(s));
}
} // namespace detail

template <class P = Float4Native>
float4 QuatMul(const float4& a, const float4& b)
{
    return detail::ToFloat4<P>(detail::QuatMul<P>(detail::Load<P>(a), detail::Load<P>(b)));
}

template <class P = Float4Native>
float4 QuatConj(const float4& q)
{
    return detail::ToFloat4<P>(detail::QuatConj<P>(detail::Load<P>(q)));
}

template <class P = Float4Native>
float3 QuatRotate(const float4& q, const float3& v)
{
    return detail::ToFloat3<P>(detail::QuatRotate<P>(detail::Load<P>(q), detail::Load<P>(v)));
}

template <class P = Float4Native>
float4 QuatNormalize(const float4& q)
{
    return detail::ToFloat4<P>(detail::QuatNormalize<P>(detail::Load<P>(q)));
}

// A rotation scaled towards identity by w: (w·x, w·y, w·z, q.w) normalised.
template <class P = Float4Native>
float4 QuatWeight(const float4& q, float w)
{
    return detail::ToFloat4<P>(detail::QuatNormalize<P>(P::Mul(detail::Load<P>(q), P::Set(w, w, w, 1.0f))));
}

// 1 / length of the first three lanes, for a non-zero vector.
template <class P = Float4Native>
float RcpLength(const float3& v)
{
    typename P::V a = P::Mul(detail::Load<P>(v), P::Set(1, 1, 1, 0));
    return P::template Lane<0>(detail::Rsqrt<P>(detail::Dot4<P>(a, a)));
}

template <class P = Float4Native>
float3 SafeRcpScale(const float3& s)
{
    return detail::ToFloat3<P>(detail::SafeRcpScale<P>(detail::Load<P>(s)));
}

template <class P = Float4Native>
xform ComposeXform(const xform& parent, const xform& child)
{
    using V = typename P::V;
    const V pq = detail::Load<P>(parent.q);
    const V ps = detail::Load<P>(parent.s);
    xform r;
    P::Store(&r.t.x, P::Add(detail::Load<P>(parent.t), detail::QuatRotate<P>(pq, P::Mul(detail::Load<P>(child.t), ps))));
    P::Store(&r.q.x, detail::QuatMul<P>(pq, detail::Load<P>(child.q)));
    P::Store(&r.s.x, P::Mul(ps, detail::Load<P>(child.s)));
    return r;
}

template <class P = Float4Native>
xform RelativeXform(const xform& parent, const xform& global)
{
    using V = typename P::V;
    const V inverseQ = detail::QuatConj<P>(detail::Load<P>(parent.q));
    const V inverseS = detail::SafeRcpScale<P>(detail::Load<P>(parent.s));
    xform r;
    const V offset = P::Sub(detail::Load<P>(global.t), detail::Load<P>(parent.t));
    P::Store(&r.t.x, P::Mul(detail::QuatRotate<P>(inverseQ, offset), inverseS));
    P::Store(&r.q.x, detail::QuatMul<P>(inverseQ, detail::Load<P>(global.q)));
    P::Store(&r.s.x, P::Mul(detail::Load<P>(global.s), inverseS));
    return r;
}

template <class P = Float4Native>
affineX XformToAffine(const xform& x)
{
    using V = typename P::V;
    const V q = detail::Load<P>(x.q);
    const V q2 = P::Add(q, q);
    const V s = detail::Load<P>(x.s);
    auto column = [&](V unit, V a1, V b1, V sign1, V a2, V b2, V sign2, float scale) {
        const V sum = P::Add(P::Add(unit, P::Mul(P::Mul(a1, b1), sign1)), P::Mul(P::Mul(a2, b2), sign2));
        return P::Mul(sum, P::Splat(scale));
    };
    affineX r;
    P::Store(&r.c0.x, column(P::Set(1, 0, 0, 0), P::template Swizzle<1, 0, 0, 3>(q), P::template Swizzle<1, 1, 2, 3>(q2), P::Set(-1, 1, 1, 0),
                             P::template Swizzle<2, 3, 3, 3>(q), P::template Swizzle<2, 2, 1, 3>(q2), P::Set(-1, 1, -1, 0), P::template Lane<0>(s)));
    P::Store(&r.c1.x, column(P::Set(0, 1, 0, 0), P::template Swizzle<0, 0, 1, 3>(q), P::template Swizzle<1, 0, 2, 3>(q2), P::Set(1, -1, 1, 0),
                             P::template Swizzle<3, 2, 3, 3>(q), P::template Swizzle<2, 2, 0, 3>(q2), P::Set(-1, -1, 1, 0), P::template Lane<1>(s)));
    P::Store(&r.c2.x, column(P::Set(0, 0, 1, 0), P::template Swizzle<0, 1, 0, 3>(q), P::template Swizzle<2, 2, 0, 3>(q2), P::Set(1, 1, -1, 0),
                             P::template Swizzle<3, 3, 1, 3>(q), P::template Swizzle<1, 0, 1, 3>(q2), P::Set(1, -1, -1, 0), P::template Lane<2>(s)));
    P::Store(&r.t.x, detail::Load<P>(x.t));
    return r;
}

// parent * local over the 3x4 part; the translation's w lane is the parent's.
template <class P = Float4Native>
affineX MulAffine(const affineX& parent, const affineX& local)
{
    using V = typename P::V;
    const V p0 = detail::Load<P>(parent.c0), p1 = detail::Load<P>(parent.c1), p2 = detail::Load<P>(parent.c2);
    auto apply = [&](const float4& c) {
        return P::Add(P::Add(P::Mul(p0, P::Splat(c.x)), P::Mul(p1, P::Splat(c.y))), P::Mul(p2, P::Splat(c.z)));
    };
    affineX r;
    P::Store(&r.c0.x, apply(local.c0));
    P::Store(&r.c1.x, apply(local.c1));
    P::Store(&r.c2.x, apply(local.c2));
    P::Store(&r.t.x, P::Add(detail::Load<P>(parent.t), apply(local.t)));
    return r;
}

namespace detail
{
constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079632679490f;
constexpr float kQuarterPi = 0.78539816339745f;
// pi in two parts, the first exact in few bits, so that x - k pi loses nothing for moderate k.
constexpr float kPiHigh = 3.140625f;
constexpr float kPiLow = 9.67653589793e-4f;
constexpr float kTanThreeEighthsPi = 2.414213562373095f;
constexpr float kTanEighthPi = 0.414213562373095f;

// sin(x) = (-1)^k sin(x - k pi), the reduced sine by its odd series to the 11th power.
template <class P>
typename P::V Sin(const typename P::V& x)
{
    using V = typename P::V;
    const V k = P::Round(P::Mul(x, P::Splat(1.0f / kPi)));
    const V r = P::Sub(P::Sub(x, P::Mul(k, P::Splat(kPiHigh))), P::Mul(k, P::Splat(kPiLow)));
    const V parity = P::Abs(P::Sub(k, P::Mul(P::Round(P::Mul(k, P::Splat(0.5f))), P::Splat(2.0f))));
    const V sign = P::Sub(P::Splat(1.0f), P::Add(parity, parity));
    const V r2 = P::Mul(r, r);
    V poly = P::Splat(-2.5052108e-8f);
    poly = P::Add(P::Mul(poly, r2), P::Splat(2.7557319e-6f));
    poly = P::Add(P::Mul(poly, r2), P::Splat(-1.9841270e-4f));
    poly = P::Add(P::Mul(poly, r2), P::Splat(8.3333333e-3f));
    poly = P::Add(P::Mul(poly, r2), P::Splat(-1.6666667e-1f));
    return P::Mul(P::Add(r, P::Mul(P::Mul(r, r2), poly)), sign);
}

// Three ranges folded onto |x| <= tan(pi/8), then a minimax odd polynomial.
template <class P>
typename P::V Atan(const typename P::V& x)
{
    using V = typename P::V;
    const V zero = P::Splat(0.0f), one = P::Splat(1.0f);
    const V sign = P::SelectLess(x, zero, P::Splat(-1.0f), one);
    const V a = P::Abs(x);
    const V large = P::SelectLess(P::Splat(kTanThreeEighthsPi), a, one, zero);
    const V middle = P::Mul(P::SelectLess(P::Splat(kTanEighthPi), a, one, zero), P::Sub(one, large));
    const V offset = P::Add(P::Mul(large, P::Splat(kHalfPi)), P::Mul(middle, P::Splat(kQuarterPi)));
    const V numerator = P::SelectLess(zero, large, P::Sub(zero, one), P::SelectLess(zero, middle, P::Sub(a, one), a));
    const V denominator = P::SelectLess(zero, large, a, P::SelectLess(zero, middle, P::Add(a, one), one));
    const V t = P::Div(numerator, denominator);
    const V z = P::Mul(t, t);
    V poly = P::Splat(8.05374449538e-2f);
    poly = P::Sub(P::Mul(poly, z), P::Splat(1.38776856032e-1f));
    poly = P::Add(P::Mul(poly, z), P::Splat(1.99777106478e-1f));
    poly = P::Sub(P::Mul(poly, z), P::Splat(3.33329491539e-1f));
    return P::Mul(P::Add(offset, P::Add(P::Mul(P::Mul(poly, z), t), t)), sign);
}
} // namespace detail

// Per lane, for angles of magnitude below 2^31 pi.
template <class P = Float4Native>
float4 Sin(const float4& x)
{
    return detail::ToFloat4<P>(detail::Sin<P>(detail::Load<P>(x)));
}

template <class P = Float4Native>
float4 Cos(const float4& x)
{
    return detail::ToFloat4<P>(detail::Sin<P>(P::Add(detail::Load<P>(x), P::Splat(detail::kHalfPi))));
}

template <class P = Float4Native>
float4 Atan(const float4& x)
{
    return detail::ToFloat4<P>(detail::Atan<P>(detail::Load<P>(x)));
}
} // namespace gaitmor::math
