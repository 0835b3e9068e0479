/*
 * Runs a scene's fades and its hand-over to the next scene as a small state machine that Update
 * advances once per frame. The load operations only set flags, start an asynchronous load and
 * write preferences; Update then darkens the overlay, saves and lets the loaded scene activate.
 * fadingIn, fadingOut and loadOperation are the state they share, so an operation that raises
 * fadingOut must also store loadOperation before the next Update needs it. The static readers
 * below check stored numbers on the way in, and the menus use them too.
 */
#include "Scripts/Game/Menus/LoadingScreen.h"

#include <iterator>
#include <limits>
#include <string>

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Mechanics/LevelProgress.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/UI/Core/Image.h"

using Game::LoadingScreen;
using namespace TavixEngine;
using Game::Texts::Managed;
namespace Texts = Game::Texts;

namespace
{
// Constants, because VortanCallVirtual takes the method as a template argument. The three methods
// named here are registered as slots, and this class calls them on itself through that virtual
// call.
constexpr void (LoadingScreen::*kFadeTowardClear)() = &LoadingScreen::FadeTowardClear;
constexpr void (LoadingScreen::*kBeginFadeOut)() = &LoadingScreen::BeginFadeOut;
constexpr void (LoadingScreen::*kFadeInStep)() = &LoadingScreen::FadeInStep;

// One step of a fade: a fixed share of the remaining way, so both fades slow near their end.
void FadeToward(UI::Image* overlay, Color target, float fadeSpeed)
{
    // Each frame closes only part of the gap, so the target is approached but not met; the callers
    // therefore compare alpha with a threshold. With fadeSpeed 3.5 and a frame of 0.02 seconds the
    // share is 0.07: alpha goes 1, 0.93, 0.865 on the way to clear.
    overlay->SetVertexColor(Color::Lerp(overlay->GetVertexColor(), target, fadeSpeed * Time::get_deltaTime()));
}
} // namespace

// Start, Update and the step message reach the component by name; the three load operations are
// reached by name from the scene's controls and scripts.
VORTAN_CLASS_BEGIN(Game::LoadingScreen, Game::kImage, Game::kNamespace, "LoadingScreen", kVortanTypeAttrPublic)
    VORTAN_FIELD(exitScene43, kVortanFieldAttrPublic);
    VORTAN_FIELD(exitScene44, kVortanFieldAttrPublic);
    VORTAN_FIELD(exitScene45, kVortanFieldAttrPublic);
    VORTAN_FIELD(exitScene46, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeSpeed, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadingIn, kVortanFieldAttrPublic);
    VORTAN_FIELD(sceneIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(moveCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadingOut, kVortanFieldAttrPublic);
    VORTAN_FIELD(storedBest, kVortanFieldAttrPublic);
    VORTAN_FIELD(levelOffset, kVortanFieldAttrPublic);
    VORTAN_FIELD(loadOperation, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(RegisterStepObserver, "Start", kVortanMethodAttrPrivate);
    // The name must be the same text RegisterStepObserver gives the hub, or the step message finds
    // no method here and moves go uncounted.
    VORTAN_METHOD_NAMED(CountMove, Texts::kStepMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FadeTowardClear, kVortanMethodSlot);
    VORTAN_METHOD(BeginFadeOut, kVortanMethodSlot);
    VORTAN_METHOD(FadeInStep, kVortanMethodSlot);
    VORTAN_METHOD(LoadMenu, kVortanMethodSlot);
    VORTAN_METHOD(FinishLevel, kVortanMethodSlot);
    VORTAN_METHOD(LoadLevel, kVortanMethodSlot);
VORTAN_CLASS_END()

System::String* LoadingScreen::BestMovesKey(int32_t buildIndex)
{
    // Scenes 2 to 41 map to keys 0 to 39. This level is counted from zero, unlike the one in
    // RecordProgress, where scene 2 is level 1.
    static_assert(std::size(Texts::kBestMovesKeys) == kLastLevelScene - kFirstLevelScene + 1, "one best-moves key per level scene");
    const int32_t level = buildIndex - kFirstLevelScene;
    if (level < 0 || level >= static_cast<int32_t>(std::size(Texts::kBestMovesKeys)))
        VortanRaiseIndexOutOfRange();
    return Managed(Texts::kBestMovesKeys[level]);
}

// A key that was never stored reads as 0 and passes without a warning, because both callers give 0
// as the lowest value. The fallback 0 is not itself compared with the range.
int32_t LoadingScreen::ReadStoredInRange(System::String* key, int32_t lowest, int32_t highest)
{
    const int32_t value = PlayerPrefs::GetIntOrZero(key);
    if (value >= lowest && value <= highest)
        return value;
    const std::string line = "The stored value " + std::to_string(value) + " of \"" + key->ToUtf8() + "\" is outside " +
                             std::to_string(lowest) + " to " + std::to_string(highest) + " and is ignored";
    Debug::LogWarning(System::String::New(line.c_str()));
    return 0;
}

int32_t LoadingScreen::ReadBestMoves(int32_t buildIndex)
{
    return ReadStoredInRange(BestMovesKey(buildIndex), 0, std::numeric_limits<int32_t>::max());
}

int32_t LoadingScreen::ReadUnlockedLevel()
{
    return ReadStoredInRange(Managed(Texts::kHighestLevelKey), 0, kHighestStoredLevel);
}

UI::Image* LoadingScreen::Overlay()
{
    return ComponentOf<UI::Image>(this);
}

void LoadingScreen::RegisterStepObserver()
{
    MessageHub::GetInstance()->AddObserver(this, Managed(Texts::kStepMessage));
}

void LoadingScreen::Update()
{
    // A load asked for while the scene still fades in ends the fade-in: the fade to black wins, so
    // the overlay never pulls two ways in one frame.
    if (fadingIn && fadingOut)
        fadingIn = false;
    if (fadingIn)
        VortanCallVirtual<kFadeInStep>(this);
    if (!fadingOut)
        return;
    UI::Image* overlay = Overlay();
    FadeToward(overlay, Color::Black(), fadeSpeed);
    // Opaque enough to hide the switch; waiting for exactly 1 would hold the scene back, as the
    // fade only creeps towards it.
    if (overlay->GetVertexColor().a < kReleaseAlpha)
        return;
    // Saved before the release, so the keys set by FinishLevel or LoadLevel are written before
    // this scene can be replaced. fadingOut stays set, so both calls repeat each frame until that
    // happens.
    PlayerPrefs::Save();
    Checked(loadOperation)->set_allowSceneActivation(true);
}

void LoadingScreen::FadeTowardClear()
{
    FadeToward(Overlay(), Color::Clear(), fadeSpeed);
}

void LoadingScreen::FadeInStep()
{
    VortanCallVirtual<kFadeTowardClear>(this);
    UI::Image* overlay = Overlay();
    if (overlay->GetVertexColor().a > kFadedInAlpha)
        return;
    // Removes the last trace of up to 0.05 alpha that the fade leaves. The image is then disabled,
    // which is why each load operation enables it again first.
    overlay->SetVertexColor(Color::Clear());
    overlay->set_enabled(false);
    fadingIn = false;
}

// Unlike the other two loads, this one does not hold the activation back: the menu may appear as
// soon as it is loaded, however dark the overlay is.
void LoadingScreen::LoadMenu()
{
    Overlay()->set_enabled(true);
    VortanCallVirtual<kBeginFadeOut>(this);
    loadOperation = SceneManagement::SceneManager::LoadSceneAsyncByIndex(kMenuScene);
    Checked(loadOperation)->set_allowSceneActivation(true);
}

void LoadingScreen::LoadLevel(int32_t index)
{
    sceneIndex = index;
    Overlay()->set_enabled(true);
    loadOperation = SceneManagement::SceneManager::LoadSceneAsyncByIndex(sceneIndex);
    // An index outside the build gives no operation: the null-reference error ends the load here.
    Checked(loadOperation)->set_allowSceneActivation(false);
    // Begun only after the operation is known to exist, so a refused index leaves the scene
    // without a fade to black.
    VortanCallVirtual<kBeginFadeOut>(this);
    PlayerPrefs::SetIntOrThrow(Managed(Texts::kLevelCompleteKey), 0);
}

int32_t LoadingScreen::ExitScene() const
{
    if (exitScene43)
        return kExitScene43;
    if (exitScene44)
        return kExitScene44;
    if (exitScene45)
        return kExitScene45;
    if (exitScene46)
        return kExitScene46;
    return kMenuScene;
}

void LoadingScreen::FinishLevel()
{
    Overlay()->set_enabled(true);
    VortanCallVirtual<kBeginFadeOut>(this);
    loadOperation = SceneManagement::SceneManager::LoadSceneAsyncByIndex(ExitScene());
    // Holding the activation keeps the finished level the active scene, which the next line relies
    // on for its build index.
    Checked(loadOperation)->set_allowSceneActivation(false);
    RecordProgress(Application::GetActiveSceneIndex());
    CheckpointRestorer::ForgetCheckpoint();
}

void LoadingScreen::RecordProgress(int32_t activeScene)
{
    // Scene 12 is level 11. With a levelOffset of 0, 11 is also stored as the current level, which
    // StartupLoader reads to choose its scene.
    const int32_t level = activeScene - 1;
    PlayerPrefs::SetIntOrThrow(Managed(Texts::kCurrentLevelKey), level - levelOffset);
    System::String* highestKey = Managed(Texts::kHighestLevelKey);
    // The stored level only rises: finishing level 11 replaces a 7, while replaying level 3 leaves
    // it. An out-of-range value reads as 0, so a finished level overwrites it.
    if (ReadUnlockedLevel() < level)
        PlayerPrefs::SetIntOrThrow(highestKey, level);
    PlayerPrefs::SetIntOrThrow(Managed(Texts::kLevelCompleteKey), 1);
    Debug::Log(Box(level));
    // The special scenes stop here with their progress already stored; they have no best-moves
    // key, and BestMovesKey would raise an error for them.
    if (activeScene < kFirstLevelScene || activeScene > kLastLevelScene)
        return;
    System::String* bestKey = BestMovesKey(activeScene);
    // Keeps the record as it was before this finish. With 14 stored, 11 moves replace it and 14
    // moves do not.
    storedBest = ReadBestMoves(activeScene);
    // A record of 0 (a level finished without a move) reads as no record.
    if (storedBest == 0 || moveCount < storedBest)
        PlayerPrefs::SetIntOrThrow(bestKey, moveCount);
}
