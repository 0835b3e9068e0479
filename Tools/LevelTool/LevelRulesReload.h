#pragma once

#include "Tools/LevelTool/LevelSource.h"

struct SceneParts;

// The reload trigger as the solver and the scene see it: a step onto a reload tile restarts the
// level, so the solver never goes on from there (a losing state, not a move of any solution).
namespace LevelRulesReload
{
inline bool IsLosing(const LevelSource::Tile& tile)
{
    return tile.kind == LevelSource::TileKind::Reload;
}

// A trigger in reload mode inside each reload tile, with the sound it plays.
void Place(const LevelSource::Level& level, SceneParts& parts);
} // namespace LevelRulesReload
