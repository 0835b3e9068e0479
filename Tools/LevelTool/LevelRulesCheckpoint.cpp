#include "Tools/LevelTool/LevelRules.h"

// The checkpoint: its tile's trigger stores the checkpoint flag, and the restorer reads it when the
// level loads. The move limit's failing tap reloads the level (the reload waits past the move, so a
// failing tap onto the checkpoint still saves it): everything starts again but the flag, and with
// the flag the restorer puts the character on the checkpoint, turned as it started.
namespace LevelRules
{
bool Failing(const LevelSource::Level& level, const State& state, int moveLimit)
{
    return level.checkpoint && state.lifeMoves >= moveLimit;
}

void Reload(const LevelSource::Level& level, bool saved, State& state, LevelGrid::Cell& character)
{
    state = Start(level);
    state.saved = saved;
    if (saved)
        character = level.checkpoint->tile;
}
} // namespace LevelRules
