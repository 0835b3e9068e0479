/*
 * Raises contrast in two independent ways. The unsharp mask shrinks the frame in two steps, blurs
 * it down and then across, and hands the blurred copy to a composite pass along with the full-size
 * source. The stretch turns the frame into luminance, halves it to a single texel, lets Adapt move
 * a remembered texel towards that measurement, and applies the result to the source. Its two
 * remembered texels swap roles every frame. When a temporary texture cannot be had, both copy the
 * source through unchanged.
 */
#include "Scripts/Support/ImageEffects/ContrastEffects.h"

#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using TavixEngine::Shader;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

namespace
{

// A material made from its shader on first use (and again once destroyed), never saved.
Material* LazyMaterial(Material*& slot, Shader* shader)
{
    if (!EngineObject::IsAlive(slot))
    {
        // The slot is a reference to the caller's field, so the new material is stored there and
        // later calls return the same one.
        slot = VortanNew<Material>(shader);
        slot->set_hideFlags(TavixEngine::HideFlags::HideAndDontSave);
    }
    return slot;
}

// The caller's pointer keeps its old value, so a caller that wants it cleared must do so itself,
// as ContrastStretchEffect::OnDisable does.
void DestroyIfAlive(EngineObject* object)
{
    if (EngineObject::IsAlive(object))
        EngineObject::DestroyImmediateNoAssets(object);
}

bool Usable(Shader* shader)
{
    // The order matters: support is asked through the pointer, which must be known to be alive
    // first.
    return EngineObject::IsAlive(shader) && shader->get_isSupported();
}
} // namespace

VORTAN_CLASS_BEGIN(Support::UnsharpContrastEffect, Support::kImage, Support::kNamespace, "UnsharpContrastEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Contrast Enhance (Unsharp Mask)");
    VORTAN_FIELD(intensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(threshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(compositeMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blurReach, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurringShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(compositeShader, kVortanFieldAttrPublic);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::ContrastStretchEffect, Support::kImage, Support::kNamespace, "ContrastStretchEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Contrast Stretch");
    VORTAN_FIELD(adaptRate, kVortanFieldAttrPublic);
    VORTAN_FIELD(lowerLimit, kVortanFieldAttrPublic);
    VORTAN_FIELD(upperLimit, kVortanFieldAttrPublic);
    VORTAN_FIELD(adaptTextures, kVortanFieldAttrPrivate);
    VORTAN_FIELD(adaptIndex, kVortanFieldAttrPrivate);
    VORTAN_FIELD(luminanceShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(luminanceMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(reduceShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(reduceMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(adaptShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(adaptMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(applyShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(applyMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetLuminanceMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetReduceMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetAdaptMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetApplyMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Adapt, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool UnsharpContrastEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    // Both materials are checked with no early exit, and `supported` is read once after the last
    // check.
    compositeMaterial = ValidateShaderMaterial(compositeShader, compositeMaterial);
    blurMaterial = ValidateShaderMaterial(blurringShader, blurMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void UnsharpContrastEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // Only the composite material takes part in this check, which is why the blur material is
    // tested separately below.
    if (!RunsThisFrame(source, destination, compositeMaterial))
        return;
    const int32_t width = VortanNotNull(source)->get_width();
    const int32_t height = source->get_height();
    const int32_t quarterWidth = width / kQuarter;
    const int32_t quarterHeight = height / kQuarter;
    EffectTemporaries temporaries;
    RenderTexture* half = temporaries.Take(width / kHalf, height / kHalf, 0);
    RenderTexture* blurredA = half != nullptr ? temporaries.Take(quarterWidth, quarterHeight, 0) : nullptr;
    // When the half-size texture is missing the quarter-size one is never requested, so this one
    // null test covers both.
    if (blurredA == nullptr || !EngineObject::IsAlive(blurMaterial))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Each step only halves the picture: 1920x1080 becomes 960x540 and then 480x270, rather than
    // dropping by four in one go.
    Graphics::Blit(source, half);
    Graphics::Blit(half, blurredA);
    temporaries.Release(half);

    auto* offsets = PropertyText(EffectProperties::kLegacyBlurOffsets);
    // Dividing by the texture height turns a reach in texels into texture coordinates. With a
    // reach of 1 and a height of 270 the vertical offset is about 0.0037.
    blurMaterial->SetVectorByName(offsets, Vector4(0.0f, blurReach / static_cast<float>(blurredA->get_height()), 0.0f, 0.0f));
    // A pass cannot read and write the same texture, so the second one is taken while the first is
    // still held.
    RenderTexture* blurredB = temporaries.Take(quarterWidth, quarterHeight, 0);
    if (blurredB == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::BlitAllPasses(blurredA, blurredB, blurMaterial);
    temporaries.Release(blurredA);
    // The same property now carries the horizontal offset, about 0.0021 for a width of 480. It
    // must change between the two blits, since both use one material.
    blurMaterial->SetVectorByName(offsets, Vector4(blurReach / static_cast<float>(quarterWidth), 0.0f, 0.0f, 0.0f));
    // The first texture was released after its last read and is requested anew here, so no more
    // than two temporaries are held at a time.
    blurredA = temporaries.Take(quarterWidth, quarterHeight, 0);
    if (blurredA == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::BlitAllPasses(blurredB, blurredA, blurMaterial);
    temporaries.Release(blurredB);

    // The blurred copy goes in through its own property because the blit below supplies the
    // full-size source.
    compositeMaterial->SetTextureByName(PropertyText(EffectProperties::kBlurredTexture), blurredA);
    compositeMaterial->SetFloatByName(PropertyText(EffectProperties::kIntensity), intensity);
    compositeMaterial->SetFloatByName(PropertyText(EffectProperties::kBrightThreshold), threshold);
    Graphics::BlitAllPasses(source, destination, compositeMaterial);
    temporaries.Release(blurredA);
}

// Only the array is made here; its two textures are created in OnEnable.
ContrastStretchEffect::ContrastStretchEffect() : adaptTextures(System::ArrayOf<RenderTexture*>::New(kSlots)) {}

Material* ContrastStretchEffect::GetLuminanceMaterial()
{
    return LazyMaterial(luminanceMaterial, luminanceShader);
}

Material* ContrastStretchEffect::GetReduceMaterial()
{
    return LazyMaterial(reduceMaterial, reduceShader);
}

Material* ContrastStretchEffect::GetAdaptMaterial()
{
    return LazyMaterial(adaptMaterial, adaptShader);
}

Material* ContrastStretchEffect::GetApplyMaterial()
{
    return LazyMaterial(applyMaterial, applyShader);
}

// All four shaders are checked up front because the material getters build from them without a
// test of their own.
void ContrastStretchEffect::Start()
{
    // An empty shader field counts as unsupported: nothing could be made from it.
    if (!TavixEngine::SystemInfo::get_supportsImageEffects() || !Usable(adaptShader) || !Usable(applyShader) ||
        !Usable(luminanceShader) || !Usable(reduceShader))
        set_enabled(false);
}

void ContrastStretchEffect::OnEnable()
{
    for (int32_t i = 0; i < kSlots; ++i)
    {
        if (EngineObject::IsAlive((*adaptTextures)[i]))
            continue;
        // One texel is enough, as the measurement it follows has been reduced to one texel too.
        auto* state = VortanNew<RenderTexture>(1, 1, 0);
        state->set_hideFlags(TavixEngine::HideFlags::HideAndDontSave);
        (*adaptTextures)[i] = state;
    }
}

void ContrastStretchEffect::OnDisable()
{
    for (int32_t i = 0; i < kSlots; ++i)
    {
        DestroyIfAlive((*adaptTextures)[i]);
        (*adaptTextures)[i] = nullptr;
    }
    // The loop walks over the addresses of the fields, so it can clear the fields themselves. The
    // getters then build new materials if the effect is enabled again.
    for (Material** material : {&luminanceMaterial, &reduceMaterial, &adaptMaterial, &applyMaterial})
    {
        DestroyIfAlive(*material);
        *material = nullptr;
    }
}

void ContrastStretchEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    EffectTemporaries temporaries;
    // Adapt reads one slot and writes the other, so both must be alive before any work starts.
    const bool hasState = EngineObject::IsAlive((*adaptTextures)[0]) && EngineObject::IsAlive((*adaptTextures)[1]);
    RenderTexture* measured = hasState ? temporaries.Take(VortanNotNull(source)->get_width(), source->get_height(), 0) : nullptr;
    if (measured == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::BlitAllPasses(source, measured, GetLuminanceMaterial());
    // A 1920x1080 frame takes ten halvings to reach 1x1. The lower bound of 1 matters when one
    // side gets there first: 8x2 goes to 4x1, 2x1 and 1x1, where plain halving would ask for a
    // height of 0.
    while (measured->get_width() > 1 || measured->get_height() > 1)
    {
        RenderTexture* reduced = temporaries.Take(std::max(1, measured->get_width() / 2), std::max(1, measured->get_height() / 2), 0);
        if (reduced == nullptr)
        {
            // Leaving here skips Adapt, so the remembered range and adaptIndex stay as they were
            // in the last complete frame.
            Graphics::Blit(source, destination);
            return;
        }
        Graphics::BlitAllPasses(measured, reduced, GetReduceMaterial());
        // The larger texture can go only after the reduction has read it.
        temporaries.Release(measured);
        measured = reduced;
    }
    // Must come before the lookup below, because it moves adaptIndex to the slot it has just
    // written.
    Adapt(measured);
    Material* apply = GetApplyMaterial();
    apply->SetTextureByName(PropertyText(EffectProperties::kAdaptationTexture), (*adaptTextures)[adaptIndex]);
    Graphics::BlitAllPasses(source, destination, apply);
    temporaries.Release(measured);
}

float ContrastStretchEffect::AdaptationStep(float rate, float frameTime)
{
    // The power makes the speed independent of the frame rate: at a rate of 0.02, a frame of 1/30
    // s gives 0.02 and one of 1/60 s gives about 0.01005, and two of the latter add up to the
    // former. At 120 frames a second the result, about 0.005, is raised to the floor of 0.01, so
    // adaptation runs faster than the formula there.
    const float step = 1.0f - std::pow(1.0f - rate, kNominalFrameRate * frameTime);
    // NaN (a rate above 1 with a fractional exponent) counts as the least step, as the clamp's lower bound.
    return std::isnan(step) ? kLeastStep : std::clamp(step, kLeastStep, 1.0f);
}

void ContrastStretchEffect::Adapt(RenderTexture* measured)
{
    // An index set out of range by the scene is taken modulo the two slots.
    const int32_t previous = ((adaptIndex % kSlots) + kSlots) % kSlots;
    // An index of 0 reads slot 0 and writes slot 1, and the next frame does the reverse. An index
    // of -3 counts as 1, so slot 0 is written.
    adaptIndex = (previous + 1) % kSlots;
    const float step = AdaptationStep(adaptRate, TavixEngine::Time::get_deltaTime());
    Material* adapt = GetAdaptMaterial();
    adapt->SetTextureByName(PropertyText(EffectProperties::kCurrentTexture), measured);
    adapt->SetVectorByName(PropertyText(EffectProperties::kAdaptationParameters), Vector4(step, lowerLimit, upperLimit, 0.0f));
    RenderTexture* target = (*adaptTextures)[adaptIndex];
    // GL::Clear works on the active render target, so the slot has to be made active first.
    RenderTexture::set_active(target);
    TavixEngine::GL::Clear(false, true, TavixEngine::Color(0.0f, 0.0f, 0.0f, 1.0f));
    Graphics::BlitAllPasses((*adaptTextures)[previous], target, adapt);
}
