#pragma once

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Font.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace TavixEngine::UI
{
class Selectable;
}

// The menus' buttons: the chapter buttons that open with progress, and the operations of the title
// and pause screens that their controls call by name.
namespace Game
{
// At start, makes the buttons of chapters 2 to 5 interactable once the unlocked level reaches each
// chapter's first level; it never makes one non-interactable.
class ChapterButtonUnlocker : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ChapterButtonUnlocker, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kLevelsPerChapter = 8;

    void UnlockChapterButtons();

    TavixEngine::UI::Selectable* chapter2Button = nullptr;
    TavixEngine::UI::Selectable* chapter3Button = nullptr;
    TavixEngine::UI::Selectable* chapter4Button = nullptr;
    TavixEngine::UI::Selectable* chapter5Button = nullptr;
};

// Achievements, restart, first scene, a random level, the sound switch, panels, two prepared
// messages and an object sent flying off the screen.
class TitleMenu : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TitleMenu, TavixEngine::VortanBehaviour)

public:
    static constexpr float kClickPitch = 1.4f;
    static constexpr int32_t kRandomLevelFrom = 10;
    static constexpr int32_t kRandomLevelTo = 20; // excluded
    static constexpr float kFlyX = 0.6f;
    static constexpr float kFlyY = 32.4f;
    static constexpr float kFlyZ = 12.6f;
    static constexpr float kFlySeconds = 3.0f;

    void ShowAchievements();
    void RestartLevel();
    void ToggleSound();
    void ShowExtraPanel();
    void LoadFirstScene();
    void LoadRandomLevel();
    void ShowMessageA();
    void ShowMessageB();
    void HideFlyingObject();
    void FlyAway();

    TavixEngine::GameObject* panelA = nullptr;
    TavixEngine::GameObject* panelB = nullptr;
    TavixEngine::GameObject* panelC = nullptr;
    TavixEngine::AudioSource* clickSound = nullptr;
    TavixEngine::Font* messageFont = nullptr;
    TavixEngine::GameObject* extraPanel = nullptr;
    TavixEngine::GameObject* messageObject = nullptr;
    TavixEngine::GameObject* flyingObject = nullptr;
    System::String* messageA = nullptr;
    System::String* messageB = nullptr;

private:
    void PlayClick();
    void ShowMessage(System::String* message, bool withFont);
};
} // namespace Game
