#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSource.h"

struct SceneParts;

// The pressure switch as the solver and the scene see it. While the character stands on the switch
// tile the door (the switch's linked object) is lowered far below the board; when it steps off, the
// door rises back into its cells. A raised door is a wall the tap's ray stops at: it covers every
// face behind it, so a path under or behind it opens only while the switch is held. The door is no
// piece: turns and the raise switch leave it where it stands.
namespace LevelRulesPressureSwitch
{
// The units the switch lowers its door.
constexpr int kDoorDrop = 10;

bool DoorsUp(const LevelGrid::Cell& character, const LevelGrid::Cell& switchTile);
// The door's cells join what a tap's ray may meet while it is up.
void AddDoors(const LevelSource::Level& level, bool up, std::vector<LevelGrid::Cell>& cubes);
// A tile in a raised door's cell: the door would rise into it, and which of them the ray meets is
// no rule the player can see. The reason, or nothing.
std::optional<std::string> Clash(const LevelSource::Level& level, const std::vector<LevelGrid::Cell>& liveTiles, bool up);

// The switch inside its tile (its trigger, the plate that tints, the empty parts group) and the door.
void Place(const LevelSource::Level& level, SceneParts& parts);
} // namespace LevelRulesPressureSwitch
