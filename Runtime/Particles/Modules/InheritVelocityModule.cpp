/*
 * Passes a share of the emitter's velocity on to particles, the share coming from one curve.
 * ApplyBirthContribution either adds the share to a new particle's velocity for good or stores the
 * raw emitter velocity with the particle. UpdateVelocities then adds the share of that stored
 * velocity, or of the emitter's present one, to the module velocity in each step. The curve's mode
 * decides which of the two does the work, so Initial mode does not count a share twice.
 * InitialModule::UpdateVelocities clears the module velocities and therefore has to run before the
 * step here.
 */
#include "Runtime/Particles/Modules/InheritVelocityModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/AxisCurveKernels.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
constexpr float kMaxInheritMultiplier = 100000.0f;
} // namespace

void InheritVelocityModule::ResetToDefaults()
{
    enabled = false;
    m_Mode = kModeInitial;
    m_Curve.scalar = 0.0f;
    // The scalar was written directly, so the curve's cached form has to be rebuilt after it.
    m_Curve.UpdatePolynomialCache();
}

void InheritVelocityModule::ValidateProperties()
{
    ClampCurveScalar(m_Curve, -kMaxInheritMultiplier, kMaxInheritMultiplier);
}

void InheritVelocityModule::EnableConstant(float value)
{
    enabled = true;
    // m_Mode is not touched: in Initial mode the value acts once at birth, in Current mode in
    // every world-space step.
    m_Curve.minMaxState = kMinMaxCurveConstant;
    m_Curve.scalar = value;
    m_Curve.UpdatePolynomialCache();
}

template <class TransferFunction>
void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(InheritVelocityModule)

const ModulePropertyName InheritVelocityModulePropertyBindings::kNames[kPropertyCount] = {
    {"InheritVelocityModule.m_Curve.scalar", kTypeFloat},
};

ModulePropertyField InheritVelocityModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    InheritVelocityModule& m = system.GetInheritVelocityModule();
    return FieldAt(index, {m.m_Curve});
}

bool InheritVelocityModule::InheritsOverLifetime() const
{
    const int mode = m_Curve.EvaluationMode();
    // A share that changes with age cannot be settled at birth, so these two curve modes need the
    // birth velocity kept; the constant modes do not.
    return m_Mode == kModeInitial && (mode == kMinMaxCurveCurve || mode == kMinMaxCurveRandomBetweenTwoCurves);
}

void InheritVelocityModule::ApplyBirthContribution(ParticleStorage& particles, int first, float normalizedTime, const Vector3f& emitterVelocity) const
{
    // In Current mode the share comes entirely from UpdateVelocities.
    if (m_Mode != kModeInitial)
        return;
    const int count = particles.Count();
    if (InheritsOverLifetime())
    {
        // The channel exists whenever this holds (the core adds it before the update).
        if (!particles.hasInheritedVelocity)
            return;
        // Stored without the share, because UpdateVelocities multiplies by the share at the
        // particle's age in each step.
        FillRange(particles.inheritedVelocityX.data(), first, count, emitterVelocity.x);
        FillRange(particles.inheritedVelocityY.data(), first, count, emitterVelocity.y);
        FillRange(particles.inheritedVelocityZ.data(), first, count, emitterVelocity.z);
        return;
    }
    const bool drawWeight = m_Curve.UsesRandomValue();
    for (int i = first; i < count; ++i)
    {
        const size_t at = static_cast<size_t>(i);
        // The weight derives from the particle's seed, so randomSeed must be written before this
        // call. With constants 0.2 and 0.6 and a weight of 0.5 the share is 0.4, and an emitter
        // speed of 10 adds 4.
        const float w = drawWeight ? ParticleRandomValue(particles.randomSeed[at], kWeightStream) : 0.0f;
        AddToParticle(particles.velocityX, particles.velocityY, particles.velocityZ, at, emitterVelocity * m_Curve.Evaluate(normalizedTime, w));
    }
}

void InheritVelocityModule::UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                             ParticleStorage& particles, int first, int end) const
{
    // Only world-space particles need this: in local simulation they already move along with the
    // emitter.
    if (first >= end || settings.moveWithTransform != kParticleSpaceWorld)
        return;
    const int mode = m_Curve.EvaluationMode();
    const bool current = m_Mode == kModeCurrent;
    // Initial mode with a constant share gave it all at birth.
    if (m_Mode == kModeInitial && (mode == kMinMaxCurveConstant || mode == kMinMaxCurveRandomBetweenTwoConstants))
        return;
    // Any other mode follows the birth velocities, which only Initial mode stores.
    if (!current && !particles.hasInheritedVelocity)
        return;
    if (current && mode == kMinMaxCurveConstant)
    {
        // The share is a velocity and not an acceleration, so it is added with steps of 1 instead
        // of the frame time: an emitter speed of 6 with a share of 0.5 adds 3 however long the
        // frame is.
        const float once[kParticleGroupSize] = {1.0f, 1.0f, 1.0f, 1.0f};
        AddLaneSteppedVector(particles.moduleVelocityX.data(), particles.moduleVelocityY.data(), particles.moduleVelocityZ.data(), first, end,
                             state.emitterVelocity * m_Curve.scalar, once);
        return;
    }
    // One curve scales all three components, so the other two slots stay null, one weight per
    // particle is enough and only value[0] is read below.
    const MinMaxCurve* curves[3] = {&m_Curve, nullptr, nullptr};
    AxisChunk chunk;
    for (int begin = first; begin < end; begin += kAxisChunkSize)
    {
        chunk.Reset(begin, std::min(kAxisChunkSize, end - begin));
        chunk.FillNormalizedAges(particles);
        if (m_Curve.UsesRandomValue())
            chunk.FillStreamWeights(particles, kWeightStream, 1);
        chunk.EvaluateCurves(curves);
        for (int c = 0; c < chunk.count; ++c)
        {
            const size_t i = static_cast<size_t>(begin + c);
            const Vector3f source = current ? state.emitterVelocity
                                            : Vector3f(particles.inheritedVelocityX[i], particles.inheritedVelocityY[i], particles.inheritedVelocityZ[i]);
            AddToParticle(particles.moduleVelocityX, particles.moduleVelocityY, particles.moduleVelocityZ, i, source * chunk.value[0][c]);
        }
    }
}
