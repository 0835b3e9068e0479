#pragma once

#include <string>

#include "Tools/LevelTool/LevelScene.h"

// The scenes after the levels, at fixed build indices. The last level finishes into the end card
// (46), whose delayed load opens the ending goal (42), the one scene that ends the game; the menu's
// entry past the last level opens it too. Every other chapter's last level opens the chapter card
// (44), whose two bottom corners step to the scenes beside it by index: on both sides the chest's
// reveal of the next chapter (43 and 45), which returns to the menu, where the stored progress
// centres the next chapter's first level. Each leads back to the menu or on to another of them; none
// loads an index outside the build. A level index the build has no source for yet holds a stand-in,
// so that these keep their indices.
namespace LevelSpecialScenes
{
constexpr int kEndingGoalScene = 42;
constexpr int kIntroRevealScene = 43;
constexpr int kTapToContinueScene = 44;
constexpr int kNextChapterRevealScene = 45;
constexpr int kEndCardScene = 46;
constexpr int kFirstSpecialScene = kEndingGoalScene;
// Every build lists this many scenes: the front scenes, 40 levels, the specials.
constexpr int kSceneCount = kEndCardScene + 1;

// The scene the loading screen of a level opens after its finish (0: the menu): the build's last
// level finishes through the finale into the end card; the last level of every other chapter opens
// the chapter card.
int ExitSceneOf(int levelIndex, int lastLevelIndex);

// The completion key a level's goal stores: its chapter's when it is the chapter's last, else none.
const char* CompletionKeyOf(int levelIndex);

// The ending goal's board: two tiles, the character on one, the goal on the other.
LevelSource::Level EndingLevel();

// One of the special scenes, 42 to 46.
LevelScene::Sources Special(int buildIndex, const LevelScene::ParTable& pars);

// The stand-in for a level the build has no source for: its number and a return to the menu.
LevelScene::Sources StandIn(int buildIndex);

// The scene asset paths of the build settings, by build index.
std::string ScenePath(int buildIndex);
} // namespace LevelSpecialScenes
