#include "Runtime/Particles/Modules/SizeBySpeedModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void SizeBySpeedModule::ResetToDefaults()
{
    ResetSizeCurves(*this);
    range = Vector2f(0.0f, 1.0f);
}

void SizeBySpeedModule::ValidateProperties()
{
    KeepRangeOpen(range);
}

template <class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferSizeCurves(transfer, *this);
    TransferVector2Value(transfer, range, "range");
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)

const ModulePropertyName SizeBySpeedModulePropertyBindings::kNames[kPropertyCount] = {
    {"SizeBySpeedModule.curve.scalar", kTypeFloat},
    {"SizeBySpeedModule.y.scalar", kTypeFloat},
    {"SizeBySpeedModule.z.scalar", kTypeFloat},
    {"SizeBySpeedModule.range.x", kTypeFloat},
    {"SizeBySpeedModule.range.y", kTypeFloat},
};

ModulePropertyField SizeBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    SizeBySpeedModule& m = system.GetSizeBySpeedModule();
    return FieldAt(index, {m.x, m.y, m.z, m.range.x, m.range.y});
}

void SizeBySpeedModule::Update(const ParticleStorage& /*particles*/, float* /*sizes*/) const
{
}
