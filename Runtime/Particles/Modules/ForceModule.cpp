/*
 * Adds the acceleration of three axis curves to particles in one of two ways. Update works step by
 * step, turning the force at each particle's age into a velocity change over a range of particles,
 * while IntegrateProcedural adds the whole effect since birth to velocity and position at once.
 * Both evaluate the curves in chunks, convert the result from the module's space to simulation
 * space and pass the same stream constant for random weights. Update draws from the member
 * generator only with randomizePerFrame, which is why it is not const and why SeedRandom has to
 * run before a repeatable simulation.
 */
#include "Runtime/Particles/Modules/ForceModule.h"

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

ForceModule::ForceModule()
{
    // Gives the generator a defined state until SeedRandom replaces it with the system's seed.
    RandomState4::Seed(random, 0);
    ResetToDefaults();
}

void ForceModule::ResetToDefaults()
{
    // The generator is left alone, so a reset of the settings does not restart its sequence.
    ResetVelocityScalars(*this);
    inWorldSpace = false;
    randomizePerFrame = false;
}

template <class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferAxisCurves(transfer, *this);
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    TransferAlign(transfer);
}

void ForceModule::SeedRandom(const ParticleSystemMainSettings& settings)
{
    RandomState4::Seed(random, settings.randomSeed);
}

void ForceModule::CalculateProceduralBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float lifetime) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // A double integral over normalised age scales with the lifetime squared: a constant force of
    // 2 over 3 seconds moves a particle 2 · 1/2 · 9 = 9 units.
    AxisIntegralBounds(curves, true, lifetime * lifetime, inWorldSpace, worldToLocal, min, max);
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ForceModule)

const ModulePropertyName ForceModulePropertyBindings::kNames[kPropertyCount] = {
    {"ForceModule.x.scalar", kTypeFloat},
    {"ForceModule.y.scalar", kTypeFloat},
    {"ForceModule.z.scalar", kTypeFloat},
    {"ForceModule.randomizePerFrame", kTypeBool},
};

ModulePropertyField ForceModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    ForceModule& m = system.GetForceModule();
    // The list order has to match kNames, since the index picks from both: index 3 is
    // randomizePerFrame in each.
    return FieldAt(index, {m.x, m.y, m.z, m.randomizePerFrame});
}

namespace
{
// The stream constant of the per-particle force weights.
constexpr uint32_t kForceStream = 0x12460F3Bu;
} // namespace

void ForceModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                         int end, const float steps[4])
{
    if (first >= end)
        return;
    ModuleSpaceMatrices space;
    const bool convert = space.Compute(settings, state, inWorldSpace);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // One force serves the whole range here, so it is converted once and no ages are needed. With
    // randomizePerFrame even constant curves take the chunk path, which keeps the generator
    // advancing by the same amount whatever the curve modes.
    if (AllConstant(curves) && !randomizePerFrame)
    {
        const Vector3f force(x.scalar, y.scalar, z.scalar);
        AddLaneSteppedVector(particles.velocityX.data(), particles.velocityY.data(), particles.velocityZ.data(), first, end,
                             space.ToSimulation(force), steps);
        return;
    }
    const bool drawStream = !randomizePerFrame && AnyUsesRandomValue(curves);
    AxisChunk chunk;
    for (int begin = first; begin < end; begin += kAxisChunkSize)
    {
        // Chunks are cut from `first`, and the last may be shorter. The generator fills whole
        // groups up to chunk.padded, while the write loop stops at chunk.count, so surplus lanes
        // reach no particle.
        chunk.Reset(begin, std::min(kAxisChunkSize, end - begin));
        chunk.FillNormalizedAges(particles);
        if (randomizePerFrame)
        {
            // Three steps per group whatever the modes, so the sequence does not depend on them.
            for (int group = 0; group < chunk.padded; group += kParticleGroupSize)
                for (int axis = 0; axis < 3; ++axis)
                    random.GetFloat(&chunk.r[axis][group]);
        }
        else if (drawStream)
        {
            chunk.FillStreamWeights(particles, kForceStream, 3);
        }
        chunk.EvaluateCurves(curves);
        if (convert)
            chunk.ConvertValues(space.moduleToSimulation);
        for (int k = 0; k < chunk.count; ++k)
        {
            const size_t i = static_cast<size_t>(begin + k);
            // The step is looked up by distance from `first`, not by particle index: in a range
            // starting at 8, particle 13 asks for step 5.
            const float dt = LaneStep(steps, begin + k - first);
            particles.velocityX[i] += chunk.value[0][k] * dt;
            particles.velocityY[i] += chunk.value[1][k] * dt;
            particles.velocityZ[i] += chunk.value[2][k] * dt;
        }
    }
}

void ForceModule::IntegrateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                      ParticleStorage& particles) const
{
    const int count = particles.Count();
    if (count == 0)
        return;
    ModuleSpaceMatrices space;
    space.Compute(settings, state, inWorldSpace);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // Single integrals give the velocity gained since birth, double integrals the distance
    // covered.
    const MinMaxCurveIntegral velocities[3] = {{x, MinMaxCurveIntegral::kIntegral}, {y, MinMaxCurveIntegral::kIntegral}, {z, MinMaxCurveIntegral::kIntegral}};
    const MinMaxCurveIntegral positions[3] = {
        {x, MinMaxCurveIntegral::kDoubleIntegral}, {y, MinMaxCurveIntegral::kDoubleIntegral}, {z, MinMaxCurveIntegral::kDoubleIntegral}};
    // The results are added, so velocity and position must hold the state without this force; a
    // second call on the same state would count it twice.
    ForEachChunkSinceBirth(particles, curves, kForceStream, [&](const AxisChunk& chunk) {
        for (int k = 0; k < chunk.count; ++k)
        {
            const size_t i = static_cast<size_t>(chunk.begin + k);
            const float lifetime = 1.0f / particles.inverseLifetime[i];
            Vector3f v, p;
            for (int axis = 0; axis < 3; ++axis)
            {
                // The integrals run over normalised age, so velocity takes the lifetime once and
                // position twice. With a constant force of 2, a lifetime of 4 and t = 0.5,
                // velocity gains 2 · 0.5 · 4 = 4 and position 2 · 0.125 · 16 = 4.
                v[axis] = velocities[axis].Evaluate(chunk.t[k], chunk.r[axis][k]) * lifetime;
                p[axis] = positions[axis].Evaluate(chunk.t[k], chunk.r[axis][k]) * lifetime * lifetime;
            }
            AddToParticle(particles.velocityX, particles.velocityY, particles.velocityZ, i, space.ToSimulation(v));
            AddToParticle(particles.positionX, particles.positionY, particles.positionZ, i, space.ToSimulation(p));
        }
    });
}
