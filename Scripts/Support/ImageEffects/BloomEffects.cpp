/*
 * Adds a glow around bright areas of the picture, with three effects of different cost. Each
 * OnRenderImage shrinks the source, cuts or weighs it by a threshold, blurs the result and
 * composites it with the source; BloomEffect and BloomFlaresEffect can also draw lens ghosts and
 * streaks into the glow first. The steps pass their picture on in a few small work textures that
 * change roles, so the order of blits and releases decides what each texture holds. Parameters
 * travel through shared materials and must be set right before the blit that reads them. When a
 * material or work texture is missing, the frame becomes a plain copy.
 */
#include "Scripts/Support/ImageEffects/BloomEffects.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/BlurEffects.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Color;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

namespace
{
// Kept as int32_t because get_format() is compared with it and EffectTemporaries::Take receives it
// in that form.
constexpr int32_t kHdrFormat = static_cast<int32_t>(TavixEngine::RenderTextureFormat::ARGBHalf);
constexpr int32_t kLdrFormat = static_cast<int32_t>(TavixEngine::RenderTextureFormat::Default);
// Any hdrMode other than 0 and this one switches HDR off, whatever the source and camera say.
constexpr int32_t kHdrOn = 1;

void SetVector(Material* material, const char* name, Vector4 value)
{
    material->SetVectorByName(PropertyText(name), value);
}

void SetFloat(Material* material, const char* name, float value)
{
    material->SetFloatByName(PropertyText(name), value);
}

void SetTexture(Material* material, const char* name, TavixEngine::Texture* texture)
{
    material->SetTextureByName(PropertyText(name), texture);
}

// An empty shader field disables the effect but leaves `supported` true: the frame must see every material.
bool AllAlive(std::initializer_list<Material*> materials)
{
    return std::all_of(materials.begin(), materials.end(), [](Material* m) { return EngineObject::IsAlive(m); });
}

// Colour only: the work textures have no depth.
void ClearToBlack(RenderTexture* texture)
{
    // GL::Clear works on the active render target, so the texture has to be made active first. It
    // is still the active one on return.
    RenderTexture::set_active(texture);
    TavixEngine::GL::Clear(false, true, Color::Black());
}

// Mode 0 asks the picture (half floats) and the camera; 1 forces it on; the device has the last word.
bool DecideHdr(ScreenEffectBase* effect, int32_t hdrMode, RenderTexture* source)
{
    bool on = false;
    if (hdrMode == 0)
    {
        auto* camera = effect->get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
        // The liveness test must stand before get_hdr(), since the object may have no camera; &&
        // then stops there and HDR stays off.
        on = source->get_format() == kHdrFormat && EngineObject::IsAlive(camera) && camera->get_hdr();
    }
    else
        on = hdrMode == kHdrOn;
    return on && effect->hdrTexturesSupported;
}

// The four ghost tints, each times the flare strength on all channels.
void SetFlareTints(Material* material, const std::array<Color, 4>& tints, float flareIntensity)
{
    // The names pair with the tints by position, so callers must pass the tints in the order A, B,
    // C, D.
    static constexpr const char* kNames[] = {EffectProperties::kFlareColourA, EffectProperties::kFlareColourB,
                                             EffectProperties::kFlareColourC, EffectProperties::kFlareColourD};
    for (size_t i = 0; i < tints.size(); ++i)
        SetVector(material, kNames[i], Color::ToVector4(Color::MultiplyScalar(tints[i], flareIntensity)));
}

// The streak tint: the first tint weighed by its alpha and the flare strength.
Vector4 StreakTint(const Color& tint, float flareIntensity)
{
    // With a tint alpha of 0.5 and a flare strength of 2 the factor is 1 and the tint is
    // unchanged; an alpha of 0 makes it black, whatever the strength.
    return Color::ToVector4(Color::MultiplyScalar(tint, tint.a * flareIntensity));
}
} // namespace

VORTAN_CLASS_BEGIN(Support::BloomEffect, Support::kImage, Support::kNamespace, "BloomEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Bloom and Glow/Bloom");
    VORTAN_FIELD(blendPass, kVortanFieldAttrPublic);
    VORTAN_FIELD(hdrMode, kVortanFieldAttrPublic);
    // Not a setting: OnRenderImage decides it anew for each frame it draws from hdrMode, the
    // source, the camera and the device.
    VORTAN_FIELD(useHdr, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blurReach, kVortanFieldAttrPublic);
    VORTAN_FIELD(quality, kVortanFieldAttrPublic);
    VORTAN_FIELD(intensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(threshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(thresholdColor, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurPasses, kVortanFieldAttrPublic);
    VORTAN_FIELD(streakBlurIterations, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareAngle, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareStyle, kVortanFieldAttrPublic);
    VORTAN_FIELD(streakWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareIntensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(streakSaturation, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintA, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintB, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintC, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintD, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blendShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(blendMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blurringShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(brightShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(brightMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddFlaresTo, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TintFlares, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CutFlaresAbove, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CutAboveColor, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ApplyFlareMask, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::BloomFlaresEffect, Support::kImage, Support::kNamespace, "BloomFlaresEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Bloom and Glow/BloomAndFlares (Deprecated)");
    VORTAN_FIELD(blendPass, kVortanFieldAttrPublic);
    VORTAN_FIELD(hdrMode, kVortanFieldAttrPublic);
    // CutBright reads this field, so OnRenderImage has to decide it before the first bright cut.
    VORTAN_FIELD(useHdr, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blurReach, kVortanFieldAttrPublic);
    VORTAN_FIELD(sourceAlphaMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(intensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(threshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurPasses, kVortanFieldAttrPublic);
    VORTAN_FIELD(flaresEnabled, kVortanFieldAttrPublic);
    VORTAN_FIELD(streakBlurIterations, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareStyle, kVortanFieldAttrPublic);
    VORTAN_FIELD(streakWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareIntensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintA, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintB, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintC, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareTintD, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(flareMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(maskShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(maskMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blurringShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(addShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(addMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blendShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(blendMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(streakShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(streakMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(brightShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(brightMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddGlowTo, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TintGhosts, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CutBright, kVortanMethodAttrPrivate);
    VORTAN_METHOD(MaskEdges, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::FastBloomEffect, Support::kImage, Support::kNamespace, "FastBloomEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Bloom and Glow/Bloom (Optimized)");
    VORTAN_FIELD(threshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(intensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurWidth, kVortanFieldAttrPublic);
    VORTAN_FIELD(resolution, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurPasses, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurKind, kVortanFieldAttrPublic);
    VORTAN_FIELD(quickBloomShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(fastBloomMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- BloomEffect ---

bool BloomEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    blendMaterial = ValidateShaderMaterial(blendShader, blendMaterial);
    flareMaterial = ValidateShaderMaterial(flareShader, flareMaterial);
    blurMaterial = ValidateShaderMaterial(blurringShader, blurMaterial);
    brightMaterial = ValidateShaderMaterial(brightShader, brightMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void BloomEffect::AddFlaresTo(float amount, RenderTexture* from, RenderTexture* to)
{
    // This is the same property that scales the final composite, so OnRenderImage must set it to
    // `intensity` again after the flares are done.
    SetFloat(blendMaterial, EffectProperties::kIntensity, amount);
    EffectTemporaries::ExpectRestore(to);
    Graphics::BlitPass(from, to, blendMaterial, kAddPass);
}

void BloomEffect::TintFlares(RenderTexture* from, RenderTexture* to)
{
    SetFlareTints(flareMaterial, {flareTintA, flareTintB, flareTintC, flareTintD}, flareIntensity);
    // The ghosts are drawn onto what `to` already holds, the glow for pure ghosts or the streaks
    // for the combined style. ExpectRestore announces that this content is wanted.
    EffectTemporaries::ExpectRestore(to);
    Graphics::BlitAllPasses(from, to, flareMaterial);
}

void BloomEffect::CutFlaresAbove(RenderTexture* from, RenderTexture* to, float level)
{
    // One level for all channels, unlike CutAboveColor, which weighs them separately. Both write
    // the same property of brightMaterial, so neither may rely on a value set earlier.
    SetVector(brightMaterial, EffectProperties::kThreshold, Vector4(level, level, level, level));
    Graphics::BlitPass(from, to, brightMaterial, kCutLevelPass);
}

void BloomEffect::CutAboveColor(RenderTexture* from, RenderTexture* to, Color weighted)
{
    // With a threshold of 0.5 and a colour of (1, 0.5, 0) the channels are cut at 0.5, 0.25 and 0.
    SetVector(brightMaterial, EffectProperties::kThreshold, Color::ToVector4(weighted));
    Graphics::BlitPass(from, to, brightMaterial, kCutColourPass);
}

// Leaves the flares in `to`, masked if a mask texture is assigned. Without one, equal arguments
// need no work and different ones are copied, so the caller can go on with `to` in either case.
void BloomEffect::ApplyFlareMask(RenderTexture* from, RenderTexture* to)
{
    if (EngineObject::IsAlive(flareMask))
    {
        // The composite reads its source picture from this same slot, which is why OnRenderImage
        // binds the source only after the flares.
        SetTexture(blendMaterial, EffectProperties::kSecondTexture, flareMask);
        EffectTemporaries::ExpectRestore(to);
        // A texture cannot be sampled while it is the target, so the in-place pass gets no source
        // and works on the content that ExpectRestore has just announced.
        if (from == to)
            Graphics::BlitPass(nullptr, to, blendMaterial, kMaskInPlacePass);
        else
            Graphics::BlitPass(from, to, blendMaterial, kMaskPass);
        return;
    }
    if (from == to)
        return;
    ClearToBlack(to);
    Graphics::Blit(from, to);
}

void BloomEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, brightMaterial))
        return;
    // RunsThisFrame was given only brightMaterial, so the other three materials are checked here
    // before the first blit uses them.
    if (!AllAlive({blendMaterial, flareMaterial, blurMaterial}))
        return Graphics::Blit(source, destination);
    useHdr = DecideHdr(this, hdrMode, source);
    // HDR replaces the chosen blend pass with its own composite, so `blendPass` has an effect only
    // in LDR.
    const int32_t finalPass = useHdr ? kHdrCompositePass : blendPass;
    const int32_t format = useHdr ? kHdrFormat : kLdrFormat;
    const int32_t width = source->get_width();
    const int32_t height = source->get_height();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Whole-number division: 1920 by 1080 gives 480 by 270, while a picture 3 texels wide gives a
    // width of 0.
    const int32_t quarterWidth = width / 4;
    const int32_t quarterHeight = height / 4;
    const bool highQuality = quality > 0;

    // The early returns below release nothing by hand; textures still taken at that point are left
    // to this object.
    EffectTemporaries temporaries;
    // A texture the pool cannot give (a picture too small for a quarter) ends the frame as a copy.
    bool failed = false;
    auto take = [&](int32_t w, int32_t h) {
        // A failure sticks: later calls return null without asking the pool. Several textures can
        // therefore be taken in a row and checked once, as with q and half.
        RenderTexture* texture = failed ? nullptr : temporaries.Take(w, h, 0, format);
        failed = failed || texture == nullptr;
        return texture;
    };
    auto quarter = [&]() { return take(quarterWidth, quarterHeight); };
    auto passThrough = [&]() { Graphics::Blit(source, destination); };

    RenderTexture* q = quarter();
    RenderTexture* half = take(width / 2, height / 2);
    if (failed)
        return passThrough();
    // High quality filters every shrinking step and goes through an extra quarter texture, while
    // the other path starts with a plain blit. Both leave the shrunken picture in q.
    if (highQuality)
    {
        Graphics::BlitPass(source, half, blendMaterial, kDownSamplePass);
        RenderTexture* step = quarter();
        if (failed)
            return passThrough();
        Graphics::BlitPass(half, step, blendMaterial, kDownSamplePass);
        Graphics::BlitPass(step, q, blendMaterial, kQuarterCopyPass);
        temporaries.Release(step);
    }
    else
    {
        Graphics::Blit(source, half);
        Graphics::BlitPass(half, q, blendMaterial, kQuarterCopyPass);
    }
    temporaries.Release(half);

    RenderTexture* glow = quarter();
    if (failed)
        return passThrough();
    // From here on the glow lives in its own texture, so q is free to collect blur results or to
    // serve as scratch space.
    CutAboveColor(q, glow, Color::MultiplyScalar(thresholdColor, threshold));

    // The clamped value is written back to the field, so a setting out of range is changed for
    // good by the first frame that gets here.
    blurPasses = std::clamp(blurPasses, kMinBlurPasses, kMaxBlurPasses);
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        // Each round reaches further than the last: blurReach in round 0, (1 + kStepGrowth) times
        // that in round 1, (1 + 2 * kStepGrowth) times in round 2.
        const float reach = (1.0f + kStepGrowth * static_cast<float>(i)) * blurReach;
        RenderTexture* across = quarter();
        if (failed)
            return passThrough();
        SetVector(blurMaterial, EffectProperties::kBlurOffsets, Vector4(0.0f, reach * kUnit, 0.0f, 0.0f));
        Graphics::BlitPass(glow, across, blurMaterial, kBlurPass);
        // Giving the texture back before taking the next one keeps the number in use small. `glow`
        // points to a new texture after this, so a pointer saved before the loop would be stale.
        temporaries.Release(glow);
        glow = quarter();
        if (failed)
            return passThrough();
        // Offsets are fractions of the texture size, so the horizontal one is divided by the
        // aspect to cover the same distance on screen. At 1920 by 1080 the aspect is about 1.78
        // and the horizontal offset about 0.56 of the vertical one.
        SetVector(blurMaterial, EffectProperties::kBlurOffsets, Vector4(reach / aspect * kUnit, 0.0f, 0.0f, 0.0f));
        Graphics::BlitPass(across, glow, blurMaterial, kBlurPass);
        temporaries.Release(across);
        if (!highQuality)
            continue;
        // Round 0 replaces the shrunken picture in q with the first blur, and later rounds are
        // drawn onto it. High quality thus gathers all rounds in q, where the other path keeps
        // just the last one, in glow.
        if (i == 0)
        {
            ClearToBlack(q);
            Graphics::Blit(glow, q);
        }
        else
        {
            EffectTemporaries::ExpectRestore(q);
            Graphics::BlitPass(glow, q, blendMaterial, kAccumulatePass);
        }
    }
    if (highQuality)
    {
        // Brings the gathered rounds back into glow, which the flare and composite steps read.
        // This relies on at least one blur round having run, since q would otherwise still hold
        // the shrunken picture.
        ClearToBlack(glow);
        Graphics::BlitPass(q, glow, blendMaterial, kQuarterCopyPass);
    }

    // At zero flare strength the whole step is skipped, along with the extra texture it needs.
    if (flareIntensity > TavixEngine::Mathf::GetEpsilon())
    {
        RenderTexture* rest = quarter();
        if (failed)
            return passThrough();
        if (flareStyle == kGhostStyle)
        {
            // Ghosts come from the brightest parts of the finished glow, so this has to follow the
            // blur and the gathering step.
            CutFlaresAbove(glow, rest, flareThreshold);
            if (highQuality)
            {
                // Dividing by q's size turns a distance in texels into a fraction of the texture.
                // The two blits go from rest to q and back, so the result is in rest again; what q
                // held is no longer needed, as glow already has it.
                SetVector(blurMaterial, EffectProperties::kBlurOffsets,
                          Vector4(0.0f, kGhostBlurTexels / static_cast<float>(q->get_height()), 0.0f, 0.0f));
                ClearToBlack(q);
                Graphics::BlitPass(rest, q, blurMaterial, kBlurPass);
                SetVector(blurMaterial, EffectProperties::kBlurOffsets,
                          Vector4(kGhostBlurTexels / static_cast<float>(q->get_width()), 0.0f, 0.0f, 0.0f));
                ClearToBlack(rest);
                Graphics::BlitPass(q, rest, blurMaterial, kBlurPass);
            }
            ApplyFlareMask(rest, rest);
            // Draws onto the glow instead of replacing it, so the composite below shows ghosts and
            // glow together.
            TintFlares(rest, glow);
        }
        else
            Streaks(q, glow, rest, aspect);
        temporaries.Release(rest);
    }

    // These two lines must stay after the flares: AddFlaresTo leaves 1 in the intensity property,
    // and ApplyFlareMask may leave the mask in the second texture slot.
    SetFloat(blendMaterial, EffectProperties::kIntensity, intensity);
    SetTexture(blendMaterial, EffectProperties::kSecondTexture, source);
    if (!highQuality)
        Graphics::BlitPass(glow, destination, blendMaterial, finalPass);
    else
    {
        // High quality enlarges the glow to half size first, so the final pass samples a finer
        // texture than the quarter-size one.
        RenderTexture* up = take(width / 2, height / 2);
        if (failed)
            return passThrough();
        Graphics::Blit(glow, up);
        Graphics::BlitPass(up, destination, blendMaterial, finalPass);
        temporaries.Release(up);
    }
    temporaries.Release(q);
    temporaries.Release(glow);
}

// The streaks start from the blurred glow, as the ghosts do: the rest texture holds nothing of this frame.
void BloomEffect::Streaks(RenderTexture* q, RenderTexture* glow, RenderTexture* rest, float aspect)
{
    // The cosine and sine give the streak direction: an angle of 0 yields (1, 0), horizontal
    // streaks. Every later offset in this method is a multiple of this pair, so all steps run
    // along the same line.
    const float c = TavixEngine::Mathf::Cos(flareAngle);
    const float sn = TavixEngine::Mathf::Sin(flareAngle);
    SetVector(blurMaterial, EffectProperties::kBlurOffsets, Vector4(c, sn, 0.0f, 0.0f));
    SetVector(blurMaterial, EffectProperties::kThreshold, Vector4(flareThreshold, 1.0f, 0.0f, 0.0f));
    SetVector(blurMaterial, EffectProperties::kTintColour, StreakTint(flareTintA, flareIntensity));
    SetFloat(blurMaterial, EffectProperties::kSaturation, streakSaturation);
    // q and rest take turns as source and target. Each is declared discarded just before it is
    // fully redrawn; glow is not, because the streaks are added to it at the end.
    EffectTemporaries::Discard(q);
    Graphics::BlitPass(glow, q, blurMaterial, kStreakStartPass);

    const float length = streakWidth / aspect * kUnit;
    EffectTemporaries::Discard(rest);
    Graphics::BlitPass(q, rest, blurMaterial, kStreakSaturatePass);
    SetVector(blurMaterial, EffectProperties::kBlurOffsets, Vector4(c * length, sn * length, 0.0f, 0.0f));
    // Three stretches at 1, 2 and 4 times the width, going rest to q, q to rest, rest to q. The
    // odd number is what leaves the streaks in q, where the blur loop expects them; one more
    // stretch would need the roles below swapped.
    SetFloat(blurMaterial, EffectProperties::kStretchWidth, streakWidth);
    EffectTemporaries::Discard(q);
    Graphics::BlitPass(rest, q, blurMaterial, kStreakStretchPass);
    SetFloat(blurMaterial, EffectProperties::kStretchWidth, 2.0f * streakWidth);
    EffectTemporaries::Discard(rest);
    Graphics::BlitPass(q, rest, blurMaterial, kStreakStretchPass);
    SetFloat(blurMaterial, EffectProperties::kStretchWidth, 4.0f * streakWidth);
    EffectTemporaries::Discard(q);
    Graphics::BlitPass(rest, q, blurMaterial, kStreakStretchPass);

    const float reach = 2.0f * streakWidth / aspect * kUnit;
    // Each round blurs along the streak twice, from q to rest and back, so the result is in q
    // after any number of rounds, including none.
    for (int32_t i = 0; i < streakBlurIterations; ++i)
    {
        SetVector(blurMaterial, EffectProperties::kBlurOffsets, Vector4(c * reach, sn * reach, 0.0f, 0.0f));
        EffectTemporaries::Discard(rest);
        Graphics::BlitPass(q, rest, blurMaterial, kBlurPass);
        SetVector(blurMaterial, EffectProperties::kBlurOffsets, Vector4(c * reach, sn * reach, 0.0f, 0.0f));
        EffectTemporaries::Discard(q);
        Graphics::BlitPass(rest, q, blurMaterial, kBlurPass);
    }
    // Every style but the pure streak also gets ghosts. They are made from a masked copy in rest
    // and tinted onto the streaks, which stay in q.
    if (flareStyle != kStreakStyle)
    {
        ApplyFlareMask(q, rest);
        TintFlares(rest, q);
    }
    // The amount is 1 because the flare strength is already part of the streak tint and of the
    // ghost tints; passing it here would apply it twice.
    AddFlaresTo(1.0f, q, glow);
}

// --- BloomFlaresEffect ---

bool BloomFlaresEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    blendMaterial = ValidateShaderMaterial(blendShader, blendMaterial);
    flareMaterial = ValidateShaderMaterial(flareShader, flareMaterial);
    maskMaterial = ValidateShaderMaterial(maskShader, maskMaterial);
    blurMaterial = ValidateShaderMaterial(blurringShader, blurMaterial);
    addMaterial = ValidateShaderMaterial(addShader, addMaterial);
    streakMaterial = ValidateShaderMaterial(streakShader, streakMaterial);
    brightMaterial = ValidateShaderMaterial(brightShader, brightMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void BloomFlaresEffect::AddGlowTo(float amount, RenderTexture* from, RenderTexture* to)
{
    // Uses a material of its own, so unlike BloomEffect::AddFlaresTo it leaves the intensity of
    // blendMaterial alone.
    SetFloat(addMaterial, EffectProperties::kIntensity, amount);
    Graphics::BlitAllPasses(from, to, addMaterial);
}

void BloomFlaresEffect::TintGhosts(RenderTexture* from, RenderTexture* to)
{
    SetFlareTints(flareMaterial, {flareTintA, flareTintB, flareTintC, flareTintD}, flareIntensity);
    Graphics::BlitAllPasses(from, to, flareMaterial);
}

void BloomFlaresEffect::CutBright(float level, float alphaMask, RenderTexture* from, RenderTexture* to)
{
    // In LDR the gain makes up for the range lost below the level: at 0.75 only 0.25 is left up to
    // white, and the gain of 4 brings that back to 1. This needs a level below 1. HDR keeps a gain
    // of 1, as its values are not bound to that range.
    const float gain = useHdr ? 1.0f : 1.0f / (1.0f - level);
    SetVector(brightMaterial, EffectProperties::kBrightThreshold, Vector4(level, gain, 0.0f, 0.0f));
    SetFloat(brightMaterial, EffectProperties::kAlphaMask, alphaMask);
    Graphics::BlitAllPasses(from, to, brightMaterial);
}

void BloomFlaresEffect::MaskEdges(float amount, RenderTexture* from, RenderTexture* to)
{
    // An assigned mask texture takes precedence, and `amount` then has no effect. Without one, the
    // mask shader does the work with `amount` as its strength.
    if (EngineObject::IsAlive(flareMask))
    {
        SetTexture(blendMaterial, EffectProperties::kSecondTexture, flareMask);
        Graphics::BlitPass(from, to, blendMaterial, kMaskPass);
        return;
    }
    SetFloat(maskMaterial, EffectProperties::kMaskStrength, amount);
    Graphics::BlitAllPasses(from, to, maskMaterial);
}

void BloomFlaresEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, brightMaterial))
        return;
    if (!AllAlive({blendMaterial, flareMaterial, maskMaterial, blurMaterial, addMaterial, streakMaterial}))
        return Graphics::Blit(source, destination);
    useHdr = DecideHdr(this, hdrMode, source);
    const int32_t finalPass = useHdr ? kHdrCompositePass : blendPass;
    const int32_t format = useHdr ? kHdrFormat : kLdrFormat;
    const int32_t width = source->get_width();
    const int32_t height = source->get_height();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);

    EffectTemporaries temporaries;
    // All four textures are taken at once and checked together, so nothing further down can fail.
    // q ends up with the glow, while s and t serve as scratch space.
    RenderTexture* half = temporaries.Take(width / 2, height / 2, 0, format);
    RenderTexture* q = temporaries.Take(width / 4, height / 4, 0, format);
    RenderTexture* s = temporaries.Take(width / 4, height / 4, 0, format);
    RenderTexture* t = temporaries.Take(width / 4, height / 4, 0, format);
    if (half == nullptr || q == nullptr || s == nullptr || t == nullptr)
        return Graphics::Blit(source, destination);

    Graphics::BlitPass(source, half, blendMaterial, kDownSamplePass);
    Graphics::BlitPass(half, q, blendMaterial, kDownSamplePass);
    temporaries.Release(half);

    CutBright(threshold, sourceAlphaMask, q, s);
    // The cut has moved what matters into s, and round 0 of the blur reads s, so the picture in q
    // can go.
    EffectTemporaries::Discard(q);

    // Only a lower bound here, also written back to the field. At least one round must run,
    // because the loop is what puts the glow into q.
    blurPasses = std::max(blurPasses, kMinBlurPasses);
    for (int32_t r = 0; r < blurPasses; ++r)
    {
        const float reach = (1.0f + kStepGrowth * static_cast<float>(r)) * blurReach;
        // Round 0 goes from s through t to q, later rounds from q through t back to q. The glow is
        // therefore in q after any number of rounds, with s and t free for the flares.
        RenderTexture* from = r == 0 ? s : q;
        SetVector(blurMaterial, EffectProperties::kLegacyBlurOffsets, Vector4(0.0f, reach * kUnit, 0.0f, 0.0f));
        Graphics::BlitAllPasses(from, t, blurMaterial);
        EffectTemporaries::Discard(from);
        SetVector(blurMaterial, EffectProperties::kLegacyBlurOffsets, Vector4(reach / aspect * kUnit, 0.0f, 0.0f, 0.0f));
        Graphics::BlitAllPasses(t, q, blurMaterial);
        EffectTemporaries::Discard(t);
    }

    if (flaresEnabled)
    {
        if (flareStyle == 0)
        {
            // The alpha mask strength is 0 for ghosts, so `sourceAlphaMask` influences only the
            // glow itself.
            CutBright(flareThreshold, 0.0f, q, t);
            // The glow in q stays: the ghosts are tinted onto it, and the composite shows both.
            EffectTemporaries::ExpectRestore(q);
            MaskEdges(kGhostEdgeMask, t, s);
            EffectTemporaries::Discard(t);
            TintGhosts(s, q);
            EffectTemporaries::Discard(s);
        }
        else
            Streaks(q, s, t, aspect);
    }

    SetFloat(blendMaterial, EffectProperties::kIntensity, intensity);
    // Bound after the flares, since MaskEdges puts the mask texture into the same slot of
    // blendMaterial.
    SetTexture(blendMaterial, EffectProperties::kSecondTexture, source);
    Graphics::BlitPass(q, destination, blendMaterial, finalPass);
    temporaries.Release(q);
    temporaries.Release(s);
    temporaries.Release(t);
}

// The streaks start from the blurred glow in q: t was last written by the blur and declared discarded.
void BloomFlaresEffect::Streaks(RenderTexture* q, RenderTexture* s, RenderTexture* t, float aspect)
{
    // The same level and gain pair as in CutBright, but with the gain used in HDR as well. A
    // threshold of 0.2 gives a gain of 1.25.
    SetVector(streakMaterial, EffectProperties::kStreakThreshold,
              Vector4(flareThreshold, 1.0f / (1.0f - flareThreshold), 0.0f, 0.0f));
    SetVector(streakMaterial, EffectProperties::kStreakTint, StreakTint(flareTintA, flareIntensity));
    Graphics::BlitPass(q, s, streakMaterial, kStreakStartPass);
    EffectTemporaries::Discard(t);
    Graphics::BlitPass(s, t, streakMaterial, kStreakSaturatePass);
    EffectTemporaries::Discard(s);
    SetVector(streakMaterial, EffectProperties::kLegacyBlurOffsets, Vector4(blurReach / aspect * kUnit, 0.0f, 0.0f, 0.0f));
    RenderTexture* from = t;
    RenderTexture* to = s;
    // A streakWidth of 3 is stretched by 3, 6 and 12. The swap after each blit turns the texture
    // just written into the next source.
    for (float stretch : {1.0f, 2.0f, 4.0f})
    {
        SetFloat(streakMaterial, EffectProperties::kLegacyStretch, stretch * streakWidth);
        Graphics::BlitPass(from, to, streakMaterial, kStreakStretchPass);
        EffectTemporaries::Discard(from);
        std::swap(from, to);
    }
    // Three stretches leave the streaks in s.
    const float reach = 2.0f * streakWidth / aspect * kUnit;
    // Goes from s to t and back, so the streaks stay in s for the steps below, even with no rounds
    // at all.
    for (int32_t i = 0; i < streakBlurIterations; ++i)
    {
        SetVector(blurMaterial, EffectProperties::kLegacyBlurOffsets, Vector4(reach, 0.0f, 0.0f, 0.0f));
        Graphics::BlitAllPasses(s, t, blurMaterial);
        EffectTemporaries::Discard(s);
        SetVector(blurMaterial, EffectProperties::kLegacyBlurOffsets, Vector4(reach, 0.0f, 0.0f, 0.0f));
        Graphics::BlitAllPasses(t, s, blurMaterial);
        EffectTemporaries::Discard(t);
    }
    // Style 1 is streaks alone; the others reaching this method also get ghosts, made from the
    // masked streaks and tinted onto s. That is why s must keep its content, although it is
    // declared discarded after the masking.
    if (flareStyle != 1)
    {
        MaskEdges(1.0f, s, t);
        EffectTemporaries::Discard(s);
        TintGhosts(t, s);
        EffectTemporaries::Discard(t);
    }
    // Both cases end here with their flares in s, and q still holds the blurred glow they are
    // added to.
    AddGlowTo(1.0f, s, q);
}

// --- FastBloomEffect ---

bool FastBloomEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    fastBloomMaterial = ValidateShaderMaterial(quickBloomShader, fastBloomMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void FastBloomEffect::OnDisable()
{
    if (EngineObject::IsAlive(fastBloomMaterial))
        EngineObject::DestroyImmediateNoAssets(fastBloomMaterial);
    // With the field empty, the next EnsureResources hands null to ValidateShaderMaterial instead
    // of a destroyed material.
    fastBloomMaterial = nullptr;
}

void FastBloomEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, fastBloomMaterial))
        return;
    // Keeps the blur about equally wide on screen at both sizes. A texel at quarter size spans
    // four source texels and one at half size spans two, so a blurWidth of 1 covers 0.5 * 4 = 2 or
    // 1 * 2 = 2 source texels.
    const float widthFactor = resolution != 0 ? 1.0f : 0.5f;
    const int32_t divisor = resolution != 0 ? 2 : 4;
    SetVector(fastBloomMaterial, EffectProperties::kParameters, Vector4(blurWidth * widthFactor, 0.0f, threshold, intensity));
    // Bilinear filtering lets one sample average neighbouring texels, which smooths the picture as
    // it is shrunk.
    source->set_filterMode(kBilinear);
    const int32_t width = source->get_width() / divisor;
    const int32_t height = source->get_height() / divisor;
    const int32_t format = source->get_format();
    const int32_t firstPass = blurKind != 0 ? kBoxPasses : kGaussPasses;

    EffectTemporaries temporaries;
    RenderTexture* glow = BlurInPairs(temporaries, source, width, height, format, fastBloomMaterial, kDownSamplePass, firstPass, blurPasses,
                                      [&](int32_t i) {
                                          // The reach grows by 1 with each `i`. Threshold and
                                          // intensity are repeated because the call replaces the
                                          // whole vector, and the composite pass still finds them
                                          // there.
                                          SetVector(fastBloomMaterial, EffectProperties::kParameters,
                                                    Vector4(blurWidth * widthFactor + static_cast<float>(i), 0.0f, threshold, intensity));
                                      });
    if (glow == nullptr)
        return Graphics::Blit(source, destination);
    // The glow stays taken until the composite has sampled it; releasing it earlier would let the
    // pool hand the texture out again.
    SetTexture(fastBloomMaterial, EffectProperties::kBloomTexture, glow);
    Graphics::BlitPass(source, destination, fastBloomMaterial, kCompositePass);
    temporaries.Release(glow);
}
