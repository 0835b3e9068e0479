/*
 * Scales particle sizes by curves that are read at a time derived from each particle's speed
 * within a range. Whole storages and single particles take separate paths, but both turn speed
 * into a curve time first and then hand it to the shared size-curve scaling with the same random
 * constant. The curves, the range and the per-axis switch are stored with the module, and a table
 * of names exposes the curve scalars and range ends as float properties.
 */
#include "Runtime/Particles/Modules/SizeBySpeedModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleKernelSupport.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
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

// The list must keep the order of kNames, since the index picks from both: index 3 is range.x in
// each. A mismatch would make a property name drive another value.
ModulePropertyField SizeBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    SizeBySpeedModule& m = system.GetSizeBySpeedModule();
    return FieldAt(index, {m.x, m.y, m.z, m.range.x, m.range.y});
}

namespace
{
// The per-particle random value the two random modes blend by.
constexpr uint32_t kSizeBySpeedRandomConstant = 0xF3857F6Fu;
} // namespace

void SizeBySpeedModule::ApplyToSizes(const ParticleStorage& particles, float* const sizes[3]) const
{
    if (particles.Count() == 0)
        return;
    // The times live in this local array, so the pointer passed on is valid just until the
    // function returns.
    const dynamic_array<float> t = KernelTimes(particles, &range);
    ScaleSizesByCurves(*this, particles, t.data(), kSizeBySpeedRandomConstant, sizes);
}

// Works on the caller's three sizes in place. It shares the storage path's random constant, as a
// different one would change the blend a seed gets in the random modes.
void SizeBySpeedModule::ApplyToSingleSize(const Vector3f& velocity, const Vector3f& moduleVelocity, uint32_t randomSeed, bool size3D,
                                          float size[3]) const
{
    ScaleSingleSizeByCurves(*this, SpeedTime(velocity, moduleVelocity, range), randomSeed, kSizeBySpeedRandomConstant, size3D, size);
}
