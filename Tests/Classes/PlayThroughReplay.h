#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Classes/BundledLevels.h"
#include "Tools/LevelTool/LevelReplay.h"
#include "Tools/LevelTool/LevelSolver.h"

// A replay that plays levels in a row through the game's own scenes, as a player does: level 0 from
// the start loader of a first run, each later one from the menu after the finish before it (the
// menu's automatic advance centres the newly unlocked level, a tap on the carousel opens it through
// the loading screen), each level's steps written by the level tool's replay writer.
namespace PlayThroughReplay
{
// The start loader waits a second, then the level's scene starts two frames on.
constexpr int kStartLoaderFrame = 30;
constexpr int kSceneSwitchFrames = 2;
// After the menu is shown: its fade-in, the stars' dismissal and the carousel's scroll to the newly
// unlocked level (about two seconds), then the new level's stars at rest.
constexpr int kMenuAdvanceFrames = 90;
// The carousel's centre, y from the top of the 640 x 1136 screen.
constexpr int kCarouselX = 320;
constexpr int kCarouselY = 568;
// A chapter's last level leads to its special scene, which returns to the menu by itself (11 s);
// the slack covers that scene's own start.
constexpr int kSpecialSceneReturnFrames = 11 * 30 + 30;

struct Level
{
    int index = 0;
    std::vector<LevelSolver::Step> steps; // the solution, or a longer road to the goal
    bool exitsToSpecialScene = false;
};

struct Chain
{
    LevelReplay::Replay replay;      // every level's events and the menu's taps, then the quit
    std::vector<int> levelStarts;    // the frame each level's scene starts on
    std::vector<int> finishFrames;   // by then each level's goal has asked for its finish
    std::vector<int> menuTapFrames;  // the taps that open the levels after the first
};

// A menu opened a second ago: a swipe on the carousel from this frame pages it; by the stars' frame
// the newly centred level's stars are at rest. The menu left shown this long before a replay quits.
constexpr int kMenuSwipeFrame = 60;
constexpr int kStarsAfterSwipeFrame = 105;
constexpr int kMenuShownFrames = 30;
// A swipe towards the previous level, along the carousel's row.
constexpr int kPreviousSwipeFromX = 140;
constexpr int kPreviousSwipeToX = 440;

// A bundled level solved now: its solution and its par.
inline LevelSolver::Result Solved(int index)
{
    const LevelSolver::Result solved = LevelSolver::Solve(BundledLevel(index));
    EXPECT_EQ(solved.status, LevelSolver::Status::Solvable) << "level " << index << ": " << solved.reason;
    return solved;
}

// A tap on the carousel's centre: the press, the release a frame on.
inline void CarouselTap(LevelReplay::Replay& replay, int frame)
{
    replay.events.push_back({frame, LevelReplay::Event::Type::TouchBegan, kCarouselX, kCarouselY});
    replay.events.push_back({frame + 1, LevelReplay::Event::Type::TouchEnded, kCarouselX, kCarouselY});
}

// Level 0 from a first run's start.
inline int FirstLevelStart()
{
    return kStartLoaderFrame + kSceneSwitchFrames;
}

// A level's start when a tap on the menu's carousel at this frame opens it: the loading screen
// fades to black before it releases the load.
inline int StartAfterMenuTap(int tapFrame)
{
    return tapFrame + 1 + LevelReplay::FadeOutFrames() + kSceneSwitchFrames;
}

// Level 0's solution two moves longer: the first tap, a tap back onto the start tile, then the
// solution itself.
inline std::vector<LevelSolver::Step> LevelZeroWithDetour()
{
    const LevelSource::Level level = BundledLevel(0);
    std::vector<LevelSolver::Step> steps = Solved(0).solution;
    LevelSolver::Step back;
    back.tile = level.characterTile;
    back.face = level.characterUp;
    steps.insert(steps.begin(), {steps.front(), back});
    return steps;
}
// The levels in a row from a first run's start; the last one's menu is left `menuFrames` after its
// advance, then the replay quits. `firstStart` is where the first level's scene starts (level 0 from
// the start loader unless a test's own menu tap opens another).
inline bool Write(const std::vector<Level>& levels, int firstStart, int menuFrames, Chain& chain, std::string& error)
{
    chain = {};
    int start = firstStart;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        LevelReplay::Replay one;
        if (!LevelReplay::Write(BundledLevel(levels[i].index), levels[i].steps, start, one, error))
        {
            error = "level " + std::to_string(levels[i].index) + ": " + error;
            return false;
        }
        chain.levelStarts.push_back(start);
        chain.finishFrames.push_back(one.finishFrame);
        one.events.pop_back(); // its quit
        chain.replay.events.insert(chain.replay.events.end(), one.events.begin(), one.events.end());
        const int menuReady = one.quitFrame + (levels[i].exitsToSpecialScene ? kSpecialSceneReturnFrames : 0) + kMenuAdvanceFrames;
        if (i + 1 == levels.size())
        {
            chain.replay.quitFrame = menuReady + menuFrames;
            break;
        }
        CarouselTap(chain.replay, menuReady);
        chain.menuTapFrames.push_back(menuReady);
        start = StartAfterMenuTap(menuReady);
    }
    chain.replay.events.push_back({chain.replay.quitFrame, LevelReplay::Event::Type::Quit, 0, 0});
    return true;
}

} // namespace PlayThroughReplay
