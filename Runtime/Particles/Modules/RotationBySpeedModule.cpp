/*
 * Adds angular velocity to particles according to how fast they move. Update turns the speed range
 * into a linear map, and a callback fills each chunk's curve times from the speeds;
 * AddAngularVelocities, which the Rotation module uses too, works from those times. The rest
 * covers defaults, the range check, the stored form and the named float properties.
 */
#include "Runtime/Particles/Modules/RotationBySpeedModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/AxisCurveKernels.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void RotationBySpeedModule::ResetToDefaults()
{
    ResetRotationCurves(*this);
    range = Vector2f(0.0f, 1.0f);
}

void RotationBySpeedModule::ValidateProperties()
{
    KeepRangeOpen(range);
}

template <class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferRotationCurves(transfer, *this);
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
    TransferVector2Value(transfer, range, "range");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(RotationBySpeedModule)

const ModulePropertyName RotationBySpeedModulePropertyBindings::kNames[kPropertyCount] = {
    {"RotationBySpeedModule.x.scalar", kTypeFloat},
    {"RotationBySpeedModule.y.scalar", kTypeFloat},
    {"RotationBySpeedModule.curve.scalar", kTypeFloat},
    {"RotationBySpeedModule.range.x", kTypeFloat},
    {"RotationBySpeedModule.range.y", kTypeFloat},
};

ModulePropertyField RotationBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    RotationBySpeedModule& m = system.GetRotationBySpeedModule();
    // The order must match kNames, index for index; the entry named curve is the z curve.
    return FieldAt(index, {m.x, m.y, m.z, m.range.x, m.range.y});
}

namespace
{
// The stream constant of the random-mode weight.
constexpr uint32_t kRotationBySpeedStream = 0xDEC4AEA1u;
} // namespace

void RotationBySpeedModule::Update(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                   ParticleStorage& particles, const float directionThreshold[4], int first, int end) const
{
    if (!particles.hasAngularVelocity || first >= end)
        return;
    // Finite for an empty range too (an animated range may hold equal ends).
    const ScaleOffset map = RangeToUnitScaleOffset(range.x, range.y);
    AddAngularVelocities(*this, particles, kRotationBySpeedStream, directionThreshold, first, end, [&particles, map](AxisChunk& chunk) {
        for (int k = 0; k < chunk.count; ++k)
        {
            const size_t i = static_cast<size_t>(chunk.begin + k);
            // The speed is that of the particle's own velocity and the module velocity together: 3
            // one way and 3 the other count as standing still.
            const Vector3f v(particles.velocityX[i] + particles.moduleVelocityX[i], particles.velocityY[i] + particles.moduleVelocityY[i],
                             particles.velocityZ[i] + particles.moduleVelocityZ[i]);
            // A range of 2 to 6 gives speed 3 the curve time 0.25; speeds outside the range stay
            // at 0 or 1.
            chunk.t[k] = Clamp01(Magnitude(v) * map.scale + map.offset);
        }
        // Padding lanes repeat the last particle's time, so they hold set values; the chunk needs
        // at least one particle.
        std::fill(chunk.t + chunk.count, chunk.t + chunk.padded, chunk.t[chunk.count - 1]);
    });
}
