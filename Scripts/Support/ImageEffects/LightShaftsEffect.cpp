/*
 * Draws light shafts over the camera picture within one OnRenderImage call. Once the materials are
 * ready, the bright part of the picture is filtered into a reduced buffer, guided either by the
 * camera's depth texture or by a separate render of the sky. The buffer gets its border, is
 * blurred back and forth between two temporaries with a widening radius, and is then blended with
 * the untouched source. The filter, blur and blend passes share one material, so each property
 * must be set before the blit that reads it. When a buffer cannot be had, the source is copied
 * through unchanged.
 */
#include "Scripts/Support/ImageEffects/LightShaftsEffect.h"

#include <algorithm>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::RenderTexture;
using TavixEngine::RenderTextureFormat;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

namespace
{
constexpr int32_t kBufferFormat = static_cast<int32_t>(RenderTextureFormat::Default);
constexpr int32_t kSkyHdrFormat = static_cast<int32_t>(RenderTextureFormat::DefaultHDR);

// Turns the setting into a divisor of the source size: 2 gives 1, 1 gives 2 and any other value
// gives 4, so an out-of-range setting falls back to the smallest buffer.
int32_t DividerFor(int32_t resolution)
{
    if (resolution == LightShaftsEffect::kFullResolution)
        return 1;
    return resolution == LightShaftsEffect::kHalfResolution ? 2 : 4;
}
} // namespace

VORTAN_CLASS_BEGIN(Support::LightShaftsEffect, Support::kImage, Support::kNamespace, "LightShaftsEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Rendering/Sun Shafts");
    VORTAN_FIELD(shaftResolution, kVortanFieldAttrPublic);
    VORTAN_FIELD(compositeMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(sunObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurPasses, kVortanFieldAttrPublic);
    VORTAN_FIELD(sunTint, kVortanFieldAttrPublic);
    VORTAN_FIELD(sunBrightThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(shaftBlurRadius, kVortanFieldAttrPublic);
    VORTAN_FIELD(shaftIntensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(radiusLimit, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthTextureOn, kVortanFieldAttrPublic);
    VORTAN_FIELD(shaftsShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(shaftsMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(clearShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(clearMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool LightShaftsEffect::EnsureResources()
{
    // Depth support is asked for only when the depth pass will be used; the sky path in
    // OnRenderImage does not need it.
    VerifyDeviceSupport(depthTextureOn);
    shaftsMaterial = ValidateShaderMaterial(shaftsShader, shaftsMaterial);
    clearMaterial = ValidateShaderMaterial(clearShader, clearMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void LightShaftsEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, clearMaterial))
        return;
    if (!EngineObject::IsAlive(shaftsMaterial))
        return Graphics::Blit(source, destination);
    auto* camera = get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
    if (depthTextureOn)
    {
        // The Depth bit is added to the mode the camera already has, so flags that other effects
        // have asked for stay set.
        const auto mode = static_cast<int32_t>(camera->get_depthTextureMode()) | static_cast<int32_t>(TavixEngine::DepthTextureMode::Depth);
        camera->set_depthTextureMode(static_cast<TavixEngine::DepthTextureMode>(mode));
    }
    const int32_t divider = DividerFor(shaftResolution);
    // Viewport x and y run from 0 to 1 across the screen, and z is the distance in front of the
    // camera. Without a sun object the shafts spread from the centre, and z = 0 passes the z >= 0
    // test further down, so they are still drawn.
    const Vector3 sun = EngineObject::IsAlive(sunObject) ? camera->WorldToViewportPoint(sunObject->get_position()) : Vector3(0.5f, 0.5f, 0.0f);
    // Integer division drops the remainder: 1366 x 768 with a divider of 4 gives 341 x 192.
    const int32_t width = source->get_width() / divider;
    const int32_t height = source->get_height() / divider;
    const Vector4 sunPosition(sun.x, sun.y, sun.z, radiusLimit);
    // The radius stays on the material until the next call, so it has to be set before the blit
    // that is meant to use it.
    auto setRadius = [&](float k) {
        shaftsMaterial->SetVectorByName(PropertyText(EffectProperties::kShaftBlurRadius), Vector4(k, k, 0.0f, 0.0f));
    };

    EffectTemporaries temporaries;
    RenderTexture* buffer = temporaries.Take(width, height, 0, kBufferFormat);
    if (buffer == nullptr)
        return Graphics::Blit(source, destination);
    setRadius(shaftBlurRadius);
    shaftsMaterial->SetVectorByName(PropertyText(EffectProperties::kSunPosition), sunPosition);
    shaftsMaterial->SetVectorByName(PropertyText(EffectProperties::kThreshold), TavixEngine::Color::ToVector4(sunBrightThreshold));
    if (depthTextureOn)
        Graphics::BlitPass(source, buffer, shaftsMaterial, kDepthPass);
    else
    {
        // The sky is rendered at full source size, and in the HDR format when the camera is HDR,
        // so that it can be compared with the source pixel by pixel.
        RenderTexture* sky = temporaries.Take(source->get_width(), source->get_height(), 0, camera->get_hdr() ? kSkyHdrFormat : kBufferFormat);
        if (sky == nullptr)
            return Graphics::Blit(source, destination);
        // The skybox is drawn into whichever target is active, so sky has to be bound first.
        RenderTexture::set_active(sky);
        TavixEngine::GL::ClearWithSkybox(false, camera);
        shaftsMaterial->SetTextureByName(PropertyText(EffectProperties::kSkyboxTexture), sky);
        Graphics::BlitPass(source, buffer, shaftsMaterial, kSkyPass);
        temporaries.Release(sky);
    }
    DrawEdgeFrame(buffer, clearMaterial);

    // The limited value is written back to the field. At least one turn always runs, so the buffer
    // gets at least two radial passes.
    blurPasses = std::clamp(blurPasses, kMinBlurPasses, kMaxBlurPasses);
    setRadius(shaftBlurRadius * kFirstRadiusScale);
    shaftsMaterial->SetVectorByName(PropertyText(EffectProperties::kSunPosition), sunPosition);
    // Each turn blurs buffer into step and step into a fresh buffer, so the result is in buffer
    // when the loop ends. With shaftBlurRadius 2.5 and two turns, the four passes use 2.5 times 1,
    // 6, 12 and 18 over 768: about 0.0033, 0.0195, 0.0391 and 0.0586.
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        RenderTexture* step = temporaries.Take(width, height, 0);
        if (step == nullptr)
            return Graphics::Blit(source, destination);
        Graphics::BlitPass(buffer, step, shaftsMaterial, kRadialPass);
        // Each input is handed back as soon as it has been read, so no more than two temporaries
        // are held at a time.
        temporaries.Release(buffer);
        setRadius(shaftBlurRadius * static_cast<float>(2 * i + 1) * kRadiusStep);
        buffer = temporaries.Take(width, height, 0);
        if (buffer == nullptr)
            return Graphics::Blit(source, destination);
        Graphics::BlitPass(step, buffer, shaftsMaterial, kRadialPass);
        temporaries.Release(step);
        setRadius(shaftBlurRadius * static_cast<float>(2 * i + 2) * kRadiusStep);
    }

    // A sun behind the camera casts no shafts.
    const Vector4 sunColour = sun.z >= 0.0f ? Vector4(sunTint.r, sunTint.g, sunTint.b, sunTint.a) * shaftIntensity : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // The blend runs even when the colour is zero, because that pass also carries the source to
    // the destination.
    shaftsMaterial->SetVectorByName(PropertyText(EffectProperties::kSunColour), sunColour);
    shaftsMaterial->SetTextureByName(PropertyText(EffectProperties::kSecondTexture), buffer);
    Graphics::BlitPass(source, destination, shaftsMaterial, compositeMode == 0 ? kScreenPass : kAddPass);
    temporaries.Release(buffer);
}
