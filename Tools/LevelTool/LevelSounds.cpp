#include "Tools/LevelTool/LevelSounds.h"

#include <string>

namespace LevelSounds
{
static_assert(sizeof kFiles / sizeof kFiles[0] == static_cast<size_t>(Sound::Switch) + 1, "one file a sound");

int AddSource(SceneWriter& scene, const SceneWriter::Node& node, Sound sound, Playback playback)
{
    const std::string file = File(sound);
    const std::string name = file.substr(0, file.rfind('.'));
    const int clip = scene.AddAssetOnce("AudioClip", "\"m_Name\": " + SceneWriter::Quoted(name),
                                        "\"sound\": " + SceneWriter::Quoted(std::string(kSoundFolder) + "/" + file));
    // Heard alike wherever the camera stands (a source is all 3D by default, and the level's camera
    // stands far off its board): a spatial blend of 0.
    return scene.AddComponent(node, "AudioSource",
                              "\"m_Enabled\": true, \"m_audioClip\": " + SceneWriter::Ref(clip) + ", \"m_PlayOnAwake\": false, \"Loop\": " +
                                  (playback == Playback::Loop ? "true" : "false") +
                                  ", \"panLevelCustomCurve\": {\"m_Curve\": [{\"time\": 0, \"value\": 0}]}");
}
} // namespace LevelSounds
