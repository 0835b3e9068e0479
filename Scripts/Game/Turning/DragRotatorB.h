#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/LayerMask.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

// The drag-to-rotate controller of levels whose pieces are grouped: a drag turns only the picked
// piece's group, about the group's own position, and the pieces go back to their group when the turn
// ends. While a turn runs the spread targets slide outwards along their right axes, and slide home on
// release. No tint; an automatic turn knows the y and x axes only.
namespace Game
{
class DragRotatorB : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DragRotatorB, TavixEngine::VortanBehaviour)

public:
    using TransformList = System::Collections::Generic::List<TavixEngine::Transform*>;

    static constexpr float kTouchScale = 0.2f; // pixels to pointer movement, on every screen
    static constexpr float kSpreadStep = 0.02f;
    static constexpr float kSpreadHomeSeconds = 0.3f;
    static constexpr bool kRoundsPositions = false;

    void Start();
    void Update();
    System::Collections::IEnumerator* FinishTurn();
    VortanCoroutine FinishAfterFrame();
    void SnapToQuarterTurn();
    void TurnTopX();
    void TurnTopZ();
    void AutoTurnStep();
    void TurnSideVertical();
    void PlayTurnSound();
    void SpreadOut();
    void TurnSideHorizontal();
    void Unused() {}

    int32_t minDragPixels = 15;
    TavixEngine::Vector3 hitNormal;
    TavixEngine::GameObject* pivot = nullptr;
    TransformList* pieces = nullptr;
    TavixEngine::Transform* boardRoot = nullptr;
    bool sideVerticalTurn = false;
    bool sideHorizontalTurn = false;
    bool topXTurn = false;
    bool topZTurn = false;
    bool sliceX = false;
    bool sliceY = false;
    bool sliceZ = false;
    TavixEngine::GameObject* character = nullptr;
    TavixEngine::Vector3 pressPosition;
    float dragDistance = 0.0f;
    float dragAngle = 0.0f;
    TavixEngine::Transform* selectedGroup = nullptr;
    TavixEngine::GameObject* selectedPiece = nullptr;
    int32_t turnSpeed = 150;
    TavixEngine::GameObject* soundHolder = nullptr;
    System::ArrayOf<TavixEngine::AudioSource*>* turnSounds = nullptr;
    TavixEngine::LayerMask pickMask{0};
    float pointerDeltaX = 0.0f;
    float pointerDeltaY = 0.0f;
    bool autoTurn = false;
    float turnedAngle = 0.0f;
    float stepAngle = 0.0f;
    float dragSign = 0.0f;
    bool autoAxisY = false;
    float spreadProgress = 0.0f;
    float spreadDistance = 4.7f;
    System::ArrayOf<TavixEngine::Component*>* spreadTargets = nullptr;

    // What tells this controller apart in the shared drag steps (DragTurnSteps.h).
    static TavixEngine::Vector2 PointerFromTouch(TavixEngine::Vector2 pixels);
    void OnPicked();
    void BeforeTurnStep();
    bool InGroup(TavixEngine::Transform* piece);
    TavixEngine::Vector3 TopTurnCentre();
    void TurnSound();
    void OnTurnTopZ();
    bool FinishStops();
    TavixEngine::Transform* RestingParentOf(TavixEngine::Transform* piece);
    void AfterTurnFinished();
    void AutoTurnEnding() {} // nothing is tinted
};
} // namespace Game
