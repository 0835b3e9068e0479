#include "Runtime/Particles/Modules/SizeBySpeedModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void SizeBySpeedModule::ResetToDefaults()
{
    ResetSizeCurves(*this);
    range = Vector2f(0.0f, 1.0f);
}

void SizeBySpeedModule::ValidateProperties()
{
    KeepRangeOpen(range);
}

template <class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferSizeCurves(transfer, *this);
    TransferVector2Value(transfer, range, "range");
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)

const ModulePropertyName SizeBySpeedModulePropertyBindings::kNames[kPropertyCount] = {
    {"SizeBySpeedModule.curve.scalar", kTypeFloat},
    {"SizeBySpeedModule.y.scalar", kTypeFloat},
    {"SizeBySpeedModule.z.scalar", kTypeFloat},
    {"SizeBySpeedModule.range.x", kTypeFloat},
    {"SizeBySpeedModule.range.y", kTypeFloat},
};

ModulePropertyField SizeBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    SizeBySpeedModule& m = system.GetSizeBySpeedModule();
    return FieldAt(index, {m.x, m.y, m.z, m.range.x, m.range.y});
}

namespace
{
// The per-particle random value the two random modes blend by.
constexpr uint32_t kSizeBySpeedRandomConstant = 0xF3857F6Fu;

float NonNegative(float factor)
{
    // NaN fails the test too: no size from a broken curve.
    return factor > 0.0f ? factor : 0.0f;
}
} // namespace

void SizeBySpeedModule::ApplyToSizes(const ParticleStorage& particles, float* const sizes[3]) const
{
    const int count = particles.Count();
    if (count == 0)
        return;
    const int padded = RoundUpToParticleGroup(count);
    const ScaleOffset map = RangeToUnitScaleOffset(range.x, range.y);
    dynamic_array<float> t(static_cast<size_t>(padded), MemoryLabel::TempJobAlloc);
    dynamic_array<float> r(static_cast<size_t>(padded), MemoryLabel::TempJobAlloc);
    dynamic_array<float> factors(static_cast<size_t>(padded), MemoryLabel::TempJobAlloc);
    for (int i = 0; i < count; ++i)
    {
        const float vx = particles.velocityX[i] + particles.moduleVelocityX[i];
        const float vy = particles.velocityY[i] + particles.moduleVelocityY[i];
        const float vz = particles.velocityZ[i] + particles.moduleVelocityZ[i];
        t[i] = Clamp01(std::sqrt(vx * vx + vy * vy + vz * vz) * map.scale + map.offset);
    }
    // The padding lanes repeat the last particle, as the storage's own padding does.
    std::fill(t.begin() + count, t.end(), t[static_cast<size_t>(count - 1)]);
    const int axes = particles.size3D ? 3 : 1;
    const MinMaxCurve* curves[3] = {&x, separateAxes ? &y : &x, separateAxes ? &z : &x};
    bool randomFilled = false;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& curve = *curves[axis];
        if (curve.UsesRandomValue() && !randomFilled)
        {
            for (int i = 0; i < padded; ++i)
                r[i] = ParticleRandomValue(particles.randomSeed[std::min(i, count - 1)], kSizeBySpeedRandomConstant);
            randomFilled = true;
        }
        curve.EvaluateBatch(t.data(), r.data(), factors.data(), padded);
        float* values = sizes[axis];
        for (int i = 0; i < padded; ++i)
            values[i] *= NonNegative(factors[i]);
    }
}

void SizeBySpeedModule::ApplyToSingleSize(const Vector3f& velocity, const Vector3f& moduleVelocity, uint32_t randomSeed, bool size3D,
                                          float size[3]) const
{
    const ScaleOffset map = RangeToUnitScaleOffset(range.x, range.y);
    const float t = Clamp01(Magnitude(velocity + moduleVelocity) * map.scale + map.offset);
    const MinMaxCurve* curves[3] = {&x, separateAxes ? &y : &x, separateAxes ? &z : &x};
    const int axes = size3D ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& curve = *curves[axis];
        const float r = curve.UsesRandomValue() ? ParticleRandomValue(randomSeed, kSizeBySpeedRandomConstant) : 0.0f;
        size[axis] *= NonNegative(curve.Evaluate(t, r));
    }
}
