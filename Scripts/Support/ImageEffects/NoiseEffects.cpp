/*
 * Adds noise to the camera picture in two independent ways. The grain effect covers the target
 * with a grid of small quads, each reading a random spot of the noise texture, either straight
 * onto the destination or, when softened, into a smaller buffer that a second pass blends in. The
 * scratch effect draws the whole picture in one blit, with random offsets and strengths worked out
 * for each frame, while a scratch keeps its place for a random time. Both draw on the engine's
 * random generator, so the order of the draws decides the pattern.
 */
#include "Scripts/Support/ImageEffects/NoiseEffects.h"

#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectDrawUtility.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::GL;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::Random;
using TavixEngine::RenderTexture;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

namespace
{
constexpr int32_t kWorkFormat = static_cast<int32_t>(TavixEngine::RenderTextureFormat::Default);

} // namespace

// The width of one tile in source pixels, not a number of tiles: a source 1920 wide gets 1920 / 64
// = 30 columns.
float FilmGrainEffect::tileCount = 64.0f;

VORTAN_CLASS_BEGIN(Support::FilmGrainEffect, Support::kImage, Support::kNamespace, "FilmGrainEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Noise/Noise And Grain (Filmic)");
    VORTAN_FIELD(intensityScale, kVortanFieldAttrPublic);
    VORTAN_FIELD(overallIntensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(shadowGrain, kVortanFieldAttrPublic);
    VORTAN_FIELD(highlightGrain, kVortanFieldAttrPublic);
    VORTAN_FIELD(midGreyPoint, kVortanFieldAttrPublic);
    VORTAN_FIELD(computeGrain, kVortanFieldAttrPublic);
    VORTAN_FIELD(softness, kVortanFieldAttrPublic);
    VORTAN_FIELD(monochrome, kVortanFieldAttrPublic);
    VORTAN_FIELD(channelIntensities, kVortanFieldAttrPublic);
    VORTAN_FIELD(tiling, kVortanFieldAttrPublic);
    VORTAN_FIELD(monoTiling, kVortanFieldAttrPublic);
    VORTAN_FIELD(noiseFilterMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(noiseMap, kVortanFieldAttrPublic);
    VORTAN_FIELD(grainShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(grainMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(computeGrainShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(computeGrainMaterial, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(tileCount, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(DrawNoiseGrid, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::GrainScratchEffect, Support::kImage, Support::kNamespace, "GrainScratchEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Camera::StaticClass());
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Noise/Noise and Scratches");
    VORTAN_FIELD(monochrome, kVortanFieldAttrPublic);
    VORTAN_FIELD(colorFallback, kVortanFieldAttrPrivate);
    VORTAN_FIELD(grainMin, kVortanFieldAttrPublic);
    VORTAN_FIELD(grainMax, kVortanFieldAttrPublic);
    VORTAN_FIELD(grainScale, kVortanFieldAttrPublic);
    VORTAN_FIELD(scratchMin, kVortanFieldAttrPublic);
    VORTAN_FIELD(scratchMax, kVortanFieldAttrPublic);
    VORTAN_FIELD(scratchRate, kVortanFieldAttrPublic);
    VORTAN_FIELD(scratchShake, kVortanFieldAttrPublic);
    VORTAN_FIELD(grainMap, kVortanFieldAttrPublic);
    VORTAN_FIELD(scratchMap, kVortanFieldAttrPublic);
    VORTAN_FIELD(basicNoiseShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(colorNoiseShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(basicNoiseMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(colorNoiseMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(scratchTimeLeft, kVortanFieldAttrPrivate);
    VORTAN_FIELD(scratchX, kVortanFieldAttrPrivate);
    VORTAN_FIELD(scratchY, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrFamily);
    VORTAN_METHOD(ClampParameters, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool FilmGrainEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    grainMaterial = ValidateShaderMaterial(grainShader, grainMaterial);
    // The compute material is made only when it is both wanted and supported, the same condition
    // that OnRenderImage uses to pick it.
    if (computeGrain && computeSupported)
        computeGrainMaterial = ValidateShaderMaterial(computeGrainShader, computeGrainMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

// Sets what both shaders have in common. The two divisions need a midGreyPoint strictly between 0
// and 1: they give the slopes for the ranges above and below it, so 0.2 yields 1.25 and -5.
void FilmGrainEffect::SetSharedVectors(Material* material)
{
    const Vector4 channels = monochrome ? Vector4(1.0f, 1.0f, 1.0f, 0.0f)
                                        : Vector4(channelIntensities.x, channelIntensities.y, channelIntensities.z, 0.0f);
    material->SetVectorByName(PropertyText(EffectProperties::kChannelIntensities), channels);
    material->SetVectorByName(PropertyText(EffectProperties::kMidGrey), Vector4(midGreyPoint, 1.0f / (1.0f - midGreyPoint), -1.0f / midGreyPoint, 0.0f));
    material->SetVectorByName(PropertyText(EffectProperties::kGrainAmount),
                              Vector4(overallIntensity, shadowGrain, highlightGrain, 0.0f) * intensityScale);
}

void FilmGrainEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // Kept apart from the resource check, because a missing texture is also reported, on every
    // frame until one is assigned. The blit comes first, so the picture still gets through.
    const bool noiseMissing = !EngineObject::IsAlive(noiseMap);
    if (!VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this) || noiseMissing)
    {
        Graphics::Blit(source, destination);
        if (noiseMissing)
            TavixEngine::Debug::LogWarningWithContext(System::String::New(EffectTexts::kMissingNoiseTexture), get_transform());
        return;
    }
    // The limited value goes back into the field. Softness up to the engine's epsilon counts as
    // none and takes the direct path, which needs no buffer.
    softness = std::clamp(softness, 0.0f, kMaxSoftness);
    const bool soft = softness > TavixEngine::Mathf::GetEpsilon();
    const bool compute = computeGrain && computeSupported;
    Material* material = compute ? computeGrainMaterial : grainMaterial;
    if (!EngineObject::IsAlive(material))
        return Graphics::Blit(source, destination); // an empty shader field disabled the effect

    if (compute)
    {
        // The frame number gives the shader an input that changes with every picture.
        material->SetFloatByName(PropertyText(EffectProperties::kFrameIndex), static_cast<float>(TavixEngine::Time::get_frameCount()));
        material->SetTextureByName(PropertyText(EffectProperties::kNoiseTexture), noiseMap);
        SetSharedVectors(material);
    }
    else
    {
        // The tiling can carry coordinates past the edge of the noise texture, so it has to
        // repeat. These settings are changed on the shared texture itself, not on a copy.
        noiseMap->set_wrapMode(kRepeatWrap);
        noiseMap->set_filterMode(noiseFilterMode);
        material->SetTextureByName(PropertyText(EffectProperties::kNoiseTexture), noiseMap);
        material->SetVectorByName(PropertyText(EffectProperties::kTiling), monochrome ? Vector4(monoTiling, monoTiling, monoTiling, 0.0f)
                                                                              : Vector4(tiling.x, tiling.y, tiling.z, 0.0f));
        SetSharedVectors(material);
    }

    // Monochrome has a pass of its own only in the compute shader; the plain shader gets the same
    // effect from the equal channel strengths and the single tiling value.
    const int32_t directPass = compute && monochrome ? kComputeMonoDirectPass : kDirectPass;
    if (!soft)
        return DrawNoiseGrid(source, destination, material, noiseMap, directPass);

    const int32_t grainPass = compute ? (monochrome ? kComputeMonoSoftGrainPass : kComputeSoftGrainPass) : kSoftGrainPass;
    const int32_t compositePass = compute ? kComputeSoftCompositePass : kSoftCompositePass;
    EffectTemporaries temporaries;
    // A softer setting means a smaller buffer, which blurs when it is stretched back: a softness
    // of 0.25 after the clamp makes 1440 x 810 from 1920 x 1080.
    RenderTexture* grain = temporaries.Take(static_cast<int32_t>(static_cast<float>(source->get_width()) * (1.0f - softness)),
                                            static_cast<int32_t>(static_cast<float>(source->get_height()) * (1.0f - softness)), 0, kWorkFormat);
    if (grain == nullptr)
        return Graphics::Blit(source, destination);
    DrawNoiseGrid(source, grain, material, noiseMap, grainPass);
    // The same property held the noise texture while the grid was drawn and now holds the finished
    // grain, so this must come after DrawNoiseGrid. The next picture binds the noise texture
    // again.
    material->SetTextureByName(PropertyText(EffectProperties::kNoiseTexture), grain);
    Graphics::BlitPass(source, destination, material, compositePass);
    temporaries.Release(grain);
}

// Draws the tiles in immediate mode over a 0 to 1 square that fills the target. The material's
// properties must be set before the call, since SetPass puts them to use.
void FilmGrainEffect::DrawNoiseGrid(RenderTexture* source, RenderTexture* target, Material* material, TavixEngine::Texture2D* noise, int32_t pass)
{
    RenderTexture::set_active(target);
    const auto noiseSize = static_cast<float>(VortanNotNull(noise)->get_width());
    const float columns = static_cast<float>(VortanNotNull(source)->get_width()) / tileCount;
    VortanNotNull(material)->SetMainTexture(source);
    GL::PushMatrix();
    GL::LoadOrtho();
    const float stepX = 1.0f / columns;
    // The aspect ratio makes the tiles square in pixels. For 1920 x 1080, stepX is 1/30 and stepY
    // about 0.0593, or 64 / 1080; that takes 17 rows, the last reaching just past the edge.
    const float stepY = stepX * (static_cast<float>(source->get_width()) / static_cast<float>(source->get_height()));
    // Comes to 1 / noiseSize, the width of one texel, because both sizes are the width of the same
    // texture.
    const float texel = (noiseSize / static_cast<float>(noise->get_width())) / noiseSize;
    material->SetPass(pass);
    GL::Begin(EffectDrawUtility::kQuadsMode);
    // Positions accumulate in single precision: the grid's row and column counts depend on it.
    for (float x = 0.0f; x < 1.0f; x += stepX)
    {
        for (float y = 0.0f; y < 1.0f; y += stepY)
        {
            // Rounded down to a texel corner: with a texture 64 wide, a draw of 0.37 gives
            // floor(23.68) / 64 = 0.359375. Each tile then spans exactly one texel, which the
            // shader can scale by its tiling.
            const float u = std::floor(Random::Range(0.0f, 1.0f) * noiseSize) / noiseSize;
            const float v = std::floor(Random::Range(0.0f, 1.0f) * noiseSize) / noiseSize;
            // A vertex takes the coordinates current when Vertex3 is called, so both sets come
            // before it. Set 0 points into the noise, and set 1 runs from 0 to 1 across the tile.
            // The corners go round the quad in order.
            GL::MultiTexCoord2(0, u, v);
            GL::MultiTexCoord2(1, 0.0f, 0.0f);
            GL::Vertex3(x, y, kGridDepth);
            GL::MultiTexCoord2(0, u + texel, v);
            GL::MultiTexCoord2(1, 1.0f, 0.0f);
            GL::Vertex3(x + stepX, y, kGridDepth);
            GL::MultiTexCoord2(0, u + texel, v + texel);
            GL::MultiTexCoord2(1, 1.0f, 1.0f);
            GL::Vertex3(x + stepX, y + stepY, kGridDepth);
            GL::MultiTexCoord2(0, u, v + texel);
            GL::MultiTexCoord2(1, 0.0f, 1.0f);
            GL::Vertex3(x, y + stepY, kGridDepth);
        }
    }
    GL::End();
    // Brings back the matrices that LoadOrtho replaced, so drawing after this is not affected.
    GL::PopMatrix();
}

// Switches the effect off when image effects, either shader or support for the basic shader is
// lacking. The shaders are tested for being alive before they are asked about support. An
// unsupported colour shader is not fatal: the basic one takes its place.
void GrainScratchEffect::Start()
{
    if (!TavixEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    if (!EngineObject::IsAlive(basicNoiseShader) || !EngineObject::IsAlive(colorNoiseShader))
    {
        TavixEngine::Debug::Log(System::String::New(EffectTexts::kNoiseShadersNotSet));
        set_enabled(false);
        return;
    }
    if (!basicNoiseShader->get_isSupported())
    {
        set_enabled(false);
        return;
    }
    if (!colorNoiseShader->get_isSupported())
        colorFallback = true;
}

// Makes each material on first use, and again after OnDisable has destroyed it. With colorFallback
// set, the colour material is never made and the basic one is returned even when monochrome is
// off.
Material* GrainScratchEffect::GetMaterial()
{
    if (!EngineObject::IsAlive(basicNoiseMaterial))
        basicNoiseMaterial = ScreenEffectBase::NewHiddenMaterial(basicNoiseShader);
    if (!EngineObject::IsAlive(colorNoiseMaterial) && !colorFallback)
        colorNoiseMaterial = ScreenEffectBase::NewHiddenMaterial(colorNoiseShader);
    return colorFallback || monochrome ? basicNoiseMaterial : colorNoiseMaterial;
}

void GrainScratchEffect::OnDisable()
{
    ScreenEffectBase::DestroyMaterialIfAlive(basicNoiseMaterial);
    ScreenEffectBase::DestroyMaterialIfAlive(colorNoiseMaterial);
}

// Runs before each picture, so values changed at run time are limited before use, and the limited
// values stay in the fields. grainScale and scratchRate are divisors in OnRenderImage, so their
// lower limits matter most. Minimum and maximum are limited separately and not compared with each
// other.
void GrainScratchEffect::ClampParameters()
{
    grainMin = std::clamp(grainMin, 0.0f, kMaxIntensity);
    grainMax = std::clamp(grainMax, 0.0f, kMaxIntensity);
    grainScale = std::clamp(grainScale, kMinGrainScale, kMaxGrainScale);
    scratchMin = std::clamp(scratchMin, 0.0f, kMaxIntensity);
    scratchMax = std::clamp(scratchMax, 0.0f, kMaxIntensity);
    scratchRate = std::clamp(scratchRate, kMinScratchRate, kMaxScratchRate);
    scratchShake = std::clamp(scratchShake, 0.0f, kMaxScratchShake);
}

void GrainScratchEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    ClampParameters();
    // A scratch keeps its place until its time runs out, then gets a new time and place together.
    // A higher scratchRate shortens the time. The current frame is taken off straight after, so
    // the frame that picks a new place counts too.
    if (scratchTimeLeft <= 0.0f)
    {
        scratchTimeLeft = Random::get_value() * kScratchHoldScale / scratchRate;
        scratchX = Random::get_value();
        scratchY = Random::get_value();
    }
    scratchTimeLeft -= TavixEngine::Time::get_deltaTime();

    Material* material = GetMaterial();
    material->SetTextureByName(PropertyText(EffectProperties::kGrainTexture), grainMap);
    material->SetTextureByName(PropertyText(EffectProperties::kScratchTexture), scratchMap);
    const float reciprocalScale = 1.0f / grainScale;
    const auto screenWidth = static_cast<float>(TavixEngine::Screen::get_width());
    const auto screenHeight = static_cast<float>(TavixEngine::Screen::get_height());
    // The draws go into locals because C++ does not fix the order in which arguments are
    // evaluated; this way x is always drawn before y.
    const float grainX = Random::get_value();
    const float grainY = Random::get_value();
    // The offset changes with every frame, which makes the grain flicker. The last two values say
    // how often the texture repeats over the screen: a width of 1920, a texture 128 wide and a
    // grainScale of 2 give 7.5.
    material->SetVectorByName(PropertyText(EffectProperties::kGrainOffsetScale),
                              Vector4(grainX, grainY, screenWidth / static_cast<float>(VortanNotNull(grainMap)->get_width()) * reciprocalScale,
                                      screenHeight / static_cast<float>(grainMap->get_height()) * reciprocalScale));
    const float shakeX = Random::get_value();
    const float shakeY = Random::get_value();
    // The held place gets a small new shift on every frame, at most scratchShake in each
    // direction, so the scratch trembles without wandering off. Unlike the grain, it is not scaled
    // by grainScale.
    material->SetVectorByName(PropertyText(EffectProperties::kScratchOffsetScale),
                              Vector4(scratchX + shakeX * scratchShake, scratchY + shakeY * scratchShake,
                                      screenWidth / static_cast<float>(VortanNotNull(scratchMap)->get_width()),
                                      screenHeight / static_cast<float>(scratchMap->get_height())));
    // Both strengths are drawn anew for each frame, even while the scratch keeps its place.
    const float grainIntensity = Random::Range(grainMin, grainMax);
    const float scratchIntensity = Random::Range(scratchMin, scratchMax);
    material->SetVectorByName(PropertyText(EffectProperties::kIntensity), Vector4(grainIntensity, scratchIntensity, 0.0f, 0.0f));
    Graphics::BlitAllPasses(source, destination, material);
}
