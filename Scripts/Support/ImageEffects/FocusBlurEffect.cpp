/*
 * Draws depth of field for a camera. OnRenderImage drives the frame: it works out the focus depth
 * and curves, takes temporary textures, blurs a medium and a low copy of the picture, and
 * composites them for the background and, if wanted, the foreground. The blur helpers share one
 * material, so a step size is set right before the pass that reads it. m_Frame points to
 * temporaries on OnRenderImage's stack, so helpers that take or release textures work only while
 * it is set.
 */
#include "Scripts/Support/ImageEffects/FocusBlurEffect.h"

#include <algorithm>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Matrix4x4.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/BatchMeshes.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Color;
using TavixEngine::Graphics;
using TavixEngine::RenderTexture;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

VORTAN_CLASS_BEGIN(Support::FocusBlurEffect, Support::kImage, Support::kNamespace, "FocusBlurEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Camera/Depth of Field (deprecated)");
    VORTAN_FIELD(blurQuality, kVortanFieldAttrPublic);
    VORTAN_FIELD(resolutionLevel, kVortanFieldAttrPublic);
    VORTAN_FIELD(simpleMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(focusDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(focusSmoothness, kVortanFieldAttrPublic);
    VORTAN_FIELD(advancedFocusDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(advancedNearCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(advancedFarCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(currentNearCurve, kVortanFieldAttrPrivate);
    VORTAN_FIELD(currentFarCurve, kVortanFieldAttrPrivate);
    VORTAN_FIELD(currentFocusDepth, kVortanFieldAttrPrivate);
    VORTAN_FIELD(focusTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(focusRange, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurIterationCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurReach, kVortanFieldAttrPublic);
    VORTAN_FIELD(foregroundExtrude, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurringShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(compositeShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(compositeMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(showFocus, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehTargets, kVortanFieldAttrPublic);
    VORTAN_FIELD(aspectRatio, kVortanFieldAttrPrivate);
    VORTAN_FIELD(texelStep, kVortanFieldAttrPrivate);
    VORTAN_FIELD(bokehEnabled, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehAvailable, kVortanFieldAttrPrivate);
    VORTAN_FIELD(bokehDrawShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehSprite, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehStrength, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehContrastThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehLuminanceThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehReduction, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(targetCamera, kVortanFieldAttrPrivate);
    VORTAN_FIELD(foregroundTexture, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mediumTexture, kVortanFieldAttrPrivate);
    VORTAN_FIELD(finalDefocusTexture, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lowTexture, kVortanFieldAttrPrivate);
    VORTAN_FIELD(bokehSourceA, kVortanFieldAttrPrivate);
    VORTAN_FIELD(bokehSourceB, kVortanFieldAttrPrivate);
    VORTAN_METHOD(PrepareMaterials, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FocusDepth01, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BlurBackground, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BlurForeground, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BlurHexagonal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Downsample, kVortanMethodAttrPrivate);
    VORTAN_METHOD(DrawBokeh, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FreeTextures, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Transparent black, so texels of a bokeh target that no quad covers bring no colour or alpha into
// the overlay pass.
const Color kClear(0.0f, 0.0f, 0.0f, 0.0f);
} // namespace

bool FocusBlurEffect::BokehShaderSupported()
{
    // An empty bokeh shader counts as an unsupported one: bokeh is simply off.
    return EngineObject::IsAlive(bokehDrawShader) && bokehDrawShader->get_isSupported();
}

// Hands each current material to the check with its shader and keeps what comes back. The bokeh
// material is touched only when bokeh is both wanted and supported; otherwise it can stay null,
// and DrawBokeh then draws nothing.
void FocusBlurEffect::PrepareMaterials()
{
    blurMaterial = ValidateShaderMaterial(blurringShader, blurMaterial);
    compositeMaterial = ValidateShaderMaterial(compositeShader, compositeMaterial);
    bokehAvailable = BokehShaderSupported();
    if (bokehEnabled && bokehAvailable)
        bokehMaterial = ValidateShaderMaterial(bokehDrawShader, bokehMaterial);
}

// The flag is read last, after the device check and the material setup, so the result reflects
// what both left in it.
bool FocusBlurEffect::EnsureResources()
{
    VerifyDeviceSupport(true);
    PrepareMaterials();
    if (!supported)
        WarnDisabled();
    return supported;
}

void FocusBlurEffect::OnDisable()
{
    QuadBatchMeshes::Release();
}

void FocusBlurEffect::OnEnable()
{
    ScreenEffectBase::OnEnable();
    targetCamera = get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
    AddCameraDepthMode(static_cast<int32_t>(TavixEngine::DepthTextureMode::Depth));
}

// The result replaces viewport depth divided by the far clip distance, which OnRenderImage uses
// when a focus target is set, so both must be on the same scale.
float FocusBlurEffect::FocusDepth01(float worldDistance)
{
    return DistanceDepth01(VortanNotNull(targetCamera), worldDistance);
}

// Doubles the main divider for levels 2 and 4. Main and low dividers are thus 1 and 2 at level 2,
// 2 and 2 at level 3, 2 and 4 at level 4. At level 4 a 1920 x 1080 source gets a 960 x 540 medium
// and a 480 x 270 low texture.
int32_t FocusBlurEffect::LowDivider(int32_t divider) const
{
    if (resolutionLevel == 2)
        divider *= 2;
    if (resolutionLevel == 4)
        divider *= 2;
    return divider;
}

RenderTexture* FocusBlurEffect::Temporary(int32_t width, int32_t height, int32_t format)
{
    return VortanNotNull(m_Frame)->Take(width, height, 0, format);
}

// The offset stays on the shared material until the next call, so a directional pass needs its own
// call first.
void FocusBlurEffect::SetOffsets(float x, float y)
{
    SetRoleVector(blurMaterial, EffectProperties::kLegacyBlurOffsets, Vector4(x, y, 0.0f, 0.0f));
}

// All six texture fields are assigned before either failure return, so after a false result
// FreeTextures finds this frame's textures or null, never a pointer from an earlier frame.
bool FocusBlurEffect::PrepareTextures(bool blurForeground, RenderTexture* source, int32_t divider, int32_t lowDivider)
{
    const int32_t width = source->get_width();
    const int32_t height = source->get_height();
    foregroundTexture = nullptr;
    if (blurForeground)
        foregroundTexture = Temporary(width, height);
    mediumTexture = Temporary(width / divider, height / divider);
    finalDefocusTexture = Temporary(width / divider, height / divider);
    lowTexture = Temporary(width / lowDivider, height / lowDivider);
    bokehSourceA = nullptr;
    bokehSourceB = nullptr;
    if (bokehEnabled)
    {
        // A reduction below 1 counts as 1: the sizes must never be divided by zero.
        const int32_t bokehDivider = lowDivider * std::max(bokehReduction, 1);
        // A low divider of 4 and a reduction of 2 give 8, so a 1920 x 1080 source has 240 x 135
        // bokeh targets.
        bokehSourceA = Temporary(width / bokehDivider, height / bokehDivider, kBokehFormat);
        bokehSourceB = Temporary(width / bokehDivider, height / bokehDivider, kBokehFormat);
        if (bokehSourceA == nullptr || bokehSourceB == nullptr)
            return false;
        bokehSourceA->set_filterMode(kBilinearFilter);
        bokehSourceB->set_filterMode(kBilinearFilter);
        RenderTexture::set_active(bokehSourceB);
        TavixEngine::GL::Clear(false, true, kClear);
    }
    if ((blurForeground && foregroundTexture == nullptr) || mediumTexture == nullptr || finalDefocusTexture == nullptr || lowTexture == nullptr)
        return false;
    for (RenderTexture* texture : {source, finalDefocusTexture, mediumTexture, lowTexture})
        texture->set_filterMode(kBilinearFilter);
    if (foregroundTexture != nullptr)
        foregroundTexture->set_filterMode(kBilinearFilter);
    return true;
}

// Gives the composite shader the size of one target texel, 1/960 and 1/540 for a 960 x 540 target.
// The property keeps this value for later passes.
void FocusBlurEffect::Downsample(RenderTexture* from, RenderTexture* to)
{
    SetRoleVector(compositeMaterial, EffectProperties::kInverseTargetSize, Vector4(1.0f / static_cast<float>(to->get_width()), 1.0f / static_cast<float>(to->get_height()), 0.0f, 0.0f));
    Graphics::BlitPass(from, to, compositeMaterial, downsamplePass);
}

// Blurs vertically, horizontally, then along two diagonals. The picture alternates between scratch
// and to, and the even number of passes leaves it in to. Only the first pass reads from, so from
// and to may be the same texture, but scratch must differ from both.
void FocusBlurEffect::BlurHexagonal(RenderTexture* from, RenderTexture* to, int32_t pass, float spread, RenderTexture* scratch)
{
    const float t = texelStep;
    // Offsets are fractions of the texture, so the horizontal step is divided by the aspect ratio
    // to cover the same distance on screen. A spread of 1.75 at 16:9 gives about 0.00342
    // vertically and 0.00192 horizontally.
    const float across = spread / aspectRatio * t;
    SetOffsets(0.0f, spread * t);
    Graphics::BlitPass(from, scratch, blurMaterial, pass);
    SetOffsets(across, 0.0f);
    Graphics::BlitPass(scratch, to, blurMaterial, pass);
    SetOffsets(across, spread * t);
    Graphics::BlitPass(to, scratch, blurMaterial, pass);
    SetOffsets(across, -spread * t);
    Graphics::BlitPass(scratch, to, blurMaterial, pass);
}

// An iteration count of 1 or less gives two passes, 2 gives the four of BlurHexagonal, and 3 or
// more gives six; higher counts add nothing. The first pass writes to scratch, so blurring a
// texture onto itself works.
void FocusBlurEffect::BlurBackground(RenderTexture* from, RenderTexture* to, int32_t iterations, int32_t pass, float spread)
{
    RenderTexture* scratch = Temporary(to->get_width(), to->get_height());
    if (scratch == nullptr)
    {
        // When both are the same texture, the unblurred picture is already in place.
        if (!EngineObject::Equal(from, to))
            Graphics::Blit(from, to); // no room to blur: the unblurred copy stands in
        return;
    }
    const float t = texelStep;
    if (iterations > 1)
    {
        BlurHexagonal(from, to, pass, spread, scratch);
        if (iterations > 2)
        {
            SetOffsets(0.0f, spread * t);
            Graphics::BlitPass(to, scratch, blurMaterial, pass);
            SetOffsets(spread / aspectRatio * t, 0.0f);
            Graphics::BlitPass(scratch, to, blurMaterial, pass);
        }
    }
    else
    {
        SetOffsets(0.0f, spread * t);
        Graphics::BlitPass(from, scratch, blurMaterial, pass);
        SetOffsets(spread / aspectRatio * t, 0.0f);
        Graphics::BlitPass(scratch, to, blurMaterial, pass);
    }
    // FreeTextures walks only the six texture fields, so scratch has to be handed back here.
    m_Frame->Release(scratch);
}

void FocusBlurEffect::BlurForeground(RenderTexture* from, RenderTexture* to, int32_t iterations, int32_t pass, float spread)
{
    // This extra texture and the pass number chosen by the caller are what set the foreground blur
    // apart from the background one.
    SetRoleTexture(blurMaterial, EffectProperties::kHighTapTexture, from);
    BlurBackground(from, to, iterations, pass, spread);
}

// Builds the quads up in target and lays the finished target over finalTarget. Without a living
// material or meshes it returns early and finalTarget stays as it was.
void FocusBlurEffect::DrawBokeh(RenderTexture* bokehInfo, RenderTexture* target, RenderTexture* finalTarget)
{
    if (!EngineObject::IsAlive(bokehMaterial))
        return;
    MeshArray* meshes = QuadBatchMeshes::MeshesFor(target->get_width(), target->get_height());
    if (meshes == nullptr)
        return;
    RenderTexture::set_active(target);
    TavixEngine::GL::Clear(false, true, kClear);
    TavixEngine::GL::PushMatrix();
    TavixEngine::GL::LoadIdentity();
    // Point filtering makes a lookup return a single extracted texel instead of a mix of
    // neighbours; bilinear is restored at the end.
    bokehInfo->set_filterMode(kPointFilter);
    const float ratio = static_cast<float>(bokehInfo->get_width()) / static_cast<float>(bokehInfo->get_height());
    // With default settings and a 480 x 270 bokehInfo this is 2 / 480 + 2.4 * 1.75 * 2 / 512,
    // about 0.0206. The vertical scale, multiplied by the ratio, is about 0.0366.
    const float k = 2.0f / static_cast<float>(bokehInfo->get_width()) + bokehSize * blurReach * bokehBlurBoost * texelStep;
    SetRoleTexture(bokehMaterial, EffectProperties::kBokehSource, bokehInfo);
    SetRoleTexture(bokehMaterial, EffectProperties::kMainTexture, bokehSprite);
    SetRoleVector(bokehMaterial, EffectProperties::kAspectScale, Vector4(k, k * ratio, 0.5f, 0.5f * ratio));
    SetRoleFloat(bokehMaterial, EffectProperties::kIntensity, bokehStrength);
    // Must follow the property calls and precede the meshes, because DrawMeshNow draws with the
    // pass that is active.
    bokehMaterial->SetPass(0);
    for (TavixEngine::Mesh* mesh : *meshes)
    {
        if (EngineObject::IsAlive(mesh))
            Graphics::DrawMeshNow(mesh, TavixEngine::Matrix4x4::Identity());
    }
    TavixEngine::GL::PopMatrix();
    Graphics::BlitPass(target, finalTarget, compositeMaterial, kBokehOverPass);
    bokehInfo->set_filterMode(kBilinearFilter);
}

// Skips null entries, so it also serves a PrepareTextures that failed halfway. The fields keep
// their pointers until the next PrepareTextures and must not be read in between.
void FocusBlurEffect::FreeTextures()
{
    for (RenderTexture* texture : {foregroundTexture, mediumTexture, finalDefocusTexture, lowTexture, bokehSourceA, bokehSourceB})
    {
        if (EngineObject::IsAlive(texture))
            m_Frame->Release(texture);
    }
}

// source doubles as a working texture: the focus pass rewrites it, and the foreground stage
// overwrites it with the background composite. Both plain-copy exits therefore lie before the
// first of these writes.
void FocusBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, compositeMaterial))
        return;
    if (!EngineObject::IsAlive(blurMaterial))
    {
        Graphics::Blit(source, destination);
        return;
    }
    VortanNotNull(source);
    if (targetCamera == nullptr)
        targetCamera = get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
    // Simple mode divides by depth times this value, so the floor keeps a zero setting from making
    // the divisor zero.
    focusSmoothness = std::max(focusSmoothness, kLeastSmoothness);
    // Stored back because PrepareTextures and BokehStageRuns read the field and must agree on
    // whether the bokeh textures exist.
    bokehEnabled = bokehEnabled && bokehAvailable;
    const float boost = bokehEnabled ? bokehBlurBoost : 1.0f;

    TavixEngine::Camera* camera = VortanNotNull(targetCamera);
    const float nearClip = camera->get_nearClipPlane();
    const float farClip = camera->get_farClipPlane();
    float depth = 0.0f;
    // A living target overrides both distance settings. One 25 units ahead with a far clip of 100
    // gives 0.25.
    if (EngineObject::IsAlive(focusTarget))
        depth = camera->WorldToViewportPoint(focusTarget->get_position()).z / farClip;
    else
        depth = FocusDepth01(simpleMode ? focusDistance : advancedFocusDistance);
    currentFocusDepth = depth;
    // A depth of 0.25 with a smoothness of 0.5 gives 0.125, sent to the shader as its reciprocal,
    // 8. Advanced curves are sent unchanged.
    if (simpleMode)
        currentNearCurve = currentFarCurve = depth * focusSmoothness;
    else
    {
        currentNearCurve = advancedNearCurve;
        currentFarCurve = advancedFarCurve;
    }
    const bool blurForeground = blurQuality >= 2 && focusDistance > nearClip + TavixEngine::Mathf::GetEpsilon();
    aspectRatio = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    texelStep = kTexelStep;

    SetRoleFloat(compositeMaterial, EffectProperties::kForegroundExtrude, foregroundExtrude);
    // A focus at the near plane makes the simple curves infinite; the shaders keep their outputs finite.
    SetRoleVector(compositeMaterial, EffectProperties::kCurveParameters, Vector4(simpleMode ? 1.0f / currentNearCurve : currentNearCurve, simpleMode ? 1.0f / currentFarCurve : currentFarCurve,
                                               focusRange / (farClip - nearClip) * 0.5f, currentFocusDepth));
    // This full-size value serves the focus pass; the first Downsample replaces it.
    SetRoleVector(compositeMaterial, EffectProperties::kInverseTargetSize, Vector4(1.0f / static_cast<float>(source->get_width()), 1.0f / static_cast<float>(source->get_height()), 0.0f, 0.0f));

    EffectTemporaries temporaries;
    // Points to a local object, so each exit below resets it to null.
    m_Frame = &temporaries;
    const int32_t divider = MainDivider();
    if (!PrepareTextures(blurForeground, source, divider, LowDivider(divider)))
    {
        FreeTextures();
        m_Frame = nullptr;
        Graphics::Blit(source, destination);
        return;
    }
    EffectTemporaries::ExpectRestore(source);
    Graphics::BlitPass(source, source, compositeMaterial, kFocusPass);
    Downsample(source, mediumTexture);
    BlurBackground(mediumTexture, mediumTexture, 1, kMediumBackgroundBlur, blurReach);

    // Bokeh points are extracted from the medium texture once it is blurred. This branch implies
    // bokehEnabled, so boost is 2 and the default reach of 1.75 becomes 3.5.
    if (BokehStageRuns())
    {
        SetRoleVector(compositeMaterial, EffectProperties::kThreshold, Vector4(bokehContrastThreshold, bokehLuminanceThreshold, kExtractionShare, 0.0f));
        Graphics::BlitPass(mediumTexture, bokehSourceB, compositeMaterial, kBokehExtractPass);
        Graphics::Blit(mediumTexture, lowTexture);
        BlurBackground(lowTexture, lowTexture, blurIterationCount, kLowBackgroundBlur, blurReach * boost);
    }
    else
    {
        Downsample(mediumTexture, lowTexture);
        BlurBackground(lowTexture, lowTexture, blurIterationCount, kLowBackgroundBlur, blurReach);
    }
    SetRoleTexture(blurMaterial, EffectProperties::kLowBackgroundTap, lowTexture);
    SetRoleTexture(blurMaterial, EffectProperties::kMediumTap, mediumTexture);
    // There is no blit source: the inputs are the two textures set just above.
    Graphics::BlitPass(nullptr, finalDefocusTexture, blurMaterial, kCombinePass);
    if (BokehStageRuns())
        DrawBokeh(bokehSourceB, bokehSourceA, finalDefocusTexture);

    SetRoleTexture(compositeMaterial, EffectProperties::kBackgroundDefocus, finalDefocusTexture);
    SetRoleTexture(compositeMaterial, EffectProperties::kMediumTap, mediumTexture);
    // Without a foreground stage this is the last draw and goes to destination; otherwise the
    // composite is kept for the stage below.
    Graphics::BlitPass(source, blurForeground ? foregroundTexture : destination, compositeMaterial, showFocus ? kBackgroundShownPass : kBackgroundPass);

    if (blurForeground)
    {
        // Puts the background composite back into source. The medium, low and final textures can
        // then be reused, as their background content has already been composited.
        Graphics::BlitPass(foregroundTexture, source, compositeMaterial, kForegroundFocusPass);
        Downsample(source, mediumTexture);
        BlurForeground(mediumTexture, mediumTexture, 1, kMediumForegroundBlur, blurReach);
        if (BokehStageRuns())
        {
            // The foreground uses half the contrast threshold, so the default 0.1 becomes 0.05.
            SetRoleVector(compositeMaterial, EffectProperties::kThreshold, Vector4(bokehContrastThreshold * 0.5f, bokehLuminanceThreshold, 0.0f, 0.0f));
            Graphics::BlitPass(mediumTexture, bokehSourceB, compositeMaterial, kBokehExtractPass);
            Graphics::Blit(mediumTexture, lowTexture);
            BlurForeground(lowTexture, lowTexture, blurIterationCount, kLowForegroundBlur, blurReach * boost);
        }
        else
            BlurForeground(mediumTexture, lowTexture, blurIterationCount, kLowForegroundBlur, blurReach);
        Graphics::Blit(lowTexture, finalDefocusTexture);
        SetRoleTexture(compositeMaterial, EffectProperties::kForegroundDefocus, finalDefocusTexture);
        Graphics::BlitPass(source, destination, compositeMaterial, showFocus ? kForegroundShownPass : kForegroundPass);
        // The composite must fill destination first, because this bokeh is laid directly over it.
        if (BokehStageRuns())
            DrawBokeh(bokehSourceB, bokehSourceA, destination);
    }
    // Releasing goes through m_Frame, so the reset has to come afterwards.
    FreeTextures();
    m_Frame = nullptr;
}
