#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Fog laid over the picture from the camera's depth: distance fog by the scene's fog settings and
// height fog below a world height. The shader rebuilds world positions from the four far-plane
// corner rays, picked per vertex of the quad drawn here.
namespace Support
{
class DistanceHeightFogEffect : public ScreenEffectBase
{
    VORTAN_CLASS(DistanceHeightFogEffect, ScreenEffectBase)

public:
    static constexpr int32_t kBothPass = 0;
    static constexpr int32_t kDistancePass = 1;
    static constexpr int32_t kHeightPass = 2;
    static constexpr int32_t kLinearFogMode = 1;
    static constexpr float kMinFogSpan = 0.0001f;
    static constexpr float kInverseSqrtLn2 = 1.2011224f;
    static constexpr float kInverseLn2 = 1.442695f;
    static constexpr float kSkipFarPixels = 1.0f;
    static constexpr float kKeepFarPixels = 2.0f;

    DistanceHeightFogEffect() = default;
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    static void BlitWithFrustumCorners(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination,
                                       TavixEngine::Material* material, int32_t pass);

    bool fogByDistance = true;
    bool skipFarPixels = true;
    bool radialDistance = false;
    bool fogByHeight = true;
    float fogHeight = 1.0f;
    float fogHeightDensity = 2.0f;
    float startOffset = 0.0f;
    TavixEngine::Shader* fogPassShader = nullptr;
    TavixEngine::Material* fogMaterial = nullptr;
};
} // namespace Support
