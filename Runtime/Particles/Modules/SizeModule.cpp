#include "Runtime/Particles/Modules/SizeModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void SizeModule::ResetToDefaults()
{
    ResetSizeCurves(*this);
}

template <class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferSizeCurves(transfer, *this);
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SizeModule)

const ModulePropertyName SizeModulePropertyBindings::kNames[kPropertyCount] = {
    {"SizeModule.curve.scalar", kTypeFloat},
    {"SizeModule.y.scalar", kTypeFloat},
    {"SizeModule.z.scalar", kTypeFloat},
};

ModulePropertyField SizeModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    SizeModule& m = system.GetSizeModule();
    return FieldAt(index, {m.x, m.y, m.z});
}

void SizeModule::Update(const ParticleStorage& /*particles*/, float* /*sizes*/) const
{
}
