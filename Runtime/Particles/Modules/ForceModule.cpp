#include "Runtime/Particles/Modules/ForceModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

ForceModule::ForceModule()
{
    RandomState4::Seed(random, 0);
    ResetToDefaults();
}

void ForceModule::ResetToDefaults()
{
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

void ForceModule::GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const
{
    std::pair<float, float> ranges[3];
    AxisRanges(*this, ranges);
    const float half = 0.5f * lifetime * lifetime;
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = std::min(ranges[axis].first * half, 0.0f);
        max[axis] = std::max(ranges[axis].second * half, 0.0f);
    }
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
    return FieldAt(index, {m.x, m.y, m.z, m.randomizePerFrame});
}

void ForceModule::Update(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                         ParticleStorage& /*particles*/, int /*first*/, int /*end*/, const float /*steps*/[4])
{
}

void ForceModule::IntegrateProcedural(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                      ParticleStorage& /*particles*/) const
{
}
