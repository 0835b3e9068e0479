/*
 * Applies the slide swap to the solver's tiles and builds its trigger in the scene. Swap works on
 * slots, so it moves tiles from wherever turns have left them, while Place looks the same tiles up
 * by their cells in the level and writes them out with their offsets.
 */
#include "Tools/LevelTool/LevelRulesSlideSwap.h"

#include <cstdlib>

#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"

using namespace LevelGrid;
using LevelSource::Level;
using LevelSource::TileKind;

namespace LevelRulesSlideSwap
{
// On a returned reason the tiles are left partly changed, so the caller must drop that state.
std::optional<std::string> Swap(const std::vector<SlotMove>& outgoing, const std::vector<SlotMove>& incoming, std::vector<Cell>& tiles)
{
    // Outgoing tiles leave first, so an incoming one may land on a cell they free.
    for (const SlotMove& m : outgoing)
        tiles[m.slot] = kGone;
    for (const SlotMove& m : incoming)
    {
        const Cell to = tiles[m.slot] + m.offset;
        // Checked before the slot is written, so the reason can still name the cell the tile came
        // from.
        if (std::abs(to.x) > LevelSource::kGridLimit || std::abs(to.y) > LevelSource::kGridLimit || std::abs(to.z) > LevelSource::kGridLimit)
            return "the slide swap moves the tile at " + CellText(tiles[m.slot]) + " off the grid";
        tiles[m.slot] = to;
    }
    // Runs only after the incoming tiles have all moved: one may take the cell another has just
    // left. Just the incoming slots are compared with the rest, so several destroyed tiles sharing
    // kGone are no clash.
    for (const SlotMove& m : incoming)
    {
        for (size_t k = 0; k < tiles.size(); ++k)
        {
            if (k != m.slot && tiles[k] == tiles[m.slot])
                return "the slide swap puts two tiles on the cell " + CellText(tiles[k]);
        }
    }
    return std::nullopt;
}

// Needs a level with its slide swap set.
void Place(const Level& level, SceneParts& parts)
{
    constexpr double kTriggerScale = 0.5;
    constexpr double kMarkScale = 0.6;
    size_t tileIndex = 0;
    // The last tile of the kind wins; without one the index stays 0.
    for (size_t i = 0; i < level.tiles.size(); ++i)
        tileIndex = level.tiles[i].kind == TileKind::SlideSwap ? i : tileIndex;
    SceneWriter& scene = parts.scene;
    SceneWriter::Placement at;
    at.scale = {kTriggerScale, kTriggerScale, kTriggerScale};
    const auto trigger = scene.Add("Slide Swap", parts.tiles[tileIndex].transform, at, LevelScripts::kIgnoreRaycastLayer);
    scene.AddComponent(trigger, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}, \"m_IsTrigger\": true");
    // Its mark on the top face goes with the trigger when the swap destroys it.
    SceneWriter::Placement markAt;
    markAt.position = {0, (0.5 + 0.01) / kTriggerScale, 0};
    // Divided by the trigger's scale to come out at kMarkScale: 0.6 / 0.5 = 1.2, halved again by
    // the parent.
    markAt.scale = {kMarkScale / kTriggerScale, 0.04, kMarkScale / kTriggerScale};
    const auto& c = level.palette.slideSwap;
    parts.drawCube(scene.Add("Swap Mark", trigger.transform, markAt, LevelScripts::kIgnoreRaycastLayer), "Slide Swap", c.r, c.g, c.b);
    // Builds two lists in step, the n-th offset belonging to the n-th object, so both must grow in
    // the same pass.
    auto group = [&](const std::vector<LevelSource::SlideMove>& moves, std::string& objects, std::string& offsets) {
        for (const LevelSource::SlideMove& m : moves)
        {
            // The separator goes in only once the list has an entry; an empty group gives an empty
            // list.
            objects += (objects.empty() ? "" : ", ") + SceneWriter::Ref(parts.tiles[size_t(level.TileAt(m.tile))].object);
            offsets += (offsets.empty() ? "" : ", ") + SceneWriter::Vector({double(m.offset.x), double(m.offset.y), double(m.offset.z)});
        }
    };
    std::string outgoing, outgoingOffsets, incoming, incomingOffsets;
    group(level.slideSwap->outgoing, outgoing, outgoingOffsets);
    group(level.slideSwap->incoming, incoming, incomingOffsets);
    scene.AddBehaviour(trigger, LevelScripts::kSlideSwapTrigger,
                       "\"outgoing\": [" + outgoing + "], \"outgoingOffsets\": [" + outgoingOffsets + "], \"incoming\": [" + incoming +
                           "], \"incomingOffsets\": [" + incomingOffsets + "]");
}
} // namespace LevelRulesSlideSwap
