#include "Runtime/Particles/Modules/TrailModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void TrailModule::ResetToDefaults()
{
    enabled = false;
    ratio = 1.0f;
    lifetime.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(lifetime, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.minMaxState = kMinMaxGradientColor;
    widthOverTrail.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(widthOverTrail, 1.0f);
    colorOverTrail.minMaxState = kMinMaxGradientColor;
    trailTime = 0.0f;
    geometryVertexCount = 0;
}

void TrailModule::ValidateProperties()
{
    ratio = ClampOrLow(ratio, 0.0f, 1.0f);
    if (!(lifetime.scalar >= 0.0f))
        lifetime.scalar = 0.0f;
    ClampCurveScalar(lifetime, 0.0f, 1.0f);
    if (!(minVertexDistance >= 0.0f))
        minVertexDistance = 0.0f;
    if (!(widthOverTrail.scalar >= 0.0f))
        widthOverTrail.scalar = 0.0f;
    widthOverTrail.UpdatePolynomialCache();
}

template <class TransferFunction>
void TrailModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(lifetime, "lifetime");
    transfer.Transfer(minVertexDistance, "minVertexDistance");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(worldSpace, "worldSpace");
    transfer.Transfer(dieWithParticles, "dieWithParticles");
    transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
    transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
    transfer.Transfer(inheritParticleColor, "inheritParticleColor");
    TransferAlign(transfer);
    transfer.Transfer(colorOverLifetime, "colorOverLifetime");
    transfer.Transfer(widthOverTrail, "widthOverTrail");
    transfer.Transfer(colorOverTrail, "colorOverTrail");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(TrailModule)

const ModulePropertyName TrailModulePropertyBindings::kNames[kPropertyCount] = {
    {"TrailModule.ratio", kTypeFloat},
    {"TrailModule.lifetime.scalar", kTypeFloat},
    {"TrailModule.minVertexDistance", kTypeFloat},
    {"TrailModule.dieWithParticles", kTypeBool},
    {"TrailModule.sizeAffectsWidth", kTypeBool},
    {"TrailModule.sizeAffectsLifetime", kTypeBool},
    {"TrailModule.inheritParticleColor", kTypeBool},
    {"TrailModule.colorOverLifetime.minColor.r", kTypeFloat},
    {"TrailModule.colorOverLifetime.minColor.g", kTypeFloat},
    {"TrailModule.colorOverLifetime.minColor.b", kTypeFloat},
    {"TrailModule.colorOverLifetime.minColor.a", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.r", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.g", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.b", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.a", kTypeFloat},
    {"TrailModule.widthOverTrail.scalar", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.r", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.g", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.b", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.a", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.r", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.g", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.b", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.a", kTypeFloat},
};

ModulePropertyField TrailModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    TrailModule& m = system.GetTrailModule();
    if (index >= 7 && index < 15)
        return GradientColorField(m.colorOverLifetime, index - 7);
    if (index >= 16 && index < 24)
        return GradientColorField(m.colorOverTrail, index - 16);
    if (index == 15)
        return m.widthOverTrail;
    return FieldAt(index, {m.ratio, m.lifetime, m.minVertexDistance, m.dieWithParticles, m.sizeAffectsWidth, m.sizeAffectsLifetime,
                           m.inheritParticleColor});
}

void TrailModule::RecordHistory(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                ParticleStorage& /*particles*/, int /*first*/, const float /*steps*/[4])
{
}
