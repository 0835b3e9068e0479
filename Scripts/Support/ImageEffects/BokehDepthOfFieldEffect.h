#pragma once

#include "Scripts/EngineApi/ComputeBuffer.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

namespace TavixEngine
{
class Camera;
class Transform;
}

// Depth of field by distance from a focal plane: the circle of confusion from depth written into the
// picture's alpha, then a many-tap disc blur at full or half size or, on devices with compute, bright
// texels appended to a GPU buffer and drawn as bokeh sprites by an indirect point draw.
namespace Support
{
class BokehDepthOfFieldEffect : public ScreenEffectBase
{
    VORTAN_CLASS(BokehDepthOfFieldEffect, ScreenEffectBase)

public:
    // Passes of the depth-of-field shader.
    static constexpr int32_t kCocPass = 0;
    static constexpr int32_t kNearBlurPass = 2;
    static constexpr int32_t kNearCompositePass = 3;
    static constexpr int32_t kNearCocPass = 4;
    static constexpr int32_t kCocBlurPass = 5;
    static constexpr int32_t kDownsamplePass = 6;
    static constexpr int32_t kBokehCompositePass = 9;
    static constexpr int32_t kSmallKernelPass = 11;
    static constexpr int32_t kUpsamplePass = 12;
    static constexpr int32_t kDilatedCocPass = 13;
    static constexpr int32_t kBokehPrefilterPass = 15;
    static constexpr int32_t kFocusViewPass = 16;
    static constexpr int32_t kLargeKernelPass = 17;
    static constexpr int32_t kBetterUpsamplePass = 18;
    static constexpr int32_t kBoxBlurPass = 19;
    static constexpr int32_t kCopyPass = 20;
    static constexpr int32_t kCocBlurFinalPass = 21;
    // Passes of the bokeh shader.
    static constexpr int32_t kAppendPass = 0;
    static constexpr int32_t kDrawHalfPass = 1;
    static constexpr int32_t kDrawFullPass = 2;
    // The GPU buffers: one set of indirect draw arguments, and the appended points.
    static constexpr int32_t kArgumentsStride = 16;
    static constexpr int32_t kArgumentsKind = 256;
    static constexpr int32_t kPointCapacity = 90000;
    static constexpr int32_t kPointStride = 28; // position (2), colour (3), radius, strength: 7 floats
    static constexpr int32_t kAppendKind = 2;
    static constexpr int32_t kPointsTarget = 1;
    static constexpr int32_t kPointTopology = 5;
    static constexpr float kLeastBlurLimit = 0.1f;
    static constexpr float kMaxBandSize = 2.0f;
    static constexpr float kPrefilterStep = 1.5f;
    static constexpr float kFullKernelWeight = 0.025f;
    static constexpr float kHalfKernelWeight = 0.1f;
    static constexpr float kLeastBokehThreshold = 0.005f;
    static constexpr float kMostBokehThreshold = 4.0f;
    static constexpr int32_t kClearTexelFormat = 5; // four 8-bit channels

    BokehDepthOfFieldEffect() {}
    bool EnsureResources();
    void OnEnable();
    void OnDisable();
    void ReleaseBuffers();
    void CreateBuffers();
    float FocalDepth01(float worldDistance);
    void WriteCircleOfConfusion(TavixEngine::RenderTexture* target, bool dilateForeground);
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    int32_t KernelPass() const { return sampleQuality == 1 || sampleQuality == 2 ? kLargeKernelPass : kSmallKernelPass; }
    int32_t UpsamplePass() const { return sampleQuality == 2 ? kBetterUpsamplePass : kUpsamplePass; }

    bool showFocus = false;
    float focalDistance = 10.0f;
    float focusBandSize = 0.05f;
    float aperture = 0.5f;
    TavixEngine::Transform* focusTarget = nullptr;
    float blurSizeLimit = 2.0f;
    bool fullResolution = false;
    int32_t blurKind = 0;
    int32_t sampleQuality = 2;
    bool blurNearSide = false;
    float nearOverlap = 1.0f;
    TavixEngine::Shader* depthBlurShader = nullptr;
    TavixEngine::Material* dofMaterial = nullptr;
    TavixEngine::Shader* bokehDrawShader = nullptr;
    TavixEngine::Material* bokehMaterial = nullptr;
    float bokehThreshold = 0.5f;
    float spawnHeuristic = 0.0875f;
    TavixEngine::Texture2D* bokehSprite = nullptr;
    float bokehSizeFactor = 1.2f;
    float bokehStrength = 2.5f;
    float focalDepth01 = 10.0f;
    TavixEngine::ComputeBuffer* drawArgsBuffer = nullptr;
    TavixEngine::ComputeBuffer* pointsBuffer = nullptr;
    float blurWidth = 1.0f;
    TavixEngine::Camera* cachedCamera = nullptr;
    // One clear texel: the foreground overlap when the near side is not blurred, as no texture there
    // samples with alpha 1 and would hand the whole picture to the blur.
    TavixEngine::Texture2D* noOverlap = nullptr;

private:
    void ComputeBokeh(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    void DiscBlur(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    // The small blurred colour a bokeh sprite must stand out from.
    void BlurColourSmall(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* small, TavixEngine::RenderTexture* scratch);
    // Bokeh pass 0 with the points buffer bound as random-write target 1, cleared after.
    void AppendPoints(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* into);
    // The near circle blurred down and across (spread f) and composited over `into`.
    void SpreadForeground(TavixEngine::RenderTexture* near, TavixEngine::RenderTexture* scratch, TavixEngine::RenderTexture* into, float f);
    void PrepareBokeh(TavixEngine::RenderTexture* blurredColour, TavixEngine::RenderTexture* mask);
    void DrawBokeh(TavixEngine::RenderTexture* target, int32_t pass, TavixEngine::RenderTexture* sizeOf);
    void SetOffsets(float x, float y, float z, float w);
    void Composite(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* lowResolution, TavixEngine::Texture* foreground,
                   TavixEngine::RenderTexture* destination, int32_t pass);
    // `noOverlap`, made on first use.
    TavixEngine::Texture* NoOverlap();
};
} // namespace Support
