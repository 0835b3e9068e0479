#include "Runtime/Particles/Modules/InheritVelocityModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// The records of the colour modules (over lifetime, by speed), the velocity limit, the inherited
// velocity and the external forces: defaults, stored forms, value checks.
constexpr float kMaxInheritMultiplier = 100000.0f;
} // namespace

void InheritVelocityModule::ResetToDefaults()
{
    enabled = false;
    m_Mode = kModeInitial;
    m_Curve.scalar = 0.0f;
    m_Curve.UpdatePolynomialCache();
}

void InheritVelocityModule::ValidateProperties()
{
    ClampCurveScalar(m_Curve, -kMaxInheritMultiplier, kMaxInheritMultiplier);
}

void InheritVelocityModule::EnableConstant(float value)
{
    enabled = true;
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

void InheritVelocityModule::UpdateVelocities(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                             ParticleStorage& /*particles*/, int /*first*/, int /*end*/) const
{
}
