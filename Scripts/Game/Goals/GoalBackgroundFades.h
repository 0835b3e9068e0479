#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Goals that play a short sequence instead of changing scene: dragging goes off, the goal sinks, the
// gradient background fades to the goal's colours and a prepared object appears once the character
// has settled. GoalDismiss undoes a goal's lock again (fade back from black, dragging on) and goes.
namespace Game
{
class GoalBackgroundFade : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(GoalBackgroundFade, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFadeIdle = 10.1f;
    static constexpr float kFadeStepPerFrame = 0.01f;
    static constexpr float kLockDelay = 0.3f;
    static constexpr int32_t kSinkSeconds = 1; // a boxed integer, as the tween takes it

    void FindCharacter();
    System::Collections::IEnumerator* HandleTriggerEnter(TavixEngine::Collider* other);
    VortanCoroutine GoalSequence(TavixEngine::Collider* other);
    void FrameStep();

    TavixEngine::GameObject* tapOwner = nullptr;
    TavixEngine::GameObject* revealObject = nullptr;
    TavixEngine::GameObject* dragOwner = nullptr;
    TavixEngine::Color topTarget;
    TavixEngine::Color bottomTarget;
    TavixEngine::Mesh* quadMesh = nullptr;
    System::ArrayOf<TavixEngine::Color>* capturedColours = nullptr;
    float fadeOutProgress = kFadeIdle;
    float fadeBackProgress = kFadeIdle;
    bool waitingForSettle = false;
};

class GoalCelebration : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(GoalCelebration, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFadeIdle = 2.0f;
    static constexpr float kFadeSeconds = 100.0f;
    static constexpr float kCelebrationDelay = 3.5f;
    static constexpr float kCelebrationSpeed = 2.0f;

    void FindQuadMesh();
    System::Collections::IEnumerator* HandleTriggerEnter(TavixEngine::Collider* other);
    VortanCoroutine Celebration(TavixEngine::Collider* other);
    void CloseAfterCharacter(TavixEngine::Collider* other);
    void EaseBackground();

    TavixEngine::GameObject* animatedObjectA = nullptr;
    TavixEngine::Transform* celebrationRoot = nullptr;
    TavixEngine::GameObject* animatedObjectB = nullptr;
    TavixEngine::GameObject* finalObject = nullptr;
    TavixEngine::Color topTarget;
    TavixEngine::Color bottomTarget;
    TavixEngine::GameObject* backgroundOwner = nullptr;
    float fadeProgress = kFadeIdle;
    TavixEngine::Mesh* quadMesh = nullptr;
};

class GoalDismiss : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(GoalDismiss, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kDragLayerMask = 1 << 8; // the piece layer only

    void Dismiss();

    bool restoreLevel = false;
    TavixEngine::GameObject* fadeOwner = nullptr;
    TavixEngine::GameObject* soundOwner = nullptr;
    TavixEngine::GameObject* dragOwner = nullptr;
    TavixEngine::Object* extraObject = nullptr;
    bool destroyParent = false;
};
} // namespace Game
