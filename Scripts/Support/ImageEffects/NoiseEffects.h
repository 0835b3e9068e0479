/*
 * Declares two camera effects that stand on different foundations. FilmGrainEffect builds on
 * ScreenEffectBase and so shares its device checks, its `supported` flag and its copy-through
 * frame guard. GrainScratchEffect derives straight from VortanBehaviour, gets none of that, and
 * therefore declares its own start, material and disable methods. It also keeps a countdown and a
 * position as fields, so its scratch state lasts from one frame to the next.
 */
#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Film noise over the picture. The filmic grain draws a grid of screen quads, each a random
// texel-aligned window of a noise texture, weighted by the picture's brightness; the old-film look
// lays a grain texture at a random offset and a jumping, jittering scratch texture over it.
namespace Support
{
class FilmGrainEffect : public ScreenEffectBase
{
    VORTAN_CLASS(FilmGrainEffect, ScreenEffectBase)

public:
    // One static value shared by all instances, so a change made for one camera reaches the others
    // too.
    static float tileCount; // source pixels covered by one grid column
    static constexpr float kMaxSoftness = 0.99f;
    static constexpr int32_t kDirectPass = 0;
    static constexpr int32_t kSoftCompositePass = 1;
    static constexpr int32_t kSoftGrainPass = 2;
    // These numbers overlap the plain ones above: 1 is the soft composite there but mono direct
    // here, and 2 is a soft grain pass in both. A pass number means something only together with
    // the material it belongs to.
    static constexpr int32_t kComputeMonoDirectPass = 1;
    static constexpr int32_t kComputeSoftGrainPass = 2;
    static constexpr int32_t kComputeMonoSoftGrainPass = 3;
    static constexpr int32_t kComputeSoftCompositePass = 4;
    static constexpr int32_t kRepeatWrap = 0;
    static constexpr float kGridDepth = 0.1f;

    FilmGrainEffect() = default;
    // The base's Start and RunsThisFrame reach an effect's version through VortanCallVirtual, so
    // the signature has to stay the same as the base's.
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    // Static, so it can't read the settings below. Whatever the shader needs from a component has
    // to be on the material before the call.
    static void DrawNoiseGrid(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* target, TavixEngine::Material* material,
                              TavixEngine::Texture2D* noise, int32_t pass);

    float intensityScale = 0.25f;
    float overallIntensity = 0.5f;
    float shadowGrain = 1.0f;
    float highlightGrain = 1.0f;
    float midGreyPoint = 0.2f;
    bool computeGrain = false;
    float softness = 0.0f;
    bool monochrome = false;
    TavixEngine::Vector3 channelIntensities{1.0f, 1.0f, 1.0f};
    TavixEngine::Vector3 tiling{64.0f, 64.0f, 64.0f};
    float monoTiling = 64.0f;
    int32_t noiseFilterMode = 1;
    TavixEngine::Texture2D* noiseMap = nullptr;
    TavixEngine::Shader* grainShader = nullptr;
    TavixEngine::Material* grainMaterial = nullptr;
    TavixEngine::Shader* computeGrainShader = nullptr;
    TavixEngine::Material* computeGrainMaterial = nullptr;

private:
    void SetSharedVectors(TavixEngine::Material* material);
};

class GrainScratchEffect : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(GrainScratchEffect, TavixEngine::VortanBehaviour)

public:
    static constexpr float kMaxIntensity = 5.0f;
    static constexpr float kMinGrainScale = 0.1f;
    static constexpr float kMaxGrainScale = 50.0f;
    static constexpr float kMinScratchRate = 1.0f;
    static constexpr float kMaxScratchRate = 30.0f;
    static constexpr float kMaxScratchShake = 1.0f;
    // At the default rate of 10 a position lasts at most 2 / 10 = 0.2 seconds; the rate limits
    // above give 2 seconds at 1 and about 0.07 at 30.
    static constexpr float kScratchHoldScale = 2.0f; // a position holds up to 2 / rate seconds

    GrainScratchEffect() = default;
    void Start();
    TavixEngine::Material* GetMaterial();
    void OnDisable();
    void ClampParameters();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    bool monochrome = true;
    bool colorFallback = false;
    float grainMin = 0.1f;
    float grainMax = 0.2f;
    float grainScale = 2.0f;
    float scratchMin = 0.05f;
    float scratchMax = 0.25f;
    float scratchRate = 10.0f;
    float scratchShake = 0.01f;
    TavixEngine::Texture* grainMap = nullptr;
    TavixEngine::Texture* scratchMap = nullptr;
    TavixEngine::Shader* basicNoiseShader = nullptr;
    TavixEngine::Shader* colorNoiseShader = nullptr;
    TavixEngine::Material* basicNoiseMaterial = nullptr;
    TavixEngine::Material* colorNoiseMaterial = nullptr;
    float scratchTimeLeft = 0.0f;
    float scratchX = 0.0f;
    float scratchY = 0.0f;
};
} // namespace Support
