#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The goal of the level that ends with a staged finale: the character's entry takes its taps and
// plays a timed sequence of about six seconds (a row rising two at a time, a slide, wind on a cloth,
// a slow growth and a pop) while the gradient background and two materials fade in the background;
// then the level is finished through the loading screen. Every entry starts a sequence of its own.
namespace Game
{
class FinaleGoal : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(FinaleGoal, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFadeIdle = 2.0f;
    static constexpr float kFadeSeconds = 200.0f;
    static constexpr float kFlatDepth = 0.1f;
    static constexpr float kFlattenSeconds = 0.9f;
    static constexpr int32_t kRiseHeight = 10; // boxed integers, as the tweens take them
    static constexpr int32_t kRiseSeconds = 2;
    static constexpr int32_t kRisersPerSecond = 2;
    static constexpr float kSlideX = 2.58f;
    static constexpr int32_t kSlideSeconds = 3;
    static constexpr float kFirstWait = 1.5f;
    static constexpr float kWindWait = 2.1f;
    static constexpr float kPopWait = 0.2f;
    static constexpr float kLastWait = 2.3f;
    static constexpr float kFlatHeight = 0.001f;
    static constexpr int32_t kGrowHeight = 1;
    static constexpr int32_t kGrowSeconds = 10;
    static constexpr float kPopSize = 0.022f;
    static constexpr float kPopSeconds = 0.5f;
    static TavixEngine::Vector3 Wind() { return TavixEngine::Vector3(207.0f, -30.0f, 70.0f); }

    void HideFadeMaterials();
    void FadeStep();
    System::Collections::IEnumerator* HandleTriggerEnter(TavixEngine::Collider* other);
    VortanCoroutine PlayFinale(TavixEngine::Collider* other);

    TavixEngine::GameObject* animatedObject = nullptr;
    TavixEngine::Cloth* windCloth = nullptr;
    TavixEngine::GameObject* slidingObject = nullptr;
    TavixEngine::GameObject* growingObject = nullptr;
    TavixEngine::GameObject* hiddenAtGoal = nullptr;
    TavixEngine::GameObject* shownAtGoal = nullptr;
    System::ArrayOf<TavixEngine::Component*>* risingObjects = nullptr;
    TavixEngine::GameObject* poppingObject = nullptr;
    TavixEngine::GameObject* shownLast = nullptr;
    TavixEngine::GameObject* backgroundHolder = nullptr;
    TavixEngine::Color fadeTopColour{0.0f, 0.0f, 0.0f, 0.0f};
    TavixEngine::Color fadeBottomColour{0.0f, 0.0f, 0.0f, 0.0f};
    TavixEngine::Mesh* quadMesh = nullptr;
    float fadeProgress = kFadeIdle;
    TavixEngine::Material* fadeMaterialA = nullptr;
    TavixEngine::Material* fadeMaterialB = nullptr;
    TavixEngine::GameObject* shownInThirdStep = nullptr;
    TavixEngine::GameObject* shownFirst = nullptr;
};
} // namespace Game
