/*
 * Puts a trigger in reload mode inside the tiles that IsLosing picks, the same test that marks a
 * losing step for the solver, so the two agree on which tiles restart the level. A level without
 * such tiles gets nothing.
 */
#include "Tools/LevelTool/LevelRulesReload.h"

#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"

namespace LevelRulesReload
{
void Place(const LevelSource::Level& level, SceneParts& parts)
{
    constexpr double kTriggerScale = 0.5;
    const auto& c = level.palette.reload;
    for (size_t i = 0; i < level.tiles.size(); ++i)
    {
        // The index is kept across skipped tiles because parts.tiles is read with it below.
        if (!IsLosing(level.tiles[i]))
            continue;
        SceneWriter::Placement at;
        at.scale = {kTriggerScale, kTriggerScale, kTriggerScale};
        const auto trigger = parts.scene.Add("Reload Trigger", parts.tiles[i].transform, at, LevelScripts::kIgnoreRaycastLayer);
        parts.scene.AddComponent(trigger, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}, \"m_IsTrigger\": true");
        LevelSounds::AddSource(parts.scene, trigger, LevelSounds::Sound::Blocked);
        SceneWriter::Placement markAt;
        // Divided by the trigger's scale, which shrinks its children: 1.02 here is 0.51 above the
        // tile's centre, just clear of the top face.
        markAt.position = {0, (0.5 + 0.01) / kTriggerScale, 0};
        markAt.scale = {1.6, 0.04, 1.6};
        parts.drawCube(parts.scene.Add("Reload Mark", trigger.transform, markAt, LevelScripts::kIgnoreRaycastLayer), "Reload", c.r, c.g, c.b);
        parts.scene.AddBehaviour(trigger, LevelScripts::kDockOrReloadTrigger, "\"reloadMode\": true");
    }
}
} // namespace LevelRulesReload
