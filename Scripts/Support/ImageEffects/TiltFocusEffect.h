#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Tilt-shift: the picture blurred outside a sharp band or circle, at full size straight into the
// destination or at a shifted size composited over the sharp source.
namespace Support
{
class TiltFocusEffect : public ScreenEffectBase
{
    VORTAN_CLASS(TiltFocusEffect, ScreenEffectBase)

public:
    static constexpr int32_t kCompositePass = 6;

    TiltFocusEffect() {}
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    int32_t BlurPass() const { return 2 * sampleQuality + (focusMode != 0 ? 1 : 0); }

    int32_t focusMode = 0;
    int32_t sampleQuality = 1;
    float blurZone = 1.0f;
    float blurSizeLimit = 5.0f;
    int32_t downsampleShift = 0;
    TavixEngine::Shader* tiltShader = nullptr;
    TavixEngine::Material* tiltMaterial = nullptr;
};
} // namespace Support
