// The level flow in the game test's player: a probe on each scene of a three-scene build logs the
// progress keys when its scene starts; in the start scene it asks the loading screen for the level,
// in the level it is the goal whose trigger finishes the level. Both reach the loading screen by name,
// as the game's controls do.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class LevelFlowProbe : public VortanBehaviour
{
    VORTAN_CLASS(LevelFlowProbe, VortanBehaviour)

public:
    void Start()
    {
        Say("scene {0} started at frame {1}: level complete {2}, best of level 1 {3}", Application::GetActiveSceneIndex(),
            Time::get_frameCount(), PlayerPrefs::GetIntOrZero(System::String::New(Texts::kLevelCompleteKey)),
            PlayerPrefs::GetIntOrZero(LoadingScreen::BestMovesKey(LoadingScreen::kFirstLevelScene)));
        if (levelToLoad >= 0)
            Screen()->SendMessage(System::String::New("LoadLevel"), VortanBoxValue(levelToLoad), SendMessageOptions::RequireReceiver);
    }
    void OnTriggerEnter(Collider* other)
    {
        if (!other->CompareTag(System::String::New(Texts::kPlayerTag)))
            return;
        Say("goal reached at frame {0}", Time::get_frameCount());
        Screen()->SendMessage(System::String::New("FinishLevel"), nullptr, SendMessageOptions::RequireReceiver);
    }

    GameObject* loadingScreen = nullptr;
    int32_t levelToLoad = -1;

private:
    GameObject* Screen() { return VortanNotNull(loadingScreen); }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::LevelFlowProbe, "GameTest.dll", "Game", "LevelFlowProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnTriggerEnter, kVortanMethodAttrPrivate);
    VORTAN_FIELD(loadingScreen, kVortanFieldAttrPublic);
    VORTAN_FIELD(levelToLoad, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
