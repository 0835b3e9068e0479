#include "Tools/LevelTool/LevelRules.h"

#include "Scripts/Game/GameTexts.h"
#include "Tools/LevelTool/LevelScenePlacing.h"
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
} // namespace LevelRules

void LevelScene::PlaceCheckpoint(const Placing& placing)
{
    using namespace LevelScripts;
    const LevelSource::Checkpoint& c = *placing.level.checkpoint;
    const auto checkpoint = placing.Trigger(c.tile, "Checkpoint", kTileTriggerSize);
    // Its colour goes once the level resumes there.
    const auto skin = placing.Skin(checkpoint, placing.level.palette.checkpoint);
    placing.scene.AddBehaviour(checkpoint, kPrefFlagSetter, "\"prefKey\": " + SceneWriter::Quoted(Game::Texts::kCheckpointKey));
    placing.scene.AddBehaviour(checkpoint, kContactMessageSender,
                               "\"message\": " + SceneWriter::Quoted(Game::Texts::kMarkDoneMethod) + ", \"target\": " + SceneWriter::Ref(checkpoint.object));
    const auto follower = placing.scene.Add("Checkpoint Follower", 0, {}, kIgnoreRaycastLayer);
    const auto restorer = placing.scene.Add("Checkpoints", 0);
    placing.scene.AddBehaviour(restorer, kCheckpointRestorer,
                               "\"follower\": " + SceneWriter::Ref(follower.transform) + ", \"hideOnResume\": " + SceneWriter::Ref(skin.object) +
                                   ", \"checkpoints\": [" + SceneWriter::Ref(placing.TileNode(placing.level.characterTile).transform) + ", " +
                                   SceneWriter::Ref(placing.TileNode(c.tile).transform) + "]");
}
