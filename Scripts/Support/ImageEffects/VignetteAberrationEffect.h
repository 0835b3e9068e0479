#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Darkens and blurs the picture's corners (a prepass, only when it has work) and shifts colour
// channels towards the edges (always).
namespace Support
{
class VignetteAberrationEffect : public ScreenEffectBase
{
    VORTAN_CLASS(VignetteAberrationEffect, ScreenEffectBase)

public:
    static constexpr int32_t kAxialMode = 1;
    static constexpr int32_t kCornerPass = 0;
    static constexpr int32_t kSimplePass = 1;
    static constexpr int32_t kAxialPass = 2;
    static constexpr int32_t kVignettePass = 0;
    static constexpr int32_t kBlurPairs = 2;
    static constexpr float kUnit = 1.0f / 512.0f;
    static constexpr int32_t kClamp = 1;

    VignetteAberrationEffect() = default;
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    int32_t aberrationMode = 0;
    float vignetteIntensity = 0.036f;
    float colourFringe = 0.2f;
    float axialFringe = 0.5f;
    float cornerBlur = 0.0f;
    float blurReach = 0.75f;
    float lumaWeight = 0.25f;
    float blurReachDistance = 2.5f;
    TavixEngine::Shader* vignettePassShader = nullptr;
    TavixEngine::Shader* twoPassBlurShader = nullptr;
    TavixEngine::Shader* aberrationShader = nullptr;
    TavixEngine::Material* vignetteMaterial = nullptr;
    TavixEngine::Material* separableBlurMaterial = nullptr;
    TavixEngine::Material* aberrationMaterial = nullptr;
};
} // namespace Support
