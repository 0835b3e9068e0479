#include "Scripts/Support/ImageEffects/VignetteAberrationEffect.h"

#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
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
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

namespace
{
// Settings of 1 and above would divide by zero or turn the falloff negative: held just below, where the
// corners are already black.
constexpr float kMostStrengthSetting = 0.999f;

// 0 stays 0 (nothing to do), 0.5 gives 1; the shader's falloff reaches 1 - v at the corners.
float Strength(float v)
{
    const float held = std::isnan(v) ? 0.0f : std::min(v, kMostStrengthSetting);
    return 1.0f / (1.0f - held) - 1.0f;
}
} // namespace

VORTAN_CLASS_BEGIN(Support::VignetteAberrationEffect, Support::kImage, Support::kNamespace, "VignetteAberrationEffect",
                   kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Camera/Vignette and Chromatic Aberration");
    VORTAN_FIELD(aberrationMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(vignetteIntensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(colourFringe, kVortanFieldAttrPublic);
    VORTAN_FIELD(axialFringe, kVortanFieldAttrPublic);
    VORTAN_FIELD(cornerBlur, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurReach, kVortanFieldAttrPublic);
    VORTAN_FIELD(lumaWeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurReachDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(vignettePassShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(twoPassBlurShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(aberrationShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(vignetteMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(separableBlurMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(aberrationMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool VignetteAberrationEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    vignetteMaterial = ValidateShaderMaterial(vignettePassShader, vignetteMaterial);
    separableBlurMaterial = ValidateShaderMaterial(twoPassBlurShader, separableBlurMaterial);
    aberrationMaterial = ValidateShaderMaterial(aberrationShader, aberrationMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void VignetteAberrationEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, aberrationMaterial))
        return;
    if (!EngineObject::IsAlive(vignetteMaterial) || !EngineObject::IsAlive(separableBlurMaterial))
        return Graphics::Blit(source, destination);
    const int32_t width = source->get_width();
    const int32_t height = source->get_height();
    const int32_t format = source->get_format();
    const bool prepass = cornerBlur != 0.0f || vignetteIntensity != 0.0f;

    EffectTemporaries temporaries;
    RenderTexture* colour = nullptr;
    RenderTexture* half = nullptr;
    if (prepass)
    {
        const float ratio = static_cast<float>(width) / static_cast<float>(height);
        colour = temporaries.Take(width, height, 0, format);
        if (colour == nullptr)
            return Graphics::Blit(source, destination);
        if (cornerBlur != 0.0f)
        {
            half = temporaries.Take(width / 2, height / 2, 0, format);
            if (half == nullptr)
                return Graphics::Blit(source, destination);
            Graphics::BlitPass(source, half, aberrationMaterial, kCornerPass);
            for (int32_t pair = 0; pair < kBlurPairs; ++pair)
            {
                separableBlurMaterial->SetVectorByName(PropertyText(EffectProperties::kLegacyBlurOffsets),
                                                       Vector4(0.0f, blurReach * kUnit, 0.0f, 0.0f));
                RenderTexture* across = temporaries.Take(width / 2, height / 2, 0, format);
                if (across == nullptr)
                    return Graphics::Blit(source, destination);
                Graphics::BlitAllPasses(half, across, separableBlurMaterial);
                temporaries.Release(half);
                separableBlurMaterial->SetVectorByName(PropertyText(EffectProperties::kLegacyBlurOffsets),
                                                       Vector4(blurReach * kUnit / ratio, 0.0f, 0.0f, 0.0f));
                half = temporaries.Take(width / 2, height / 2, 0, format);
                if (half == nullptr)
                    return Graphics::Blit(source, destination);
                Graphics::BlitAllPasses(across, half, separableBlurMaterial);
                temporaries.Release(across);
            }
        }
        vignetteMaterial->SetFloatByName(PropertyText(EffectProperties::kIntensity), Strength(vignetteIntensity));
        vignetteMaterial->SetFloatByName(PropertyText(EffectProperties::kCornerBlur), Strength(cornerBlur));
        vignetteMaterial->SetTextureByName(PropertyText(EffectProperties::kVignetteTexture), half);
        Graphics::BlitPass(source, colour, vignetteMaterial, kVignettePass);
    }
    aberrationMaterial->SetFloatByName(PropertyText(EffectProperties::kChromaticAberration), colourFringe);
    aberrationMaterial->SetFloatByName(PropertyText(EffectProperties::kAxialAberration), axialFringe);
    aberrationMaterial->SetVectorByName(PropertyText(EffectProperties::kBlurDistance), Vector4(-blurReachDistance, blurReachDistance, 0.0f, 0.0f));
    aberrationMaterial->SetFloatByName(PropertyText(EffectProperties::kLuminance), 1.0f / std::max(TavixEngine::Mathf::GetEpsilon(), lumaWeight));
    RenderTexture* input = prepass ? colour : source;
    input->set_wrapMode(kClamp);
    Graphics::BlitPass(input, destination, aberrationMaterial, aberrationMode == kAxialMode ? kAxialPass : kSimplePass);
    if (colour != nullptr)
        temporaries.Release(colour);
    if (half != nullptr)
        temporaries.Release(half);
}
