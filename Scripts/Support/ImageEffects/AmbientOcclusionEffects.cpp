/*
 * Darkens the camera's picture where depth suggests that surfaces meet, in two separate effects.
 * Both follow the same path: send camera and tuning values to a material, draw an occlusion
 * texture at a possibly reduced size, optionally blur it across and then down, and combine it with
 * the source into the destination. The textures between the steps come from a per-call
 * EffectTemporaries, and when one can't be had the source is copied through unchanged. The first
 * effect decides in Start whether it can run; the second asks its base class each frame.
 */
#include "Scripts/Support/ImageEffects/AmbientOcclusionEffects.h"

#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Matrix4x4.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectDrawUtility.h"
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
// Passed only for the first, possibly reduced texture of each effect; the full-size ones taken
// later leave the format argument out.
constexpr int32_t kWorkFormat = static_cast<int32_t>(TavixEngine::RenderTextureFormat::Default);


// Callers use the result at once, so a Camera has to sit on the same object as the effect.
TavixEngine::Camera* CameraOf(TavixEngine::Component* component)
{
    return component->get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
}
} // namespace

VORTAN_CLASS_BEGIN(Support::DepthOcclusionEffect, Support::kImage, Support::kNamespace, "DepthOcclusionEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Camera::StaticClass());
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Rendering/Screen Space Ambient Occlusion");
    VORTAN_FIELD(sampleRadius, kVortanFieldAttrPublic);
    VORTAN_FIELD(sampleLevel, kVortanFieldAttrPublic);
    VORTAN_FIELD(occlusionStrength, kVortanFieldAttrPublic);
    VORTAN_FIELD(smoothingAmount, kVortanFieldAttrPublic);
    VORTAN_FIELD(downsampleFactor, kVortanFieldAttrPublic);
    VORTAN_FIELD(attenuation, kVortanFieldAttrPublic);
    VORTAN_FIELD(minDepth, kVortanFieldAttrPublic);
    VORTAN_FIELD(occlusionShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(occlusionMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(noiseMap, kVortanFieldAttrPublic);
    VORTAN_FIELD(effectSupported, kVortanFieldAttrPrivate);
    VORTAN_METHOD(NewEffectMaterial, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(DestroyMaterial, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PrepareMaterials, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::ObscuranceEffect, Support::kImage, Support::kNamespace, "ObscuranceEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Rendering/Screen Space Ambient Obscurance");
    VORTAN_FIELD(strength, kVortanFieldAttrPublic);
    VORTAN_FIELD(radius, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurPasses, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurReachDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(downsampleShift, kVortanFieldAttrPublic);
    VORTAN_FIELD(randomTexture, kVortanFieldAttrPublic);
    VORTAN_FIELD(obscuranceShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(obscuranceMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

Material* DepthOcclusionEffect::NewEffectMaterial(TavixEngine::Shader* shader)
{
    // PrepareMaterials calls this only after the shader has passed its check, so there the null
    // branch isn't taken.
    return EngineObject::IsAlive(shader) ? ScreenEffectBase::NewHiddenMaterial(shader) : nullptr;
}

void DepthOcclusionEffect::DestroyMaterial(Material* material)
{
    ScreenEffectBase::DestroyMaterialIfAlive(material);
}

void DepthOcclusionEffect::OnDisable()
{
    // The field keeps its pointer after this, so other code must judge the material by IsAlive and
    // not by comparing with null.
    DestroyMaterial(occlusionMaterial);
}

// An empty shader reference counts as unsupported: nothing can be read from it.
bool DepthOcclusionEffect::ShaderSupported()
{
    // The order matters: the support query reads through the pointer, so IsAlive has to reject an
    // empty reference first.
    return EngineObject::IsAlive(occlusionShader) && occlusionShader->get_isSupported();
}

// Decides once whether the effect can run. Each failure both clears effectSupported and disables
// the component; OnRenderImage checks the flag again, so the picture is still copied if it is
// called anyway.
void DepthOcclusionEffect::Start()
{
    using TavixEngine::SystemInfo;
    if (!SystemInfo::get_supportsImageEffects() || !SystemInfo::SupportsRenderTextureFormat(TavixEngine::RenderTextureFormat::Depth))
    {
        effectSupported = false;
        set_enabled(false);
        return;
    }
    PrepareMaterials();
    // The count must match exactly, because the blur and composite passes are picked by fixed
    // numbers, 3 and 4. A shader with passes added or removed turns the effect off here instead of
    // drawing with the wrong pass.
    if (!EngineObject::IsAlive(occlusionMaterial) || occlusionMaterial->get_passCount() != kShaderPassCount)
    {
        effectSupported = false;
        set_enabled(false);
        return;
    }
    effectSupported = true;
}

void DepthOcclusionEffect::OnEnable()
{
    TavixEngine::Camera* camera = CameraOf(this);
    // The bit is added to the mode already set, so depth textures requested by others on this
    // camera survive: a mode of 1 becomes 3.
    const auto mode = static_cast<int32_t>(camera->get_depthTextureMode()) | kDepthNormalsBit;
    camera->set_depthTextureMode(static_cast<TavixEngine::DepthTextureMode>(mode));
}

void DepthOcclusionEffect::PrepareMaterials()
{
    // Start and every rendered frame come through here, so a living material is kept and one is
    // built only when needed.
    if (EngineObject::IsAlive(occlusionMaterial) || !ShaderSupported())
        return;
    occlusionMaterial = NewEffectMaterial(occlusionShader);
    // The noise map is bound only when the material is created, not on each frame.
    occlusionMaterial->SetTextureByName(PropertyText(EffectProperties::kOcclusionRandomTexture), noiseMap);
}

// Writes the limited values back to the public fields, so a script that sets downsampleFactor to 9
// reads 6 after the next rendered frame. The lower limits of 1 for downsampleFactor and 0.2 for
// attenuation also keep the divisions in OnRenderImage away from zero, so this has to run before
// them.
void DepthOcclusionEffect::ClampParameters()
{
    downsampleFactor = std::clamp(downsampleFactor, kMinDownsample, kMaxDownsample);
    sampleRadius = std::clamp(sampleRadius, kMinRadius, kMaxRadius);
    minDepth = std::clamp(minDepth, kMinDepthFloor, kMaxMinDepth);
    occlusionStrength = std::clamp(occlusionStrength, kMinStrength, kMaxStrength);
    attenuation = std::clamp(attenuation, kMinAttenuation, kMaxAttenuation);
    smoothingAmount = std::clamp(smoothingAmount, 0, kMaxSmoothing);
}

void DepthOcclusionEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!effectSupported || !ShaderSupported())
    {
        // The frame still shows the picture: the target may hold anything.
        Graphics::Blit(source, destination);
        set_enabled(false);
        return;
    }
    PrepareMaterials();
    ClampParameters();
    Material* material = occlusionMaterial;
    const int32_t width = source->get_width();
    const int32_t height = source->get_height();

    EffectTemporaries temporaries;
    // Whole-number division drops the remainder: a 1366 pixel wide source with factor 4 gives a
    // width of 341.
    RenderTexture* occlusion = temporaries.Take(width / downsampleFactor, height / downsampleFactor, 0, kWorkFormat);
    if (occlusion == nullptr)
        return Graphics::Blit(source, destination);

    TavixEngine::Camera* camera = CameraOf(this);
    const float far = camera->get_farClipPlane();
    // Half the height of the far plane, from half the vertical view angle. For 60 degrees and a
    // far distance of 1000 this is tan(30°) * 1000, about 577.4; an aspect of 16:9 then makes x
    // about 1026.4.
    const float y = std::tan(camera->get_fieldOfView() * EffectDrawUtility::kDegreesToRadians * 0.5f) * far;
    const float x = y * camera->get_aspect();
    material->SetVectorByName(PropertyText(EffectProperties::kFarCorner), Vector4(x, y, far, 0.0f));
    // A size of 1 stands in when there is no noise map, so the scale below never divides by a
    // missing texture's size.
    float noiseWidth = 1.0f;
    float noiseHeight = 1.0f;
    if (EngineObject::IsAlive(noiseMap))
    {
        noiseWidth = static_cast<float>(noiseMap->get_width());
        noiseHeight = static_cast<float>(noiseMap->get_height());
    }
    // How often the noise repeats over the occlusion texture: a 64 by 64 map on a 960 by 540
    // texture gives 15 and 8.4375. It uses the reduced size, not the source's.
    material->SetVectorByName(PropertyText(EffectProperties::kNoiseScale),
                              Vector4(static_cast<float>(occlusion->get_width()) / noiseWidth,
                                      static_cast<float>(occlusion->get_height()) / noiseHeight, 0.0f, 0.0f));
    material->SetVectorByName(PropertyText(EffectProperties::kOcclusionParameters),
                              Vector4(sampleRadius, minDepth, 1.0f / attenuation, occlusionStrength));

    const bool smoothing = smoothingAmount > 0;
    // sampleLevel is used directly as the pass number. The source is handed over only when no blur
    // follows.
    Graphics::BlitPass(smoothing ? nullptr : source, occlusion, material, sampleLevel);
    if (smoothing)
    {
        // The blur textures have the full source size, so the first blur pass also enlarges the
        // reduced occlusion.
        RenderTexture* blurX = temporaries.Take(width, height, 0);
        if (blurX == nullptr)
            return Graphics::Blit(source, destination);
        // The offset is in texture coordinates along one axis: smoothingAmount 2 on a width of
        // 1920 gives about 0.00104, or two pixels.
        material->SetVectorByName(PropertyText(EffectProperties::kTexelOffset),
                                  Vector4(static_cast<float>(smoothingAmount) / static_cast<float>(width), 0.0f, 0.0f, 0.0f));
        material->SetTextureByName(PropertyText(EffectProperties::kOcclusionTexture), occlusion);
        Graphics::BlitPass(nullptr, blurX, material, kBlurPass);
        // Released only after the pass that reads it has been drawn; blurX is treated the same way
        // below.
        temporaries.Release(occlusion);

        RenderTexture* blurY = temporaries.Take(width, height, 0);
        if (blurY == nullptr)
            return Graphics::Blit(source, destination);
        material->SetVectorByName(PropertyText(EffectProperties::kTexelOffset),
                                  Vector4(0.0f, static_cast<float>(smoothingAmount) / static_cast<float>(height), 0.0f, 0.0f));
        material->SetTextureByName(PropertyText(EffectProperties::kOcclusionTexture), blurX);
        Graphics::BlitPass(source, blurY, material, kBlurPass);
        temporaries.Release(blurX);
        // From here on both branches agree: occlusion names the texture to composite, blurred or
        // not.
        occlusion = blurY;
    }
    material->SetTextureByName(PropertyText(EffectProperties::kOcclusionTexture), occlusion);
    Graphics::BlitPass(source, destination, material, kCompositePass);
    temporaries.Release(occlusion);
}

bool ObscuranceEffect::EnsureResources()
{
    return EnsureMaterial(true, obscuranceShader, obscuranceMaterial);
}

void ObscuranceEffect::OnDisable()
{
    DestroyMaterialIfAlive(obscuranceMaterial);
    // Clearing the field leaves no pointer to the destroyed material behind.
    obscuranceMaterial = nullptr;
}

void ObscuranceEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // Has to come first: the material is used below without any further check, and on false this
    // method draws nothing itself.
    if (!RunsThisFrame(source, destination, obscuranceMaterial))
        return;
    Material* material = obscuranceMaterial;
    const TavixEngine::Matrix4x4 projection = CameraOf(this)->get_projectionMatrix();
    const TavixEngine::Matrix4x4 inverse = TavixEngine::Matrix4x4::Inverse(projection);
    const auto p = projection.GetElements();
    const auto screenWidth = static_cast<float>(TavixEngine::Screen::get_width());
    const auto screenHeight = static_cast<float>(TavixEngine::Screen::get_height());
    // The first and third values form a line across the screen, the second and fourth one down it.
    // With p[0] = 1, p[2] = 0 and a width of 1920, pixel * (-2 / 1920) + 1 runs from 1 at pixel 0
    // to -1 at pixel 1920.
    material->SetVectorByName(PropertyText(EffectProperties::kProjectionInfo),
                              Vector4(-2.0f / (screenWidth * p[0]), -2.0f / (screenHeight * p[5]), (1.0f - p[2]) / p[0], (1.0f + p[6]) / p[5]));
    material->SetMatrixByName(PropertyText(EffectProperties::kInverseProjection), inverse);
    material->SetTextureByName(PropertyText(EffectProperties::kObscuranceRandomTexture), randomTexture);
    material->SetFloatByName(PropertyText(EffectProperties::kRadius), radius);
    material->SetFloatByName(PropertyText(EffectProperties::kRadiusSquared), radius * radius);
    material->SetFloatByName(PropertyText(EffectProperties::kIntensity), strength);
    material->SetFloatByName(PropertyText(EffectProperties::kBlurFilterDistance), blurReachDistance);

    const int32_t width = source->get_width();
    const int32_t height = source->get_height();
    // C++ leaves a shift of a 32-bit value by a negative count or by 32 and more undefined; the
    // mask keeps the count within 0 to 31. A shift of 1 turns 1920 by 1080 into 960 by 540.
    const int32_t shift = downsampleShift & kShiftMask;
    EffectTemporaries temporaries;
    RenderTexture* work = temporaries.Take(width >> shift, height >> shift, 0, kWorkFormat);
    if (work == nullptr)
        return Graphics::Blit(source, destination);
    Graphics::BlitPass(source, work, material, kObscurancePass);
    // With a shift of 0 the work texture already has the source's size, so the extra pass is
    // skipped.
    if (downsampleShift > 0)
    {
        RenderTexture* full = temporaries.Take(width, height, 0);
        if (full == nullptr)
            return Graphics::Blit(source, destination);
        Graphics::BlitPass(work, full, material, kUpsamplePass);
        temporaries.Release(work);
        work = full;
    }
    // Each round blurs across into a new texture, then down into another, and releases its input
    // after each draw, so the loop holds no more than two textures at a time. With blurPasses at 0
    // the unblurred result goes straight to the composite.
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        material->SetVectorByName(PropertyText(EffectProperties::kAxis), Vector4(1.0f, 0.0f, 0.0f, 0.0f));
        RenderTexture* across = temporaries.Take(width, height, 0);
        if (across == nullptr)
            return Graphics::Blit(source, destination);
        Graphics::BlitPass(work, across, material, kBlurPass);
        temporaries.Release(work);
        // The axis may change only now, after the horizontal draw, because both draws share one
        // material.
        material->SetVectorByName(PropertyText(EffectProperties::kAxis), Vector4(0.0f, 1.0f, 0.0f, 0.0f));
        work = temporaries.Take(width, height, 0);
        if (work == nullptr)
            return Graphics::Blit(source, destination);
        Graphics::BlitPass(across, work, material, kBlurPass);
        temporaries.Release(across);
    }
    material->SetTextureByName(PropertyText(EffectProperties::kObscuranceTexture), work);
    Graphics::BlitPass(source, destination, material, kCompositePass);
    temporaries.Release(work);
}
