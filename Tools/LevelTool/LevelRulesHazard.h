#pragma once

#include "Tools/LevelTool/LevelGrid.h"
#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelSource.h"

// The hazard the character carries: a piece that runs into it while the character's taps are off
// restarts the level. In the solver's model the taps are off only while the key flies home (the
// dock hands them back in the frame it takes them), so the tap that sends the key along a path into
// the hazard's reach is a losing move, never part of a solution.
namespace LevelRulesHazard
{
// A sphere about the character's centre: the cubes of the six neighbouring cells reach into it
// (0.5 away), those beside an edge (0.71) and the tile triggers around it (0.75) do not.
constexpr double kReach = 0.6;

// Whether a unit cube moving straight from `from` to `to` comes into the reach about `centre`
// anywhere on its way. The player's frames may step past a thin graze; the solver counts it.
bool PathReaches(const LevelGrid::Cell& centre, const LevelGrid::Cell& from, const LevelGrid::Cell& to);

// The hazard's trigger on the character, with the sound it plays.
void Place(const SceneParts& parts, const SceneNode& character);
} // namespace LevelRulesHazard
