/*
 * Tints particle colours with a gradient looked up by how far each particle is through its life.
 * The array path gets all lookup times from KernelTimes and hands them to TintColorsByGradient,
 * while the single-particle path evaluates the gradient directly. Both use one random stream
 * constant, which differs from that of the colour-by-speed module, so the two modules' random
 * choices are drawn from separate streams.
 */
#include "Runtime/Particles/Modules/ColorModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleKernelSupport.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void ColorModule::ResetToDefaults()
{
    enabled = false;
    gradient.minMaxState = kMinMaxGradientGradient;
}

template <class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(gradient, "gradient");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ColorModule)

const ModulePropertyName ColorModulePropertyBindings::kNames[kPropertyCount] = {
    {"ColorModule.gradient.minColor.r", kTypeFloat},
    {"ColorModule.gradient.minColor.g", kTypeFloat},
    {"ColorModule.gradient.minColor.b", kTypeFloat},
    {"ColorModule.gradient.minColor.a", kTypeFloat},
    {"ColorModule.gradient.maxColor.r", kTypeFloat},
    {"ColorModule.gradient.maxColor.g", kTypeFloat},
    {"ColorModule.gradient.maxColor.b", kTypeFloat},
    {"ColorModule.gradient.maxColor.a", kTypeFloat},
};

ModulePropertyField ColorModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    ColorModule& m = system.GetColorModule();
    // This module's property names are all gradient colour components, so the index needs no
    // offset.
    return GradientColorField(m.gradient, index);
}

namespace
{
// The stream of the gradient's random value.
constexpr uint32_t kRandomConstant = 0x591BC05Cu;
} // namespace

void ColorModule::ApplyToColors(const ParticleStorage& particles, ColorRGBA32* colors) const
{
    // With no particles the method returns before it touches `colors` or computes any times.
    if (particles.Count() == 0)
        return;
    // Null means there is no speed range, so the times are normalised ages.
    const dynamic_array<float> t = KernelTimes(particles, nullptr);
    TintColorsByGradient(gradient, particles, t.data(), kRandomConstant, colors);
}

void ColorModule::ApplyToParticle(const ParticleRecord& particle, ColorRGBA32& color) const
{
    const float r = gradient.UsesRandomValue() ? ParticleRandomValue(particle.randomSeed, kRandomConstant) : 0.0f;
    // The gradient colour is multiplied into the existing one, so the start colour and earlier
    // tints still count; a white gradient is meant to leave the colour unchanged.
    color = MultiplyColorsSingle(color, gradient.Evaluate(NormalizedAge(particle), r));
}
