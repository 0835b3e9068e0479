// The menus in the game test's player: a probe on the carousel of the menu scene passes the pointer's
// press and release on the carousel to the level-select menu (the scene wiring a menu needs: press,
// then release and open) and logs every frame the current level, the carousel's x, the stars and the
// advance overlay; on a level scene it logs the scene's start and can finish the level through the
// loading screen a number of frames later.
#include <cmath>
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Menus/ChapterMenu.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LevelSelectMenu.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class MenuFlowProbe : public VortanBehaviour
{
    VORTAN_CLASS(MenuFlowProbe, VortanBehaviour)

public:
    void Start()
    {
        // Found at start rather than stored: the menu object comes later in the scene file.
        if (ChapterMenu* chapter = GetComponentOfType<ChapterMenu>())
            levelMenu = VortanNotNull(chapter->levelMenuObject)->GetComponentOfType<LevelSelectMenu>();
        Say("scene {0} started at frame {1}: current level key {2}, unlocked key {3}", Application::GetActiveSceneIndex(), Time::get_frameCount(),
            PlayerPrefs::GetIntOrZero(System::String::New(Texts::kCurrentLevelKey)),
            PlayerPrefs::GetIntOrZero(System::String::New(Texts::kUnlockedLevelKey)));
    }
    void Update()
    {
        if (finishAfterFrames >= 0 && finishAfterFrames-- == 0)
            VortanNotNull(loadingScreen)->SendMessage(System::String::New("FinishLevel"), nullptr, SendMessageOptions::RequireReceiver);
        if (levelMenu == nullptr)
            return;
        ChapterMenu* chapter = VortanNotNull(levelMenu->chapterMenu);
        Say("menu frame {0} at {1} ms: level {2}, carousel x {3}, par star y {4}, stars {5}, overlay {6}", Time::get_frameCount(),
            Whole(Time::get_timeSinceLevelLoad() * 1000.0f), levelMenu->currentLevel,
            Whole(get_transform()->get_position().x), Whole(chapter->parStar->get_transform()->get_position().y), Shown(chapter),
            VortanNotNull(chapter->advanceOverlay)->get_activeSelf() ? 1 : 0);
    }
    void OnMouseDown() { VortanNotNull(levelMenu)->RecordPress(); }
    void OnMouseUp()
    {
        VortanNotNull(levelMenu)->RecordRelease();
        levelMenu->OpenCurrentLevel();
    }

    LevelSelectMenu* levelMenu = nullptr;
    GameObject* loadingScreen = nullptr;
    int32_t finishAfterFrames = -1;

private:
    static int32_t Whole(float value) { return static_cast<int32_t>(std::lround(value)); }
    static int32_t Shown(ChapterMenu* chapter)
    {
        int32_t shown = 0;
        for (UI::Graphic* star : {chapter->parStar, chapter->nearParStar, chapter->finishStar})
            shown += star->get_enabled() ? 1 : 0;
        return shown;
    }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::MenuFlowProbe, "GameTest.dll", "Game", "MenuFlowProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnMouseDown, TavixEngine::SendMouseEvents::kPressMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnMouseUp, TavixEngine::SendMouseEvents::kReleaseMessage, kVortanMethodAttrPrivate);
    VORTAN_FIELD(levelMenu, kVortanFieldAttrPublic);
    VORTAN_FIELD(loadingScreen, kVortanFieldAttrPublic);
    VORTAN_FIELD(finishAfterFrames, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
