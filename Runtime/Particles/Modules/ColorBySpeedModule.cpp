/*
 * Tints particle colours with a gradient looked up by speed, where `range` sets the speeds that
 * the gradient spans. ApplyToColors first computes the lookup times for the whole storage and then
 * tints the colour array, while ApplyToParticle does both steps for a single record. Both pass the
 * same random stream constant, so they must keep sharing it to agree on a particle's random value.
 * The property bindings expose the same gradient and range by index.
 */
#include "Runtime/Particles/Modules/ColorBySpeedModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleKernelSupport.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void ColorBySpeedModule::ResetToDefaults()
{
    enabled = false;
    gradient.minMaxState = kMinMaxGradientGradient;
    range = Vector2f(0.0f, 1.0f);
}

void ColorBySpeedModule::ValidateProperties()
{
    // The upper end is the fixed one: (3, 1) becomes (1 - kMinSpeedRangeWidth, 1), which keeps the
    // ends in order and apart.
    range.x = std::min(range.x, range.y - kMinSpeedRangeWidth);
}

template <class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(gradient, "gradient");
    TransferVector2Value(transfer, range, "range");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)

const ModulePropertyName ColorBySpeedModulePropertyBindings::kNames[kPropertyCount] = {
    {"ColorBySpeedModule.gradient.minColor.r", kTypeFloat},
    {"ColorBySpeedModule.gradient.minColor.g", kTypeFloat},
    {"ColorBySpeedModule.gradient.minColor.b", kTypeFloat},
    {"ColorBySpeedModule.gradient.minColor.a", kTypeFloat},
    {"ColorBySpeedModule.gradient.maxColor.r", kTypeFloat},
    {"ColorBySpeedModule.gradient.maxColor.g", kTypeFloat},
    {"ColorBySpeedModule.gradient.maxColor.b", kTypeFloat},
    {"ColorBySpeedModule.gradient.maxColor.a", kTypeFloat},
    {"ColorBySpeedModule.range.x", kTypeFloat},
    {"ColorBySpeedModule.range.y", kTypeFloat},
};

ModulePropertyField ColorBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    ColorBySpeedModule& m = system.GetColorBySpeedModule();
    // The order must match kNames: the gradient's colour components come first, then index 8 gives
    // slot 0, range.x, and index 9 gives slot 1, range.y.
    if (index < kGradientColorComponents)
        return GradientColorField(m.gradient, index);
    return FieldAt(index - 8, {m.range.x, m.range.y});
}

namespace
{
// The stream of the gradient's random value.
constexpr uint32_t kRandomConstant = 0x40EB95E4u;
} // namespace

void ColorBySpeedModule::ApplyToColors(const ParticleStorage& particles, ColorRGBA32* colors) const
{
    if (particles.Count() == 0)
        return;
    // Passing the range selects speed as the lookup time; ColorModule passes null here to get the
    // age instead.
    const dynamic_array<float> t = KernelTimes(particles, &range);
    TintColorsByGradient(gradient, particles, t.data(), kRandomConstant, colors);
}

void ColorBySpeedModule::ApplyToParticle(const ParticleRecord& particle, ColorRGBA32& color) const
{
    // The random value comes from the particle's own seed, and is worked out only for gradient
    // modes that read it; the others get 0.
    const float r = gradient.UsesRandomValue() ? ParticleRandomValue(particle.randomSeed, kRandomConstant) : 0.0f;
    color = MultiplyColorsSingle(color, gradient.Evaluate(SpeedTime(particle.velocity, particle.moduleVelocity, range), r));
}
