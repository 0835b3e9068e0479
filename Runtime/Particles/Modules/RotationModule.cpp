/*
 * Turns particles by curves over their normalized age, in two ways. Update adds angular velocity
 * for a range of particles and leaves the turning to the integration; UpdateProcedural adds the
 * finished angle for all particles from the curves' integrals. Both take direction thresholds and
 * use the same random stream.
 */
#include "Runtime/Particles/Modules/RotationModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/MinMaxCurveIntegral.h"
#include "Runtime/Particles/Modules/AxisCurveKernels.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void RotationModule::ResetToDefaults()
{
    ResetRotationCurves(*this);
}

template <class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferRotationCurves(transfer, *this);
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(RotationModule)

const ModulePropertyName RotationModulePropertyBindings::kNames[kPropertyCount] = {
    {"RotationModule.x.scalar", kTypeFloat},
    {"RotationModule.y.scalar", kTypeFloat},
    {"RotationModule.curve.scalar", kTypeFloat},
};

ModulePropertyField RotationModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    RotationModule& m = system.GetRotationModule();
    // Same order as kNames; the property called curve is z.
    return FieldAt(index, {m.x, m.y, m.z});
}

namespace
{
// The stream constant of the random-mode weight.
constexpr uint32_t kRotationStream = 0x6AED452Eu;
} // namespace

void RotationModule::Update(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                            ParticleStorage& particles, const float directionThreshold[4], int first, int end) const
{
    if (!particles.hasAngularVelocity || first >= end)
        return;
    AddAngularVelocities(*this, particles, kRotationStream, directionThreshold, first, end,
                         [&particles](AxisChunk& chunk) { chunk.FillNormalizedAges(particles); });
}

void RotationModule::UpdateProcedural(const ParticleSystemRuntimeState& /*state*/, ParticleStorage& particles,
                                      const float directionThreshold[4]) const
{
    const int count = particles.Count();
    if (!particles.hasAngularVelocity || count == 0)
        return;
    const MinMaxCurveIntegral integrals[3] = {{x, MinMaxCurveIntegral::kIntegral}, {y, MinMaxCurveIntegral::kIntegral}, {z, MinMaxCurveIntegral::kIntegral}};
    dynamic_array<float>* const rotations[3] = {&particles.rotationX, &particles.rotationY, &particles.rotationZ};
    // Without separate axes, or without 3D rotation, only z turns, and the x and y arrays are left
    // alone.
    const int firstAxis = separateAxes && particles.rotation3D ? 0 : 2;
    AxisChunk chunk;
    for (int begin = 0; begin < count; begin += kAxisChunkSize)
    {
        chunk.Reset(begin, std::min(kAxisChunkSize, count - begin));
        chunk.FillNormalizedAges(particles);
        for (int k = 0; k < chunk.count; ++k)
        {
            const size_t i = static_cast<size_t>(begin + k);
            const uint32_t seed = particles.randomSeed[i];
            // The integral runs over normalized age, so the lifetime scales it back to time: a
            // constant speed of 2 over a lifetime of 5 gives 1 at half age, and 5 after scaling,
            // the same as 2 for 2.5 seconds.
            const float lifetime = 1.0f / particles.inverseLifetime[i];
            // The threshold is picked by the particle's index within its group, so index 6 uses
            // entry 2 in groups of 4.
            const float sign = RotationDirectionSign(seed, directionThreshold[(begin + k) % kParticleGroupSize]);
            const float r = ParticleRandomValue(seed, kRotationStream);
            // Adds the whole angle since birth, so the arrays must hold the start rotation on
            // entry; a second pass would count the turn twice.
            for (int axis = firstAxis; axis < 3; ++axis)
                (*rotations[axis])[i] += lifetime * sign * integrals[axis].Evaluate(chunk.t[k], r);
        }
    }
}
