/*
 * Scales particle sizes by the module's lifetime curves, for a whole storage or for one record,
 * and exposes those curves to serialization and to property lookup by index. Both scaling paths
 * start from a particle's normalised age and pass the same random constant, so a change to one has
 * to be made to the other if a particle is to get the same scale from both.
 */
#include "Runtime/Particles/Modules/SizeModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleKernelSupport.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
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
    // The order has to match kNames: index 0 is named "curve" but is the member x, followed by y
    // and z.
    return FieldAt(index, {m.x, m.y, m.z});
}

namespace
{
// The per-particle random value the two random modes blend by.
constexpr uint32_t kSizeRandomConstant = 0x8D2C8431u;
} // namespace

void SizeModule::ApplyToSizes(const ParticleStorage& particles, float* const sizes[3]) const
{
    if (particles.Count() == 0)
        return;
    const dynamic_array<float> t = KernelTimes(particles, nullptr);
    ScaleSizesByCurves(*this, particles, t.data(), kSizeRandomConstant, sizes);
}

void SizeModule::ApplyToSingleSize(const ParticleRecord& particle, bool size3D, float size[3]) const
{
    ScaleSingleSizeByCurves(*this, NormalizedAge(particle), particle.randomSeed, kSizeRandomConstant, size3D, size);
}
