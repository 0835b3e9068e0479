#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/LayerMask.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

// Turns slices of the puzzle world by dragging over a piece: every piece whose rounded x, y or z
// matches the picked one turns about that world axis through the origin while the pointer is held.
// A release tweens the slice to the nearest quarter turn; the finish puts the pieces back under the
// board root on exact angles and positions and tells the hub. The walker asks for automatic quarter
// turns, during which a tint object fades towards the selected piece's colour. Sits on a child of the
// board root; the character's collisions and taps are off while a slice turns.
namespace Game
{
class DragRotatorA : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DragRotatorA, TavixEngine::VortanBehaviour)

public:
    using TransformList = System::Collections::Generic::List<TavixEngine::Transform*>;

    static constexpr bool kRoundsPositions = true;

    void Start();
    void Update();
    void SnapToQuarterTurn();
    System::Collections::IEnumerator* FinishTurn();
    VortanCoroutine FinishAfterFrame();
    void TurnTopX();
    void TurnTopZ();
    void TurnSideVertical();
    void TurnSideHorizontal();
    void AutoTurnStep();
    void Unused() {}

    int32_t minDragPixels = 15;
    TavixEngine::Vector3 hitNormal;
    TavixEngine::GameObject* character = nullptr;
    TavixEngine::Vector3 pressPosition;
    float dragAngle = 0.0f;
    int32_t turnSpeed = 150;
    TavixEngine::GameObject* pivot = nullptr;
    TavixEngine::GameObject* selectedPiece = nullptr;
    TransformList* pieces = nullptr;
    TavixEngine::LayerMask pickMask{0};
    TavixEngine::GameObject* soundHolder = nullptr;
    float dragDistance = 0.0f;
    TavixEngine::Transform* boardRoot = nullptr;
    bool sideVerticalTurn = false;
    bool sideHorizontalTurn = false;
    bool topXTurn = false;
    bool topZTurn = false;
    bool sliceX = false;
    bool sliceY = false;
    bool sliceZ = false;
    bool autoTurn = false;
    float turnedAngle = 0.0f;
    float stepAngle = 0.0f;
    System::ArrayOf<TavixEngine::AudioSource*>* turnSounds = nullptr;
    float pointerDeltaX = 0.0f;
    float pointerDeltaY = 0.0f;
    float dragSign = 0.0f;
    float tintProgress = 0.0f;
    TavixEngine::GameObject* tintTarget = nullptr;
    bool autoAxisY = false;
    bool autoAxisZ = false;

    // What tells this controller apart in the shared drag steps (DragTurnSteps.h).
    static TavixEngine::Vector2 PointerFromTouch(TavixEngine::Vector2 pixels);
    void OnPicked() {}
    void BeforeTurnStep() {}
    bool InGroup(TavixEngine::Transform*) { return true; }
    TavixEngine::Vector3 TopTurnCentre();
    void TurnSound();
    void OnTurnTopZ() {}
    bool FinishStops() { return false; }
    TavixEngine::Transform* RestingParentOf(TavixEngine::Transform*) { return boardRoot; }
    void AfterTurnFinished() {}
    void AutoTurnEnding();
};
} // namespace Game
