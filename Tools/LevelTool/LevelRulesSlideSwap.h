#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSource.h"

struct SceneParts;

// The slide swap as the solver and the scene see it. The first step onto its tile slides the
// outgoing tiles away (they are destroyed: gone from the state for good) and the incoming ones in by
// their offsets from wherever they wait. A waiting tile is a tagged piece like any other: turns and
// the raise switch move it as they would in the player, and the swap slides it from there.
namespace LevelRulesSlideSwap
{
// A destroyed tile's cell in a state: beyond the grid, in no slice a turn reaches.
constexpr LevelGrid::Cell kGone{100, 100, 100};
inline bool IsGone(const LevelGrid::Cell& c)
{
    return c == kGone;
}

// A sliding tile by its slot in the solver's state.
struct SlotMove
{
    size_t slot = 0;
    LevelGrid::Cell offset;
};

// Applies the swap to the tiles by slot; the reason when it lands a tile where no answer is clear
// (on another tile or off the grid).
std::optional<std::string> Swap(const std::vector<SlotMove>& outgoing, const std::vector<SlotMove>& incoming, std::vector<LevelGrid::Cell>& tiles);

// The trigger inside its tile with the two groups and their offsets; the sliding tiles carry their
// renderer on themselves (the swap shows and hides it), the incoming ones hidden.
void Place(const LevelSource::Level& level, SceneParts& parts);
} // namespace LevelRulesSlideSwap
