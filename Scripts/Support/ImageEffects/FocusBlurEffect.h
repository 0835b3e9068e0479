/*
 * Declares the settings, the pass numbers and the per-frame state that the effect's methods share.
 * The inline helpers turn the settings into decisions: MainDivider and LowDivider fix the texture
 * sizes, and BokehStageRuns decides whether bokeh is extracted and drawn. PrepareMaterials fills
 * the material fields from the shader fields, and OnRenderImage recomputes the current curves,
 * aspect ratio and texture pointers as it draws.
 */
#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

namespace TavixEngine
{
class Camera;
class Transform;
}

// Depth of field around a focus depth: the circle of confusion into the picture's alpha, medium and
// low copies blurred with separable and hexagonal passes and composited back, a foreground stage
// when the focus lies beyond the near plane, and optional bokeh quads (one per texel of a small
// target, from the cached quad meshes).
namespace Support
{
class FocusBlurEffect : public ScreenEffectBase
{
    VORTAN_CLASS(FocusBlurEffect, ScreenEffectBase)

public:
    // A pass of the composite material, like the group below. The numbers are positions in the
    // shader, so they have to match its pass order.
    static constexpr int32_t downsamplePass = 6;
    static constexpr float bokehBlurBoost = 2.0f;
    // Tested against bokehTargets: 2 and 3 contain this bit, while the default of 1 does not.
    static constexpr int32_t kBokehStageBit = 2;
    static constexpr float kLeastSmoothness = 0.1f;
    // A fixed step in texture coordinates, not tied to the real texture width, so the blur covers
    // the same share of the picture at any resolution.
    static constexpr float kTexelStep = 1.0f / 512.0f;
    static constexpr int32_t kBokehFormat = 2;
    static constexpr float kExtractionShare = 0.95f;
    // Composite passes.
    static constexpr int32_t kBackgroundPass = 0;
    // The two shown variants replace kForegroundPass and kBackgroundPass when showFocus is set.
    static constexpr int32_t kForegroundShownPass = 1;
    static constexpr int32_t kBackgroundShownPass = 2;
    static constexpr int32_t kFocusPass = 3;
    static constexpr int32_t kForegroundPass = 4;
    static constexpr int32_t kForegroundFocusPass = 5;
    static constexpr int32_t kBokehOverPass = 8;
    static constexpr int32_t kBokehExtractPass = 11;
    // Blur passes.
    static constexpr int32_t kLowBackgroundBlur = 0;
    // These index the blur material, so a number may recur in the composite group without meaning
    // the same pass.
    static constexpr int32_t kLowForegroundBlur = 1;
    static constexpr int32_t kMediumForegroundBlur = 2;
    static constexpr int32_t kCombinePass = 3;
    static constexpr int32_t kMediumBackgroundBlur = 4;

    FocusBlurEffect() {}
    void PrepareMaterials();
    bool EnsureResources();
    void OnDisable();
    void OnEnable();
    float FocusDepth01(float worldDistance);
    // Gives 2 for levels 3 and 4 and 1 for any other value, so the result is never zero and can be
    // divided by.
    int32_t MainDivider() const { return resolutionLevel == 3 || resolutionLevel == 4 ? 2 : 1; }
    int32_t LowDivider(int32_t divider) const;
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    void BlurBackground(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to, int32_t iterations, int32_t pass, float spread);
    void BlurForeground(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to, int32_t iterations, int32_t pass, float spread);
    void BlurHexagonal(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to, int32_t pass, float spread,
                       TavixEngine::RenderTexture* scratch);
    void Downsample(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);
    void DrawBokeh(TavixEngine::RenderTexture* bokehInfo, TavixEngine::RenderTexture* target, TavixEngine::RenderTexture* finalTarget);
    void FreeTextures();
    // False when a temporary could not be had (the frame is then a plain copy).
    bool PrepareTextures(bool blurForeground, TavixEngine::RenderTexture* source, int32_t divider, int32_t lowDivider);
    // True implies bokehEnabled, and PrepareTextures has then taken both bokeh textures. The
    // reverse does not hold: with the default bokehTargets the textures are taken but the stage is
    // skipped.
    bool BokehStageRuns() const { return bokehEnabled && (bokehTargets & kBokehStageBit) != 0; }

    int32_t blurQuality = 1;
    int32_t resolutionLevel = 4;
    bool simpleMode = true;
    float focusDistance = 1.0f;
    float focusSmoothness = 0.5f;
    float advancedFocusDistance = 0.0f;
    // The advanced curves and advancedFocusDistance are read only when simpleMode is off.
    float advancedNearCurve = 1.0f;
    float advancedFarCurve = 1.0f;
    float currentNearCurve = 2.0f;
    float currentFarCurve = 2.0f;
    float currentFocusDepth = 0.1f;
    TavixEngine::Transform* focusTarget = nullptr;
    float focusRange = 0.0f;
    // Applies to the low texture; the medium one is blurred with a single iteration.
    int32_t blurIterationCount = 2;
    float blurReach = 1.75f;
    float foregroundExtrude = 1.15f;
    TavixEngine::Shader* blurringShader = nullptr;
    TavixEngine::Material* blurMaterial = nullptr;
    TavixEngine::Shader* compositeShader = nullptr;
    TavixEngine::Material* compositeMaterial = nullptr;
    bool showFocus = false;
    int32_t bokehTargets = 1;
    // Overwritten from the source size in each drawn frame, before the blurs divide by it.
    float aspectRatio = 1.25f;
    float texelStep = kTexelStep;
    bool bokehEnabled = false;
    bool bokehAvailable = true;
    TavixEngine::Shader* bokehDrawShader = nullptr;
    TavixEngine::Texture2D* bokehSprite = nullptr;
    float bokehSize = 2.4f;
    float bokehStrength = 0.15f;
    float bokehContrastThreshold = 0.1f;
    float bokehLuminanceThreshold = 0.55f;
    int32_t bokehReduction = 1;
    TavixEngine::Material* bokehMaterial = nullptr;
    TavixEngine::Camera* targetCamera = nullptr;
    // The six textures are valid only while OnRenderImage draws. foregroundTexture is null without
    // a foreground stage, and the bokeh pair is null while bokeh is disabled.
    TavixEngine::RenderTexture* foregroundTexture = nullptr;
    TavixEngine::RenderTexture* mediumTexture = nullptr;
    TavixEngine::RenderTexture* finalDefocusTexture = nullptr;
    TavixEngine::RenderTexture* lowTexture = nullptr;
    TavixEngine::RenderTexture* bokehSourceA = nullptr;
    TavixEngine::RenderTexture* bokehSourceB = nullptr;

private:
    void SetOffsets(float x, float y);
    TavixEngine::RenderTexture* Temporary(int32_t width, int32_t height, int32_t format = TavixEngine::RenderTexture::kDefaultFormat);
    bool BokehShaderSupported();

    EffectTemporaries* m_Frame = nullptr; // the temporaries of the frame being drawn
};
} // namespace Support
