#pragma once

#include <array>
#include <string>

#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSource.h"

// The scene sources of one level for the content builder: "levelK.json" and
// "sharedassetsK.assets.json" for build index K = kFirstLevelScene + the level's index.
namespace LevelScene
{
constexpr int kFirstLevelScene = 2;
using ParTable = std::array<int, LevelSource::kLevelCount>;

struct Sources
{
    std::string scene;
    std::string assets;
};

// How a level ends: its goal's component and the scene its loading screen opens after the finish.
struct Finish
{
    enum class Goal
    {
        Level,  // the plain goal trigger, finished through the loading screen
        Finale, // the staged finale of the last level, then the loading screen's finish
        Ending, // the ending goal: the current level reset, the menu after its two fades
    };
    Goal goal = Goal::Level;
    // 43 to 46 sets that exit flag of the loading screen; 0 leaves for the menu.
    int exitScene = 0;
    // The chapter completion key the goal stores when the character arrives (none: nullptr).
    const char* completionKey = nullptr;
    // The scene's build index when it is not the level's own (a special scene made from a level).
    int buildIndex = -1;
};

// A level as the player's scene: the board root with its drag rotator when the level turns, the
// tiles, obstacles, character, goal and switch, camera, sun and lamp, the overlay with the loading
// screen, the move display with the build's par table and its two stars, the stage counter.
Sources Generate(const LevelSource::Level& level, const ParTable& pars, const Finish& finish = {});

// The stems the content builder takes: "level4", "sharedassets4.assets".
std::string SceneStem(int buildIndex);
std::string AssetsStem(int buildIndex);
} // namespace LevelScene
