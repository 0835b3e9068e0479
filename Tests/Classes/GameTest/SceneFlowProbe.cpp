// The scene flow in the game test's player: a probe in the first scene survives every load, opens
// the build index stored under its preference key and logs each scene that becomes active, so a run
// shows where a scene leads.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class SceneFlowProbe : public VortanBehaviour
{
    VORTAN_CLASS(SceneFlowProbe, VortanBehaviour)

public:
    static constexpr const char* kStartKey = "SceneFlowStart";

    void Start()
    {
        Object::DontDestroyOnLoad(get_gameObject());
        Application::LoadSceneIndex(PlayerPrefs::GetIntOrZero(System::String::New(kStartKey)));
    }
    void Update()
    {
        const int32_t active = Application::GetActiveSceneIndex();
        if (active == shown)
            return;
        shown = active;
        Say("scene {0} active at frame {1}: current level {2}", active, Time::get_frameCount(),
            PlayerPrefs::GetIntOrZero(System::String::New(Texts::kCurrentLevelKey)));
    }

    int32_t shown = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::SceneFlowProbe, "GameTest.dll", "Game", "SceneFlowProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_FIELD(shown, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()
