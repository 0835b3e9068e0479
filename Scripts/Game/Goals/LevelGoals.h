#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The goal triggers that end a level: the character's entry takes its taps, plays the goal's sound,
// raises a marker, zooms the main camera slowly out and two seconds later finishes the level through
// the loading screen. PieceTriggeredReveal uses the same entry to reveal scenery instead.
namespace Game
{
class LevelGoal : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LevelGoal, TavixEngine::VortanBehaviour)

public:
    static constexpr float kZoomFactor = 1.4f;
    static constexpr float kZoomIdle = 2.0f;

    void TakeZoomTarget();
    System::Collections::IEnumerator* HandleTriggerEnter(TavixEngine::Collider* other);
    VortanCoroutine EntrySequence(TavixEngine::Collider* other);
    void ZoomOutStep();

    TavixEngine::GameObject* hideOnGoal = nullptr;
    TavixEngine::GameObject* goalMarker = nullptr;
    bool armed = true;
    float zoomProgress = kZoomIdle;
    float zoomTargetSize = 2.16f;
};

class SimpleLevelGoal : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SimpleLevelGoal, TavixEngine::VortanBehaviour)

public:
    System::Collections::IEnumerator* HandleTriggerEnter(TavixEngine::Collider* other);
    VortanCoroutine EntrySequence(TavixEngine::Collider* other);
    void ZoomOutStep();

    TavixEngine::GameObject* goalMarker = nullptr;
    bool armed = true;
    float zoomProgress = LevelGoal::kZoomIdle;
    float zoomTargetSize = 3.4f;
};

class PieceTriggeredReveal : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PieceTriggeredReveal, TavixEngine::VortanBehaviour)

public:
    static constexpr float kRevealDelay = 0.8f;
    static constexpr float kFlatHeight = 0.001f;
    static constexpr float kPoppedHeight = 1.3f;

    System::Collections::IEnumerator* HandleTriggerEnter(TavixEngine::Collider* other);
    VortanCoroutine EntrySequence(TavixEngine::Collider* other);

    float targetX = 0.0f;
    float targetY = 0.0f;
    float targetZ = 0.0f;
    float revealDuration = 0.0f;
    TavixEngine::Component* movedObject = nullptr;
    TavixEngine::GameObject* poppedObject = nullptr;
};
} // namespace Game
