#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// A level's two-colour vertical gradient behind everything else: a second camera that draws only the
// background layer, a wide quad with vertex colours on that layer, and the scene camera drawing on top
// without clearing the colour. The quad's four vertex colours (0, 1 top; 2, 3 bottom) are the surface
// through which the goals recolour the background; they find the quad by its object name.
namespace Game
{
// The gradient quad's colour layout and the recolours the goals share.
namespace GradientQuad
{
constexpr int32_t kVertexCount = 4;
constexpr int32_t kFirstBottomVertex = 2;

// Vertex i's target: top for the upper two, bottom for the lower two.
inline TavixEngine::Color Target(int32_t vertex, TavixEngine::Color top, TavixEngine::Color bottom)
{
    return vertex < kFirstBottomVertex ? top : bottom;
}
// Element i = lerp(from[i], target of i, t), four elements.
System::ArrayOf<TavixEngine::Color>* LerpTowards(System::ArrayOf<TavixEngine::Color>* from, TavixEngine::Color top,
                                                 TavixEngine::Color bottom, float t);
// One step of an ease that lerps the mesh's current colours toward the targets.
void EaseMeshTowards(TavixEngine::Mesh* mesh, TavixEngine::Color top, TavixEngine::Color bottom, float t);
// The mesh of the quad that the CameraSetup on this object built.
TavixEngine::Mesh* MeshOf(TavixEngine::GameObject* setupOwner);
} // namespace GradientQuad

class CameraSetup : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(CameraSetup, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kDefaultLayer = 7;
    static constexpr int32_t kLastLayer = 31;
    static constexpr float kFadeIdle = 100.0f;
    static constexpr float kFadeStepPerFrame = 0.01f;
    static constexpr float kQuadHalfWidth = 100.0f;
    static constexpr float kQuadHalfHeight = 0.577f; // tan 30 degrees, one unit ahead
    static constexpr float kQuadDistance = 1.0f;
    static constexpr int32_t kHexDigitsPerChannel = 2;
    static constexpr int32_t kHexTextLength = 3 * kHexDigitsPerChannel;
    static constexpr float kByteScale = 255.0f;

    void BuildBackground();
    void FadeTo(TavixEngine::Color target);
    void FadeStep();
    static TavixEngine::Color HexToColour(System::String* hex);

    TavixEngine::Color topColour{0.0f, 0.0f, 1.0f, 1.0f};
    TavixEngine::Color bottomColour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t backgroundLayer = kDefaultLayer;
    TavixEngine::Shader* quadShader = nullptr;
    float fadeProgress = kFadeIdle;
    TavixEngine::Color fadeTarget{0.0f, 0.0f, 0.0f, 0.0f};
    TavixEngine::Mesh* quadMesh = nullptr;
    TavixEngine::GameObject* quadObject = nullptr;
};
} // namespace Game
