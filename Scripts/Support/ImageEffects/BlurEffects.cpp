/*
 * Runs two full-screen blurs and offers the loop behind the second to other callers. TapBlurEffect
 * shrinks the picture to a quarter of its width and height and repeats a four-tap pass with
 * widening offsets. FastBlurEffect shrinks by a power of two and gives BlurInPairs a callback that
 * widens the material's input before each pair of passes. Both swap between work textures from an
 * EffectTemporaries, show a plain copy when the first one is refused, and stop with the blur so
 * far when a later one is.
 */
#include "Scripts/Support/ImageEffects/BlurEffects.h"

#include <cmath>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using TavixEngine::Vector2;
using EngineObject = TavixEngine::Object;

namespace
{
// The taps are the corners of a square: an o of 1.1 gives (-1.1, -1.1), (-1.1, 1.1), (1.1, 1.1)
// and (1.1, -1.1). Opposite corners cancel out, so a larger o widens the blur without shifting the
// picture.
void MultiTap(RenderTexture* source, RenderTexture* destination, Material* material, float o)
{
    auto* offsets = System::ArrayOf<Vector2>::New(4);
    (*offsets)[0] = Vector2(-o, -o);
    (*offsets)[1] = Vector2(-o, o);
    (*offsets)[2] = Vector2(o, o);
    (*offsets)[3] = Vector2(o, -o);
    Graphics::BlitMultiTap(source, destination, material, offsets);
}

// Both signs go in, so a width of 1.5 is stored as (1.5, -1.5, 0, 0).
void SetBlurParameters(Material* material, float width)
{
    material->SetVectorByName(System::String::New(EffectProperties::kBlurParameters), TavixEngine::Vector4(width, -width, 0.0f, 0.0f));
}
} // namespace

VORTAN_CLASS_BEGIN(Support::TapBlurEffect, Support::kImage, Support::kNamespace, "TapBlurEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Blur/Blur");
    VORTAN_FIELD(iterations, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurReach, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurringShader, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(sharedBlurMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetSharedMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrFamily);
    VORTAN_METHOD(Start, kVortanMethodAttrFamily);
    VORTAN_METHOD(ConePass, kVortanMethodAttrPublic);
    VORTAN_METHOD(QuarterDown, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrFamily);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::FastBlurEffect, Support::kImage, Support::kNamespace, "FastBlurEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Blur/Blur (Optimized)");
    VORTAN_FIELD(downscalePower, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurPasses, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurKind, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurringShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Material* TapBlurEffect::GetSharedMaterial()
{
    // Liveness is tested and not just null, because OnDisable destroys the material but leaves the
    // static pointer as it was. The next caller builds a new one from its own blurringShader, and
    // all instances then share it.
    if (!EngineObject::IsAlive(sharedBlurMaterial))
    {
        sharedBlurMaterial = VortanNew<Material>(blurringShader);
        sharedBlurMaterial->set_hideFlags(TavixEngine::HideFlags::DontSave);
    }
    return sharedBlurMaterial;
}

void TapBlurEffect::OnDisable()
{
    if (EngineObject::IsAlive(sharedBlurMaterial))
        EngineObject::DestroyImmediateNoAssets(sharedBlurMaterial);
}

void TapBlurEffect::Start()
{
    // The order matters: the shader is known to be alive before GetSharedMaterial builds a
    // material from it.
    if (!TavixEngine::SystemInfo::get_supportsImageEffects() || !EngineObject::IsAlive(blurringShader) ||
        !GetSharedMaterial()->get_shader()->get_isSupported())
        set_enabled(false);
}

void TapBlurEffect::ConePass(RenderTexture* source, RenderTexture* destination, int32_t iteration)
{
    // The offset grows with each pass: a blurReach of 0.6 gives 0.5, 1.1 and 1.7. Without
    // kConeCentre the four taps of pass 0 would fall on one point.
    MultiTap(source, destination, GetSharedMaterial(), static_cast<float>(iteration) * blurReach + kConeCentre);
}

void TapBlurEffect::QuarterDown(RenderTexture* source, RenderTexture* destination)
{
    MultiTap(source, destination, GetSharedMaterial(), 1.0f);
}

// Each cone pass takes its target before the previous one is given back, so the pool alternates two.
void TapBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    const int32_t width = VortanNotNull(source)->get_width() / kDownDivisor;
    const int32_t height = source->get_height() / kDownDivisor;
    EffectTemporaries temporaries;
    RenderTexture* buffer = temporaries.Take(width, height, 0);
    if (buffer == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    QuarterDown(source, buffer);
    // The newest finished picture is in buffer at each turn, so with a count of zero or less the
    // quarter-size copy is shown unblurred.
    for (int32_t i = 0; i < iterations; ++i)
    {
        RenderTexture* next = temporaries.Take(width, height, 0);
        if (next == nullptr)
            break; // the blur so far is what is shown
        ConePass(buffer, next, i);
        temporaries.Release(buffer);
        buffer = next;
    }
    Graphics::Blit(buffer, destination);
    temporaries.Release(buffer);
}

bool FastBlurEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    blurMaterial = ValidateShaderMaterial(blurringShader, blurMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void FastBlurEffect::OnDisable()
{
    if (EngineObject::IsAlive(blurMaterial))
        EngineObject::DestroyImmediateNoAssets(blurMaterial);
}

void FastBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, blurMaterial))
        return;
    // The mask keeps the shift within 0 to 31, so 33 counts as 1, and the unsigned 1u below allows
    // a shift of 31 without signed overflow. With downscalePower 2 a width of 1920 becomes 480 and
    // scale is 0.25; a blurWidth of 3 then becomes 0.75, which spans the same part of the picture
    // in the smaller texture.
    const int32_t shift = downscalePower & kShiftMask;
    const float scale = 1.0f / static_cast<float>(1u << shift);
    SetBlurParameters(blurMaterial, blurWidth * scale);
    source->set_filterMode(kBilinear);
    const int32_t width = source->get_width() >> shift;
    const int32_t height = source->get_height() >> shift;
    const int32_t format = source->get_format();
    // Pass 0 does the shrinking, so the pairs follow it: 1 and 2 for blurKind 0, 3 and 4 for other
    // values.
    const int32_t firstPass = blurKind == 0 ? 1 : 3;

    EffectTemporaries temporaries;
    // Pair i adds i to the scaled width: at scale 0.5 and blurWidth 3 the pairs use 1.5, then 2.5.
    // The shrinking pass runs with the value set further up.
    RenderTexture* reduced = BlurInPairs(temporaries, source, width, height, format, blurMaterial, kDownPass, firstPass, blurPasses,
                                         [&](int32_t i) { SetBlurParameters(blurMaterial, blurWidth * scale + static_cast<float>(i)); });
    if (reduced == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::Blit(reduced, destination);
    temporaries.Release(reduced);
}

RenderTexture* Support::BlurInPairs(EffectTemporaries& temporaries, RenderTexture* source, int32_t width, int32_t height, int32_t format,
                                    Material* material, int32_t downPass, int32_t firstPass, int32_t pairs,
                                    const std::function<void(int32_t)>& beforePair)
{
    auto take = [&]() {
        RenderTexture* texture = temporaries.Take(width, height, 0, format);
        if (texture != nullptr)
            texture->set_filterMode(FastBlurEffect::kBilinear);
        return texture;
    };
    RenderTexture* reduced = take();
    if (reduced == nullptr)
        return nullptr;
    Graphics::BlitPass(source, reduced, material, downPass);
    for (int32_t i = 0; i < pairs; ++i)
    {
        // Called once for both directions, so they blur with the same inputs.
        beforePair(i);
        RenderTexture* across = take();
        // The last finished pair, or the shrunk picture if there was none, is still in reduced and
        // is returned.
        if (across == nullptr)
            break;
        Graphics::BlitPass(reduced, across, material, firstPass);
        // Given back before the next take, so no more than two work textures are out at once.
        temporaries.Release(reduced);
        reduced = take();
        if (reduced == nullptr)
            return across; // the first direction is the picture so far
        Graphics::BlitPass(across, reduced, material, firstPass + 1);
        temporaries.Release(across);
    }
    return reduced;
}
