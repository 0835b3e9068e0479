#pragma once

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Effects that read the camera's depth: edge outlines found in depth, depth and normals or the
// picture, and crease shading from the full depth against a blurred half-size copy.
namespace Support
{
class EdgeOutlineEffect : public ScreenEffectBase
{
    VORTAN_CLASS(EdgeOutlineEffect, ScreenEffectBase)

public:
    static constexpr int32_t kLastNormalsMode = 1; // modes 0 and 1 read depth and normals
    static constexpr int32_t kLastDepthMode = 3;   // modes 2 and 3 read depth

    EdgeOutlineEffect() {}
    bool EnsureResources();
    void Start();
    void ApplyCameraFlag();
    void OnEnable();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    int32_t detectMode = 3;
    float depthSensitivity = 1.0f;
    float normalSensitivity = 1.0f;
    float luminanceThreshold = 0.2f;
    float edgeExponent = 1.0f;
    float sampleDistance = 1.0f;
    float edgeOnlyAmount = 0.0f;
    TavixEngine::Color backgroundColor = TavixEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    TavixEngine::Shader* edgeShader = nullptr;
    TavixEngine::Material* edgeMaterial = nullptr;
    int32_t previousMode = 3;
};

class CreaseShadingEffect : public ScreenEffectBase
{
    VORTAN_CLASS(CreaseShadingEffect, ScreenEffectBase)

public:
    static constexpr float kSpreadUnit = 1.0f / 512.0f;
    static constexpr int32_t kHalf = 2;

    CreaseShadingEffect() {}
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    float intensity = 0.5f;
    int32_t softness = 1;
    float spread = 1.0f;
    TavixEngine::Shader* blurringShader = nullptr;
    TavixEngine::Material* blurMaterial = nullptr;
    TavixEngine::Shader* depthCopyShader = nullptr;
    TavixEngine::Material* depthFetchMaterial = nullptr;
    TavixEngine::Shader* creaseCompositeShader = nullptr;
    TavixEngine::Material* creaseApplyMaterial = nullptr;
};
} // namespace Support
