#pragma once

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/Explosion/MeshExploder.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/SupportTexts.h"

namespace Support
{
// The texts of the animator's misuse error: seven pieces with the two class names between them. The
// opening is the shared error opening of the support scripts (kEmptyListText).
inline constexpr char kAnimatorMisuseFirst[] = " moves the pieces of a combined explosion and is added and set up by ";
inline constexpr char kAnimatorMisuseSecond[] = "; an ";
inline constexpr char kAnimatorMisuseClosing[] = " added by any other means does nothing.";

// Moves every piece of a combined explosion once a frame: along its direction, spinning about its own
// centre, falling when asked; the mesh is a private copy, rewritten each frame. It never stops: the
// fader beside it removes the object.
class ExplodedMeshAnimator : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ExplodedMeshAnimator, TavixEngine::VortanBehaviour)

public:
    void Setup(MeshExplosionPreparation prepared, bool gravity, float speedLow, float speedHigh, float spinLow, float spinHigh,
               TavixEngine::Vector3 scale);
    void Update();

    MeshExplosionPreparation preparation{};
    TavixEngine::Mesh* mesh = nullptr;
    System::ArrayOf<TavixEngine::Vector3>* vertices = nullptr;
    System::ArrayOf<TavixEngine::Vector3>* normals = nullptr;
    System::ArrayOf<TavixEngine::Vector4>* tangents = nullptr;
    System::ArrayOf<TavixEngine::Vector3>* spinAxes = nullptr;
    System::ArrayOf<float>* speeds = nullptr;
    System::ArrayOf<float>* spinSpeeds = nullptr;
    System::ArrayOf<TavixEngine::Vector3>* centres = nullptr;
    bool applyGravity = false;
    float elapsed = 0.0f;
    TavixEngine::Transform* cachedTransform = nullptr;
    // Each spin axis divided by its length once, as the axis-angle rotation would every frame; zero
    // where the axis is too short to turn about.
    System::ArrayOf<TavixEngine::Vector3>* spinUnitAxes = nullptr;
};
} // namespace Support
