#include "Tools/LevelTool/LevelFrontScenes.h"

#include "Scripts/Game/GameTexts.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/SceneWriter.h"

using namespace LevelScripts;

namespace LevelFrontScenes
{
namespace
{
// The start scene opens the first level once the overlay has faded in and the title was seen.
constexpr double kFirstLevelAfterSeconds = 1.5;
constexpr double kDelayClipSeconds = 2.0;

// Camera, canvas, the title; the overlay's node for the caller's components.
SceneWriter::Node Frame(SceneWriter& scene, const std::string& title)
{
    const auto camera = scene.Add("Main Camera", 0, {}, 0, kMainCameraTag);
    scene.AddComponent(camera, "Camera",
                       "\"m_ClearFlags\": 2, \"m_BackGroundColor\": {\"r\": 0.12, \"g\": 0.15, \"b\": 0.2, \"a\": 1}, "
                       "\"m_NormalizedViewPortRect\": {\"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1}, \"near clip plane\": 0.3, "
                       "\"far clip plane\": 100, \"field of view\": 50, \"orthographic\": true, \"orthographic size\": 5, \"m_Depth\": -1, "
                       "\"m_CullingMask\": {\"m_Bits\": 4294967295}, " +
                           std::string(kCameraTargets));
    scene.AddComponent(camera, "AudioListener");
    const auto canvas = scene.Add("Canvas", 0, {}, 0, 0, true, "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 0, \"y\": 0}");
    scene.AddComponent(canvas, "Canvas", "\"m_Enabled\": 1, \"m_RenderMode\": 0");
    const auto text = scene.Add("Title", canvas.transform, {}, 0, 0, true,
                                "\"m_AnchorMin\": {\"x\": 0, \"y\": 0.5}, \"m_AnchorMax\": {\"x\": 1, \"y\": 0.5}, \"m_SizeDelta\": {\"x\": 0, \"y\": 120}");
    scene.AddComponent(text, "CanvasRenderer");
    scene.AddBehaviour(text, kText, "\"vertexColor\": {\"r\": 1, \"g\": 0.9, \"b\": 0.7, \"a\": 1}, \"content\": " + SceneWriter::Quoted(title) +
                                        ", \"fontSettings\": {" + std::string(kBuiltinFont) + ", \"pointSize\": 72, \"anchor\": 4}");
    const auto overlay = scene.Add(Game::Texts::kLoadingScreenObjectName, canvas.transform, {}, 0, 0, true,
                                   "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 1, \"y\": 1}, \"m_SizeDelta\": {\"x\": 0, \"y\": 0}");
    scene.AddComponent(overlay, "CanvasRenderer");
    scene.AddBehaviour(overlay, kImage, "\"vertexColor\": {\"r\": 0, \"g\": 0, \"b\": 0, \"a\": 1}");
    scene.AddBehaviour(overlay, kLoadingScreen);
    return overlay;
}

std::string PreloadOnly()
{
    SceneWriter assets;
    assets.AddAsset("PreloadData", "");
    return assets.Text();
}
} // namespace

LevelScene::Sources Start(const std::string& title)
{
    SceneWriter scene;
    const auto overlay = Frame(scene, title);
    // A legacy clip that holds the overlay's scale and, at its event, asks the loading screen for the
    // first level: the delayed load with nothing but the loading screen.
    const std::string second = SceneWriter::Number(kDelayClipSeconds);
    const int clip = scene.AddAsset(
        "AnimationClip",
        "\"m_Name\": \"Open First Level\", \"m_Legacy\": true, \"m_SampleRate\": 30, \"m_WrapMode\": 1, "
        "\"m_ScaleCurves\": [{\"path\": \"\", \"curve\": {\"m_PreInfinity\": 2, \"m_PostInfinity\": 2, \"m_RotationOrder\": 4, \"m_Curve\": ["
        "{\"time\": 0, \"value\": {\"x\": 1, \"y\": 1, \"z\": 1}}, {\"time\": " +
            second +
            ", \"value\": {\"x\": 1, \"y\": 1, \"z\": 1}}]}}], "
            "\"m_Events\": [{\"time\": " +
            SceneWriter::Number(kFirstLevelAfterSeconds) + ", \"functionName\": \"LoadLevel\", \"intParameter\": " +
            std::to_string(LevelScene::kFirstLevelScene) + "}]");
    scene.AddComponent(overlay, "Animation",
                       "\"m_Enabled\": true, \"m_Animation\": " + SceneWriter::Ref(clip) + ", \"m_Animations\": [" + SceneWriter::Ref(clip) +
                           "], \"m_WrapMode\": 0, \"m_PlayAutomatically\": true, \"m_AnimatePhysics\": false, \"m_CullingType\": 0");
    return {scene.Text(), PreloadOnly()};
}

LevelScene::Sources Menu(const std::string& title)
{
    SceneWriter scene;
    Frame(scene, title);
    return {scene.Text(), PreloadOnly()};
}
} // namespace LevelFrontScenes
