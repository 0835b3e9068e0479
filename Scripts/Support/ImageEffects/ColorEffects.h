/*
 * Declares four image effects that differ mainly in where their material comes from: three derive
 * from SimpleEffectBase and use its material, while the overlay derives from ScreenEffectBase and
 * keeps a shader and material of its own. Only the accumulation blur holds a picture between
 * frames.
 */
#pragma once

#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"
#include "Scripts/Support/ImageEffects/SimpleEffectBase.h"

// The single-blit colour effects: grey ramp, sepia tone, the accumulation blur with its persistent
// buffer, and the texture overlay.
namespace Support
{
class GrayRampEffect : public SimpleEffectBase
{
    VORTAN_CLASS(GrayRampEffect, SimpleEffectBase)

public:
    GrayRampEffect() {}
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    TavixEngine::Texture* toneRamp = nullptr;
    float rampShift = 0.0f;
};

class SepiaFilterEffect : public SimpleEffectBase
{
    VORTAN_CLASS(SepiaFilterEffect, SimpleEffectBase)

public:
    SepiaFilterEffect() {}
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
};

class AccumulationBlurEffect : public SimpleEffectBase
{
    VORTAN_CLASS(AccumulationBlurEffect, SimpleEffectBase)

public:
    // Keeping this below 1 means each new frame still enters the buffer with a share of at least
    // 0.08, so the trail cannot freeze the picture.
    static constexpr float kMaxTrail = 0.92f;
    static constexpr int32_t kBufferFormat = 7;
    static constexpr int32_t kBlurDivisor = 4;

    AccumulationBlurEffect() : trailAmount(0.8f) {}
    void Start();
    void OnDisable();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    float trailAmount = 0.8f;
    bool additionalBlur = false;
    // Owned by this effect: created in OnRenderImage, replaced when the frame size changes and
    // destroyed in OnDisable.
    TavixEngine::RenderTexture* accumulation = nullptr;
};

class TextureOverlayEffect : public ScreenEffectBase
{
    VORTAN_CLASS(TextureOverlayEffect, ScreenEffectBase)

public:
    TextureOverlayEffect() : compositeMode(3), overlayIntensity(1.0f) {}
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    // Pass number within overlayPassShader.
    int32_t compositeMode = 3;
    float overlayIntensity = 1.0f;
    TavixEngine::Texture2D* overlayTexture = nullptr;
    TavixEngine::Shader* overlayPassShader = nullptr;
    // Built from overlayPassShader in EnsureResources.
    TavixEngine::Material* overlayMaterial = nullptr;
};
} // namespace Support
