/*
 * Draws four full-screen picture effects and registers each class by name with its fields and
 * methods. Three of them draw with an inherited effect material, and the accumulation blur among
 * these goes through a texture that it keeps from frame to frame. The overlay builds a material of
 * its own in EnsureResources and draws only when RunsThisFrame agrees. Shader inputs are loaded
 * from the fields on every frame drawn, just before the blit that needs them, so a changed field
 * shows in the next picture.
 */
#include "Scripts/Support/ImageEffects/ColorEffects.h"

#include <algorithm>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using EngineObject = TavixEngine::Object;

namespace
{
System::String* Property(const char* name)
{
    return System::String::New(name);
}
} // namespace

// The visibility given in these tables is separate from C++ access: OnRenderImage is public in
// each class but registered as private, and so are accumulation and overlayMaterial.
VORTAN_CLASS_BEGIN(Support::GrayRampEffect, Support::kImage, Support::kNamespace, "GrayRampEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Grayscale");
    VORTAN_FIELD(toneRamp, kVortanFieldAttrPublic);
    VORTAN_FIELD(rampShift, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::SepiaFilterEffect, Support::kImage, Support::kNamespace, "SepiaFilterEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Sepia Tone");
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::AccumulationBlurEffect, Support::kImage, Support::kNamespace, "AccumulationBlurEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Blur/Motion Blur (Color Accumulation)");
    VORTAN_FIELD(trailAmount, kVortanFieldAttrPublic);
    VORTAN_FIELD(additionalBlur, kVortanFieldAttrPublic);
    VORTAN_FIELD(accumulation, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::TextureOverlayEffect, Support::kImage, Support::kNamespace, "TextureOverlayEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Other/Screen Overlay");
    VORTAN_FIELD(compositeMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(overlayIntensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(overlayTexture, kVortanFieldAttrPublic);
    VORTAN_FIELD(overlayPassShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(overlayMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void GrayRampEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    Material* material = GetEffectMaterial();
    material->SetTextureByName(Property(EffectProperties::kRampTexture), toneRamp);
    material->SetFloatByName(Property(EffectProperties::kRampOffset), rampShift);
    Graphics::BlitAllPasses(source, destination, material);
}

void SepiaFilterEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    Graphics::BlitAllPasses(source, destination, GetEffectMaterial());
}

// Without render textures there can be no accumulation buffer, so the effect switches itself off
// and returns before the base class start-up runs.
void AccumulationBlurEffect::Start()
{
    if (!TavixEngine::SystemInfo::get_supportsRenderTextures())
    {
        set_enabled(false);
        return;
    }
    SimpleEffectBase::Start();
}

// The pointer is not cleared after the buffer is destroyed. Every later use therefore has to go
// through IsAlive, as OnRenderImage does, and the next frame drawn after enabling builds a fresh
// buffer.
void AccumulationBlurEffect::OnDisable()
{
    SimpleEffectBase::OnDisable();
    if (EngineObject::IsAlive(accumulation))
        EngineObject::DestroyImmediateNoAssets(accumulation);
}

// A new size rebuilds the buffer from the current frame; the kept share is clamped every frame.
void AccumulationBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    const int32_t width = VortanNotNull(source)->get_width();
    const int32_t height = source->get_height();
    if (!EngineObject::IsAlive(accumulation) || accumulation->get_width() != width || accumulation->get_height() != height)
    {
        // This block is also entered when there is no buffer yet, so the old one is tested again
        // before it is destroyed.
        if (EngineObject::IsAlive(accumulation))
            EngineObject::DestroyImmediateNoAssets(accumulation);
        accumulation = VortanNew<RenderTexture>(width, height, 0, kBufferFormat);
        accumulation->set_hideFlags(TavixEngine::HideFlags::HideAndDontSave);
        // Seeding the new buffer with the current frame gives the blend below a real picture to
        // start from instead of undefined contents.
        Graphics::Blit(source, accumulation);
    }
    if (additionalBlur)
    {
        EffectTemporaries temporaries;
        // A 1920x1080 frame goes down to 480x270 and back up, which softens the remembered picture
        // before the new frame is added. If no temporary can be had, only this softening is left
        // out.
        RenderTexture* small = temporaries.Take(width / kBlurDivisor, height / kBlurDivisor, 0);
        if (small != nullptr)
        {
            // The buffer is about to be drawn into without being cleared, and this call announces
            // that its old contents are kept on purpose.
            accumulation->MarkRestoreExpected();
            Graphics::Blit(accumulation, small);
            Graphics::Blit(small, accumulation);
            temporaries.Release(small);
        }
    }
    // The clamped value is written back to the field, so a setting of 1 reads as 0.92 afterwards.
    trailAmount = std::clamp(trailAmount, 0.0f, kMaxTrail);
    Material* material = GetEffectMaterial();
    material->SetMainTexture(accumulation);
    // The shader gets the share of the new frame, not of the trail: the default trail of 0.8 gives
    // 0.2, and the largest trail gives 0.08.
    material->SetFloatByName(Property(EffectProperties::kNewFrameShare), 1.0f - trailAmount);
    accumulation->MarkRestoreExpected();
    // The source is drawn into the buffer first and the buffer is then copied out, so the picture
    // shown and the one remembered for the next frame are the same.
    Graphics::BlitAllPasses(source, accumulation, material);
    Graphics::Blit(accumulation, destination);
}

bool TextureOverlayEffect::EnsureResources()
{
    // The result is read from `supported` only after both the device check and the material check
    // have run.
    VerifyDeviceSupport(false);
    overlayMaterial = ValidateShaderMaterial(overlayPassShader, overlayMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void TextureOverlayEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The material is used below with no further test, so this guard has to stay ahead of the
    // property calls.
    if (!RunsThisFrame(source, destination, overlayMaterial))
        return;
    overlayMaterial->SetVectorByName(Property(EffectProperties::kUvTransform), TavixEngine::Vector4(1.0f, 0.0f, 0.0f, 1.0f));
    overlayMaterial->SetFloatByName(Property(EffectProperties::kIntensity), overlayIntensity);
    overlayMaterial->SetTextureByName(Property(EffectProperties::kOverlayTexture), overlayTexture);
    // The mode is used directly as the pass number, so its values must follow the order of passes
    // in the overlay shader.
    Graphics::BlitPass(source, destination, overlayMaterial, compositeMode);
}
