#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Game/Core/GameManaged.h"

// The player piece's controller: a tap on the top face of a neighbouring tile moves the player onto
// it with a position tween, turns it towards the way it went and re-parents it to that tile. The move
// tween's callbacks run the step and swapper sequences; other scripts gate taps through inputEnabled
// and ready (the second only while swapper objects exist).
namespace Game
{
class TapRaycastController : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TapRaycastController, TavixEngine::VortanBehaviour)

public:
    static constexpr float kRayLength = 500.0f;
    static constexpr int32_t kRayMask = -5; // every layer but the ignore-ray layer
    static constexpr float kNearestTile = 0.1f;
    static constexpr float kFarthestTile = 1.06f;
    static constexpr float kMoveSeconds = 0.3f;
    static constexpr float kTurnSeconds = 0.4f;
    static constexpr float kHeldAnimationSpeed = 0.5f;
    static constexpr float kStepSwapperDelay = 0.3f;
    static constexpr float kSwapperInterval = 0.1f;
    static constexpr float kDelayedCallSeconds = 0.1f;
    static constexpr int32_t kSinkingDifference = 8;
    static constexpr float kSinkSeconds = 1.5f;
    static constexpr float kSinkSlope = -0.7f;

    // Halves to even, in double precision.
    static double Round(double value);
    // round(round(angle / 90) * 90).
    static float SnapAngle(float angle);
    static TavixEngine::Vector3 SnapAngles(TavixEngine::Vector3 angles);
    static TavixEngine::Vector3 RoundPerComponent(TavixEngine::Vector3 v);
    // The turn for k = round(dot(right, dir)): 0 -> -0.25, 1 -> 0, -1 -> 0.25, else k * 0.5.
    static float QuarterTurnsFor(int32_t k);
    // The height a tile sinks to for an index difference a.
    static float SunkHeight(int32_t difference);
    // The controller on a character; the runtime's null-reference error for none.
    static TapRaycastController* On(TavixEngine::GameObject* character)
    {
        return ComponentOf<TapRaycastController>(character);
    }

    void Start() { CacheReferences(); }
    void CacheReferences();
    void Update();
    void ApplySoundPreference();
    void SinkFarTilesIfEnabled();
    void SinkFarTiles();
    void SpawnDropPiece();
    System::Collections::IEnumerator* StartStepSequence();
    System::Collections::IEnumerator* StartSwapperSequence();
    VortanCoroutine StepSequence();
    VortanCoroutine SwapperSequence();
    void FinishMove();
    void SnapRotation();
    void ScheduleDelayedCall();

    TavixEngine::GameObject* soundObject = nullptr;
    TavixEngine::AudioSource* stepSound = nullptr;
    TavixEngine::Transform* startParent = nullptr;
    bool dropEnabled = false;
    TavixEngine::GameObject* dropTemplate = nullptr;
    TavixEngine::GameObject* markerObject = nullptr;
    bool inputEnabled = true;
    bool animationControl = true;
    bool ready = true;
    TavixEngine::GameObject* animatedObjectB = nullptr;
    TavixEngine::GameObject* animatedObjectA = nullptr;
    float motionValue = 0.0f;
    bool sinkEnabled = false;
    System::ArrayOf<TavixEngine::Transform*>* tiles = nullptr;
    bool swappersPresent = false;
    TavixEngine::GameObject* droppedPiece = nullptr;
    TavixEngine::Vector3 savedTilePosition;
    TavixEngine::Transform* targetTile = nullptr;

private:
    void SetAnimationSpeeds(float speed);
    void SnapPlayerRotation();
};
} // namespace Game
