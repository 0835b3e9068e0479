#include "Tools/LevelTool/LevelRules.h"

#include "Scripts/Game/Core/GameTexts.h"
#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"

// The key rotator: the key starts at twenty times its home and, sent the fly message, flies to the
// home it remembered at start, whatever turns did to it while away (the board it lines up with never
// turns as a whole). While away it is a cube like any other: far turns carry it, it may cover a face.
namespace LevelRules
{
namespace
{
constexpr int kAwayFactor = 20;
} // namespace

Cell KeyStart(const Cell& home)
{
    return {home.x * kAwayFactor, home.y * kAwayFactor, home.z * kAwayFactor};
}

bool FlyKey(const LevelSource::Level& level, const Slots& slots, std::vector<Cell>& tiles, State& state, std::string& reason)
{
    const Cell home = level.keyRotator->key;
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        if (int(i) != slots.key && tiles[i] == home)
        {
            reason = "the key flies home to " + LevelGrid::CellText(home) + ", where another tile stands";
            return false;
        }
    }
    tiles[size_t(slots.key)] = home;
    state.keyHome = true;
    return true;
}

void PlaceKeyRotator(const LevelSource::Level& level, SceneParts& parts)
{
    using namespace LevelScripts;
    const LevelSource::KeyRotator& k = *level.keyRotator;
    const SceneWriter::Node& key = parts.TileNode(level, k.key);
    parts.scene.AddBehaviour(key, kKeyRotator, "\"inward\": false");
    parts.Skin(key, "Key", level.palette.key);
    const auto keySwitch = parts.Trigger(parts.TileNode(level, k.keySwitch), "Key Switch", SceneParts::kTileTriggerSize);
    parts.Skin(keySwitch, "Key", level.palette.key);
    parts.scene.AddBehaviour(keySwitch, kContactMessageSender,
                             "\"message\": " + SceneWriter::Quoted(Game::Texts::kKeyFlyMessage) + ", \"target\": " + SceneWriter::Ref(key.object));
}
} // namespace LevelRules
