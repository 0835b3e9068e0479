#include "Runtime/Particles/Modules/RotationModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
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
    return FieldAt(index, {m.x, m.y, m.z});
}

void RotationModule::Update(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                            ParticleStorage& /*particles*/, const float /*directionThreshold*/[4], int /*first*/, int /*end*/) const
{
}

void RotationModule::UpdateProcedural(const ParticleSystemRuntimeState& /*state*/, ParticleStorage& /*particles*/,
                                      const float /*directionThreshold*/[4]) const
{
}
