#pragma once

#include <string>

#include "Tools/LevelTool/LevelScene.h"

// The scenes after the levels, at fixed build indices: the finale's end scene (42) that the end card
// loads, and the four scenes the loading screen's exit flags choose (43 to 46). Each leads back to
// the menu or on to another of them; none loads an index outside the build. A level index the
// build has no source for yet holds a stand-in, so that these keep their indices.
// The tap-to-continue card steps to the scenes beside it by index: it sits between the cards of
// the chapters before and after its own, and the end card, which ends the game, lies last, beside
// no chapter's card.
namespace LevelSpecialScenes
{
constexpr int kFinaleEndScene = 42;
constexpr int kIntroRevealScene = 43;
constexpr int kTapToContinueScene = 44;
constexpr int kEndingGoalScene = 45;
constexpr int kEndCardScene = 46;
// Every build lists this many scenes: the front scenes, 40 levels, the specials.
constexpr int kSceneCount = kEndCardScene + 1;

// The scene the loading screen of a level opens after its finish (0: the menu): the build's last
// level finishes through the finale into the end card; the last levels of chapters 1 to 3 open
// the intro reveal, the tap-to-continue card and the ending goal.
int ExitSceneOf(int levelIndex, int lastLevelIndex);

// The completion key a level's goal stores: its chapter's when it is the chapter's last, else none.
const char* CompletionKeyOf(int levelIndex);

// One of the special scenes, 42 to 46.
LevelScene::Sources Special(int buildIndex, const LevelScene::ParTable& pars);

// The stand-in for a level the build has no source for: its number and a return to the menu.
LevelScene::Sources StandIn(int buildIndex);

// The scene asset paths of the build settings, by build index.
std::string ScenePath(int buildIndex);
} // namespace LevelSpecialScenes
