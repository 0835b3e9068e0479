#include "Tools/LevelTool/LevelRules.h"

#include "Scripts/Game/Core/GameTexts.h"
#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"

using namespace LevelGrid;

// The docking trigger: the character that arrives on the dock's tile stops there and goes to the
// anchor's parent, the anchor's tile, at its centre, turned as the anchor is. The anchor turns with
// its tile, so the up axis the character gets is the anchor's as it stands then. A dock reached
// during a drag turn does nothing; the solver's turns and taps never overlap.
namespace LevelRules
{
void Dock(const Slots& slots, const std::vector<Cell>& tiles, const State& state, Cell& character, Direction& characterUp)
{
    character = tiles[size_t(slots.anchor)];
    characterUp = state.anchorUp;
}

void TurnAnchor(const Slots& slots, const std::vector<Cell>& tilesBefore, Axis axis, int at, int sign, State& state)
{
    if (slots.anchor >= 0 && Coordinate(tilesBefore[size_t(slots.anchor)], axis) == at)
        state.anchorUp = Turned(state.anchorUp, axis, sign);
}

void PlaceDock(const LevelSource::Level& level, SceneParts& parts)
{
    using namespace LevelScripts;
    const LevelSource::Dock& d = *level.dock;
    ScenePlacement anchorAt;
    anchorAt.rotation = LevelView::RotationFromAxes(d.up, d.facing);
    const auto anchor = parts.scene.Add("Dock Anchor", parts.TileNode(level, d.anchor).transform, anchorAt, kIgnoreRaycastLayer);
    parts.Plate(anchor, "Anchor Pad", 0.01, {0.5, 0.02, 0.5}, "Dock", level.palette.dock);
    const auto dock = parts.Trigger(parts.TileNode(level, d.dock), "Dock", SceneParts::kTileTriggerSize);
    parts.Skin(dock, "Dock", level.palette.dock);
    parts.scene.AddBehaviour(dock, kReparentSequence, "\"anchor\": " + SceneWriter::Ref(anchor.transform));
}
} // namespace LevelRules
