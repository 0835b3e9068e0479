#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Four-float register policies for the kernels. Each policy has a value type V and the same static
// operations; kernels are templates over the policy, so one kernel source serves every path.
// Loads and stores go through unaligned accesses: matrices and vertex streams are only 4-byte
// aligned. MulAdd(a, b, c) = a·b + c, evaluated as a multiply then an add on every path, so the
// paths agree bit for bit.

struct Float4Scalar
{
    struct V
    {
        float f[4];
    };

    static V Load(const float* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    static V Set(float x, float y, float z, float w) { return V{{x, y, z, w}}; }
    static void Store(float* p, const V& v) { p[0] = v.f[0]; p[1] = v.f[1]; p[2] = v.f[2]; p[3] = v.f[3]; }
    // Exactly three floats, to any byte address.
    static void Store3(void* p, const V& v) { std::memcpy(p, v.f, 3 * sizeof(float)); }
    // Four floats from and to any byte address.
    static V LoadBytes(const void* p)
    {
        V v;
        std::memcpy(v.f, p, sizeof(v.f));
        return v;
    }
    static void StoreBytes(void* p, const V& v) { std::memcpy(p, v.f, sizeof(v.f)); }
    static V Splat(float s) { return V{{s, s, s, s}}; }
    template <int I>
    static float Lane(const V& v) { return v.f[I]; }
    static V Mul(const V& a, const V& b) { return V{{a.f[0] * b.f[0], a.f[1] * b.f[1], a.f[2] * b.f[2], a.f[3] * b.f[3]}}; }
    static V Add(const V& a, const V& b) { return V{{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], a.f[3] + b.f[3]}}; }
    static V MulAdd(const V& a, const V& b, const V& c) { return Add(Mul(a, b), c); }
    static V Abs(const V& a) { return V{{std::fabs(a.f[0]), std::fabs(a.f[1]), std::fabs(a.f[2]), std::fabs(a.f[3])}}; }
    // Lane-wise a < b ? a : b (b where either is NaN, as the SSE2 instruction does).
    static V Min(const V& a, const V& b)
    {
        return V{{a.f[0] < b.f[0] ? a.f[0] : b.f[0], a.f[1] < b.f[1] ? a.f[1] : b.f[1], a.f[2] < b.f[2] ? a.f[2] : b.f[2],
                  a.f[3] < b.f[3] ? a.f[3] : b.f[3]}};
    }
    // Whether any lane is below zero (NaN lanes are not).
    static bool AnyNegative(const V& a) { return a.f[0] < 0.0f || a.f[1] < 0.0f || a.f[2] < 0.0f || a.f[3] < 0.0f; }
    // Bit k set where lane k of a <= b (never for NaN lanes).
    static unsigned LessEqualBits(const V& a, const V& b)
    {
        unsigned bits = 0;
        for (unsigned i = 0; i < 4; ++i)
            bits |= (a.f[i] <= b.f[i] ? 1u : 0u) << i;
        return bits;
    }
    // Lane-wise a <= b ? within : otherwise (otherwise for NaN lanes).
    static V SelectLessEqual(const V& a, const V& b, const V& within, const V& otherwise)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.f[i] = a.f[i] <= b.f[i] ? within.f[i] : otherwise.f[i];
        return r;
    }
    static V Sub(const V& a, const V& b) { return V{{a.f[0] - b.f[0], a.f[1] - b.f[1], a.f[2] - b.f[2], a.f[3] - b.f[3]}}; }
    static V Div(const V& a, const V& b) { return V{{a.f[0] / b.f[0], a.f[1] / b.f[1], a.f[2] / b.f[2], a.f[3] / b.f[3]}}; }
    // Lanes picked by index: result lane k is lane Ik of a.
    template <int I0, int I1, int I2, int I3>
    static V Swizzle(const V& a) { return V{{a.f[I0], a.f[I1], a.f[I2], a.f[I3]}}; }
    // Lane-wise a < b ? below : otherwise (otherwise for NaN lanes).
    static V SelectLess(const V& a, const V& b, const V& below, const V& otherwise)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.f[i] = a.f[i] < b.f[i] ? below.f[i] : otherwise.f[i];
        return r;
    }
    // Round to nearest, ties to even (the default rounding mode), as the SSE2 conversion does; for
    // lanes of magnitude below 2^31 only.
    static V Round(const V& a) { return V{{std::nearbyint(a.f[0]), std::nearbyint(a.f[1]), std::nearbyint(a.f[2]), std::nearbyint(a.f[3])}}; }
    // magic - (bits of a >> shift), per lane on the integer view: the seed of the reciprocal and
    // reciprocal-square-root estimates, the same bits on every path.
    template <int Shift>
    static V IntegerSeed(const V& a, uint32_t magic)
    {
        V r;
        for (int i = 0; i < 4; ++i)
        {
            uint32_t bits;
            std::memcpy(&bits, &a.f[i], 4);
            bits = magic - (bits >> Shift);
            std::memcpy(&r.f[i], &bits, 4);
        }
        return r;
    }
    static void Transpose(V& r0, V& r1, V& r2, V& r3)
    {
        V c0{{r0.f[0], r1.f[0], r2.f[0], r3.f[0]}};
        V c1{{r0.f[1], r1.f[1], r2.f[1], r3.f[1]}};
        V c2{{r0.f[2], r1.f[2], r2.f[2], r3.f[2]}};
        V c3{{r0.f[3], r1.f[3], r2.f[3], r3.f[3]}};
        r0 = c0; r1 = c1; r2 = c2; r3 = c3;
    }
};

#if defined(__SSE2__)
struct Float4Sse2
{
    using V = __m128;

    static V Load(const float* p) { return _mm_loadu_ps(p); }
    // Lanes from values already in registers: no trip through memory, so no stalled store forwarding.
    static V Set(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    // x and y as one 8-byte store, z as one 4-byte store: no trip through a stack copy.
    static void Store3(void* p, V v)
    {
        _mm_storel_pi(static_cast<__m64*>(p), v);
        _mm_store_ss(static_cast<float*>(p) + 2, _mm_movehl_ps(v, v));
    }
    static V LoadBytes(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
    static void StoreBytes(void* p, V v) { _mm_storeu_ps(static_cast<float*>(p), v); }
    static V Splat(float s) { return _mm_set1_ps(s); }
    template <int I>
    static float Lane(V v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I))); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    static V Abs(V a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
    static V Min(V a, V b) { return _mm_min_ps(a, b); }
    static bool AnyNegative(V a) { return _mm_movemask_ps(_mm_cmplt_ps(a, _mm_setzero_ps())) != 0; }
    static unsigned LessEqualBits(V a, V b) { return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(a, b))); }
    static V SelectLessEqual(V a, V b, V within, V otherwise)
    {
        const V mask = _mm_cmple_ps(a, b);
        return _mm_or_ps(_mm_and_ps(mask, within), _mm_andnot_ps(mask, otherwise));
    }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Div(V a, V b) { return _mm_div_ps(a, b); }
    template <int I0, int I1, int I2, int I3>
    static V Swizzle(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(I3, I2, I1, I0)); }
    static V SelectLess(V a, V b, V below, V otherwise)
    {
        const V mask = _mm_cmplt_ps(a, b);
        return _mm_or_ps(_mm_and_ps(mask, below), _mm_andnot_ps(mask, otherwise));
    }
    static V Round(V a) { return _mm_cvtepi32_ps(_mm_cvtps_epi32(a)); }
    template <int Shift>
    static V IntegerSeed(V a, uint32_t magic)
    {
        return _mm_castsi128_ps(_mm_sub_epi32(_mm_set1_epi32(int32_t(magic)), _mm_srli_epi32(_mm_castps_si128(a), Shift)));
    }
    static void Transpose(V& r0, V& r1, V& r2, V& r3) { _MM_TRANSPOSE4_PS(r0, r1, r2, r3); }
};
#endif

// The path the engine's kernels are built with, chosen at compile time.
#if defined(__SSE2__)
using Float4Native = Float4Sse2;
#else
using Float4Native = Float4Scalar;
#endif
