/*
 * Adds a velocity read from three axis curves to the particles, either step by step or in one
 * jump. UpdateVelocities adds the curve values at the current age to the module velocity, which
 * the ageing pass multiplies by the time step. IntegrateDisplacement instead moves each particle
 * by the curves' integrals from birth to its age and adds the same velocity. Both draw from
 * kVelocityStream and convert into simulation space, so that a particle follows the same path
 * either way.
 */
#include "Runtime/Particles/Modules/VelocityModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/MinMaxCurveIntegral.h"
#include "Runtime/Particles/Modules/AxisCurveKernels.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void VelocityModule::ResetToDefaults()
{
    enabled = false;
    ResetVelocityScalars(*this);
    inWorldSpace = false;
}

template <class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferAxisCurves(transfer, *this);
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    TransferAlign(transfer);
}

void VelocityModule::GetDisplacementBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float lifetime) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    AxisIntegralBounds(curves, false, lifetime, inWorldSpace, worldToLocal, min, max);
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(VelocityModule)

const ModulePropertyName VelocityModulePropertyBindings::kNames[kPropertyCount] = {
    {"VelocityModule.x.scalar", kTypeFloat},
    {"VelocityModule.y.scalar", kTypeFloat},
    {"VelocityModule.z.scalar", kTypeFloat},
};

// The index follows kNames, so 0, 1 and 2 must stay x, y and z.
ModulePropertyField VelocityModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    VelocityModule& m = system.GetVelocityModule();
    return FieldAt(index, {m.x, m.y, m.z});
}

namespace
{
// The stream constant of the per-particle axis weights.
constexpr uint32_t kVelocityStream = 3774601268u;
} // namespace

// The values are added to the module velocity, not assigned, so the caller decides what the arrays
// hold before this step.
void VelocityModule::UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                                      int first, int end) const
{
    if (first >= end)
        return;
    ModuleSpaceMatrices space;
    const bool convert = space.Compute(settings, state, inWorldSpace);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // Three constants give one vector for all particles, so it is converted once and neither ages
    // nor random weights are read.
    if (AllConstant(curves))
    {
        const Vector3f v(x.scalar, y.scalar, z.scalar);
        // Factors of 1 add the velocity itself; the time step is applied later, when the ageing
        // pass moves the particles.
        const float once[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        AddLaneSteppedVector(particles.moduleVelocityX.data(), particles.moduleVelocityY.data(), particles.moduleVelocityZ.data(), first, end,
                             space.ToSimulation(v), once);
        return;
    }
    // One curve with a random mode is enough to need the weights; without any, the draw is skipped
    // for every chunk.
    const bool drawStream = AnyUsesRandomValue(curves);
    AxisChunk chunk;
    // Work goes through a chunk-sized scratch buffer, and the last chunk takes only what is left
    // before `end`.
    for (int begin = first; begin < end; begin += kAxisChunkSize)
    {
        chunk.Reset(begin, std::min(kAxisChunkSize, end - begin));
        chunk.FillNormalizedAges(particles);
        if (drawStream)
            chunk.FillStreamWeights(particles, kVelocityStream, 3);
        // Ages and weights must be filled before this call. The conversion has to wait until all
        // three axes are evaluated, since a rotation mixes them.
        chunk.EvaluateCurves(curves);
        if (convert)
            chunk.ConvertValues(space.moduleToSimulation);
        // The chunk's values count from 0 while the storage ranges count from `begin`, so value k
        // belongs to particle begin + k.
        const int chunkEnd = begin + chunk.count;
        AddRange(particles.moduleVelocityX.data(), chunk.value[0], begin, chunkEnd);
        AddRange(particles.moduleVelocityY.data(), chunk.value[1], begin, chunkEnd);
        AddRange(particles.moduleVelocityZ.data(), chunk.value[2], begin, chunkEnd);
    }
}

void VelocityModule::IntegrateDisplacement(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                           ParticleStorage& particles) const
{
    const int count = particles.Count();
    if (count == 0)
        return;
    ModuleSpaceMatrices space;
    // The result is not needed here: every vector goes through ToSimulation below, whether or not
    // the spaces differ.
    space.Compute(settings, state, inWorldSpace);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // Built once for all chunks. They integrate over the normalised age, so their results still
    // lack the factor of the lifetime.
    const MinMaxCurveIntegral integrals[3] = {{x, MinMaxCurveIntegral::kIntegral}, {y, MinMaxCurveIntegral::kIntegral}, {z, MinMaxCurveIntegral::kIntegral}};
    // Passing the stream constant of the per-step pass gives each particle the same axis weights
    // there and here.
    ForEachChunkSinceBirth(particles, curves, kVelocityStream, [&](AxisChunk& chunk) {
        chunk.EvaluateCurves(curves);
        for (int k = 0; k < chunk.count; ++k)
        {
            const size_t i = static_cast<size_t>(chunk.begin + k);
            // Turns an integral over the normalised age into a distance: a constant speed of 2 at
            // half of a 4 second lifetime integrates to 1, and 1 * 4 = 4 is the way covered in 2
            // seconds. The inverse lifetime must not be 0.
            const float lifetime = 1.0f / particles.inverseLifetime[i];
            Vector3f moved, v(chunk.value[0][k], chunk.value[1][k], chunk.value[2][k]);
            for (int axis = 0; axis < 3; ++axis)
                moved[axis] = integrals[axis].Evaluate(chunk.t[k], chunk.r[axis][k]) * lifetime;
            // Both sums are additions, so the displacement comes on top of the birth position and
            // the motion already applied to it.
            AddToParticle(particles.positionX, particles.positionY, particles.positionZ, i,
                          space.ToSimulation(moved));
            // What the per-step pass would have left for this age.
            AddToParticle(particles.moduleVelocityX, particles.moduleVelocityY, particles.moduleVelocityZ, i,
                          space.ToSimulation(v));
        }
    });
}
