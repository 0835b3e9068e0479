#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Vector3.h"

// The opening of a scene: a second after it starts the object glides to its target, a small linked
// mesh's vertex colours start their slow fade toward two colours, and near the end of the glide a lid
// swings open a quarter turn with a sound, after which a last object appears.
namespace Game
{
// Names the object whose mesh another component works on; carried by a child of that component.
class LinkedMeshHolder : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LinkedMeshHolder, TavixEngine::VortanBehaviour)

public:
    TavixEngine::GameObject* linkedObject = nullptr;
};

class IntroRevealSequence : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(IntroRevealSequence, TavixEngine::VortanBehaviour)

public:
    static constexpr float kRevealDelay = 1.0f;
    static constexpr float kFadeSeconds = 20.0f;
    static constexpr float kFadeIdle = 2.0f; // 1 or more: the fade does nothing
    static constexpr int32_t kFadeVertices = 4;
    static constexpr int32_t kLidTurnDegrees = -90; // boxed integers, as the tween takes them
    static constexpr int32_t kLidSeconds = 2;
    // The glide's step for a duration of 0 or less: past the end at once.
    static constexpr float kPastTheEnd = 2.0f;

    VortanCoroutine RevealSequence();
    VortanCoroutine MoveFromTo(TavixEngine::Vector3 from, TavixEngine::Vector3 to, float duration);
    void FadeVertexColours();

    TavixEngine::Vector3 targetPosition;
    float moveDuration = 0.0f;
    TavixEngine::Color fadeColourA;
    TavixEngine::Color fadeColourB;
    TavixEngine::Mesh* fadeMesh = nullptr;
    float fadeProgress = kFadeIdle;
    TavixEngine::GameObject* activateAtEnd = nullptr;
    TavixEngine::GameObject* lidObject = nullptr;
};
} // namespace Game
