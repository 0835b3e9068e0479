/*
 * Turns particle storage into curve inputs (ages, speeds, random values) and uses them to scale
 * copies of sizes and tint copies of colours; the storage itself is not written. The array
 * KernelTimes returns is what TintColorsByGradient and ScaleSizesByCurves take as `t`, and both
 * fetch random values themselves when a mode reads them. NormalizedAge, SpeedTime and
 * ScaleSingleSizeByCurves repeat the arithmetic for one particle, so a change to either path has
 * to be mirrored in the other.
 */
#include "Runtime/Particles/Modules/ModuleKernelSupport.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"
#include "Runtime/Particles/ParticleStorage.h"

namespace
{
// Computes the live particles, then repeats the last result up to the group boundary, so batch
// evaluation reads defined values in the spare lanes. With 5 particles, out[5] to out[7] copy
// out[4]; with none, both loops are skipped and out[count - 1] is not read.
template <class Value>
void FillPadded(const ParticleStorage& particles, float* out, Value value)
{
    const int count = particles.Count();
    for (int i = 0; i < count; ++i)
        out[i] = value(static_cast<size_t>(i));
    const int padded = RoundUpToParticleGroup(count);
    for (int i = count; i < padded; ++i)
        out[i] = out[count - 1];
}

float NonNegative(float factor)
{
    // NaN fails the test too: no size from a broken curve.
    return factor > 0.0f ? factor : 0.0f;
}

const MinMaxCurve& AxisCurve(const ParticleAxisCurvesModule& module, int axis)
{
    // Without separate axes the x curve serves all three, whatever y and z hold.
    if (!module.separateAxes || axis == 0)
        return module.x;
    return axis == 1 ? module.y : module.z;
}
} // namespace

void FillNormalizedAges(const ParticleStorage& particles, float* t)
{
    FillPadded(particles, t, [&](size_t i) { return particles.agePercent[i] * 0.01f; });
}

void FillSpeedTimes(const ParticleStorage& particles, const Vector2f& range, float* t)
{
    // With a range of 2 to 6, a speed of 3 maps to 0.25 and a speed of 9 is clamped to 1.
    const ScaleOffset map = RangeToUnitScaleOffset(range.x, range.y);
    FillPadded(particles, t, [&](size_t i) {
        const float vx = particles.velocityX[i] + particles.moduleVelocityX[i];
        const float vy = particles.velocityY[i] + particles.moduleVelocityY[i];
        const float vz = particles.velocityZ[i] + particles.moduleVelocityZ[i];
        return Clamp01(std::sqrt(vx * vx + vy * vy + vz * vz) * map.scale + map.offset);
    });
}

void FillRandomValues(const ParticleStorage& particles, uint32_t salt, float* r)
{
    FillPadded(particles, r, [&](size_t i) { return ParticleRandomValue(particles.randomSeed[i], salt); });
}

dynamic_array<float> KernelTimes(const ParticleStorage& particles, const Vector2f* speedRange)
{
    dynamic_array<float> t(static_cast<size_t>(RoundUpToParticleGroup(particles.Count())), MemoryLabel::TempJobAlloc);
    if (speedRange != nullptr)
        FillSpeedTimes(particles, *speedRange, t.data());
    else
        FillNormalizedAges(particles, t.data());
    return t;
}

void TintColorsByGradient(const MinMaxGradient& gradient, const ParticleStorage& particles, const float* t, uint32_t salt, ColorRGBA32* colors)
{
    const size_t padded = static_cast<size_t>(RoundUpToParticleGroup(particles.Count()));
    dynamic_array<float> r(padded, MemoryLabel::TempJobAlloc);
    dynamic_array<ColorRGBA32> tints(padded, MemoryLabel::TempJobAlloc);
    if (gradient.UsesRandomValue())
        FillRandomValues(particles, salt, r.data());
    gradient.EvaluateBatch(t, r.data(), tints.data(), static_cast<int>(padded));
    // The padding lanes are tinted as well, so `colors` must have room for the padded count.
    for (size_t i = 0; i < padded; ++i)
        colors[i] = MultiplyColorsRounded(colors[i], tints[i]);
}

float NormalizedAge(const ParticleRecord& particle)
{
    // Keeps the division below from dividing by zero. A start lifetime of 5 with 2 remaining gives
    // 0.6.
    if (particle.startLifetime == 0.0f)
        return 0.0f;
    return (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime;
}

float SpeedTime(const Vector3f& velocity, const Vector3f& moduleVelocity, const Vector2f& range)
{
    const ScaleOffset map = RangeToUnitScaleOffset(range.x, range.y);
    return Clamp01(Magnitude(velocity + moduleVelocity) * map.scale + map.offset);
}

void ScaleSizesByCurves(const ParticleAxisCurvesModule& module, const ParticleStorage& particles, const float* t, uint32_t salt,
                        float* const sizes[3])
{
    const int padded = RoundUpToParticleGroup(particles.Count());
    if (padded == 0)
        return;
    dynamic_array<float> r(static_cast<size_t>(padded), MemoryLabel::TempJobAlloc);
    dynamic_array<float> factors(static_cast<size_t>(padded), MemoryLabel::TempJobAlloc);
    bool randomFilled = false;
    const int axes = particles.size3D ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& curve = AxisCurve(module, axis);
        // Filled at the first axis that needs it and then reused, so the axes share one random
        // value per particle.
        if (curve.UsesRandomValue() && !randomFilled)
        {
            FillRandomValues(particles, salt, r.data());
            randomFilled = true;
        }
        curve.EvaluateBatch(t, r.data(), factors.data(), padded);
        float* values = sizes[axis];
        for (int i = 0; i < padded; ++i)
            values[i] *= NonNegative(factors[i]);
    }
}

void ScaleSingleSizeByCurves(const ParticleAxisCurvesModule& module, float t, uint32_t randomSeed, uint32_t salt, bool size3D, float size[3])
{
    const int axes = size3D ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& curve = AxisCurve(module, axis);
        // Seed and salt are the same for all axes, which matches the shared value of the batch
        // path.
        const float r = curve.UsesRandomValue() ? ParticleRandomValue(randomSeed, salt) : 0.0f;
        size[axis] *= NonNegative(curve.Evaluate(t, r));
    }
}
