#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// The contrast effects: an unsharp mask against a blurred quarter-size copy, and a stretch of the
// scene's luminance range measured by halving down to one texel and adapted over time.
namespace Support
{
class UnsharpContrastEffect : public ScreenEffectBase
{
    VORTAN_CLASS(UnsharpContrastEffect, ScreenEffectBase)

public:
    static constexpr int32_t kHalf = 2;
    static constexpr int32_t kQuarter = 4;

    UnsharpContrastEffect() {}
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    float intensity = 0.5f;
    float threshold = 0.0f;
    TavixEngine::Material* blurMaterial = nullptr;
    TavixEngine::Material* compositeMaterial = nullptr;
    float blurReach = 1.0f;
    TavixEngine::Shader* blurringShader = nullptr;
    TavixEngine::Shader* compositeShader = nullptr;
};

class ContrastStretchEffect : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ContrastStretchEffect, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kSlots = 2;
    static constexpr float kNominalFrameRate = 30.0f; // one step at this rate moves by `adaptRate`
    static constexpr float kLeastStep = 0.01f;

    ContrastStretchEffect();
    TavixEngine::Material* GetLuminanceMaterial();
    TavixEngine::Material* GetReduceMaterial();
    TavixEngine::Material* GetAdaptMaterial();
    TavixEngine::Material* GetApplyMaterial();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    void Adapt(TavixEngine::RenderTexture* measured);

    // The step of one frame: 1 - (1 - rate)^(30 x frame time), clamped into 0.01..1.
    static float AdaptationStep(float rate, float frameTime);

    float adaptRate = 0.02f;
    float lowerLimit = 0.2f;
    float upperLimit = 0.6f;
    System::ArrayOf<TavixEngine::RenderTexture*>* adaptTextures = nullptr;
    int32_t adaptIndex = 0;
    TavixEngine::Shader* luminanceShader = nullptr;
    TavixEngine::Material* luminanceMaterial = nullptr;
    TavixEngine::Shader* reduceShader = nullptr;
    TavixEngine::Material* reduceMaterial = nullptr;
    TavixEngine::Shader* adaptShader = nullptr;
    TavixEngine::Material* adaptMaterial = nullptr;
    TavixEngine::Shader* applyShader = nullptr;
    TavixEngine::Material* applyMaterial = nullptr;
};
} // namespace Support
