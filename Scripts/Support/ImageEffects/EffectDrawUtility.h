#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"

// Immediate-mode drawing routines of the image effects: a textured quad on a plane in front of a
// camera, one in a screen rectangle, and the edge frame (the screen-effect base draws through it).
namespace Support
{
class EffectDrawUtility : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(EffectDrawUtility, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kQuadsMode = 7; // the GL quad list
    static constexpr float kScreenDepth = 0.1f;
    static constexpr float kDegreesToRadians = 0.017453292f;

    EffectDrawUtility() {}
    void Start();

    static void DrawPlaneQuad(float distance, TavixEngine::Texture* source, TavixEngine::RenderTexture* destination,
                              TavixEngine::Material* material, TavixEngine::Camera* camera);
    static void DrawEdgeFrame(TavixEngine::RenderTexture* destination, TavixEngine::Material* material);
    static void DrawRectQuad(float x1, float x2, float y1, float y2, TavixEngine::Texture* source, TavixEngine::RenderTexture* destination,
                             TavixEngine::Material* material);
};
} // namespace Support
