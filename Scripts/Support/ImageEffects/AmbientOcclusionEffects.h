/*
 * Two image effects for a camera, each holding public tuning values, a shader and the material
 * made from it, and each drawing in OnRenderImage. The first derives directly from the engine's
 * behaviour class and carries its own support flag and value limits; the second leaves the check
 * before drawing to ScreenEffectBase. The pass constants tie each class to the pass order of its
 * shader, so the two must change together.
 */
#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Ambient occlusion in screen space: creases and contacts darkened from the camera's depth. The
// occlusion effect reads depth and normals at a reduced size with its own checks; the obscurance
// effect reads depth through the inverse projection and blurs along each axis.
namespace Support
{
class DepthOcclusionEffect : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DepthOcclusionEffect, TavixEngine::VortanBehaviour)

public:
    // Start compares the material's pass count with this and disables the effect on any
    // difference.
    static constexpr int32_t kShaderPassCount = 5;
    static constexpr int32_t kBlurPass = 3;
    static constexpr int32_t kCompositePass = 4;
    static constexpr int32_t kDepthNormalsBit = 2;
    // Must stay at 1 or above, since the source size is divided by the factor.
    static constexpr int32_t kMinDownsample = 1;
    static constexpr int32_t kMaxDownsample = 6;
    static constexpr float kMinRadius = 0.05f;
    static constexpr float kMaxRadius = 1.0f;
    static constexpr float kMinDepthFloor = 0.00001f;
    static constexpr float kMaxMinDepth = 0.5f;
    static constexpr float kMinStrength = 0.5f;
    static constexpr float kMaxStrength = 4.0f;
    // Must stay above 0, because the shader receives 1 / attenuation; 0.2 caps that at 5.
    static constexpr float kMinAttenuation = 0.2f;
    static constexpr float kMaxAttenuation = 2.0f;
    static constexpr int32_t kMaxSmoothing = 4;

    DepthOcclusionEffect() = default;

    static TavixEngine::Material* NewEffectMaterial(TavixEngine::Shader* shader);
    static void DestroyMaterial(TavixEngine::Material* material);
    void OnDisable();
    void Start();
    void OnEnable();
    void PrepareMaterials();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    float sampleRadius = 0.4f;
    // The number of the shader pass that draws the occlusion.
    int32_t sampleLevel = 1;
    float occlusionStrength = 1.5f;
    // Blur step in pixels; 0 skips both blur passes.
    int32_t smoothingAmount = 2;
    int32_t downsampleFactor = 2;
    float attenuation = 1.0f;
    float minDepth = 0.01f;
    TavixEngine::Shader* occlusionShader = nullptr;
    // Owned by the effect: made by PrepareMaterials, destroyed by OnDisable.
    TavixEngine::Material* occlusionMaterial = nullptr;
    TavixEngine::Texture2D* noiseMap = nullptr;
    bool effectSupported = false;

private:
    bool ShaderSupported();
    void ClampParameters();
};

class ObscuranceEffect : public ScreenEffectBase
{
    VORTAN_CLASS(ObscuranceEffect, ScreenEffectBase)

public:
    static constexpr int32_t kObscurancePass = 0;
    static constexpr int32_t kBlurPass = 1;
    static constexpr int32_t kCompositePass = 2;
    // Drawn only when downsampleShift is above 0.
    static constexpr int32_t kUpsamplePass = 4;
    static constexpr int32_t kShiftMask = 31; // a shift takes the low five bits of its count

    ObscuranceEffect() = default;
    bool EnsureResources();
    void OnDisable();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    float strength = 0.5f;
    float radius = 0.2f;
    int32_t blurPasses = 1;
    float blurReachDistance = 1.25f;
    // Halvings of the work size: 0 keeps full size, 2 gives a quarter of the width and height.
    int32_t downsampleShift = 0;
    TavixEngine::Texture2D* randomTexture = nullptr;
    TavixEngine::Shader* obscuranceShader = nullptr;
    TavixEngine::Material* obscuranceMaterial = nullptr;
};
} // namespace Support
