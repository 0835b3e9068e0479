#include "Runtime/Particles/Modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void ExternalForcesModule::ResetToDefaults()
{
    enabled = false;
    multiplier = 1.0f;
}

template <class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(multiplier, "multiplier");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)

const ModulePropertyName ExternalForcesModulePropertyBindings::kNames[kPropertyCount] = {
    {"ExternalForcesModule.multiplier", kTypeFloat},
};

ModulePropertyField ExternalForcesModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    ExternalForcesModule& m = system.GetExternalForcesModule();
    return FieldAt(index, {m.multiplier});
}

void ExternalForcesModule::FillWind()
{
}

void ExternalForcesModule::Update(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                  ParticleStorage& /*particles*/, int /*first*/, int /*end*/, const float /*steps*/[4]) const
{
}

void ExternalForcesModule::ReleaseWind()
{
}
