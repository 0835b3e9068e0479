#include "Runtime/Particles/Modules/NoiseModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// The records of the noise, collision, lights and trail modules: defaults, stored forms (the
// collision module's older float fields), value checks.
// A remap curve: a straight line from -1 at 0 to 1 at 1 (slopes 2), in curve mode.
void ResetRemapCurve(MinMaxCurve& curve)
{
    curve.minMaxState = kMinMaxCurveCurve;
    AnimationCurve& keys = curve.maxCurve;
    keys.RemoveKeys(0, keys.GetKeyCount());
    keys.AddKey(Keyframe(0.0f, -1.0f));
    keys.AddKey(Keyframe(1.0f, 1.0f));
    keys.MakeLinear();
}
} // namespace

void NoiseModule::ResetToDefaults()
{
    enabled = false;
    frequency = 0.5f;
    separateAxes = false;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = kQuality3D;
    scrollOffset = 0.0f;
    remapEnabled = false;
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ})
    {
        curve->minMaxState = kMinMaxCurveConstant;
        curve->scalar = 1.0f;
        curve->UpdatePolynomialCache();
    }
    scrollSpeed.scalar = 0.0f;
    scrollSpeed.UpdatePolynomialCache();
    ResetRemapCurve(remap);
    ResetRemapCurve(remapY);
    ResetRemapCurve(remapZ);
}

void NoiseModule::ValidateProperties()
{
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ, &scrollSpeed, &remap, &remapY, &remapZ})
        ClampCurveScalar(*curve, -kMaxMagnitude, kMaxMagnitude);
    frequency = ClampOrLow(frequency, kMinFrequency, kMaxMagnitude);
    octaves = std::clamp(octaves, 1, kMaxOctaves);
    octaveMultiplier = ClampOrLow(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampOrLow(octaveScale, 1.0f, kMaxOctaveScale);
    quality = std::clamp(quality, 0, kQuality3D);
}

template <class TransferFunction>
void NoiseModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(strength, "strength");
    transfer.Transfer(strengthY, "strengthY");
    transfer.Transfer(strengthZ, "strengthZ");
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
    transfer.Transfer(frequency, "frequency");
    transfer.Transfer(damping, "damping");
    TransferAlign(transfer);
    transfer.Transfer(octaves, "octaves");
    transfer.Transfer(octaveMultiplier, "octaveMultiplier");
    transfer.Transfer(octaveScale, "octaveScale");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(scrollSpeed, "scrollSpeed");
    transfer.Transfer(remap, "remap");
    transfer.Transfer(remapY, "remapY");
    transfer.Transfer(remapZ, "remapZ");
    // No padding after it: the next module's head aligns.
    transfer.Transfer(remapEnabled, "remapEnabled");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(NoiseModule)

const ModulePropertyName NoiseModulePropertyBindings::kNames[kPropertyCount] = {
    {"NoiseModule.strength.scalar", kTypeFloat},
    {"NoiseModule.strengthY.scalar", kTypeFloat},
    {"NoiseModule.strengthZ.scalar", kTypeFloat},
    {"NoiseModule.frequency", kTypeFloat},
    {"NoiseModule.damping", kTypeBool},
    {"NoiseModule.octaveMultiplier", kTypeFloat},
    {"NoiseModule.octaveScale", kTypeFloat},
    {"NoiseModule.scrollSpeed.scalar", kTypeFloat},
    {"NoiseModule.remap.scalar", kTypeFloat},
    {"NoiseModule.remapY.scalar", kTypeFloat},
    {"NoiseModule.remapZ.scalar", kTypeFloat},
};

ModulePropertyField NoiseModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    NoiseModule& m = system.GetNoiseModule();
    return FieldAt(index, {m.strength, m.strengthY, m.strengthZ, m.frequency, m.damping, m.octaveMultiplier, m.octaveScale, m.scrollSpeed, m.remap, m.remapY, m.remapZ});
}

void NoiseModule::Update(const ParticleSystemMainSettings& /*settings*/, ParticleStorage& /*particles*/, int /*first*/, int /*end*/,
                         const float* /*steps*/, float /*cycleTime*/)
{
}
