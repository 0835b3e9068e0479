#pragma once

#include <string>
#include <vector>

#include "Tools/LevelTool/LevelScene.h"

// The scenes before the levels: the start scene (build index 0) and the menu scene (1).
namespace LevelFrontScenes
{
constexpr int kStartScene = 0;
constexpr int kMenuScene = 1;

// The start scene: the title in engine text and the start loader, which opens the first level on a
// fresh start and the menu once a level is stored.
LevelScene::Sources Start(const std::string& title);

// What the menu shows of the build's levels, in level order.
struct MenuLevels
{
    LevelScene::ParTable pars{};
    std::vector<std::string> titles;
    // Each level's picture, a PNG path relative to the generated folder.
    std::vector<std::string> pictures;
};

// The menu scene the loading screen returns to after a level: the level-select carousel with the
// levels' pictures, the chapter carousel's stars, the level labels and arrows, the chapter buttons,
// the sound switch and the overlay through which a tap opens the centre level.
LevelScene::Sources Menu(const std::string& title, const MenuLevels& levels);
} // namespace LevelFrontScenes
