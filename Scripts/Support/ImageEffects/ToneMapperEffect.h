#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/ValueWrappers.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Maps a high-dynamic-range picture to the display range: five fixed operators in one pass each, and
// two adaptive ones that measure the picture's luminance through a pyramid of square textures and
// follow it with a persistent 1 x 1 adapted luminance.
namespace Support
{
class ToneMapperEffect : public ScreenEffectBase
{
    VORTAN_CLASS(ToneMapperEffect, ScreenEffectBase)

public:
    static constexpr int32_t kCurveType = 1;
    static constexpr int32_t kLastFixedType = 4;
    static constexpr int32_t kCopyPyramidType = 5;
    static constexpr int32_t kShaderPyramidType = 6;
    static constexpr int32_t kCurveWidth = 256;
    static constexpr float kCurveStep = 0.003921569f; // 1 / 255 as a float: 256 steps over 0 .. 1
    static constexpr float kLowestSetting = 0.001f;
    static constexpr float kFilmicExposureScale = 0.5f;
    static constexpr int32_t kMinLuminanceSize = 2; // one 1 x 1 level
    // Passes of the tone shader.
    static constexpr int32_t kCopyPyramidFinalPass = 0;
    static constexpr int32_t kLogLuminancePass = 1;
    static constexpr int32_t kAdaptPass = 2;
    static constexpr int32_t kFirstAdaptPass = 3;
    static constexpr int32_t kCurvePass = 4;
    static constexpr int32_t kShrinkPass = 9;
    static constexpr int32_t kShaderPyramidFinalPass = 10;

    ToneMapperEffect() = default;
    bool EnsureResources();
    float BakeCurve();
    void OnDisable();
    bool CreateLuminanceTexture();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    int32_t mapperType = 3;
    int32_t luminanceTextureSize = 256;
    TavixEngine::AnimationCurve* userCurve = nullptr;
    TavixEngine::Texture2D* curveTexture = nullptr;
    float exposure = 1.5f;
    float midGreyLevel = 0.4f;
    float whiteLevel = 2.0f;
    float adaptRate = 1.5f;
    TavixEngine::Shader* toneShader = nullptr;
    TavixEngine::Material* toneMaterial = nullptr;
    TavixEngine::RenderTexture* adaptedLuminance = nullptr;
    int32_t luminanceFormat = 2;

private:
    void Adapt(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
};
} // namespace Support
