/*
 * Moves between scenes on a timer or a click and shows which levels were reached. StartupLoader
 * and SplashTimer each wait in a coroutine started by the Start message and then load a scene. The
 * startup path first prepares the preferences and the audio, so the scenes after it find a sound
 * key already stored. LevelButton compares the stored reached scene with its own index once, at
 * start, and afterwards only turns its first child and waits for a click.
 */
#include "Scripts/Game/Menus/SceneFlow.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Color32.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSound.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LoadingScreen.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::StartupLoader, Game::kImage, Game::kNamespace, "StartupLoader", kVortanTypeAttrPublic)
    VORTAN_FIELD(armed, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(WaitThenLoad, "Start", kVortanMethodHook);
    VORTAN_METHOD(LoadNext, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::SplashTimer, Game::kImage, Game::kNamespace, "SplashTimer", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(WaitThenLoad, "Start", kVortanMethodHook);
VORTAN_CLASS_END()

// A click on the button's collider opens it.
VORTAN_CLASS_BEGIN(Game::LevelButton, Game::kImage, Game::kNamespace, "LevelButton", kVortanTypeAttrPublic)
    VORTAN_FIELD(sceneIndex, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(ColourIfUnlocked, "Start", kVortanMethodHook);
    VORTAN_METHOD_NAMED(Open, SendMouseEvents::kClickMessage, kVortanMethodSlot);
    VORTAN_METHOD(Update, kVortanMethodHook);
VORTAN_CLASS_END()

namespace
{
// Bytes for red, green, blue and alpha; converted to a Color they become 0, 1, 1, 1.
constexpr Color32 kUnlockedColour{0, 255, 255, 255};
const Vector3 kWorldUp{0.0f, 1.0f, 0.0f};
} // namespace

int32_t StartupLoader::NextScene(int32_t storedCurrentLevel)
{
    // A missing key also reads as 0, so a new player and one who left from build index 2 both go
    // to the first level. A stored 5 leads to the menu.
    return storedCurrentLevel == 0 ? LoadingScreen::kFirstLevelScene : LoadingScreen::kMenuScene;
}

VortanCoroutine StartupLoader::WaitThenLoad()
{
    // Execution pauses here without blocking the frame and resumes after the wait.
    co_yield VortanNew<WaitForSeconds>(kWaitSeconds);
    LoadNext();
}

void StartupLoader::LoadNext()
{
    // LoadNext can also be called by name, so it may run before the wait is over; whichever call
    // comes first clears armed, and the later one does nothing.
    if (!armed)
        return;
    PlayerPrefs::SetIntOrThrow(Managed(Texts::kLevelFinishedKey), 0);
    // The default only: a player's stored choice (sound off) outlives the restart, and the audio
    // follows it from here, so the pause the sound switch flips starts in step with the key.
    if (!PlayerPrefs::HasKey(Managed(Texts::kSoundPreferenceKey)))
        PlayerPrefs::SetIntOrThrow(Managed(Texts::kSoundPreferenceKey), 1);
    // Has to follow the default above, so that on a first run it finds the key stored.
    ApplyStoredSoundChoice();
    Application::LoadSceneIndex(NextScene(PlayerPrefs::GetIntOrZero(Managed(Texts::kCurrentLevelKey))));
    armed = false;
}

VortanCoroutine SplashTimer::WaitThenLoad()
{
    co_yield VortanNew<WaitForSeconds>(kWaitSeconds);
    Debug::Log(Managed(Texts::kSplashDoneText));
    // Goes to the menu whatever level is stored, unlike StartupLoader.
    Application::LoadSceneIndex(LoadingScreen::kMenuScene);
}

void LevelButton::ColourIfUnlocked()
{
    // With a reached scene of 12, buttons for scenes up to 12 are coloured. A missing key reads as
    // 0, which leaves the buttons of scenes 1 and above as they are.
    if (!Unlocked(PlayerPrefs::GetIntOrZero(Managed(Texts::kReachedSceneKey)), sceneIndex))
        return;
    Transform* transform = get_transform();
    const Color cyan = Color32::ToColor(kUnlockedColour);
    // Covers direct children only, and each must have a renderer with a material: the checks raise
    // an error at the first that lacks one.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        GameObject* child = Checked(transform->GetChild(i))->get_gameObject();
        Renderer* renderer = Checked(child->GetComponentOfType<Renderer>());
        Checked(renderer->get_material())->SetColorByName(Managed(Texts::kMainColourProperty), cyan);
    }
}

void LevelButton::Open()
{
    Application::LoadSceneIndex(sceneIndex);
}

void LevelButton::Update()
{
    // The turn about a point takes degrees: one degree per second of frame time.
    Transform* spinner = ChildOf(get_transform(), 0);
    // The pivot is the child's own position, so it spins in place instead of circling the button.
    // Scaling by the frame time keeps the speed independent of the frame rate.
    spinner->RotateAroundPoint(spinner->get_position(), kWorldUp, Time::get_deltaTime());
}
