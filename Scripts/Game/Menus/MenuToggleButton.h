#pragma once

#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace Game
{
// A level's menu button: it opens and closes the menu panel (an animator's bool parameter) with a
// scale tween and a click, closes it when a turn starts, and leaves for the menu scene.
class MenuToggleButton : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MenuToggleButton, TavixEngine::VortanBehaviour)

public:
    static constexpr float kOpenScale = 2.0f;
    static constexpr float kClosedScale = 0.5f;
    static constexpr float kScaleSeconds = 0.7f;
    // The menu scene and the build index of level 0.
    static constexpr int32_t kMenuScene = 1;
    static constexpr int32_t kFirstLevelScene = 2;

    void RegisterTurnMessage();
    // The panel follows the animator's parameter, not isOpen: both flip.
    void ToggleMenu();
    // Shows the panel; isOpen and the scale stay.
    void Open();
    // Only while open: shrinks, hides the panel, isOpen false.
    void Close();
    void BackToMenu();

    int32_t backCount = 0;
    TavixEngine::GameObject* menuPanel = nullptr;
    bool isOpen = false;

private:
    void ScaleTo(bool open);
    void SetPanelOpen(bool open);
};
} // namespace Game
