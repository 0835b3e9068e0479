#include "Runtime/Particles/Modules/LightsModule.h"

#include "Runtime/Particles/ParticleStorage.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

LightsModule::LightsModule()
{
    ResetToDefaults();
}

void LightsModule::ResetToDefaults()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    useParticleColor = sizeAffectsRange = alphaAffectsIntensity = true;
    SetCurveScalar(rangeCurve, 1.0f);
    SetCurveScalar(intensityCurve, 1.0f);
    maxLights = kDefaultMaxLights;
    ratioAccumulator = 0.0f;
    lastLightInstanceID = 0;
}

void LightsModule::ValidateProperties()
{
    ratio = ClampOrLow(ratio, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&rangeCurve, &intensityCurve})
    {
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        curve->UpdatePolynomialCache();
    }
    maxLights = std::max(maxLights, 0);
}

template <class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(light, "light");
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(useParticleColor, "color");
    transfer.Transfer(sizeAffectsRange, "range");
    transfer.Transfer(alphaAffectsIntensity, "intensity");
    TransferAlign(transfer);
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(LightsModule)

const ModulePropertyName LightsModulePropertyBindings::kNames[kPropertyCount] = {
    {"LightsModule.ratio", kTypeFloat},
    {"LightsModule.randomDistribution", kTypeBool},
    {"LightsModule.useParticleColor", kTypeBool},
    {"LightsModule.sizeAffectsRange", kTypeBool},
    {"LightsModule.alphaAffectsIntensity", kTypeBool},
    {"LightsModule.rangeCurve.scalar", kTypeFloat},
    {"LightsModule.intensityCurve.scalar", kTypeFloat},
};

ModulePropertyField LightsModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    LightsModule& m = system.GetLightsModule();
    return FieldAt(index, {m.ratio, m.randomDistribution, m.useParticleColor, m.sizeAffectsRange, m.alphaAffectsIntensity, m.rangeCurve, m.intensityCurve});
}

void LightsModule::PickLitParticles(ParticleStorage& particles, int first, int newCount)
{
    if (!particles.hasLightFlags)
        return;
    const int count = particles.Count();
    for (int i = first; i < count; ++i)
    {
        bool lit = false;
        if (randomDistribution)
            lit = ratio != 0.0f && random.GetFloat() <= ratio;
        else if (i - first < newCount)
        {
            ratioAccumulator += ratio;
            lit = ratioAccumulator >= 1.0f;
            if (lit)
                ratioAccumulator -= 1.0f;
        }
        particles.lightFlags.Set(i, lit);
    }
}

void LightsModule::PrepareTemplate(const ParticleSystemRuntimeState& /*state*/)
{
}

void LightsModule::UpdateLights(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                ParticleStorage& /*particles*/, ParticleSystem& /*system*/)
{
}

void LightsModule::ReleaseTemplate(ParticleSystemRuntimeState& /*state*/)
{
}
