/*
 * Draws the tilt-shift frame in one or two blits. RunsThisFrame first makes sure of the material
 * through EnsureResources; the blur then goes straight to the destination, or into a smaller
 * temporary that a second pass combines with the source. The temporary is released at the end of
 * the frame.
 */
#include "Scripts/Support/ImageEffects/TiltFocusEffect.h"

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::RenderTexture;

VORTAN_CLASS_BEGIN(Support::TiltFocusEffect, Support::kImage, Support::kNamespace, "TiltFocusEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Camera/Tilt Shift (Lens Blur)");
    VORTAN_FIELD(focusMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(sampleQuality, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurZone, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurSizeLimit, kVortanFieldAttrPublic);
    VORTAN_FIELD(downsampleShift, kVortanFieldAttrPublic);
    VORTAN_FIELD(tiltShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(tiltMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool TiltFocusEffect::EnsureResources()
{
    // The true asks for depth, so a passing check also switches on the camera's depth texture.
    return EnsureMaterial(true, tiltShader, tiltMaterial);
}

void TiltFocusEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, tiltMaterial))
        return;
    // A negative limit becomes 0, and so does a NaN, since its comparison is false.
    SetRoleFloat(tiltMaterial, EffectProperties::kBlurSize, blurSizeLimit > 0.0f ? blurSizeLimit : 0.0f);
    SetRoleFloat(tiltMaterial, EffectProperties::kBlurArea, blurZone);
    VortanNotNull(source)->set_filterMode(kBilinearFilter);

    EffectTemporaries temporaries;
    RenderTexture* target = destination;
    // Shifting an int by 32 or more is undefined in C++, hence the mask: 33 acts as 1. The tests
    // below use the unmasked value, so 32 still takes the two-pass route, at full size.
    const int32_t shift = downsampleShift & kShiftMask;
    if (downsampleShift > 0)
    {
        // A shift of 1 turns 1920 by 1080 into 960 by 540.
        target = temporaries.Take(source->get_width() >> shift, source->get_height() >> shift, 0, source->get_format());
        if (target == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
        target->set_filterMode(kBilinearFilter);
    }
    // Quality 1 gives pass 2, or 3 with a nonzero focus mode. Qualities 0 to 2 fill passes 0 to 5,
    // just below the composite pass at 6.
    Graphics::BlitPass(source, target, tiltMaterial, BlurPass());
    if (downsampleShift > 0)
    {
        SetRoleTexture(tiltMaterial, EffectProperties::kBlurredTexture, target);
        Graphics::BlitPass(source, destination, tiltMaterial, kCompositePass);
    }
    // Without downsampling the target is the caller's destination, which must not be released
    // here.
    if (!TavixEngine::Object::Equal(target, destination))
        temporaries.Release(target);
}
