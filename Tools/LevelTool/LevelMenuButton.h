#pragma once

#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelView.h"

// Every level's menu button in the screen's top right corner, clear of the board, and its panel: a
// card that the animator's bool parameter brings down into the view, with the control that leaves
// for the menu. The UI events that reach the control come with it.
namespace LevelMenuButton
{
void Place(const LevelView::Camera& view, const SceneNode& camera, const SceneParts& parts);
} // namespace LevelMenuButton
