/*
 * Holds the settings, shaders and materials of the antialiasing effect, together with the pass
 * numbers its drawing code uses. The settings are grouped by the mode they belong to, and changing
 * one has no effect while another mode is selected. The shaders are inputs, while the materials
 * are filled in by EnsureResources before a frame is drawn.
 */
#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

// Full-screen antialiasing: one of seven filters chosen by `mode`, each its own shader and material.
namespace Support
{
class AntialiasingEffect : public ScreenEffectBase
{
    VORTAN_CLASS(AntialiasingEffect, ScreenEffectBase)

public:
    // Must equal the number of entries in GetModeMaterial's table, which is also its range check.
    static constexpr int32_t kModeCount = 7;
    static constexpr int32_t kMode2Anisotropy = 4;
    static constexpr int32_t kMode4AltPass = 1;
    static constexpr int32_t kMode6FirstPass = 0;
    // Mode 6 runs its first pass and then just one of these two, chosen by `mode6Sharp`.
    static constexpr int32_t kMode6FinishPass = 1;
    static constexpr int32_t kMode6SharpPass = 2;

    AntialiasingEffect() {}
    TavixEngine::Material* GetModeMaterial();
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    int32_t mode = 1;
    bool mode4AltPass = false;
    float mode4ValueA = 0.2f;
    float mode4ValueB = 18.0f;
    float mode1ValueA = 0.05f;
    float mode1ValueB = 0.2f;
    float mode1ValueC = 4.0f;
    bool mode6Sharp = false;
    TavixEngine::Shader* mode5Shader = nullptr;
    TavixEngine::Material* mode5Material = nullptr;
    TavixEngine::Shader* mode6Shader = nullptr;
    TavixEngine::Material* mode6Material = nullptr;
    TavixEngine::Shader* mode4Shader = nullptr;
    TavixEngine::Material* mode4Material = nullptr;
    TavixEngine::Shader* mode2Shader = nullptr;
    TavixEngine::Material* mode2Material = nullptr;
    TavixEngine::Shader* mode3Shader = nullptr;
    TavixEngine::Material* mode3Material = nullptr;
    TavixEngine::Shader* mode0Shader = nullptr;
    TavixEngine::Material* mode0Material = nullptr;
    TavixEngine::Shader* mode1Shader = nullptr;
    TavixEngine::Material* mode1Material = nullptr;
};
} // namespace Support
