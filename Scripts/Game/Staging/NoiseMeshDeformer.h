#pragma once

#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Support/Noise/PerlinLattice.h"

// Makes its mesh wobble: every frame each vertex is displaced from its first-seen position by
// gradient noise drifting with time, axis by axis; nothing carries over from frame to frame.
namespace Game
{
class NoiseMeshDeformer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(NoiseMeshDeformer, TavixEngine::VortanBehaviour)

public:
    static constexpr float kNoiseOffset = 1.21688f;

    void MakeLattice();
    void Update();
    // One vertex displaced at the noise's time coordinate: x first, y from the new x, z from both.
    static TavixEngine::Vector3 Displace(Support::PerlinLattice* noise, TavixEngine::Vector3 base, float at, float strength);

    float strength = 1.0f;
    float speed = 1.0f;
    bool recalculateNormals = false;
    System::ArrayOf<TavixEngine::Vector3>* baseVertices = nullptr;
    Support::PerlinLattice* noise = nullptr;
};
} // namespace Game
