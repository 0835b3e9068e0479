#include "Scripts/Support/ImageEffects/ToneMapperEffect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::RenderTexture;
using TavixEngine::RenderTextureFormat;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

namespace
{
constexpr int32_t kRgbaBytesFormat = 5;
constexpr int32_t kBilinear = 1;
constexpr int32_t kClamp = 1;
constexpr float kDefaultCurveEnd = 2.0f;

// A fixed operator's pass and the exposure it hands over.
struct FixedOperator
{
    int32_t pass;
    float exposureScale;
};

FixedOperator FixedFor(int32_t type)
{
    switch (type)
    {
    case 0: return {6, 1.0f};
    case 2: return {5, 1.0f};
    case 3: return {8, 1.0f};
    default: return {7, ToneMapperEffect::kFilmicExposureScale};
    }
}

TavixEngine::AnimationCurve* DefaultCurve()
{
    auto* keys = System::ArrayOf<TavixEngine::Keyframe>::New(2);
    (*keys)[0].ctor(0.0f, 0.0f);
    (*keys)[1].ctor(kDefaultCurveEnd, 1.0f);
    return TavixEngine::AnimationCurve::New(keys);
}

void DestroyIfAlive(EngineObject* object)
{
    if (EngineObject::IsAlive(object))
        EngineObject::DestroyImmediateNoAssets(object);
}
} // namespace

VORTAN_CLASS_BEGIN(Support::ToneMapperEffect, Support::kImage, Support::kNamespace, "ToneMapperEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Tonemapping");
    VORTAN_FIELD(mapperType, kVortanFieldAttrPublic);
    VORTAN_FIELD(luminanceTextureSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(userCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(curveTexture, kVortanFieldAttrPrivate);
    VORTAN_FIELD(exposure, kVortanFieldAttrPublic);
    VORTAN_FIELD(midGreyLevel, kVortanFieldAttrPublic);
    VORTAN_FIELD(whiteLevel, kVortanFieldAttrPublic);
    VORTAN_FIELD(adaptRate, kVortanFieldAttrPublic);
    VORTAN_FIELD(toneShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(toneMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(adaptedLuminance, kVortanFieldAttrPrivate);
    VORTAN_FIELD(luminanceFormat, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(BakeCurve, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CreateLuminanceTexture, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool ToneMapperEffect::EnsureResources()
{
    VerifyDeviceSupport(false, true);
    toneMaterial = ValidateShaderMaterial(toneShader, toneMaterial);
    if (!EngineObject::IsAlive(curveTexture) && mapperType == kCurveType)
    {
        curveTexture = VortanNew<TavixEngine::Texture2D>(kCurveWidth, 1, kRgbaBytesFormat, false, true);
        curveTexture->set_filterMode(kBilinear);
        curveTexture->set_wrapMode(kClamp);
        curveTexture->set_hideFlags(TavixEngine::HideFlags::DontSave);
    }
    if (!supported)
        WarnDisabled();
    return supported;
}

float ToneMapperEffect::BakeCurve()
{
    // An empty reference is a curve without keys; the default replaces either and is kept.
    if (userCurve == nullptr || userCurve->get_length() == 0)
        userCurve = DefaultCurve();
    float range = 1.0f;
    const int32_t keys = userCurve->get_length();
    if (keys > 0)
        range = userCurve->get_Item(keys - 1).time;
    // Single precision on purpose: 256 steps, each texel written once.
    for (float i = 0.0f; i <= 1.0f; i += kCurveStep)
    {
        const float v = userCurve->Evaluate(i * range);
        curveTexture->SetPixel(static_cast<int32_t>(std::floor(i * 255.0f)), 0, TavixEngine::Color(v, v, v, 1.0f));
    }
    curveTexture->Apply();
    return 1.0f / range;
}

void ToneMapperEffect::OnDisable()
{
    DestroyIfAlive(adaptedLuminance);
    adaptedLuminance = nullptr;
    DestroyIfAlive(toneMaterial);
    toneMaterial = nullptr;
    DestroyIfAlive(curveTexture);
    curveTexture = nullptr;
}

bool ToneMapperEffect::CreateLuminanceTexture()
{
    if (EngineObject::IsAlive(adaptedLuminance))
        return false;
    luminanceFormat = static_cast<int32_t>(TavixEngine::SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::RGHalf)
                                               ? RenderTextureFormat::RGHalf
                                               : RenderTextureFormat::ARGBHalf);
    adaptedLuminance = VortanNew<RenderTexture>(1, 1, 0, luminanceFormat);
    adaptedLuminance->set_hideFlags(TavixEngine::HideFlags::DontSave);
    return true;
}

void ToneMapperEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, toneMaterial))
        return;
    exposure = std::max(exposure, kLowestSetting);
    if (mapperType == kCurveType)
    {
        if (!EngineObject::IsAlive(curveTexture))
            return Graphics::Blit(source, destination); // made by EnsureResources; gone only if destroyed meanwhile
        toneMaterial->SetFloatByName(PropertyText(EffectProperties::kRangeScale), BakeCurve());
        toneMaterial->SetTextureByName(PropertyText(EffectProperties::kCurveTexture), curveTexture);
        return Graphics::BlitPass(source, destination, toneMaterial, kCurvePass);
    }
    if (mapperType >= 0 && mapperType <= kLastFixedType)
    {
        const FixedOperator op = FixedFor(mapperType);
        toneMaterial->SetFloatByName(PropertyText(EffectProperties::kExposure), exposure * op.exposureScale);
        return Graphics::BlitPass(source, destination, toneMaterial, op.pass);
    }
    Adapt(source, destination);
}

void ToneMapperEffect::Adapt(RenderTexture* source, RenderTexture* destination)
{
    const bool fresh = CreateLuminanceTexture();
    // Below 2 no level exists: run as 2, one 1 x 1 level.
    const int32_t size = std::max(luminanceTextureSize, kMinLuminanceSize);
    EffectTemporaries temporaries;
    RenderTexture* square = temporaries.Take(size, size, 0, luminanceFormat);
    if (square == nullptr)
        return Graphics::Blit(source, destination);
    Graphics::Blit(source, square);

    const int32_t squareWidth = square->get_width();
    const int32_t count = static_cast<int32_t>(static_cast<float>(std::log(static_cast<double>(squareWidth)) / std::log(2.0)));
    std::vector<RenderTexture*> levels;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t side = squareWidth / (1 << (i + 1));
        RenderTexture* level = temporaries.Take(side, side, 0, luminanceFormat);
        if (level == nullptr)
            return Graphics::Blit(source, destination);
        levels.push_back(level);
    }
    RenderTexture* luminance = levels.back();
    Graphics::BlitPass(square, levels.front(), toneMaterial, kLogLuminancePass);
    for (size_t i = 0; i + 1 < levels.size(); ++i)
    {
        if (mapperType == kShaderPyramidType)
            Graphics::BlitPass(levels[i], levels[i + 1], toneMaterial, kShrinkPass);
        else if (mapperType == kCopyPyramidType)
            Graphics::Blit(levels[i], levels[i + 1]);
    }

    adaptRate = std::max(adaptRate, kLowestSetting);
    toneMaterial->SetFloatByName(PropertyText(EffectProperties::kAdaptionSpeed), adaptRate);
    EffectTemporaries::ExpectRestore(adaptedLuminance);
    Graphics::BlitPass(luminance, adaptedLuminance, toneMaterial, fresh ? kFirstAdaptPass : kAdaptPass);

    midGreyLevel = std::max(midGreyLevel, kLowestSetting);
    // The white operator divides by the white squared: a white of 0 made every texel infinite.
    whiteLevel = std::max(whiteLevel, kLowestSetting);
    toneMaterial->SetVectorByName(PropertyText(EffectProperties::kToneParameters),
                                  Vector4(midGreyLevel, midGreyLevel, midGreyLevel, whiteLevel * whiteLevel));
    toneMaterial->SetTextureByName(PropertyText(EffectProperties::kAdaptedLuminance), adaptedLuminance);
    if (mapperType == kShaderPyramidType)
        Graphics::BlitPass(source, destination, toneMaterial, kShaderPyramidFinalPass);
    else if (mapperType == kCopyPyramidType)
        Graphics::BlitPass(source, destination, toneMaterial, kCopyPyramidFinalPass);
    else
    {
        TavixEngine::Debug::LogError(System::String::New(EffectTexts::kInvalidAdaptiveType));
        Graphics::Blit(source, destination);
    }
    // Levels first, then the square, as the pool expects them back.
    for (RenderTexture* level : levels)
        temporaries.Release(level);
    temporaries.Release(square);
}
