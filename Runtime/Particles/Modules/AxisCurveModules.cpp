// The records of the modules driven by three curves: size, rotation (each also by speed), velocity
// and force: defaults and stored forms.
#include <algorithm>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// Shared by both size modules; the speed range of the by-speed one is reset by its own method.
void ResetSizeCurves(ParticleAxisCurvesModule& module)
{
    module.enabled = false;
    ResetToFlatCurve(module.x);
    ResetToFlatCurve(module.y);
    ResetToFlatCurve(module.z);
    module.separateAxes = false;
}

// Only z gets a speed, because z is the one axis that turns while separateAxes is off.
void ResetRotationCurves(ParticleAxisCurvesModule& module)
{
    module.enabled = false;
    ResetToConstant(module.x, 0.0f);
    ResetToConstant(module.y, 0.0f);
    ResetToConstant(module.z, RotationModule::kDefaultSpeed);
    module.separateAxes = false;
}

// Only the scalars are reset; each curve keeps its mode and keys. The cache depends on the scalar,
// so it is rebuilt after every change.
void ResetVelocityScalars(ParticleAxisCurvesModule& module)
{
    for (MinMaxCurve* curve : {&module.x, &module.y, &module.z})
    {
        curve->scalar = 0.0f;
        curve->UpdatePolynomialCache();
    }
}

void KeepRangeOpen(Vector2f& range)
{
    // Only the lower end moves. With a range of (5, 2), x drops to 2 less the minimum width and y
    // stays 2; a range that is wide enough is unchanged.
    range.x = std::min(range.x, range.y - kMinSpeedRangeWidth);
}

// Size stores x as "curve"; rotation stores z as "curve", after x and y.
template <class TransferFunction>
void TransferSizeCurves(TransferFunction& transfer, ParticleAxisCurvesModule& module)
{
    // These names and their order are the stored layout, so changing either changes what is
    // written and what older data matches.
    transfer.Transfer(module.x, "curve");
    transfer.Transfer(module.y, "y");
    transfer.Transfer(module.z, "z");
}

// Velocity and force use the plain axis names; none of their curves is called "curve".
template <class TransferFunction>
void TransferAxisCurves(TransferFunction& transfer, ParticleAxisCurvesModule& module)
{
    transfer.Transfer(module.x, "x");
    transfer.Transfer(module.y, "y");
    transfer.Transfer(module.z, "z");
}

template <class TransferFunction>
void TransferRotationCurves(TransferFunction& transfer, ParticleAxisCurvesModule& module)
{
    transfer.Transfer(module.x, "x");
    transfer.Transfer(module.y, "y");
    transfer.Transfer(module.z, "curve");
}
} // namespace

void SizeModule::ResetToDefaults()
{
    ResetSizeCurves(*this);
}

void SizeBySpeedModule::ResetToDefaults()
{
    ResetSizeCurves(*this);
    range = Vector2f(0.0f, 1.0f);
}

// Run after the range is edited or animated, so that its upper end stays above its lower one.
void SizeBySpeedModule::ValidateProperties()
{
    KeepRangeOpen(range);
}

void RotationModule::ResetToDefaults()
{
    ResetRotationCurves(*this);
}

void RotationBySpeedModule::ResetToDefaults()
{
    ResetRotationCurves(*this);
    range = Vector2f(0.0f, 1.0f);
}

void RotationBySpeedModule::ValidateProperties()
{
    KeepRangeOpen(range);
}

// separateAxes is left as it is, unlike in the size and rotation resets.
void VelocityModule::ResetToDefaults()
{
    enabled = false;
    ResetVelocityScalars(*this);
    inWorldSpace = false;
}

ForceModule::ForceModule()
{
    // The generator is seeded here and not in ResetToDefaults, so a later reset leaves its state
    // running. The transfer does not store it either.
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
void SizeModule::Transfer(TransferFunction& transfer)
{
    // Each module in this file passes its head before its own fields, and keeps the same order for
    // reading and writing.
    TransferHead(transfer);
    TransferSizeCurves(transfer, *this);
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
}

// The range comes before the flag here, while RotationBySpeedModule stores it last. The two
// layouts differ and cannot share one body.
template <class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferSizeCurves(transfer, *this);
    TransferVector2Value(transfer, range, "range");
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
}

template <class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferRotationCurves(transfer, *this);
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
}

template <class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferRotationCurves(transfer, *this);
    transfer.Transfer(separateAxes, "separateAxes");
    // The flag is followed by floats, so the alignment has to come between them for the range to
    // start on an aligned offset.
    TransferAlign(transfer);
    TransferVector2Value(transfer, range, "range");
}

// separateAxes is not transferred here, in contrast to the size and rotation modules.
template <class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferAxisCurves(transfer, *this);
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    TransferAlign(transfer);
}

template <class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    TransferAxisCurves(transfer, *this);
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // The two flags sit next to each other and share the one alignment after them; an extra one
    // between them would change the layout.
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    TransferAlign(transfer);
}

// The Transfer templates are defined only in this file, so a new module needs its own line here to
// be usable from elsewhere.
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SizeModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(RotationModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(RotationBySpeedModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(VelocityModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ForceModule)
