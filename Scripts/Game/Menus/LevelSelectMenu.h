#pragma once

#include <cstdint>

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Sprite.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/Game/Core/GameTexts.h"

namespace TavixEngine::UI
{
class Text;
}

// The menu scene's owner of the current level: opens the carousel at the level the progress asks for,
// steps it within the unlocked levels, gives the five picture items their pictures and transparency,
// writes the Roman level numbers and the title, opens the centre level on a tap through the loading
// screen, repeats a step while an arrow is held and carries the hidden progress toggle.
namespace Game
{
class ChapterMenu;

class LevelSelectMenu : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LevelSelectMenu, TavixEngine::VortanBehaviour)

public:
    static constexpr float kTapPixels = 10.0f;
    static constexpr float kRepeatStrayPixels = 7.0f;
    static constexpr float kRepeatFirstSeconds = 1.0f;
    static constexpr float kRepeatEverySeconds = 0.2f;
    // Taps past this count flip the progress.
    static constexpr int32_t kHiddenTaps = 40;
    // What the toggle stores: every level open, or back to its fixed early state.
    static constexpr int32_t kAllUnlocked = 40;
    static constexpr int32_t kResetUnlocked = 3;
    static constexpr int32_t kResetCurrent = 2;

    // The stored current level the menu starts from: 0 for one at or past the last picture or below 0.
    static int32_t WrappedLevel(int32_t stored, int32_t pictures);
    // The level the progress values open the menu at; pictures is the length of levelImages.
    static int32_t StartLevel(int32_t unlocked, int32_t stored, int32_t finishedFlag, int32_t pictures);
    // Roman numerals of level + 1; empty for level -1.
    static System::String* LevelNumberText(int32_t level);

    void OpenAtStoredLevel();
    void UpdateLabels();
    void ShowNextLevel();
    void ShowPreviousLevel();
    void OpenCurrentLevel();
    void RecordPress();
    void RecordRelease();
    void ShowLevel(int32_t level);
    void StartRepeatNext();
    void StopRepeatNext();
    void StartRepeatPrevious();
    void StopRepeatPrevious();
    void RepeatNextStep();
    void RepeatPreviousStep();
    void CountHiddenTap();

    System::ArrayOf<TavixEngine::Sprite*>* levelImages = nullptr;
    TavixEngine::Component* carousel = nullptr;
    // The level in the centre item; the chapter menu and the tap scaler read it.
    int32_t currentLevel = 0;
    System::ArrayOf<System::String*>* levelTitles = nullptr;
    TavixEngine::UI::Text* currentNumberLabel = nullptr;
    TavixEngine::UI::Text* nextNumberLabel = nullptr;
    TavixEngine::UI::Text* previousNumberLabel = nullptr;
    TavixEngine::UI::Text* titleLabel = nullptr;
    int32_t unlockedLevelIndex = 0;
    int32_t lastLevelIndex = Texts::kLevelCount - 1;
    bool started = false;
    TavixEngine::Vector2 pressPosition{0.0f, 0.0f};
    TavixEngine::Vector2 releasePosition{0.0f, 0.0f};
    ChapterMenu* chapterMenu = nullptr;
    int32_t hiddenTapCount = 0;

private:
    void ShowNeighbours();
    void SetItemAlpha(int32_t child, float alpha);
    void SetCarouselX(float x);
    void PlayStepSound();
};
} // namespace Game
