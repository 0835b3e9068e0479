#include "Tools/LevelTool/LevelRules.h"

#include <cstdlib>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"

using namespace LevelGrid;

// The pivot rotator's marker hangs at its tile's centre and blocks the tap on the face along its up
// axis (it carries the obstacle tag). After every move it steps to a neighbour of its tile among the
// board's children in its layer: the layer's axis is z for an up along z, else x, else y; the search
// goes smaller x, greater y, greater x, smaller y, with the x and y searches taking turns. Its quarter
// turn keeps its up axis. In a level that turns, the drag rotator's objects stand at the origin among
// the board's children, ahead of the tiles: a step onto the origin reaches one of them, off the tiles.
namespace LevelRules
{
namespace
{
Axis LayerAxis(Direction up)
{
    return AxisOf(up);
}

bool Near(const Cell& pivot, const Cell& part, Axis layer)
{
    const Cell d = part - pivot;
    // Within 1.06: the pivot itself or a face neighbour.
    return std::abs(d.x) + std::abs(d.y) + std::abs(d.z) <= 1 && Coordinate(part, layer) == Coordinate(pivot, layer);
}
} // namespace

bool MarkerBlocks(const LevelSource::Level& level, const State& state, const Cell& tile, Direction face)
{
    return level.pivotMarker && tile == state.marker && face == state.markerUp;
}

bool StepMarker(const LevelSource::Level& level, const std::vector<Cell>& tiles, State& state, int& slot, std::string& reason)
{
    slot = -1;
    if (!level.pivotMarker)
        return true;
    const Cell pivot = state.marker;
    const Axis layer = LayerAxis(state.markerUp);
    std::vector<Cell> near;
    if (level.turns && Near(pivot, Cell{}, layer))
        near.push_back(Cell{});
    for (const Cell& tile : tiles)
    {
        if (Near(pivot, tile, layer))
            near.push_back(tile);
    }
    auto first = [&](auto beyond) -> const Cell* {
        for (const Cell& part : near)
        {
            if (beyond(part))
                return &part;
        }
        return nullptr;
    };
    const Cell* found = nullptr;
    bool alongX = false;
    if (state.checkX && (found = first([&](const Cell& p) { return p.x < pivot.x; })) != nullptr)
        alongX = true;
    if (found == nullptr && state.checkY)
        found = first([&](const Cell& p) { return p.y > pivot.y; });
    if (found == nullptr && state.checkX && (found = first([&](const Cell& p) { return p.x > pivot.x; })) != nullptr)
        alongX = true;
    if (found == nullptr && state.checkY)
        found = first([&](const Cell& p) { return p.y < pivot.y; });
    if (found != nullptr)
    {
        state.checkX = !alongX;
        state.checkY = alongX;
        if (level.turns && *found == Cell{})
        {
            reason = "the pivot marker steps from " + CellText(pivot) + " onto the drag rotator's object at the origin, off the tiles";
            return false;
        }
        state.marker = *found;
    }
    for (size_t i = 0; i < tiles.size(); ++i)
        slot = tiles[i] == state.marker ? int(i) : slot;
    return true;
}

void TurnMarker(const LevelSource::Level& level, Axis axis, int at, int sign, State& state)
{
    if (!level.pivotMarker || Coordinate(state.marker, axis) != at)
        return;
    state.marker = Turned(state.marker, axis, sign);
    state.markerUp = Turned(state.markerUp, axis, sign);
}

void PlacePivotRotator(const LevelSource::Level& level, SceneParts& parts)
{
    using namespace LevelScripts;
    const LevelSource::PivotMarker& m = *level.pivotMarker;
    // The marker stands at its tile's centre, its up along the face it blocks; its plate lies on that face.
    ScenePlacement at;
    at.rotation = LevelView::RotationFromAxes(m.up, AxisOf(m.up) == Axis::Z ? Direction::PlusY : Direction::PlusZ);
    const auto marker = parts.scene.Add("Pivot Marker", parts.TileNode(level, m.tile).transform, at, kIgnoreRaycastLayer, kObstacleTagId);
    parts.scene.AddBehaviour(marker, kPivotRotator, "\"checkX\": true, \"checkY\": true");
    parts.Plate(marker, "Marker Plate", 0.12, {0.6, 0.24, 0.6}, "Pivot Marker", level.palette.obstacle);
    // Off the board: the marker's structure is the board's children.
    const auto steps = parts.scene.Add("Marker Steps", 0);
    parts.scene.AddBehaviour(steps, kStepMessageForwarder,
                             "\"message\": " + SceneWriter::Quoted(Game::Texts::kPivotStepMessage) + ", \"target\": " + SceneWriter::Ref(marker.object));
}
} // namespace LevelRules
