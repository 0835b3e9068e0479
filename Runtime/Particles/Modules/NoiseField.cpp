/*
 * Adds a swirling velocity to particles, computed as the curl of three gradient-noise samples,
 * four particles at a time. NoiseKernelFor picks the NoiseKernel instance for a dimension and axis
 * mode. For a group, the kernel evaluates the strengths, builds three sample points, sums octaves
 * of noise derivatives, combines them into a curl, remaps that if asked and adds it, scaled by
 * strength, to the module velocities. The noise functions return slopes and not noise values, so
 * their results grow with the frequency; damping and RemapComponent both account for that.
 */
#include "Runtime/Particles/Modules/NoiseField.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Simd/Float4.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/NoiseModule.h"
#include "Runtime/Particles/ParticleStorage.h"

namespace
{
// 1/√2, which gives the diagonal 2D gradients length 1 like the axis-aligned ones.
constexpr float kDiagonal = 0.70710677f;
// With gradients of length 1, 2D noise stays within ±√2/2 and 1D noise within ±1/2, so √2 and 2
// stretch them to ±1. Derivatives3D applies no such factor.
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

using F = Float4Native;
using V = F::V;

// Each lane's cell (masked) and the fraction inside it.
struct Cells
{
    V fraction;
    int index[kNoiseLanes];
};

inline Cells NoiseCells(V x)
{
    const V zero = F::Splat(0.0f);
    const V safe = F::SelectLess(F::Abs(x), F::Splat(kExactCellLimit), x, zero);
    // A floor built from rounding to nearest: where rounding went up, one is taken off again. 2.7
    // rounds to 3 and becomes 2 with fraction 0.7; -0.3 rounds to 0 and becomes -1, also with
    // fraction 0.7.
    const V rounded = F::Round(safe);
    const V floored = F::SelectLess(safe, rounded, F::Sub(rounded, F::Splat(1.0f)), rounded);
    Cells cells;
    cells.fraction = F::Sub(safe, floored);
    float whole[kNoiseLanes];
    F::Store(whole, floored);
    // Masking wraps negative cells too, so -1 becomes the last cell and the pattern continues
    // across 0. The cast fits an int because larger inputs were replaced by 0 above.
    for (int k = 0; k < kNoiseLanes; ++k)
        cells.index[k] = static_cast<int>(whole[k]) & kNoiseCellMask;
    return cells;
}

// s(w) = w^3 (w (6w - 15) + 10)
inline V Fade(V w)
{
    // Runs from 0 to 1 with s(0.5) = 0.5 and is flat at both ends, so the slopes of neighbouring
    // cells agree at their shared border.
    const V cube = F::Mul(F::Mul(w, w), w);
    return F::Mul(cube, F::Add(F::Mul(w, F::Sub(F::Mul(F::Splat(6.0f), w), F::Splat(15.0f))), F::Splat(10.0f)));
}

// ds(w) = 30 w^2 (w^2 - 2w + 1)
inline V FadeDerivative(V w)
{
    // The same as 30 w^2 (w - 1)^2: 0 at both ends, 1.875 at w = 0.5. It must stay the exact
    // derivative of Fade, because the slope formulas below pair the two by the product rule.
    const V square = F::Mul(w, w);
    return F::Mul(F::Mul(F::Splat(30.0f), square), F::Add(F::Sub(square, F::Mul(F::Splat(2.0f), w)), F::Splat(1.0f)));
}

inline V Dot2(V gx, V gy, V x, V y)
{
    return F::Add(F::Mul(gx, x), F::Mul(gy, y));
}

// Callers index with a hash plus a cell number, plus 1 for the upper corner, and do not mask the
// sum again. The table therefore has to reach past the cell mask, up to the largest such sum.
const int32_t* Permutation()
{
    return NoisePermutation.entries;
}

// Differentiates n(x) = qL + s(x)·(qR - qL): the blended gradients plus ds(x)·(qR - qL), times the
// frequency by the chain rule. With gL = 1, gR = -1 and fraction 0.5, both q are 0.5 and the slope
// is 1 - 1 + 0 = 0, the top of a bump.
void Derivatives1D(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out)
{
    const int32_t* P = Permutation();
    const float* gradients = NoisePermutation.gradients1D;
    const V frequency = F::Load(f);
    const Cells x = NoiseCells(F::Mul(F::Load(p.c[0]), frequency));
    float left[kNoiseLanes], right[kNoiseLanes];
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        left[k] = gradients[P[x.index[k]] & 1];
        right[k] = gradients[P[x.index[k] + 1] & 1];
    }
    const V gL = F::Load(left);
    const V gR = F::Load(right);
    const V qL = F::Mul(gL, x.fraction);
    const V qR = F::Mul(gR, F::Sub(x.fraction, F::Splat(1.0f)));
    const V d = F::Add(F::Add(gL, F::Mul(Fade(x.fraction), F::Sub(gR, gL))), F::Mul(FadeDerivative(x.fraction), F::Sub(qR, qL)));
    F::Store(out.a, F::Mul(F::Mul(F::Splat(kFactor1D), frequency), d));
    // 1D noise does not change along a second coordinate, but the kernel still subtracts b, so it
    // has to be written.
    F::Store(out.b, F::Splat(0.0f));
}

// Returns the slopes along the first coordinate in a and along the second in b. Corner gradients
// are looked up lane by lane into plain arrays, then loaded so that the blending runs on all four
// lanes at once.
void Derivatives2D(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out)
{
    const int32_t* P = Permutation();
    const V frequency = F::Load(f);
    const Cells x = NoiseCells(F::Mul(F::Load(p.c[0]), frequency));
    const Cells y = NoiseCells(F::Mul(F::Load(p.c[1]), frequency));
    // Corner c = dx + 2·dy; components [axis][corner][lane].
    float g[2][4][kNoiseLanes];
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        const int A = P[x.index[k]];
        const int B = P[x.index[k] + 1];
        // The x hash is taken first and y is added to it. The order has to match the corner
        // numbering: entry 1 steps x, entry 2 steps y, entry 3 both.
        const int hashes[4] = {P[A + y.index[k]], P[B + y.index[k]], P[A + y.index[k] + 1], P[B + y.index[k] + 1]};
        for (int corner = 0; corner < 4; ++corner)
        {
            const float* gradient = NoiseGradients2D[hashes[corner] & 7];
            g[0][corner][k] = gradient[0];
            g[1][corner][k] = gradient[1];
        }
    }
    V gx[4], gy[4];
    for (int corner = 0; corner < 4; ++corner)
    {
        gx[corner] = F::Load(g[0][corner]);
        gy[corner] = F::Load(g[1][corner]);
    }
    const V one = F::Splat(1.0f);
    const V fx = x.fraction;
    const V fy = y.fraction;
    const V fx1 = F::Sub(fx, one);
    const V fy1 = F::Sub(fy, one);
    // Each corner's gradient is dotted with the offset from that corner to the point, so an upper
    // corner uses the fraction minus 1.
    const V q00 = Dot2(gx[0], gy[0], fx, fy);
    const V q10 = Dot2(gx[1], gy[1], fx1, fy);
    const V q01 = Dot2(gx[2], gy[2], fx, fy1);
    const V q11 = Dot2(gx[3], gy[3], fx1, fy1);
    const V u = Fade(fx);
    const V v = Fade(fy);
    // Equals (q11 - q01) - (q10 - q00), the change of the x step between the lower and the upper
    // row. It is symmetric in x and y, so both slopes can use it.
    const V cross = F::Add(F::Sub(F::Sub(q00, q10), q01), q11);
    auto slope = [&](const V c[4], V along, V across, V faded, V acrossFade, V change) {
        // c00 + along·(c10 - c00) + across·((c01 - c00) + along·(c00 - c10 - c01 + c11)) + ds·(change + acrossFade·cross)
        const V mixed = F::Add(F::Sub(F::Sub(c[0], c[1]), c[2]), c[3]);
        const V base = F::Add(c[0], F::Mul(along, F::Sub(c[1], c[0])));
        const V lifted = F::Mul(across, F::Add(F::Sub(c[2], c[0]), F::Mul(along, mixed)));
        return F::Add(F::Add(base, lifted), F::Mul(faded, F::Add(change, F::Mul(acrossFade, cross))));
    };
    const V dx = slope(gx, u, v, FadeDerivative(fx), v, F::Sub(q10, q00));
    // The corner blend keeps u and v in place because gy has the same corner order as gx; what
    // swaps is the fade derivative, the fade across it and the step q01 - q00.
    const V dy = slope(gy, u, v, FadeDerivative(fy), u, F::Sub(q01, q00));
    const V scale = F::Mul(F::Splat(kFactor2D), frequency);
    F::Store(out.a, F::Mul(scale, dx));
    F::Store(out.b, F::Mul(scale, dy));
}

// The trilinear blend of the corner values written as k0 + k1·u + k2·v + k3·w + k4·uv + k5·vw +
// k6·wu + k7·uvw; each coefficient's derivative along an axis is the same combination of the
// corner gradients' components on that axis.
struct TrilinearCoefficients
{
    V k[8];
    // q index: dx + 2·dy + 4·dz.
    static TrilinearCoefficients Of(const V q[8])
    {
        // The coefficients must add back up to the corners, which is a quick check after an edit:
        // at u = v = 1, w = 0, k0 + k1 + k2 + k4 leaves q[3], and with all three at 1 the eight of
        // them leave q[7].
        TrilinearCoefficients c;
        c.k[0] = q[0];
        c.k[1] = F::Sub(q[1], q[0]);
        c.k[2] = F::Sub(q[2], q[0]);
        c.k[3] = F::Sub(q[4], q[0]);
        c.k[4] = F::Add(F::Sub(F::Sub(q[0], q[1]), q[2]), q[3]);
        c.k[5] = F::Add(F::Sub(F::Sub(q[0], q[2]), q[4]), q[6]);
        c.k[6] = F::Add(F::Sub(F::Sub(q[0], q[1]), q[4]), q[5]);
        c.k[7] = F::Add(F::Add(F::Sub(q[1], q[0]), F::Sub(q[2], q[3])), F::Add(F::Sub(q[4], q[5]), F::Sub(q[7], q[6])));
        return c;
    }
    V Blend(V u, V v, V w) const
    {
        const V uv = F::Mul(u, v);
        V sum = F::Add(k[0], F::Mul(k[1], u));
        sum = F::Add(sum, F::Mul(k[2], v));
        sum = F::Add(sum, F::Mul(k[3], w));
        sum = F::Add(sum, F::Mul(k[4], uv));
        sum = F::Add(sum, F::Mul(k[5], F::Mul(v, w)));
        sum = F::Add(sum, F::Mul(k[6], F::Mul(w, u)));
        return F::Add(sum, F::Mul(k[7], F::Mul(uv, w)));
    }
};

// Computes slopes along the first two coordinates, which is all the curl takes from a sample. The
// third still shapes them through the hash, the corner dots and the blend by w, but the gradients'
// third components need no coefficients of their own.
void Derivatives3D(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out)
{
    const int32_t* P = Permutation();
    const V frequency = F::Load(f);
    const Cells x = NoiseCells(F::Mul(F::Load(p.c[0]), frequency));
    const Cells y = NoiseCells(F::Mul(F::Load(p.c[1]), frequency));
    const Cells z = NoiseCells(F::Mul(F::Load(p.c[2]), frequency));
    // The hashing of improved noise; components [axis][corner][lane].
    float g[3][8][kNoiseLanes];
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        const int A = P[x.index[k]];
        const int B = P[x.index[k] + 1];
        // Hashes of the four (x, y) corners, to which z is added below: corner & 3 picks the row
        // and corner >> 2 steps z. Corner 5 is binary 101, so it takes row 1 (x stepped, y not)
        // and the upper z.
        const int rows[4] = {P[A + y.index[k]], P[B + y.index[k]], P[A + y.index[k] + 1], P[B + y.index[k] + 1]};
        for (int corner = 0; corner < 8; ++corner)
        {
            const float* gradient = NoiseGradients3D[P[rows[corner & 3] + z.index[k] + (corner >> 2)] & 15];
            for (int axis = 0; axis < 3; ++axis)
                g[axis][corner][k] = gradient[axis];
        }
    }
    const V one = F::Splat(1.0f);
    const V fractions[2][3] = {{x.fraction, y.fraction, z.fraction}, {F::Sub(x.fraction, one), F::Sub(y.fraction, one), F::Sub(z.fraction, one)}};
    V q[8], gx[8], gy[8];
    for (int corner = 0; corner < 8; ++corner)
    {
        gx[corner] = F::Load(g[0][corner]);
        gy[corner] = F::Load(g[1][corner]);
        const V gz = F::Load(g[2][corner]);
        // Bit 0 of the corner chooses the x offset, bit 1 the y offset and bit 2 the z offset; a
        // set bit takes the fraction minus 1.
        q[corner] = F::Add(Dot2(gx[corner], gy[corner], fractions[corner & 1][0], fractions[(corner >> 1) & 1][1]),
                           F::Mul(gz, fractions[corner >> 2][2]));
    }
    const V u = Fade(x.fraction);
    const V v = Fade(y.fraction);
    const V w = Fade(z.fraction);
    const TrilinearCoefficients c = TrilinearCoefficients::Of(q);
    const TrilinearCoefficients cx = TrilinearCoefficients::Of(gx);
    const TrilinearCoefficients cy = TrilinearCoefficients::Of(gy);
    // The fade's own derivative times the blend's slope along that axis.
    const V alongX = F::Add(F::Add(c.k[1], F::Mul(c.k[4], v)), F::Add(F::Mul(c.k[6], w), F::Mul(c.k[7], F::Mul(v, w))));
    const V alongY = F::Add(F::Add(c.k[2], F::Mul(c.k[4], u)), F::Add(F::Mul(c.k[5], w), F::Mul(c.k[7], F::Mul(u, w))));
    const V dnx = F::Add(cx.Blend(u, v, w), F::Mul(FadeDerivative(x.fraction), alongX));
    const V dny = F::Add(cy.Blend(u, v, w), F::Mul(FadeDerivative(y.fraction), alongY));
    F::Store(out.a, F::Mul(frequency, dnx));
    F::Store(out.b, F::Mul(frequency, dny));
}

// The three sample points of a dimension: (z', y', x'), (x' + 100, z', y'), (y', x' + 100, z'), the
// scroll added to the dimension's last coordinate.
template <int Dimension>
void FillSamplePoints(const float x[kNoiseLanes], const float y[kNoiseLanes], const float z[kNoiseLanes], float scroll, NoisePoint points[3])
{
    for (int k = 0; k < kNoiseLanes; ++k)
    {
        // Keeps the samples from reading the same noise where coordinates coincide: at the origin
        // without scroll the points are (0, 0, 0), (100, 0, 0) and (0, 100, 0). The shift comes
        // before the frequency, so at frequency 0.5 it spans 50 cells.
        const float shiftedX = x[k] + kSampleShift;
        const float coordinates[3][3] = {{z[k], y[k], x[k]}, {shiftedX, z[k], y[k]}, {y[k], shiftedX, z[k]}};
        for (int point = 0; point < 3; ++point)
        {
            for (int axis = 0; axis < 3; ++axis)
                points[point].c[axis][k] = coordinates[point][axis];
            // 1D scrolls c[0], 2D c[1] and 3D c[2]. A coordinate past the dimension is filled but
            // not read by the noise, so scrolling it would do nothing.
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
    // Equals 1 / (4f), which takes components from -2f to 2f onto 0 to 1. With f = 0.5, a
    // component of 0.5 gives t = 0.75, and a curve result of 0.5 comes back as 0.5 · 2 · 0.5 =
    // 0.5. The base frequency is used even with several octaves, and anything beyond ±2f is
    // clamped.
    const float normalise = 0.5f / frequency * 0.5f;
    float t[kNoiseLanes];
    for (int k = 0; k < kNoiseLanes; ++k)
        t[k] = std::clamp(component[k] * normalise + 0.5f, 0.0f, 1.0f);
    float mapped[kNoiseLanes];
    curve.Evaluate4(t, kOnes, mapped);
    // NaN passes through std::clamp, so the curve's result is tested here before it goes back into
    // the component.
    for (int k = 0; k < kNoiseLanes; ++k)
        component[k] = FiniteOrZero(mapped[k]) * 2.0f * frequency;
}

// Works on whole groups of four from job.start, so the last group can run past job.end; the arrays
// must be padded to a full group, and spare lanes are computed and written like the others.
// Velocities are added to, so what they held before is kept.
template <int Dimension, bool SeparateAxes>
void NoiseKernel(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& module = *job.module;
    ParticleStorage& particles = *job.particles;
    const float f = SafeNoiseFrequency(module.frequency);
    // The slopes carry a factor of the frequency, and 1 / f cancels it: at f = 0.25 the strength
    // is multiplied by 4. Both this division and the one in RemapComponent rely on f having gone
    // through SafeNoiseFrequency.
    const float damp = module.damping ? 1.0f / f : 1.0f;
    const float offset[3] = {kOffsetScale * job.t, kOffsetScale * job.u, kOffsetScale * job.v};
    const float scroll = module.scrollOffset;
    const int octaves = module.octaves;
    const float octaveScale = module.octaveScale;
    const float octaveMultiplier = module.octaveMultiplier;
    const MinMaxCurve* const strengths[3] = {&module.strength, SeparateAxes ? &module.strengthY : &module.strength,
                                             SeparateAxes ? &module.strengthZ : &module.strength};
    const MinMaxCurve* const remaps[3] = {&module.remap, SeparateAxes ? &module.remapY : &module.remap, SeparateAxes ? &module.remapZ : &module.remap};
    // Without separate axes a single strength is evaluated, and the final loop reads index 0 for
    // all three components.
    constexpr int kStrengthCount = SeparateAxes ? 3 : 1;
    bool drawsWeights = false;
    // When no strength curve reads a random value, the per-particle seeding is skipped and the
    // weights stay 0.
    for (int axis = 0; axis < kStrengthCount; ++axis)
        drawsWeights = drawsWeights || strengths[axis]->UsesRandomValue();
    float* const velocity[3] = {particles.moduleVelocityX.data(), particles.moduleVelocityY.data(), particles.moduleVelocityZ.data()};
    const float* const position[3] = {particles.positionX.data(), particles.positionY.data(), particles.positionZ.data()};

    for (int64_t group = job.start; group < job.end; group += kNoiseLanes)
    {
        const size_t first = static_cast<size_t>(group);
        float age[kNoiseLanes];
        float random[3][kNoiseLanes] = {};
        for (int k = 0; k < kNoiseLanes; ++k)
            age[k] = particles.agePercent[first + k] * kAgeFromPercent;
        if (drawsWeights)
            for (int k = 0; k < kNoiseLanes; ++k)
            {
                RandomState stream;
                // Seeding from the particle on each run gives it the same weights as long as its
                // seed stays the same. A draw is taken for each strength axis even if its curve
                // ignores it, so z's weight does not change when y switches mode.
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
            // With N0, N1 and N2 the noise at the three points, this is the curl of (N0, N1, N2):
            // x = dN2/dy - dN1/dz, y = dN0/dz - dN2/dx, z = dN1/dx - dN0/dy. It depends on the
            // coordinate order in FillSamplePoints, since a and b are slopes along a point's first
            // two coordinates; change both together. A curl has no divergence, so before remap and
            // strength the field swirls without sources or sinks.
            components[0][k] = samples[2].a[k] - samples[1].b[k];
            components[1][k] = samples[0].a[k] - samples[2].b[k];
            components[2][k] = samples[1].a[k] - samples[0].b[k];
        }
        // Done before the strength is applied, so the curve's input does not depend on strength or
        // damping.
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

// The twelve edge directions of a cube, then rows 0, 1, 9 and 11 again to fill sixteen, so hash &
// 15 is a valid row without a modulo.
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

// The negated test sends NaN to the lowest frequency along with zero and negative input, while
// infinity ends at the highest.
float SafeNoiseFrequency(float frequency)
{
    if (!(frequency > kNoiseLowestFrequency))
        return kNoiseLowestFrequency;
    return std::min(frequency, kNoiseHighestFrequency);
}

// Averages the slopes over the octaves by weight. With multiplier 0.5 and three octaves the
// weights are 1, 0.5 and 0.25, and the sum is divided by 1.75. Each octave's slopes already carry
// its own frequency, so finer octaves count for more than their weights suggest.
template <int Dimension>
void SampleNoiseOctaves(const NoisePoint& p, float f, int octaves, float octaveScale, float octaveMultiplier, NoiseDerivativePair& out)
{
    float lanes[kNoiseLanes] = {f, f, f, f};
    NoiseDerivatives<Dimension>(p, lanes, out);
    // One octave, zero or a negative count all give the first sample as it is.
    if (octaves < 2)
        return;
    // A non-finite multiplier would turn every velocity into NaN: its extra octaves weigh nothing.
    const float multiplier = std::isfinite(octaveMultiplier) ? octaveMultiplier : 0.0f;
    float weight = 1.0f;
    float total = 1.0f;
    float frequency = f;
    for (int octave = 1; octave < octaves; ++octave)
    {
        // Limited at each step, because repeated scaling can leave the allowed range even from a
        // valid start; later octaves then continue from the limited value.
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

// The template bodies are in this source file, so other sources can link only against the
// dimensions instantiated here.
template void NoiseDerivatives<1>(const NoisePoint&, const float[kNoiseLanes], NoiseDerivativePair&);
template void NoiseDerivatives<2>(const NoisePoint&, const float[kNoiseLanes], NoiseDerivativePair&);
template void NoiseDerivatives<3>(const NoisePoint&, const float[kNoiseLanes], NoiseDerivativePair&);
template void SampleNoiseOctaves<1>(const NoisePoint&, float, int, float, float, NoiseDerivativePair&);
template void SampleNoiseOctaves<2>(const NoisePoint&, float, int, float, float, NoiseDerivativePair&);
template void SampleNoiseOctaves<3>(const NoisePoint&, float, int, float, float, NoiseDerivativePair&);

// Rows are dimensions 1 to 3 and columns the axis mode. Dimensions outside that are clamped, so 0
// runs the 1D kernel and 7 the 3D one. separateAxes is fixed in the chosen kernel and covers both
// strength and remap curves.
JobFunc NoiseKernelFor(int dimension, bool separateAxes)
{
    static constexpr JobFunc kKernels[3][2] = {{NoiseKernel<1, false>, NoiseKernel<1, true>},
                                               {NoiseKernel<2, false>, NoiseKernel<2, true>},
                                               {NoiseKernel<3, false>, NoiseKernel<3, true>}};
    return kKernels[std::clamp(dimension, 1, 3) - 1][separateAxes ? 1 : 0];
}
