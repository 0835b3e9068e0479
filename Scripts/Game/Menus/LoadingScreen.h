#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/GameTexts.h"

namespace TavixEngine::UI
{
class Image;
}

// Carries a level scene from its start to the next scene: fades the overlay image of its object in at
// the start, counts the step messages, and on leaving loads the next scene asynchronously behind a
// fade to black, releasing the activation only once the overlay is almost opaque. Finishing a level
// records the progress keys and the level's best move count in the player preferences.
namespace Game
{
class LoadingScreen : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LoadingScreen, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kMenuScene = Texts::kMenuSceneIndex;
    // Level n is build index n + 1: levels 1 to 40.
    static constexpr int32_t kFirstLevelScene = Texts::kFirstLevelSceneIndex;
    static constexpr int32_t kLastLevelScene = Texts::kLastLevelSceneIndex;
    static constexpr int32_t kExitScene43 = Texts::kSpecialSceneIndices[0];
    static constexpr int32_t kExitScene44 = Texts::kSpecialSceneIndices[1];
    static constexpr int32_t kExitScene45 = Texts::kSpecialSceneIndices[2];
    static constexpr int32_t kExitScene46 = Texts::kSpecialSceneIndices[3];
    static constexpr float kFadedInAlpha = 0.05f;
    static constexpr float kReleaseAlpha = 0.87f;

    // The best-moves key of a level scene (build indices kFirstLevelScene to kLastLevelScene); the menus
    // and the achievement reporter read the records under it.
    static System::String* BestMovesKey(int32_t buildIndex);
    // The highest unlocked level a finish can store: the last special scene's level.
    static constexpr int32_t kHighestStoredLevel = kExitScene46 - 1;
    // A stored int, or 0 (as if none were stored) when it lies outside lowest to highest: a damaged or
    // edited file is ignored with a warning rather than shown (a negative best earns every star).
    static int32_t ReadStoredInRange(System::String* key, int32_t lowest, int32_t highest);
    // The level scene's best move count (0: no record), and the highest unlocked level.
    static int32_t ReadBestMoves(int32_t buildIndex);
    static int32_t ReadUnlockedLevel();

    void RegisterStepObserver();
    void CountMove() { ++moveCount; }
    void Update();
    void FadeTowardClear();
    void BeginFadeOut() { fadingOut = true; }
    void FadeInStep();
    void LoadMenu();
    void FinishLevel();
    void LoadLevel(int32_t index);
    // The scene FinishLevel leaves for: the first exit flag set, in the order 43 to 46, else the menu.
    int32_t ExitScene() const;
    // What FinishLevel records for the active scene's build index.
    void RecordProgress(int32_t activeScene);

    bool exitScene43 = false;
    bool exitScene44 = false;
    bool exitScene45 = false;
    bool exitScene46 = false;
    float fadeSpeed = 3.5f;
    bool fadingIn = true;
    int32_t sceneIndex = 0;
    int32_t moveCount = 0;
    bool fadingOut = false;
    int32_t storedBest = 0;
    int32_t levelOffset = 0;
    TavixEngine::AsyncOperation* loadOperation = nullptr;

private:
    // Looked up at every use: scenes may swap the overlay.
    TavixEngine::UI::Image* Overlay();
};
} // namespace Game
