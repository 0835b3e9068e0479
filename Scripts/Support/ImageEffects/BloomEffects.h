/*
 * Declares three screen effects on ScreenEffectBase that brighten a picture with its own blurred
 * highlights. Each has an EnsureResources for its materials and an OnRenderImage that carries one
 * frame from source to destination; the first two split the frame's work into helpers that hand
 * render textures on to one another. The pass constants are indexes into the shaders, so a
 * reordered shader needs its constants changed as well. The settings are public fields with
 * defaults, and the shader and material pointers start null.
 */
#pragma once

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// The glow effects: the bloom with lens flares (four materials, quarter-size work), the legacy
// bloom with flares (seven materials, three quarter textures in a fixed rotation) and the
// optimized bloom (one six-pass material).
namespace Support
{
// A pass number means something only together with its material: kStreakStretchPass and
// kCutColourPass are both 1 and stand for different passes. As they are plain integers, a number
// used with the wrong material compiles and simply runs another pass.
class BloomEffect : public ScreenEffectBase
{
    VORTAN_CLASS(BloomEffect, ScreenEffectBase)

public:
    // Bounds for blurPasses, whose default of 2 lies inside them; BloomFlaresEffect declares the
    // lower bound alone.
    static constexpr int32_t kMinBlurPasses = 1;
    static constexpr int32_t kMaxBlurPasses = 10;
    // Values of flareStyle, which starts at 1 and therefore at streaks.
    static constexpr int32_t kGhostStyle = 0;
    static constexpr int32_t kStreakStyle = 1;
    // A blurReach of 2.5 of these units is 2.5 / 512, about 0.0049.
    static constexpr float kUnit = 1.0f / 512.0f;
    static constexpr float kStepGrowth = 0.25f;     // each glow iteration reaches a quarter further
    static constexpr float kGhostBlurTexels = 1.5f; // the ghosts' own blur in quarter texels
    // Blend passes.
    static constexpr int32_t kHdrCompositePass = 1;
    static constexpr int32_t kDownSamplePass = 2;
    static constexpr int32_t kMaskPass = 3;
    static constexpr int32_t kQuarterCopyPass = 6;
    static constexpr int32_t kMaskInPlacePass = 7;
    static constexpr int32_t kAddPass = 9;
    static constexpr int32_t kAccumulatePass = 10;
    // Blur and bright passes.
    static constexpr int32_t kStreakStretchPass = 1;
    static constexpr int32_t kStreakStartPass = 2;
    static constexpr int32_t kStreakSaturatePass = 3;
    static constexpr int32_t kBlurPass = 4;
    static constexpr int32_t kCutLevelPass = 0;
    static constexpr int32_t kCutColourPass = 1;

    BloomEffect() = default;
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    // The amount comes first here, while CutFlaresAbove takes its level last. In both, the texture
    // read stands before the texture written, and swapping the two still compiles.
    void AddFlaresTo(float amount, TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);
    void TintFlares(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);
    // One number cuts the whole colour here, while CutAboveColor takes a Color and can cut the
    // channels at different heights. The split is mirrored by kCutLevelPass and kCutColourPass.
    void CutFlaresAbove(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to, float level);
    void CutAboveColor(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to, TavixEngine::Color weighted);
    void ApplyFlareMask(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);

    int32_t blendPass = 1;
    int32_t hdrMode = 0;
    bool useHdr = false;
    float blurReach = 2.5f;
    int32_t quality = 1;
    float intensity = 0.5f;
    float threshold = 0.5f;
    TavixEngine::Color thresholdColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t blurPasses = 2;
    int32_t streakBlurIterations = 2;
    float flareAngle = 0.0f;
    int32_t flareStyle = 1;
    float streakWidth = 2.5f;
    // Zero by default, so the flares have no strength until this is raised, although flareStyle
    // already holds a choice. BloomFlaresEffect starts at 1 instead and has flaresEnabled,
    // initially false, as its switch.
    float flareIntensity = 0.0f;
    float flareThreshold = 0.3f;
    float streakSaturation = 0.75f;
    // BloomFlaresEffect repeats these four tints in fields of its own, so a change of the defaults
    // here does not reach it.
    TavixEngine::Color flareTintA{0.4f, 0.4f, 0.8f, 0.75f};
    TavixEngine::Color flareTintB{0.4f, 0.8f, 0.8f, 0.75f};
    TavixEngine::Color flareTintC{0.8f, 0.4f, 0.8f, 0.75f};
    TavixEngine::Color flareTintD{0.8f, 0.4f, 0.0f, 0.75f};
    TavixEngine::Texture* flareMask = nullptr;
    TavixEngine::Shader* flareShader = nullptr;
    // Starts null like the other materials, so it has to be filled before a blit can use it.
    TavixEngine::Material* flareMaterial = nullptr;
    TavixEngine::Shader* blendShader = nullptr;
    TavixEngine::Material* blendMaterial = nullptr;
    TavixEngine::Shader* blurringShader = nullptr;
    TavixEngine::Material* blurMaterial = nullptr;
    TavixEngine::Shader* brightShader = nullptr;
    TavixEngine::Material* brightMaterial = nullptr;

private:
    void Streaks(TavixEngine::RenderTexture* quarter, TavixEngine::RenderTexture* glow, TavixEngine::RenderTexture* rest, float aspect);
};

class BloomFlaresEffect : public ScreenEffectBase
{
    VORTAN_CLASS(BloomFlaresEffect, ScreenEffectBase)

public:
    static constexpr int32_t kMinBlurPasses = 1;
    static constexpr float kUnit = 1.0f / 512.0f;
    // Twice the constant of the same name in BloomEffect, so settings copied from there need not
    // give the same spread.
    static constexpr float kStepGrowth = 0.5f;
    static constexpr float kGhostEdgeMask = 0.975f;
    static constexpr int32_t kHdrCompositePass = 1;
    static constexpr int32_t kDownSamplePass = 2;
    static constexpr int32_t kMaskPass = 3;
    static constexpr int32_t kStreakStretchPass = 1;
    static constexpr int32_t kStreakStartPass = 2;
    static constexpr int32_t kStreakSaturatePass = 3;

    BloomFlaresEffect() = default;
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    void AddGlowTo(float amount, TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);
    void TintGhosts(TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);
    // Both numbers lead here, before the two textures. The fields threshold and sourceAlphaMask
    // both default to 0.5, so a swapped pair would go unnoticed until one of them is changed.
    void CutBright(float level, float alphaMask, TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);
    void MaskEdges(float amount, TavixEngine::RenderTexture* from, TavixEngine::RenderTexture* to);

    int32_t blendPass = 1;
    int32_t hdrMode = 0;
    bool useHdr = false;
    float blurReach = 1.5f;
    float sourceAlphaMask = 0.5f;
    float intensity = 1.0f;
    float threshold = 0.5f;
    int32_t blurPasses = 2;
    bool flaresEnabled = false;
    int32_t streakBlurIterations = 2;
    int32_t flareStyle = 1;
    float streakWidth = 3.5f;
    float flareIntensity = 1.0f;
    float flareThreshold = 0.3f;
    TavixEngine::Color flareTintA{0.4f, 0.4f, 0.8f, 0.75f};
    TavixEngine::Color flareTintB{0.4f, 0.8f, 0.8f, 0.75f};
    TavixEngine::Color flareTintC{0.8f, 0.4f, 0.8f, 0.75f};
    TavixEngine::Color flareTintD{0.8f, 0.4f, 0.0f, 0.75f};
    TavixEngine::Texture* flareMask = nullptr;
    TavixEngine::Shader* flareShader = nullptr;
    TavixEngine::Material* flareMaterial = nullptr;
    TavixEngine::Shader* maskShader = nullptr;
    TavixEngine::Material* maskMaterial = nullptr;
    TavixEngine::Shader* blurringShader = nullptr;
    TavixEngine::Material* blurMaterial = nullptr;
    TavixEngine::Shader* addShader = nullptr;
    TavixEngine::Material* addMaterial = nullptr;
    TavixEngine::Shader* blendShader = nullptr;
    TavixEngine::Material* blendMaterial = nullptr;
    TavixEngine::Shader* streakShader = nullptr;
    TavixEngine::Material* streakMaterial = nullptr;
    TavixEngine::Shader* brightShader = nullptr;
    TavixEngine::Material* brightMaterial = nullptr;

private:
    void Streaks(TavixEngine::RenderTexture* q, TavixEngine::RenderTexture* s, TavixEngine::RenderTexture* t, float aspect);
};

// One shader holds passes 0 to 5: the composite, the downsample and two pairs of blur directions.
// The numbering is its own; kDownSamplePass is 1 here and 2 in the other two effects.
class FastBloomEffect : public ScreenEffectBase
{
    VORTAN_CLASS(FastBloomEffect, ScreenEffectBase)

public:
    static constexpr int32_t kBilinear = 1;
    static constexpr int32_t kCompositePass = 0;
    static constexpr int32_t kDownSamplePass = 1;
    // Each blur constant gives the first pass of a pair, and the other direction is one higher:
    // kBoxPasses + 1 is 5, the last of the six.
    static constexpr int32_t kGaussPasses = 2; // vertical 2, horizontal 3
    static constexpr int32_t kBoxPasses = 4;   // vertical 4, horizontal 5

    FastBloomEffect() = default;
    bool EnsureResources();
    void OnDisable();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    float threshold = 0.25f;
    float intensity = 0.75f;
    float blurWidth = 1.0f;
    int32_t resolution = 0;
    // Starts at one where the other two effects start at two, and has no declared bounds.
    int32_t blurPasses = 1;
    int32_t blurKind = 0;
    TavixEngine::Shader* quickBloomShader = nullptr;
    TavixEngine::Material* fastBloomMaterial = nullptr;
};
} // namespace Support
