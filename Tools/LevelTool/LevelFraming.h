#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSource.h"

// Every level is framed for the player's screen from what its solution shows: the camera keeps the
// source's view direction and looks at the middle of the board's bounds over the start and every
// board along the solution, sized to fit them with a margin below the top band, which the move
// display, its stars and the stage counter use.
namespace LevelFraming
{
// The top band of the level's screen, in pixels from the top: the move display (30 to 90), the two
// stars centred 120 down, the stage counter's pips and the menu button in the corner.
constexpr int kTopBand = 160;
// The room between the board and the screen's edges and the band, in pixels.
constexpr int kMargin = 32;
// A small board is not blown up past the chapters' scale: the view is never smaller than this
// (half its height in world units; a tile then spans about 114 pixels).
constexpr float kLeastSize = 5;

struct Frame
{
    float target[3] = {0, 0, 0};
    float size = 4;
};

// The camera that shows every board given (the tiles shown, the goal's pad and flag, the character)
// inside the screen's free area, with the margin, at no smaller a view than kLeastSize.
Frame Fit(const LevelSource::Level& level, const std::vector<LevelSolver::Board>& boards);
void Apply(const Frame& frame, LevelSource::Level& level);

// The level solved on its framed screen: solved with every face in view within reach, framed over
// that solution's boards, then solved again on the framed screen; when that solution takes another
// road, the frame grows over its boards too, for a few rounds. The level gets the frame. A level
// that is no solvable puzzle in view is solved on the source's own screen, unframed, so that its
// failure reads as it always did.
LevelSolver::Result SolveFramed(LevelSource::Level& level, size_t stateLimit = LevelSolver::kDefaultStateLimit);

// Whether every shown tile and the goal's pad stay on the screen and out of the top band in every
// board along the solution, through the level's camera; false with the file, the step (0: the
// start) and what left.
bool CheckFrame(const LevelSource::Level& level, const std::vector<LevelSolver::Step>& solution, std::string& error);

// Whether the solution arrives on the face the goal's pad lies on (turned with its tile); false
// with the file, the face it arrives on and the pad's face at the start that it would need.
bool CheckArrival(const LevelSource::Level& level, const std::vector<LevelSolver::Step>& solution, std::string& error);
} // namespace LevelFraming
