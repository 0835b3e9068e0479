#include "Tools/LevelTool/LevelRules.h"

#include "Scripts/Game/Core/GameTexts.h"
#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"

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

void PlaceCheckpoint(const LevelSource::Level& level, SceneParts& parts)
{
    using namespace LevelScripts;
    const LevelSource::Checkpoint& c = *level.checkpoint;
    const auto checkpoint = parts.Trigger(parts.TileNode(level, c.tile), "Checkpoint", SceneParts::kTileTriggerSize);
    // Its colour goes once the level resumes there.
    const auto skin = parts.Skin(checkpoint, "Checkpoint", level.palette.checkpoint);
    parts.scene.AddBehaviour(checkpoint, kPrefFlagSetter, "\"prefKey\": " + SceneWriter::Quoted(Game::Texts::kCheckpointKey));
    parts.scene.AddBehaviour(checkpoint, kContactMessageSender,
                             "\"message\": " + SceneWriter::Quoted(Game::Texts::kMarkDoneMethod) + ", \"target\": " + SceneWriter::Ref(checkpoint.object));
    const auto follower = parts.scene.Add("Checkpoint Follower", 0, {}, kIgnoreRaycastLayer);
    const auto restorer = parts.scene.Add("Checkpoints", 0);
    parts.scene.AddBehaviour(restorer, kCheckpointRestorer,
                             "\"follower\": " + SceneWriter::Ref(follower.transform) + ", \"hideOnResume\": " + SceneWriter::Ref(skin.object) +
                                 ", \"checkpoints\": [" + SceneWriter::Ref(parts.TileNode(level, level.characterTile).transform) + ", " +
                                 SceneWriter::Ref(parts.TileNode(level, c.tile).transform) + "]");
}
} // namespace LevelRules
