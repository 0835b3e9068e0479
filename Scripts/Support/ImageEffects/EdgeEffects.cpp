/*
 * Two depth-based effects that prepare their materials in EnsureResources and draw in
 * OnRenderImage once RunsThisFrame agrees. The outline is a single blit whose pass is the
 * detection mode, and it asks the camera for the depth texture this mode needs. The crease shading
 * is a chain: depth is copied to a full-size temporary, shrunk to half size, blurred in
 * alternating directions, and both versions go to a final material that writes the destination. An
 * EffectTemporaries helper owns the textures of that chain, so an early return gives them back
 * too.
 */
#include "Scripts/Support/ImageEffects/EdgeEffects.h"

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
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

VORTAN_CLASS_BEGIN(Support::EdgeOutlineEffect, Support::kImage, Support::kNamespace, "EdgeOutlineEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Edge Detection/Edge Detection");
    VORTAN_FIELD(detectMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthSensitivity, kVortanFieldAttrPublic);
    VORTAN_FIELD(normalSensitivity, kVortanFieldAttrPublic);
    VORTAN_FIELD(luminanceThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(edgeExponent, kVortanFieldAttrPublic);
    VORTAN_FIELD(sampleDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(edgeOnlyAmount, kVortanFieldAttrPublic);
    VORTAN_FIELD(backgroundColor, kVortanFieldAttrPublic);
    VORTAN_FIELD(edgeShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(edgeMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousMode, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ApplyCameraFlag, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::CreaseShadingEffect, Support::kImage, Support::kNamespace, "CreaseShadingEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Edge Detection/Crease Shading");
    VORTAN_FIELD(intensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(softness, kVortanFieldAttrPublic);
    VORTAN_FIELD(spread, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurringShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(depthCopyShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthFetchMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(creaseCompositeShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(creaseApplyMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool EdgeOutlineEffect::EnsureResources()
{
    VerifyDeviceSupport(true);
    edgeMaterial = ValidateShaderMaterial(edgeShader, edgeMaterial);
    // A mode changed while running needs its depth texture requested again. Going from 3 to 1 asks
    // for depth and normals once; the next call finds both values equal and does nothing.
    if (detectMode != previousMode)
        ApplyCameraFlag();
    previousMode = detectMode;
    if (!supported)
        WarnDisabled();
    return supported;
}

void EdgeOutlineEffect::Start()
{
    // Keeps a component set up with a mode other than the default 3 from being taken for a change
    // in the next EnsureResources.
    previousMode = detectMode;
}

void EdgeOutlineEffect::ApplyCameraFlag()
{
    // Modes 0 and 1 ask for depth with normals, 2 and 3 for depth alone. Any other value, such as
    // 4 or -1, asks for nothing.
    if (detectMode >= 0 && detectMode <= kLastNormalsMode)
        AddCameraDepthMode(static_cast<int32_t>(TavixEngine::DepthTextureMode::DepthNormals));
    else if (detectMode > kLastNormalsMode && detectMode <= kLastDepthMode)
        AddCameraDepthMode(static_cast<int32_t>(TavixEngine::DepthTextureMode::Depth));
}

void EdgeOutlineEffect::OnEnable()
{
    ScreenEffectBase::OnEnable();
    // Needed here as well, because EnsureResources asks only when the mode has changed, and
    // enabling leaves it as it was.
    ApplyCameraFlag();
}

void EdgeOutlineEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, edgeMaterial))
        return;
    // The normal sensitivity fills both the second and the fourth component; the third is a
    // constant 1.
    edgeMaterial->SetVectorByName(PropertyText(EffectProperties::kSensitivity),
                                  Vector4(depthSensitivity, normalSensitivity, 1.0f, normalSensitivity));
    edgeMaterial->SetFloatByName(PropertyText(EffectProperties::kBackgroundFade), edgeOnlyAmount);
    edgeMaterial->SetFloatByName(PropertyText(EffectProperties::kSampleDistance), sampleDistance);
    edgeMaterial->SetVectorByName(PropertyText(EffectProperties::kBackgroundColour),
                                  Vector4(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a));
    edgeMaterial->SetFloatByName(PropertyText(EffectProperties::kEdgeExponent), edgeExponent);
    edgeMaterial->SetFloatByName(PropertyText(EffectProperties::kEdgeThreshold), luminanceThreshold);
    // The mode is also the pass index, so the order of the shader's passes and the ranges in
    // ApplyCameraFlag have to change together.
    Graphics::BlitPass(source, destination, edgeMaterial, detectMode);
}

bool CreaseShadingEffect::EnsureResources()
{
    VerifyDeviceSupport(true);
    // Each material is handed in and stored back in the same field, so a later call starts from
    // the one already held.
    blurMaterial = ValidateShaderMaterial(blurringShader, blurMaterial);
    depthFetchMaterial = ValidateShaderMaterial(depthCopyShader, depthFetchMaterial);
    creaseApplyMaterial = ValidateShaderMaterial(creaseCompositeShader, creaseApplyMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void CreaseShadingEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // This covers the final material alone; the other two are tested further down, before their
    // first use.
    if (!RunsThisFrame(source, destination, creaseApplyMaterial))
        return;
    const int32_t width = VortanNotNull(source)->get_width();
    const int32_t height = source->get_height();
    // Converted before dividing: 1920 by 1080 gives 1.778, where integer division would give 1.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    EffectTemporaries temporaries;
    RenderTexture* full = temporaries.Take(width, height, 0);
    // Not requested when the full-size one failed, so testing blurred below covers both. Odd sizes
    // round down: 1921 becomes 960.
    RenderTexture* blurred = full != nullptr ? temporaries.Take(width / kHalf, height / kHalf, 0) : nullptr;
    if (blurred == nullptr || !EngineObject::IsAlive(blurMaterial) || !EngineObject::IsAlive(depthFetchMaterial))
    {
        // The picture passes through unshaded. Whatever was already lent goes back when
        // temporaries leaves scope.
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::BlitAllPasses(source, full, depthFetchMaterial);
    Graphics::Blit(full, blurred);

    auto* offsets = PropertyText(EffectProperties::kLegacyBlurOffsets);
    // One round blurs vertically into across, then horizontally into a new blurred. The old
    // blurred is released before the next is taken, so at most two half-size textures are lent at
    // a time. A softness of 0 or less skips the loop and leaves the plain half-size copy to be
    // compared.
    for (int32_t i = 0; i < softness; ++i)
    {
        RenderTexture* across = temporaries.Take(width / kHalf, height / kHalf, 0);
        if (across == nullptr)
            break; // the blur so far is what is compared
        blurMaterial->SetVectorByName(offsets, Vector4(0.0f, spread * kSpreadUnit, 0.0f, 0.0f));
        Graphics::BlitAllPasses(blurred, across, blurMaterial);
        temporaries.Release(blurred);
        blurred = temporaries.Take(width / kHalf, height / kHalf, 0);
        if (blurred == nullptr)
        {
            // The vertical half of this round is kept as the result. It is still lent, so the
            // release at the end covers it.
            blurred = across;
            break;
        }
        // Dividing by the aspect makes the step equal in pixels both ways: at 1920 by 1080 and
        // spread 1, 1/512 of the height and 0.0011 of the width are each about 2.1 pixels.
        blurMaterial->SetVectorByName(offsets, Vector4(spread * kSpreadUnit / aspect, 0.0f, 0.0f, 0.0f));
        Graphics::BlitAllPasses(across, blurred, blurMaterial);
        temporaries.Release(across);
    }
    creaseApplyMaterial->SetTextureByName(PropertyText(EffectProperties::kFullDepth), full);
    creaseApplyMaterial->SetTextureByName(PropertyText(EffectProperties::kBlurredDepth), blurred);
    creaseApplyMaterial->SetFloatByName(PropertyText(EffectProperties::kIntensity), intensity);
    Graphics::BlitAllPasses(source, destination, creaseApplyMaterial);
    // Released after the last blit, which still reads both through the material.
    temporaries.Release(full);
    temporaries.Release(blurred);
}
