#pragma once

#include "Tools/LevelTool/LevelScene.h"

// The scenes before the levels: the start scene (build index 0) and the menu scene (1).
namespace LevelFrontScenes
{
constexpr int kStartScene = 0;
constexpr int kMenuScene = 1;

// The start scene: the title in engine text over the loading screen's overlay, which opens the
// first level a moment after the fade in.
LevelScene::Sources Start(const std::string& title);
// The menu scene the loading screen returns to after a level: the title and the overlay.
LevelScene::Sources Menu(const std::string& title);
} // namespace LevelFrontScenes
