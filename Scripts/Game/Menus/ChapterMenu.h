#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/Game/Core/GameTexts.h"

namespace TavixEngine::UI
{
class Graphic;
class Image;
} // namespace TavixEngine::UI

// The menu scene's level carousel: follows the pointer, fades and shrinks its items by their distance
// from the screen centre, pages the level-select menu on an accepted swipe, drops the current level's
// stars into view and plays the automatic advance after the newest level was finished.
namespace Game
{
class LevelSelectMenu;

class ChapterMenu : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ChapterMenu, TavixEngine::VortanBehaviour)

public:
    static constexpr float kItemFade = 1.5f;
    static constexpr float kSwipePixels = 40.0f;
    static constexpr float kNextThreshold = 0.9f;
    static constexpr float kPreviousThreshold = 1.1f;
    static constexpr float kDragFollow = 0.8f;
    static constexpr float kStarLift = 1.5f;
    static constexpr float kStarHiddenFactor = 1.5f;
    static constexpr float kSettleSeconds = 0.5f;
    static constexpr float kCentreGrowSeconds = 0.01f;
    static constexpr float kPulseSpeed = 0.5f;
    static constexpr float kPulseSpan = 0.4f;
    static constexpr float kPulseFloor = 0.6f;
    static constexpr int32_t kSecondStarMargin = 2;
    static constexpr float kRevealWaitSeconds = 0.1f;
    static constexpr float kAdvanceWaitSeconds = 0.9f;
    static constexpr float kAdvanceScrollWaitSeconds = 0.5f;
    static constexpr float kAdvanceScrollSeconds = 0.4f;
    static constexpr float kDismissFadeWaitSeconds = 0.3f;

    // The stars a finished level earns: 0 to 3, none for best 0.
    static int32_t StarCount(int32_t par, int32_t best);
    // What a release does with the carousel x and the pointer's travel.
    enum class Swipe : int32_t
    {
        Next,
        Previous,
        Settle
    };
    static Swipe SwipeDecision(float travel, float carouselX, float homeX);

    ChapterMenu();
    VortanCoroutine StartSequence();
    void Update();
    void PulseCentreItem();
    void RefreshItems();
    void HandlePress();
    void HandleDrag();
    void HandleRelease();
    void FinishAutoAdvance();
    VortanCoroutine RevealStars();
    VortanCoroutine DismissStars();
    // The release's decision and settle, for a pointer's travel in pixels.
    void ReleaseAfter(float travel);

    float homeX = 0.0f;
    float minItemScale = 0.0f;
    int32_t lastLevelIndex = Texts::kLevelCount - 1;
    int32_t unlockedLevelIndex = 0;
    TavixEngine::UI::Graphic* parStar = nullptr;
    TavixEngine::UI::Graphic* nearParStar = nullptr;
    TavixEngine::UI::Graphic* finishStar = nullptr;
    int32_t starHiddenY = 0;
    TavixEngine::GameObject* advanceOverlay = nullptr;
    bool pulsing = false;
    float pulseLevel = 0.0f;
    float parStarRestY = 0.0f;
    float nearParStarRestY = 0.0f;
    float finishStarRestY = 0.0f;
    float pressOffset = 0.0f;
    TavixEngine::Vector2 pressPosition{0.0f, 0.0f};
    TavixEngine::Vector2 releasePosition{0.0f, 0.0f};
    TavixEngine::GameObject* levelMenuObject = nullptr;
    int32_t currentLevelIndex = 0;
    System::ArrayOf<int32_t>* parMoves = nullptr;
    int32_t bestMoves = 0;

    // The items' images by child index, found on first use: every frame of a drag reads them all.
    System::ArrayOf<TavixEngine::UI::Image*>* itemImages = nullptr;

private:
    TavixEngine::UI::Image* ItemImage(int32_t child);
    // Looked up at each use, as the scene may swap it.
    LevelSelectMenu* LevelMenu();
    void ReadBestMoves();
};
} // namespace Game
