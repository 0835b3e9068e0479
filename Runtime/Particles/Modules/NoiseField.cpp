#include "Runtime/Particles/Modules/NoiseField.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/NoiseModule.h"
#include "Runtime/Particles/ParticleStorage.h"

namespace
{
constexpr float kDiagonal = 0.70710677f;
constexpr float kFactor2D = 1.4142135f;
constexpr float kFactor1D = 2.0f;
// Beyond this every float is a whole multiple of 256: cell 0, fraction 0 (also for inf and NaN,
// whose truncation would be undefined).
constexpr float kExactCellLimit = 2147483648.0f;
constexpr float kAgeFromPercent = 0.01f;
// The sample points' shift between the three samples, and the offsets' scale.
constexpr float kSampleShift = 100.0f;
constexpr float kOffsetScale = 100.0f;
constexpr uint32_t kNoiseStream = 0x3EDCBA94u;

struct Cell
{
    int index;
    float fraction;
};

inline Cell NoiseCell(float x)
{
    if (!(std::fabs(x) < kExactCellLimit))
        return {0, 0.0f};
    int truncated = static_cast<int>(x);
    if (static_cast<float>(truncated) > x)
        --truncated;
    return {truncated & kNoiseCellMask, x - static_cast<float>(truncated)};
}

inline float Fade(float w)
{
    return w * w * w * (w * (6.0f * w - 15.0f) + 10.0f);
}

inline float FadeDerivative(float w)
{
    return 30.0f * w * w * (w * w - 2.0f * w + 1.0f);
}

const int32_t* Permutation()
{
    return NoisePermutation.entries;
}

void Derivatives1D(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out)
{
    const int32_t* P = Permutation();
    const float* gradients = NoisePermutation.gradients1D;
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        const Cell x = NoiseCell(p.c[0][k] * f[k]);
        const float gL = gradients[P[x.index] & 1];
        const float gR = gradients[P[x.index + 1] & 1];
        const float qL = gL * x.fraction;
        const float qR = gR * (x.fraction - 1.0f);
        const float d = gL + Fade(x.fraction) * (gR - gL) + FadeDerivative(x.fraction) * (qR - qL);
        out.a[k] = kFactor1D * f[k] * d;
        out.b[k] = 0.0f;
    }
}

void Derivatives2D(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out)
{
    const int32_t* P = Permutation();
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        const Cell x = NoiseCell(p.c[0][k] * f[k]);
        const Cell y = NoiseCell(p.c[1][k] * f[k]);
        const int A = P[x.index];
        const int B = P[x.index + 1];
        const float* g00 = NoiseGradients2D[P[A + y.index] & 7];
        const float* g10 = NoiseGradients2D[P[B + y.index] & 7];
        const float* g01 = NoiseGradients2D[P[A + y.index + 1] & 7];
        const float* g11 = NoiseGradients2D[P[B + y.index + 1] & 7];
        const float fx = x.fraction;
        const float fy = y.fraction;
        const float q00 = g00[0] * fx + g00[1] * fy;
        const float q10 = g10[0] * (fx - 1.0f) + g10[1] * fy;
        const float q01 = g01[0] * fx + g01[1] * (fy - 1.0f);
        const float q11 = g11[0] * (fx - 1.0f) + g11[1] * (fy - 1.0f);
        const float u = Fade(fx);
        const float v = Fade(fy);
        const float cross = q00 - q10 - q01 + q11;
        const float dx = g00[0] + u * (g10[0] - g00[0]) + v * ((g01[0] - g00[0]) + u * (g00[0] - g10[0] - g01[0] + g11[0])) +
                         FadeDerivative(fx) * ((q10 - q00) + v * cross);
        const float dy = g00[1] + u * (g10[1] - g00[1]) + v * ((g01[1] - g00[1]) + u * (g00[1] - g10[1] - g01[1] + g11[1])) +
                         FadeDerivative(fy) * ((q01 - q00) + u * cross);
        out.a[k] = kFactor2D * f[k] * dx;
        out.b[k] = kFactor2D * f[k] * dy;
    }
}

// The trilinear blend of the corner values written as k0 + k1·u + k2·v + k3·w + k4·uv + k5·vw +
// k6·wu + k7·uvw; each coefficient's derivative along an axis is the same combination of the
// corner gradients' components on that axis.
struct TrilinearCoefficients
{
    float k[8];
    static TrilinearCoefficients Of(const float q[8])
    {
        // q index: dx + 2·dy + 4·dz.
        return {{q[0], q[1] - q[0], q[2] - q[0], q[4] - q[0], q[0] - q[1] - q[2] + q[3], q[0] - q[2] - q[4] + q[6],
                 q[0] - q[1] - q[4] + q[5], -q[0] + q[1] + q[2] - q[3] + q[4] - q[5] - q[6] + q[7]}};
    }
    float Blend(float u, float v, float w) const
    {
        return k[0] + k[1] * u + k[2] * v + k[3] * w + k[4] * u * v + k[5] * v * w + k[6] * w * u + k[7] * u * v * w;
    }
};

void Derivatives3D(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out)
{
    const int32_t* P = Permutation();
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        const Cell x = NoiseCell(p.c[0][k] * f[k]);
        const Cell y = NoiseCell(p.c[1][k] * f[k]);
        const Cell z = NoiseCell(p.c[2][k] * f[k]);
        const int A = P[x.index];
        const int B = P[x.index + 1];
        const int rows[4] = {P[A + y.index], P[B + y.index], P[A + y.index + 1], P[B + y.index + 1]};
        float q[8];
        float gx[8];
        float gy[8];
        for (int corner = 0; corner < 8; ++corner)
        {
            const int dx = corner & 1;
            const int dy = (corner >> 1) & 1;
            const int dz = corner >> 2;
            const float* g = NoiseGradients3D[P[rows[corner & 3] + z.index + dz] & 15];
            q[corner] = g[0] * (x.fraction - static_cast<float>(dx)) + g[1] * (y.fraction - static_cast<float>(dy)) +
                        g[2] * (z.fraction - static_cast<float>(dz));
            gx[corner] = g[0];
            gy[corner] = g[1];
        }
        const float u = Fade(x.fraction);
        const float v = Fade(y.fraction);
        const float w = Fade(z.fraction);
        const TrilinearCoefficients c = TrilinearCoefficients::Of(q);
        const TrilinearCoefficients cx = TrilinearCoefficients::Of(gx);
        const TrilinearCoefficients cy = TrilinearCoefficients::Of(gy);
        const float du = FadeDerivative(x.fraction);
        const float dv = FadeDerivative(y.fraction);
        const float dnx = cx.Blend(u, v, w) + du * (c.k[1] + c.k[4] * v + c.k[6] * w + c.k[7] * v * w);
        const float dny = cy.Blend(u, v, w) + dv * (c.k[2] + c.k[4] * u + c.k[5] * w + c.k[7] * u * w);
        out.a[k] = f[k] * dnx;
        out.b[k] = f[k] * dny;
    }
}

// The three sample points of a dimension: (z', y', x'), (x' + 100, z', y'), (y', x' + 100, z'), the
// scroll added to the dimension's last coordinate.
template <int Dimension>
void FillSamplePoints(const float x[kNoiseLanes], const float y[kNoiseLanes], const float z[kNoiseLanes], float scroll, NoisePoint points[3])
{
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        const float shiftedX = x[k] + kSampleShift;
        const float coordinates[3][3] = {{z[k], y[k], x[k]}, {shiftedX, z[k], y[k]}, {y[k], shiftedX, z[k]}};
        for (int point = 0; point < 3; ++point)
        {
            for (int axis = 0; axis < 3; ++axis)
                points[point].c[axis][k] = coordinates[point][axis];
            points[point].c[Dimension - 1][k] += scroll;
        }
    }
}

inline float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// One component through a remap curve at weight 1: normalised into [0, 1] and back by 2f.
void RemapComponent(const MinMaxCurve& curve, float frequency, float component[kNoiseLanes])
{
    static constexpr float kOnes[kNoiseLanes] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float normalise = 0.5f / frequency * 0.5f;
    float t[kNoiseLanes];
    for (int k = 0; k < kNoiseLanes; ++k)
        t[k] = std::clamp(component[k] * normalise + 0.5f, 0.0f, 1.0f);
    float mapped[kNoiseLanes];
    curve.Evaluate4(t, kOnes, mapped);
    for (int k = 0; k < kNoiseLanes; ++k)
        component[k] = FiniteOrZero(mapped[k]) * 2.0f * frequency;
}

template <int Dimension, bool SeparateAxes>
void NoiseKernel(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& module = *job.module;
    ParticleStorage& particles = *job.particles;
    const float f = SafeNoiseFrequency(module.frequency);
    const float damp = module.damping ? 1.0f / f : 1.0f;
    const float offset[3] = {kOffsetScale * job.t, kOffsetScale * job.u, kOffsetScale * job.v};
    const float scroll = module.scrollOffset;
    const int octaves = module.octaves;
    const float octaveScale = module.octaveScale;
    const float octaveMultiplier = module.octaveMultiplier;
    const MinMaxCurve* const strengths[3] = {&module.strength, SeparateAxes ? &module.strengthY : &module.strength,
                                             SeparateAxes ? &module.strengthZ : &module.strength};
    const MinMaxCurve* const remaps[3] = {&module.remap, SeparateAxes ? &module.remapY : &module.remap, SeparateAxes ? &module.remapZ : &module.remap};
    constexpr int kStrengthCount = SeparateAxes ? 3 : 1;
    float* const velocity[3] = {particles.moduleVelocityX.data(), particles.moduleVelocityY.data(), particles.moduleVelocityZ.data()};
    const float* const position[3] = {particles.positionX.data(), particles.positionY.data(), particles.positionZ.data()};

    for (int64_t group = job.start; group < job.end; group += kNoiseLanes)
    {
        const size_t first = static_cast<size_t>(group);
        float age[kNoiseLanes];
        float random[3][kNoiseLanes];
        for (int k = 0; k < kNoiseLanes; ++k)
        {
            age[k] = particles.agePercent[first + k] * kAgeFromPercent;
            RandomState stream;
            RandomState::Seed(stream, particles.randomSeed[first + k] + kNoiseStream);
            for (int axis = 0; axis < kStrengthCount; ++axis)
                random[axis][k] = stream.GetFloat();
        }
        float strength[3][kNoiseLanes];
        for (int axis = 0; axis < kStrengthCount; ++axis)
        {
            strengths[axis]->Evaluate4(age, random[axis], strength[axis]);
            for (int k = 0; k < kNoiseLanes; ++k)
                strength[axis][k] = FiniteOrZero(strength[axis][k] * damp);
        }
        float shifted[3][kNoiseLanes];
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < kNoiseLanes; ++k)
                shifted[axis][k] = position[axis][first + k] + offset[axis];
        NoisePoint points[3];
        FillSamplePoints<Dimension>(shifted[0], shifted[1], shifted[2], scroll, points);
        NoiseDerivativePair samples[3];
        for (int point = 0; point < 3; ++point)
            SampleNoiseOctaves<Dimension>(points[point], f, octaves, octaveScale, octaveMultiplier, samples[point]);
        float components[3][kNoiseLanes];
        for (int k = 0; k < kNoiseLanes; ++k)
        {
            components[0][k] = samples[2].a[k] - samples[1].b[k];
            components[1][k] = samples[0].a[k] - samples[2].b[k];
            components[2][k] = samples[1].a[k] - samples[0].b[k];
        }
        if (module.remapEnabled)
            for (int axis = 0; axis < 3; ++axis)
                RemapComponent(*remaps[axis], f, components[axis]);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float* s = strength[SeparateAxes ? axis : 0];
            for (int k = 0; k < kNoiseLanes; ++k)
                velocity[axis][first + k] += components[axis][k] * s[k];
        }
    }
}
} // namespace

constexpr float NoiseGradients2D[8][2] = {{1.0f, 0.0f},           {-1.0f, 0.0f},          {0.0f, 1.0f},           {0.0f, -1.0f},
                                          {kDiagonal, kDiagonal}, {-kDiagonal, kDiagonal}, {kDiagonal, -kDiagonal}, {-kDiagonal, -kDiagonal}};

constexpr float NoiseGradients3D[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                           {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

template <int Dimension>
void NoiseDerivatives(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out)
{
    static_assert(Dimension >= 1 && Dimension <= 3);
    if constexpr (Dimension == 1)
        Derivatives1D(p, f, out);
    else if constexpr (Dimension == 2)
        Derivatives2D(p, f, out);
    else
        Derivatives3D(p, f, out);
}

float SafeNoiseFrequency(float frequency)
{
    if (!(frequency > kNoiseLowestFrequency))
        return kNoiseLowestFrequency;
    return std::min(frequency, kNoiseHighestFrequency);
}

template <int Dimension>
void SampleNoiseOctaves(const NoisePoint& p, float f, int octaves, float octaveScale, float octaveMultiplier, NoiseDerivativePair& out)
{
    float lanes[kNoiseLanes] = {f, f, f, f};
    NoiseDerivatives<Dimension>(p, lanes, out);
    if (octaves < 2)
        return;
    // A non-finite multiplier would turn every velocity into NaN: its extra octaves weigh nothing.
    const float multiplier = std::isfinite(octaveMultiplier) ? octaveMultiplier : 0.0f;
    float weight = 1.0f;
    float total = 1.0f;
    float frequency = f;
    for (int octave = 1; octave < octaves; ++octave)
    {
        frequency = SafeNoiseFrequency(frequency * octaveScale);
        weight *= multiplier;
        total += weight;
        std::fill(lanes, lanes + kNoiseLanes, frequency);
        NoiseDerivativePair sample;
        NoiseDerivatives<Dimension>(p, lanes, sample);
        for (int k = 0; k < kNoiseLanes; ++k)
        {
            out.a[k] += weight * sample.a[k];
            out.b[k] += weight * sample.b[k];
        }
    }
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        out.a[k] /= total;
        out.b[k] /= total;
    }
}

template void NoiseDerivatives<1>(const NoisePoint&, const float[kNoiseLanes], NoiseDerivativePair&);
template void NoiseDerivatives<2>(const NoisePoint&, const float[kNoiseLanes], NoiseDerivativePair&);
template void NoiseDerivatives<3>(const NoisePoint&, const float[kNoiseLanes], NoiseDerivativePair&);
template void SampleNoiseOctaves<1>(const NoisePoint&, float, int, float, float, NoiseDerivativePair&);
template void SampleNoiseOctaves<2>(const NoisePoint&, float, int, float, float, NoiseDerivativePair&);
template void SampleNoiseOctaves<3>(const NoisePoint&, float, int, float, float, NoiseDerivativePair&);

JobFunc NoiseKernelFor(int dimension, bool separateAxes)
{
    static constexpr JobFunc kKernels[3][2] = {{NoiseKernel<1, false>, NoiseKernel<1, true>},
                                               {NoiseKernel<2, false>, NoiseKernel<2, true>},
                                               {NoiseKernel<3, false>, NoiseKernel<3, true>}};
    return kKernels[std::clamp(dimension, 1, 3) - 1][separateAxes ? 1 : 0];
}
