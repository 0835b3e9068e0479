#pragma once

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Turns one object of the level about the vertical by a horizontal drag, with a turning sound of a
// random pitch; a release snaps it to whole quarter turns with a short tween and tells the hub. A
// drag waits while the player's tap controller is moving or has its input off; a press during a move
// completes the move at once.
namespace Game
{
class PointerSoundController : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PointerSoundController, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDecayThreshold = 0.343f;
    static constexpr float kDecayStep = 0.01f;
    static constexpr float kDragVolume = 0.344f;
    static constexpr float kReleaseVolume = 0.34f;
    static constexpr float kPitchMin = 1.5f;
    static constexpr float kPitchMax = 2.5f;
    static constexpr float kMouseDragFactor = 3.0f;
    static constexpr float kTouchDragFactor = 0.1f;
    static constexpr float kTurnFactor = -3.0f * 25.0f; // degrees per unit of drag per second
    static constexpr float kSnapSeconds = 0.5f;
    static constexpr int32_t kFreeDragLayer = 16;

    void Start() { FindTurnTargets(); }
    void FindTurnTargets();
    void Update();
    void SnapAndRelease();
    void SnapFinished();

    TavixEngine::GameObject* turnObject = nullptr;
    bool turnReady = true;
    bool dragAllowed = true;
    TavixEngine::GameObject* playerObject = nullptr;
    TavixEngine::AudioSource* turnSound = nullptr;
};
} // namespace Game
