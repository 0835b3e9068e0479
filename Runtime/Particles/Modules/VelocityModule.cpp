#include "Runtime/Particles/Modules/VelocityModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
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

void VelocityModule::GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const
{
    std::pair<float, float> ranges[3];
    AxisRanges(*this, ranges);
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = std::min(ranges[axis].first * lifetime, 0.0f);
        max[axis] = std::max(ranges[axis].second * lifetime, 0.0f);
    }
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(VelocityModule)

const ModulePropertyName VelocityModulePropertyBindings::kNames[kPropertyCount] = {
    {"VelocityModule.x.scalar", kTypeFloat},
    {"VelocityModule.y.scalar", kTypeFloat},
    {"VelocityModule.z.scalar", kTypeFloat},
};

ModulePropertyField VelocityModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    VelocityModule& m = system.GetVelocityModule();
    return FieldAt(index, {m.x, m.y, m.z});
}

void VelocityModule::UpdateVelocities(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                      ParticleStorage& /*particles*/, int /*first*/, int /*end*/) const
{
}

void VelocityModule::IntegrateDisplacement(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                           ParticleStorage& /*particles*/) const
{
}
