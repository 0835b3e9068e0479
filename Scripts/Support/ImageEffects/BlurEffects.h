#pragma once

#include <functional>

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// The two full-screen blurs: cones of four taps over a quarter-size picture with one material for
// all instances, and a separable blur at a power-of-two reduced size.
namespace Support
{
class EffectTemporaries;

// The source shrunk with `downPass` into a bilinear work texture of the size and format, then blurred
// `pairs` times by the passes (firstPass, firstPass + 1) through a second one; `beforePair(i)` sets the
// material's inputs of pair i. Returns the blur, lent by the temporaries (a pair the pool cannot serve
// ends the blur early), or null when the pool gave nothing.
TavixEngine::RenderTexture* BlurInPairs(EffectTemporaries& temporaries, TavixEngine::RenderTexture* source, int32_t width, int32_t height,
                                        int32_t format, TavixEngine::Material* material, int32_t downPass, int32_t firstPass,
                                        int32_t pairs, const std::function<void(int32_t)>& beforePair);

class TapBlurEffect : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TapBlurEffect, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kDownDivisor = 4;
    static constexpr float kConeCentre = 0.5f;

    TapBlurEffect() : iterations(3), blurReach(0.6f) {}
    TavixEngine::Material* GetSharedMaterial();
    void OnDisable();
    void Start();
    void ConePass(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination, int32_t iteration);
    void QuarterDown(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    int32_t iterations = 3;
    float blurReach = 0.6f;
    TavixEngine::Shader* blurringShader = nullptr;

    static inline TavixEngine::Material* sharedBlurMaterial = nullptr;
};

class FastBlurEffect : public ScreenEffectBase
{
    VORTAN_CLASS(FastBlurEffect, ScreenEffectBase)

public:
    static constexpr int32_t kShiftMask = 31; // the shift takes the low five bits, as the factor does
    static constexpr int32_t kBilinear = 1;
    static constexpr int32_t kDownPass = 0;

    FastBlurEffect() : downscalePower(1), blurWidth(3.0f), blurPasses(2) {}
    bool EnsureResources();
    void OnDisable();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    int32_t downscalePower = 1;
    float blurWidth = 3.0f;
    int32_t blurPasses = 2;
    int32_t blurKind = 0;
    TavixEngine::Shader* blurringShader = nullptr;
    TavixEngine::Material* blurMaterial = nullptr;
};
} // namespace Support
