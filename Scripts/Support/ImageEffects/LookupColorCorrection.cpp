/*
 * Recolours the camera picture through lookup textures, in two separate effects. The first bakes
 * response curves into small textures when they are marked dirty, then draws the picture through
 * them, with an optional second step that replaces one colour by another. The second keeps a cube
 * of colours, filled either with the identity or from a flat strip texture, and maps each pixel
 * through it. Both run EnsureResources at the start of every OnRenderImage call, and both copy the
 * source straight through when a material or the device support is lacking.
 */
#include "Scripts/Support/ImageEffects/LookupColorCorrection.h"

#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::AnimationCurve;
using TavixEngine::Color;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using TavixEngine::Texture2D;
using TavixEngine::Texture3D;
using EngineObject = TavixEngine::Object;

namespace
{
// The step and the scale belong with the 256-texel lookup width: t from 0 to 1 times 255 gives
// columns 0 to 255. A change of kLookupWidth has to be matched in both.
constexpr float kLookupStep = 1.0f / 255.0f;
constexpr float kLookupScale = 255.0f;


// The default response: keys (0, 0) and (1, 1) with flat tangents, an ease rather than a line.
AnimationCurve* DefaultCurve()
{
    auto* keys = System::ArrayOf<TavixEngine::Keyframe>::New(2);
    (*keys)[0].ctorFull(0.0f, 0.0f, 0.0f, 0.0f);
    (*keys)[1].ctorFull(1.0f, 1.0f, 0.0f, 0.0f);
    return AnimationCurve::New(keys);
}

// A curve may overshoot between its keys, so the value is limited before it is stored: 1.2 becomes
// 1 and -0.1 becomes 0. Red, green and blue all hold the same number.
Color Grey(float value)
{
    const float v = std::clamp(value, 0.0f, 1.0f);
    return Color(v, v, v, 1.0f);
}

// A missing depth curve reads as the straight response: the row is still written.
float Response(AnimationCurve* curve, float t)
{
    return curve != nullptr ? curve->Evaluate(t) : t;
}

// Returns a living texture as it is, so the call is cheap on every frame and keeps the baked
// pixels. The height of an existing texture is not compared with the one asked for.
Texture2D* MakeLookup(Texture2D* current, int32_t height)
{
    if (EngineObject::IsAlive(current))
        return current;
    auto* lookup = VortanNew<Texture2D>(CurvesColorCorrection::kLookupWidth, height, CurvesColorCorrection::kLookupFormat, false, true);
    lookup->set_hideFlags(TavixEngine::HideFlags::DontSave);
    // With clamping, a filtered read at either end of a row does not blend in the texel from the
    // opposite end.
    lookup->set_wrapMode(CurvesColorCorrection::kClampWrap);
    return lookup;
}
} // namespace

VORTAN_CLASS_BEGIN(Support::CurvesColorCorrection, Support::kImage, Support::kNamespace, "CurvesColorCorrection", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Color Correction (Curves, Saturation)");
    VORTAN_FIELD(redCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(greenCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(blueCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthCorrectionOn, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthRedCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthGreenCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthBlueCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(curvesMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(depthCurvesMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(selectiveMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(rgbLookup, kVortanFieldAttrPrivate);
    VORTAN_FIELD(rgbDepthLookup, kVortanFieldAttrPrivate);
    VORTAN_FIELD(depthLookup, kVortanFieldAttrPrivate);
    VORTAN_FIELD(saturation, kVortanFieldAttrPublic);
    VORTAN_FIELD(selectiveCorrection, kVortanFieldAttrPublic);
    VORTAN_FIELD(selectiveSourceColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(selectiveTargetColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthCurvesShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(curvesShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(selectiveShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(lookupsDirty, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    // The slot lets the VortanCallVirtual calls on the base method, in RebuildLookups and
    // OnRenderImage, arrive at this class's EnsureResources.
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(RebuildLookups, kVortanMethodAttrPublic);
    VORTAN_METHOD(UpdateLookups, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::LutColorCorrection, Support::kImage, Support::kNamespace, "LutColorCorrection", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Color Correction (3D Lookup Texture)");
    VORTAN_FIELD(lutShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(lutMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lut3D, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lutSourcePath, kVortanFieldAttrPublic);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(MakeIdentityLut, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsValidStrip, kVortanMethodAttrPublic);
    VORTAN_METHOD(ConvertStrip, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

CurvesColorCorrection::CurvesColorCorrection()
    : redCurve(DefaultCurve()), greenCurve(DefaultCurve()), blueCurve(DefaultCurve()), depthCurve(DefaultCurve()),
      depthRedCurve(DefaultCurve()), depthGreenCurve(DefaultCurve()), depthBlueCurve(DefaultCurve())
{
}

void CurvesColorCorrection::Start()
{
    ScreenEffectBase::Start();
    // Set after the base Start, so the first picture drawn afterwards bakes the curves whatever
    // the flag held before.
    lookupsDirty = true;
}

bool CurvesColorCorrection::EnsureResources()
{
    // The depth request follows mode, while the choice of curves in OnRenderImage follows
    // depthCorrectionOn; the two are separate settings.
    VerifyDeviceSupport(mode == kDepthMode);
    curvesMaterial = ValidateShaderMaterial(curvesShader, curvesMaterial);
    depthCurvesMaterial = ValidateShaderMaterial(depthCurvesShader, depthCurvesMaterial);
    selectiveMaterial = ValidateShaderMaterial(selectiveShader, selectiveMaterial);
    // The lookups are made here even when the device check has failed, because RebuildLookups
    // ignores the result and writes to all three straight away.
    rgbLookup = MakeLookup(rgbLookup, kRgbLookupRows);
    rgbDepthLookup = MakeLookup(rgbDepthLookup, kRgbLookupRows);
    depthLookup = MakeLookup(depthLookup, 1);
    if (!supported)
        WarnDisabled();
    return supported;
}

// Bakes all seven curves into the three lookups. It can be called from outside before any picture
// has been drawn, so it first runs EnsureResources to have textures to write to. When a red, green
// or blue curve is null it returns before the first write and the old pixels stay.
void CurvesColorCorrection::RebuildLookups()
{
    (void)VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this);
    if (redCurve == nullptr || greenCurve == nullptr || blueCurve == nullptr)
        return;
    // The float steps of 1/255 give 256 columns, each written once.
    for (float t = 0.0f; t <= 1.0f; t += kLookupStep)
    {
        // t never exceeds 1 inside the loop, so x never passes 255, the last column. Rows 0, 1 and
        // 2 of the colour lookups hold red, green and blue.
        const auto x = static_cast<int32_t>(std::floor(t * kLookupScale));
        rgbLookup->SetPixel(x, 0, Grey(redCurve->Evaluate(t)));
        rgbLookup->SetPixel(x, 1, Grey(greenCurve->Evaluate(t)));
        rgbLookup->SetPixel(x, 2, Grey(blueCurve->Evaluate(t)));
        depthLookup->SetPixel(x, 0, Grey(Response(depthCurve, t)));
        rgbDepthLookup->SetPixel(x, 0, Grey(Response(depthRedCurve, t)));
        rgbDepthLookup->SetPixel(x, 1, Grey(Response(depthGreenCurve, t)));
        rgbDepthLookup->SetPixel(x, 2, Grey(Response(depthBlueCurve, t)));
    }
    // SetPixel changes only the copy in memory; Apply sends it to the graphics device. The false
    // keeps that copy, so the next rebuild can write to it again.
    rgbLookup->Apply(true, false);
    rgbDepthLookup->Apply(true, false);
    depthLookup->Apply(true, false);
}

void CurvesColorCorrection::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    const bool runs = VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this);
    Material* curves = depthCorrectionOn ? depthCurvesMaterial : curvesMaterial;
    // The selective material is checked before anything is drawn: with selectiveCorrection on, the
    // curves go to a temporary, and without the second step nothing would reach the destination.
    if (!runs || !EngineObject::IsAlive(curves) || (selectiveCorrection && !EngineObject::IsAlive(selectiveMaterial)))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Nothing here watches the curves for changes. After one is edited at run time, RebuildLookups
    // or UpdateLookups has to be called, or lookupsDirty set, for the edit to show.
    if (lookupsDirty)
    {
        RebuildLookups();
        lookupsDirty = false;
    }
    if (depthCorrectionOn)
        AddCameraDepthMode(static_cast<int32_t>(TavixEngine::DepthTextureMode::Depth));

    EffectTemporaries temporaries;
    // Without the selective step the curves are drawn straight into the destination; with it they
    // go to a temporary of the source's size, which the second blit then reads.
    RenderTexture* target = destination;
    if (selectiveCorrection)
    {
        target = temporaries.Take(VortanNotNull(source)->get_width(), source->get_height(), 0);
        if (target == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
    }
    if (depthCorrectionOn)
    {
        // The depth shader needs both colour lookups, one for each end of its mix, and the depth
        // lookup as well; the plain shader takes only the first.
        curves->SetTextureByName(PropertyText(EffectProperties::kRgbLookup), rgbLookup);
        curves->SetTextureByName(PropertyText(EffectProperties::kDepthLookup), depthLookup);
        curves->SetTextureByName(PropertyText(EffectProperties::kRgbDepthLookup), rgbDepthLookup);
    }
    else
    {
        curves->SetTextureByName(PropertyText(EffectProperties::kRgbLookup), rgbLookup);
    }
    curves->SetFloatByName(PropertyText(EffectProperties::kSaturation), saturation);
    Graphics::BlitAllPasses(source, target, curves);
    if (!selectiveCorrection)
        return;
    selectiveMaterial->SetColorByName(PropertyText(EffectProperties::kSelectiveSourceColour), selectiveSourceColour);
    selectiveMaterial->SetColorByName(PropertyText(EffectProperties::kSelectiveTargetColour), selectiveTargetColour);
    Graphics::BlitAllPasses(target, destination, selectiveMaterial);
    temporaries.Release(target);
}

LutColorCorrection::LutColorCorrection() : lutSourcePath(System::String::New("")) {}

// Checks the device and makes the material, but not the volume: OnRenderImage fills that in when
// none is alive.
bool LutColorCorrection::EnsureResources()
{
    VerifyDeviceSupport(false);
    lutMaterial = ValidateShaderMaterial(lutShader, lutMaterial);
    // Without volume textures the lookup can never run: off for good, said once, not every frame.
    if (supported && !TavixEngine::SystemInfo::get_supports3DTextures())
        DisableUnsupported();
    if (!supported)
        WarnDisabled();
    return supported;
}

// Only the material goes here. The volume is kept until OnDestroy, so a converted strip survives
// switching the effect off and on, and EnsureResources makes the material again.
void LutColorCorrection::OnDisable()
{
    if (EngineObject::IsAlive(lutMaterial))
        EngineObject::DestroyImmediateNoAssets(lutMaterial);
    lutMaterial = nullptr;
}

void LutColorCorrection::OnDestroy()
{
    if (EngineObject::IsAlive(lut3D))
        EngineObject::DestroyImmediateNoAssets(lut3D);
    lut3D = nullptr;
}

// The new volume is made before the old one goes: a volume the engine refuses leaves the old in place.
void LutColorCorrection::ReplaceVolume(int32_t n, System::ArrayOf<Color>* colours)
{
    // n is the edge of the cube, so colours must hold n cubed entries: 4096 for 16 and 32768 for
    // 32.
    auto* volume = VortanNew<Texture3D>(n, n, n, kVolumeFormat, false);
    volume->SetPixels(colours);
    volume->Apply(true, false);
    if (EngineObject::IsAlive(lut3D))
        EngineObject::DestroyImmediateNoAssets(lut3D);
    lut3D = volume;
}

// Fills the cube so that each entry is its own position, which leaves the picture's colours as
// they are.
void LutColorCorrection::MakeIdentityLut()
{
    constexpr int32_t n = kIdentitySize;
    constexpr float step = 1.0f / static_cast<float>(n - 1);
    auto* colours = System::ArrayOf<Color>::New(n * n * n);
    // i, j and k are red, green and blue, with red running fastest. For i = 3, j = 0, k = 15 the
    // index is 3 + 0 + 3840 = 3843, and with a step of 1/15 the colour is (0.2, 0, 1).
    for (int32_t k = 0; k < n; ++k)
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i)
                (*colours)[i + n * j + n * n * k] = Color(static_cast<float>(i) * step, static_cast<float>(j) * step, static_cast<float>(k) * step, 1.0f);
    ReplaceVolume(n, colours);
    lutSourcePath = System::String::New("");
}

// Accepts a strip whose height is the whole part of the square root of its width. 256 x 16 and
// 1024 x 32 pass, and so does 280 x 16, as the root of 280 is about 16.7; 300 x 16 fails because
// the root gives 17. A null strip is refused, and the width test keeps a negative number from the
// root.
bool LutColorCorrection::IsValidStrip(Texture2D* strip)
{
    if (strip == nullptr)
        return false;
    const int32_t width = VortanCallVirtual<&TavixEngine::Texture::get_width>(strip);
    const int32_t height = VortanCallVirtual<&TavixEngine::Texture::get_height>(strip);
    return width >= 0 && height == static_cast<int32_t>(std::floor(std::sqrt(static_cast<double>(width))));
}

// Turns a strip of n slices, each n by n and lying side by side, into the cube. Every check comes
// before ReplaceVolume, so a strip that is refused leaves the current volume in use.
void LutColorCorrection::ConvertStrip(Texture2D* strip, System::String* sourcePath)
{
    if (strip == nullptr)
    {
        TavixEngine::Debug::LogError(System::String::New(EffectTexts::kMissingLookup));
        return;
    }
    const int32_t width = VortanCallVirtual<&TavixEngine::Texture::get_width>(strip);
    const int32_t n = VortanCallVirtual<&TavixEngine::Texture::get_height>(strip);
    // A volume's edges are powers of two: a strip of other slices is refused as invalid rather than
    // failing when the volume is made.
    const bool volumeSize = (n & (n - 1)) == 0;
    if (!IsValidStrip(strip) || !volumeSize)
    {
        // The closing text depends on the cause. 144 x 12 has the right shape, but 12 is not a
        // power of two, so it gets the volume wording.
        const char* closing = volumeSize ? EffectTexts::kInvalidStripClosing : EffectTexts::kInvalidStripVolumeClosing;
        TavixEngine::Debug::LogWarning(
            System::String::Concat(System::String::Concat(System::String::New(EffectTexts::kInvalidStripOpening), strip->get_name()), System::String::New(closing)));
        lutSourcePath = System::String::New("");
        return;
    }
    System::ArrayOf<Color>* pixels = strip->GetPixels();
    // An unreadable strip comes back empty (the texture has logged why): the volume stays.
    if (pixels == nullptr || static_cast<int64_t>(pixels->Length()) < static_cast<int64_t>(width) * n)
        return;
    // n * n <= width: a strip wider than that converts its first n * n columns.
    auto* colours = System::ArrayOf<Color>::New(n * n * n);
    // k picks the slice, i the column in it and j the row, counted from the other end because
    // GetPixels starts at the bottom row. In a 256 x 16 strip, i = 3, j = 0, k = 2 reads 15 * 256
    // + 32 + 3 = 3875 and writes 3 + 512 = 515. The row stride is the real width, so wider strips
    // are read correctly too.
    for (int32_t k = 0; k < n; ++k)
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i)
                (*colours)[i + n * j + n * n * k] = (*pixels)[(n - 1 - j) * width + k * n + i];
    ReplaceVolume(n, colours);
    // Stored last, so the path names a strip only once its colours are in the volume.
    lutSourcePath = sourcePath;
}

void LutColorCorrection::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    const bool runs = VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this);
    if (!runs || !TavixEngine::SystemInfo::get_supports3DTextures() || !EngineObject::IsAlive(lutMaterial))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // With no strip converted yet the identity cube is used, so the effect starts without changing
    // any colour.
    if (!EngineObject::IsAlive(lut3D))
        MakeIdentityLut();
    // The size comes from the volume itself, as a converted strip need not have the 16 of the
    // identity cube.
    const auto size = static_cast<float>(VortanCallVirtual<&TavixEngine::Texture::get_width>(lut3D));
    lut3D->set_wrapMode(kClampWrap);
    // Scale and offset move a colour from the cube's outer faces to the centres of its end texels,
    // where filtering returns exact entries. For size 16 they are 0.9375 and 0.03125, so 0 lands
    // on 0.03125 and 1 on 0.96875.
    lutMaterial->SetFloatByName(PropertyText(EffectProperties::kLutScale), (size - 1.0f) / size);
    lutMaterial->SetFloatByName(PropertyText(EffectProperties::kLutOffset), 1.0f / (2.0f * size));
    lutMaterial->SetTextureByName(PropertyText(EffectProperties::kLutTexture), lut3D);
    // The shader has one pass per colour space, so the choice follows the project's active setting
    // at each draw.
    const bool linear = TavixEngine::QualitySettings::get_activeColorSpace() == kLinearColourSpace;
    Graphics::BlitPass(source, destination, lutMaterial, linear ? kLinearPass : kGammaPass);
}
