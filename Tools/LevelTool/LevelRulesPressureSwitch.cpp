/*
 * Models a door that is up unless the character stands on the switch tile, and builds the switch
 * and door in the scene. DoorsUp derives the door's state from the character's cell alone, so a
 * solver state needs no slot for it. Its result is the `up` that AddDoors and Clash take: the
 * first adds the door's cells to the cubes a ray may meet, the second reports a tile standing in
 * one of them.
 */
#include "Tools/LevelTool/LevelRulesPressureSwitch.h"

#include <algorithm>

#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"

using namespace LevelGrid;
using LevelSource::Level;
using LevelSource::TileKind;

namespace LevelRulesPressureSwitch
{
bool DoorsUp(const Cell& character, const Cell& switchTile)
{
    return character != switchTile;
}

void AddDoors(const Level& level, bool up, std::vector<Cell>& cubes)
{
    // Appends to what the caller has gathered; a lowered door or a level without a switch leaves
    // the list as it was.
    if (up && level.pressureSwitch)
        cubes.insert(cubes.end(), level.pressureSwitch->doors.begin(), level.pressureSwitch->doors.end());
}

std::optional<std::string> Clash(const Level& level, const std::vector<Cell>& liveTiles, bool up)
{
    if (!up || !level.pressureSwitch)
        return std::nullopt;
    for (const Cell& door : level.pressureSwitch->doors)
    {
        // The first occupied cell in the order of the door list gives the reason; later ones are
        // not looked at.
        if (std::find(liveTiles.begin(), liveTiles.end(), door) != liveTiles.end())
            return "the door rises into the tile at " + CellText(door);
    }
    return std::nullopt;
}

// Needs a level with its pressure switch set, and parts.tiles in the order of level.tiles, since
// one index serves both.
void Place(const Level& level, SceneParts& parts)
{
    using Placement = SceneWriter::Placement;
    // The trigger lies inside the tile, where the character stands: no tap's ray reaches it.
    constexpr double kTriggerScale = 0.5;
    constexpr double kPlateLift = 0.01;
    constexpr double kDrawnCube = 0.96;
    const auto& palette = level.palette;
    size_t tileIndex = 0;
    // The last tile of the kind wins; without one the index stays 0.
    for (size_t i = 0; i < level.tiles.size(); ++i)
        tileIndex = level.tiles[i].kind == TileKind::PressureSwitch ? i : tileIndex;
    SceneWriter& scene = parts.scene;

    Placement switchAt;
    switchAt.scale = {kTriggerScale, kTriggerScale, kTriggerScale};
    const auto block = scene.Add("Pressure Switch", parts.tiles[tileIndex].transform, switchAt, LevelScripts::kIgnoreRaycastLayer);
    scene.AddComponent(block, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}, \"m_IsTrigger\": true");
    // The plate on the tile's top face is the piece the switch tints.
    Placement plateAt;
    // Offsets under the block are halved by its scale, so the lift is divided by it: 0.51 / 0.5 =
    // 1.02 here puts the plate's centre 0.51 above the tile's centre. The plate's 1.4 comes out
    // 0.7 wide in the same way.
    plateAt.position = {0, (0.5 + kPlateLift) / kTriggerScale, 0};
    plateAt.scale = {1.4, 0.04, 1.4};
    parts.drawCube(scene.Add("Switch Plate", block.transform, plateAt, LevelScripts::kIgnoreRaycastLayer), "Pressure Switch", palette.pressureSwitch.r,
                   palette.pressureSwitch.g, palette.pressureSwitch.b);
    // Every child of the switch is a piece it tints: the (empty) parts group stands beside it.
    const auto switchParts = scene.Add("Switch Parts", parts.tiles[tileIndex].transform, {}, LevelScripts::kIgnoreRaycastLayer);

    // The door stands in the world, off the board: no turn gathers it.
    const auto door = scene.Add("Door", 0);
    for (const Cell& cell : level.pressureSwitch->doors)
    {
        Placement at;
        at.position = {double(cell.x), double(cell.y), double(cell.z)};
        const auto wall = scene.Add("Door Block", door.transform, at, LevelScripts::kFixedLayer);
        scene.AddComponent(wall, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}");
        Placement drawnAt;
        // Only the drawn cube shrinks, leaving a gap of 0.04 between neighbouring blocks; the
        // collider on the wall keeps the full cell, so no ray slips between them.
        drawnAt.scale = {kDrawnCube, kDrawnCube, kDrawnCube};
        parts.drawCube(scene.Add("Block", wall.transform, drawnAt, LevelScripts::kFixedLayer), "Door", palette.door.r, palette.door.g, palette.door.b);
    }
    // Added last, as it refers to the parts group and the door built above.
    scene.AddBehaviour(block, LevelScripts::kPressureSwitch,
                       "\"requiredScene\": " + std::to_string(parts.buildIndex) + ", \"animatedParts\": " + SceneWriter::Ref(switchParts.object) +
                           ", \"linkedObject\": " + SceneWriter::Ref(door.object));
}
} // namespace LevelRulesPressureSwitch
