/*
 * Declares a blit helper with static methods alone and three effects whose public fields hold
 * their settings. The lens bulge derives from ScreenEffectBase and brings its own shader, material
 * and EnsureResources, while the swirl and whirl derive from SimpleEffectBase and declare no
 * material here. Those two carry the same angle, centre and radius that ApplyDistortion takes.
 */
#pragma once

#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"
#include "Scripts/Support/ImageEffects/SimpleEffectBase.h"

// The effects that bend the picture in one blit: the lens bulge, and the two rotations around a
// centre that share EffectBlitUtility::ApplyDistortion.
namespace Support
{
class EffectBlitUtility : public System::Object
{
    VORTAN_CLASS(EffectBlitUtility, System::Object)

public:
    // Pi / 180: the default angle of 50 degrees becomes about 0.8727 radians.
    static constexpr float kDegreesToRadians = 0.017453292f;

    static void ApplyDistortion(TavixEngine::Material* material, TavixEngine::Texture* source, TavixEngine::RenderTexture* destination,
                                float angle, TavixEngine::Vector2 center, TavixEngine::Vector2 radius);
    static void CopyTexture(TavixEngine::Texture* source, TavixEngine::RenderTexture* destination);
    static void CopyWithMaterial(TavixEngine::Material* material, TavixEngine::Texture* source, TavixEngine::RenderTexture* destination);
};

class LensBulgeEffect : public ScreenEffectBase
{
    VORTAN_CLASS(LensBulgeEffect, ScreenEffectBase)

public:
    // 80 / 512 = 0.15625, which a float holds exactly.
    static constexpr float kStrengthScale = 80.0f / 512.0f;

    // This list wins over the initialisers on the fields below, so a new default has to be changed
    // in both places.
    LensBulgeEffect() : bulgeX(0.05f), bulgeY(0.05f) {}
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    float bulgeX = 0.05f;
    float bulgeY = 0.05f;
    TavixEngine::Shader* bulgeShader = nullptr;
    TavixEngine::Material* bulgeMaterial = nullptr;
};

class SwirlEffect : public SimpleEffectBase
{
    VORTAN_CLASS(SwirlEffect, SimpleEffectBase)

public:
    // Same pairing of constructor list and field initialisers as in LensBulgeEffect: keep the two
    // in step.
    SwirlEffect() : radius(0.3f, 0.3f), angle(50.0f), center(0.5f, 0.5f) {}
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    TavixEngine::Vector2 radius = TavixEngine::Vector2(0.3f, 0.3f);
    float angle = 50.0f;
    TavixEngine::Vector2 center = TavixEngine::Vector2(0.5f, 0.5f);
};

class WhirlEffect : public SimpleEffectBase
{
    VORTAN_CLASS(WhirlEffect, SimpleEffectBase)

public:
    // Starts with a wider radius than SwirlEffect, 0.4 against 0.3; angle and centre begin alike.
    WhirlEffect() : radius(0.4f, 0.4f), angle(50.0f), center(0.5f, 0.5f) {}
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    TavixEngine::Vector2 radius = TavixEngine::Vector2(0.4f, 0.4f);
    float angle = 50.0f;
    TavixEngine::Vector2 center = TavixEngine::Vector2(0.5f, 0.5f);
};
} // namespace Support
