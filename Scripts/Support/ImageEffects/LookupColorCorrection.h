/*
 * Declares the two lookup effects with their settings and the resources they own. The curve effect
 * holds seven curves and the three textures baked from them; lookupsDirty links the two, since
 * drawing bakes only while it is set. The cube effect holds one volume, replaced as a whole by
 * MakeIdentityLut or ConvertStrip and never edited in place.
 */
#pragma once

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/ValueWrappers.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Colour correction through lookups: response curves baked into small textures (with depth-driven
// curves, saturation and a selective replacement), and a three-dimensional lookup volume.
namespace Support
{
class CurvesColorCorrection : public ScreenEffectBase
{
    VORTAN_CLASS(CurvesColorCorrection, ScreenEffectBase)

public:
    static constexpr int32_t kLookupWidth = 256;
    // RebuildLookups writes red, green and blue to the first three rows.
    static constexpr int32_t kRgbLookupRows = 4;
    static constexpr int32_t kLookupFormat = 5; // four 8-bit channels
    static constexpr int32_t kClampWrap = 1;
    static constexpr int32_t kDepthMode = 1; // the device check asks for the depth texture

    CurvesColorCorrection();
    void Start();
    bool EnsureResources();
    void RebuildLookups();
    // Does the same full rebuild at once; it does not wait for the next picture.
    void UpdateLookups() { RebuildLookups(); }
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    TavixEngine::AnimationCurve* redCurve = nullptr;
    TavixEngine::AnimationCurve* greenCurve = nullptr;
    TavixEngine::AnimationCurve* blueCurve = nullptr;
    // Picks the depth material with its three lookups, and makes OnRenderImage ask the camera for
    // a depth texture.
    bool depthCorrectionOn = false;
    TavixEngine::AnimationCurve* depthCurve = nullptr;
    TavixEngine::AnimationCurve* depthRedCurve = nullptr;
    TavixEngine::AnimationCurve* depthGreenCurve = nullptr;
    TavixEngine::AnimationCurve* depthBlueCurve = nullptr;
    TavixEngine::Material* curvesMaterial = nullptr;
    TavixEngine::Material* depthCurvesMaterial = nullptr;
    TavixEngine::Material* selectiveMaterial = nullptr;
    TavixEngine::Texture2D* rgbLookup = nullptr;
    TavixEngine::Texture2D* rgbDepthLookup = nullptr;
    TavixEngine::Texture2D* depthLookup = nullptr;
    // Sent to the shader on every draw, so unlike a curve edit a change here needs no rebuild.
    float saturation = 1.0f;
    bool selectiveCorrection = false;
    TavixEngine::Color selectiveSourceColour = TavixEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    TavixEngine::Color selectiveTargetColour = TavixEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Affects only what EnsureResources asks of the device, not which curves are drawn.
    int32_t mode = 0;
    TavixEngine::Shader* depthCurvesShader = nullptr;
    TavixEngine::Shader* curvesShader = nullptr;
    TavixEngine::Shader* selectiveShader = nullptr;
    // Starts true, so the first picture bakes the curves even if Start has not run.
    bool lookupsDirty = true;
};

class LutColorCorrection : public ScreenEffectBase
{
    VORTAN_CLASS(LutColorCorrection, ScreenEffectBase)

public:
    // A power of two, as the edges of a volume have to be. The identity fill divides by this minus
    // one, so it must be above 1.
    static constexpr int32_t kIdentitySize = 16;
    static constexpr int32_t kVolumeFormat = 5;
    static constexpr int32_t kClampWrap = 1;
    static constexpr int32_t kLinearColourSpace = 1;
    static constexpr int32_t kGammaPass = 0;
    static constexpr int32_t kLinearPass = 1;

    LutColorCorrection();
    bool EnsureResources();
    void OnDisable();
    void OnDestroy();
    void MakeIdentityLut();
    bool IsValidStrip(TavixEngine::Texture2D* strip);
    void ConvertStrip(TavixEngine::Texture2D* strip, System::String* sourcePath);
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    TavixEngine::Shader* lutShader = nullptr;
    TavixEngine::Material* lutMaterial = nullptr;
    // Owned by this effect: ReplaceVolume destroys the old volume when a new one takes over, and
    // OnDestroy the last.
    TavixEngine::Texture3D* lut3D = nullptr;
    System::String* lutSourcePath = nullptr;

private:
    // The old volume replaced by an n x n x n one holding colours (n^3 of them).
    void ReplaceVolume(int32_t n, System::ArrayOf<TavixEngine::Color>* colours);
};
} // namespace Support
