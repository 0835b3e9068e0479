/*
 * Declares the shafts effect as a component whose settings are read again in each OnRenderImage
 * call, so a changed value shows in the next picture. The pass constants are indexes into the
 * shader held in shaftsShader and must keep to its pass order. EnsureResources turns the two
 * shaders into the two materials that the drawing needs.
 */
#pragma once

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Light shafts from the sun's place on screen: the bright, unoccluded sky in a small buffer with a
// black border, blurred towards the sun in growing steps and laid over the picture.
namespace Support
{
class LightShaftsEffect : public ScreenEffectBase
{
    VORTAN_CLASS(LightShaftsEffect, ScreenEffectBase)

public:
    static constexpr int32_t kFullResolution = 2;
    static constexpr int32_t kHalfResolution = 1;
    static constexpr int32_t kMinBlurPasses = 1;
    static constexpr int32_t kMaxBlurPasses = 4;
    static constexpr int32_t kScreenPass = 0;
    static constexpr int32_t kRadialPass = 1;
    static constexpr int32_t kDepthPass = 2;
    static constexpr int32_t kSkyPass = 3;
    static constexpr int32_t kAddPass = 4;
    static constexpr float kFirstRadiusScale = 0.0013020834f; // 1 / 768
    // Six times the first scale: the opening pass is narrow and the later ones widen by this much
    // each.
    static constexpr float kRadiusStep = 6.0f / 768.0f;

    LightShaftsEffect() = default;
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    int32_t shaftResolution = 1;
    int32_t compositeMode = 0;
    TavixEngine::Transform* sunObject = nullptr;
    // Counts turns of two radial passes each, and is limited to 1 to 4 while drawing.
    int32_t blurPasses = 2;
    TavixEngine::Color sunTint{1.0f, 1.0f, 1.0f, 1.0f};
    TavixEngine::Color sunBrightThreshold{0.87f, 0.74f, 0.65f, 1.0f};
    float shaftBlurRadius = 2.5f;
    float shaftIntensity = 1.15f;
    // Travels to the shader as the w of the sun position.
    float radiusLimit = 0.75f;
    bool depthTextureOn = true;
    TavixEngine::Shader* shaftsShader = nullptr;
    TavixEngine::Material* shaftsMaterial = nullptr;
    TavixEngine::Shader* clearShader = nullptr;
    TavixEngine::Material* clearMaterial = nullptr;
};
} // namespace Support
