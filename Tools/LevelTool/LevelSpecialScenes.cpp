#include "Tools/LevelTool/LevelSpecialScenes.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tools/LevelTool/LevelDifficulty.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneWriter.h"

using namespace LevelScripts;

namespace LevelSpecialScenes
{
namespace
{
constexpr int kTitleY = 200;
// The card's prompt in the bottom band, its arrow inside the bottom right corner a release reads.
constexpr int kPromptY = -500;
constexpr int kPromptPointSize = 36;
constexpr int kPromptRight = 570;
constexpr int kArrowPointSize = 60;
constexpr int kArrowRight = 626;
constexpr const char* kLitShader = "Tavix/Lit/Color";

// The end card: shown for the delayed load's second, then the finale's end scene.
LevelScene::Sources EndCard()
{
    SceneWriter scene;
    LevelFrontScenes::Open(scene, "Well done", kTitleY);
    scene.AddBehaviour(scene.Add("End Card", 0), kDelayedSceneLoad);
    return {scene.Text(), LevelFrontScenes::PreloadOnly()};
}

// The finale's end scene and the stand-ins: a title and the timed return to the menu.
LevelScene::Sources TitleThenMenu(const std::string& title)
{
    SceneWriter scene;
    const LevelFrontScenes::Frame frame = LevelFrontScenes::Open(scene, title, kTitleY);
    scene.AddBehaviour(scene.Add("Return", 0), kTimedMenuReturn);
    LevelFrontScenes::Overlay(scene, frame.canvas);
    return {scene.Text(), LevelFrontScenes::PreloadOnly()};
}

// Chapter 2's card: a release in a bottom corner steps back to chapter 1's intro reveal or on to
// chapter 3's ending goal; left alone, the card returns to the menu on its own.
LevelScene::Sources TapToContinueCard()
{
    SceneWriter scene;
    const LevelFrontScenes::Frame frame = LevelFrontScenes::Open(scene, "Chapter complete", kTitleY);
    // The prompt leads to the bottom right corner, where the arrow takes the release that goes on.
    LevelFrontScenes::Caption(scene, frame.canvas, "Prompt", "Tap to continue", kPromptY, kPromptPointSize, kPromptRight);
    LevelFrontScenes::Caption(scene, frame.canvas, "Prompt Arrow", ">", kPromptY, kArrowPointSize, kArrowRight);
    scene.AddBehaviour(scene.Add("Corners", 0), kTapToContinue);
    scene.AddBehaviour(scene.Add("Return", 0), kTimedMenuReturn);
    LevelFrontScenes::Overlay(scene, frame.canvas);
    return {scene.Text(), LevelFrontScenes::PreloadOnly()};
}

// A chest glides up into the view, its lid swings open, a quad's colours fade, and what opens last
// returns to the menu. The chest is lit and turned to show its top, and the lid hangs from a hinge
// at a back corner: its quarter turn swings it off the chest and shows the gold inside.
LevelScene::Sources IntroReveal()
{
    constexpr double kChestSize = 160;
    constexpr double kStartY = -200;
    constexpr double kRestY = 500;
    constexpr double kGlideSeconds = 3;
    SceneWriter assets;
    const std::string file = LevelScene::AssetsStem(kIntroRevealScene);
    assets.AddAsset("PreloadData", "");
    const int cube = assets.AddAsset("Mesh", "\"m_Name\": \"Cube\"", "\"primitive\": \"Cube\"");
    // The fade reads four vertex colours: a quad that carries them.
    const int quad = assets.AddAsset("Mesh", "\"m_Name\": \"Glow\"", "\"primitive\": \"Quad\", \"vertexColour\": " + SceneWriter::Colour(0.2f, 0.2f, 0.3f));
    const int wood = assets.AddAsset("Material", "\"m_Name\": \"Chest\", \"m_Shader\": {\"shader\": \"" + std::string(kLitShader) +
                                                     "\"}, \"m_SavedProperties\": {\"m_Colors\": [{\"first\": {\"name\": \"_Color\"}, \"second\": " +
                                                     SceneWriter::Colour(0.6f, 0.4f, 0.2f) + "}]}");
    const int gold = assets.AddAsset("Material", "\"m_Name\": \"Chest Inside\", \"m_Shader\": {\"shader\": \"" + std::string(kLitShader) +
                                                     "\"}, \"m_SavedProperties\": {\"m_Colors\": [{\"first\": {\"name\": \"_Color\"}, \"second\": " +
                                                     SceneWriter::Colour(1, 0.85f, 0.3f) + "}]}");
    auto render = [&](SceneWriter& scene, const SceneNode& node, int mesh, int material) {
        scene.AddComponent(node, "MeshFilter", "\"m_Mesh\": " + SceneWriter::Ref(mesh, file.c_str()));
        scene.AddComponent(node, "MeshRenderer", "\"m_Enabled\": true, \"m_Materials\": [" + SceneWriter::Ref(material, file.c_str()) + "]");
    };

    SceneWriter scene;
    const LevelFrontScenes::Frame frame = LevelFrontScenes::Open(scene, "A new chapter", kTitleY);
    // The sun from over the viewer's left shoulder.
    const float sunOffset[3] = {-0.3f, 0.55f, -0.78f}, origin[3] = {0, 0, 0};
    ScenePlacement sunAt;
    sunAt.rotation = LevelView::Camera(sunOffset, 1, origin).Rotation();
    scene.AddComponent(scene.Add("Sun", 0, sunAt), "Light", "\"m_Enabled\": true, \"m_Type\": 1, \"m_Color\": {\"r\": 1, \"g\": 0.96, \"b\": 0.9, \"a\": 1}, "
                                                          "\"m_Intensity\": 1, \"m_Shadows\": {\"m_Type\": 0}");
    // Turned a sixth of a half turn about the vertical, then tipped towards the viewer: its top shows.
    constexpr double kTurn = std::numbers::pi / 6, kTip = -std::numbers::pi / 6;
    // The tip's quaternion (a, 0, 0, c) times the turn's (0, b, 0, d).
    const double a = std::sin(kTip / 2), c = std::cos(kTip / 2), b = std::sin(kTurn / 2), d = std::cos(kTurn / 2);
    // Deep enough that its turned corners stay before the camera's near plane.
    constexpr double kDepth = kChestSize;
    ScenePlacement chestAt;
    chestAt.position = {LevelFrontScenes::kScreenWidth / 2, kStartY, kDepth};
    chestAt.rotation = {a * d, c * b, a * b, c * d};
    const auto chest = scene.Add("Chest", 0, chestAt);
    // The first child links the faded quad.
    const auto link = scene.Add("Glow Link", chest.transform);
    // The glow faces the viewer behind the chest's resting place, under the title.
    constexpr double kGlowSize = kChestSize * 1.6;
    ScenePlacement glowAt;
    glowAt.position = {LevelFrontScenes::kScreenWidth / 2, kRestY, kDepth + kChestSize};
    glowAt.scale = {kGlowSize, kGlowSize, 1};
    const auto glow = scene.Add("Glow", 0, glowAt);
    render(scene, glow, quad, wood);
    scene.AddBehaviour(link, kLinkedMeshHolder, "\"linkedObject\": " + SceneWriter::Ref(glow.object));
    ScenePlacement bodyAt;
    bodyAt.scale = {kChestSize, kChestSize * 0.6, kChestSize};
    render(scene, scene.Add("Body", chest.transform, bodyAt), cube, wood);
    ScenePlacement insideAt;
    insideAt.position = {0, kChestSize * 0.31, 0};
    insideAt.scale = {kChestSize * 0.85, kChestSize * 0.02, kChestSize * 0.85};
    render(scene, scene.Add("Inside", chest.transform, insideAt), cube, gold);
    ScenePlacement hingeAt;
    hingeAt.position = {-kChestSize / 2, kChestSize * 0.4, kChestSize / 2};
    const auto hinge = scene.Add("Lid", chest.transform, hingeAt);
    ScenePlacement lidAt;
    lidAt.position = {kChestSize / 2, 0, -kChestSize / 2};
    lidAt.scale = {kChestSize, kChestSize * 0.2, kChestSize};
    render(scene, scene.Add("Lid Board", hinge.transform, lidAt), cube, wood);
    const auto opened = scene.Add("Opened", 0, {}, 0, 0, false);
    scene.AddBehaviour(opened, kTimedMenuReturn);
    scene.AddComponent(chest, "AudioSource");
    scene.AddBehaviour(chest, kIntroRevealSequence,
                       "\"targetPosition\": " + SceneWriter::Vector({LevelFrontScenes::kScreenWidth / 2, kRestY, kDepth}) +
                           ", \"moveDuration\": " + SceneWriter::Number(kGlideSeconds) + ", \"fadeColourA\": " + SceneWriter::Colour(1, 0.85f, 0.3f) +
                           ", \"fadeColourB\": " + SceneWriter::Colour(0.9f, 0.4f, 0.1f) + ", \"activateAtEnd\": " + SceneWriter::Ref(opened.object) +
                           ", \"lidObject\": " + SceneWriter::Ref(hinge.object));
    LevelFrontScenes::Overlay(scene, frame.canvas);
    return {scene.Text(), assets.Text()};
}

// The ending goal: one tap walks the character onto it; it resets the current level and, after its
// two fades, opens the menu.
LevelScene::Sources EndingGoal(const LevelScene::ParTable& pars)
{
    LevelSource::Level level;
    level.title = "The End";
    level.tiles = {{{0, 0, 0}}, {{0, 0, 1}, LevelSource::TileKind::Goal}};
    level.characterTile = {0, 0, 0};
    level.goalTile = {0, 0, 1};
    level.cameraPosition[0] = 3;
    level.cameraPosition[1] = 8;
    level.cameraPosition[2] = -6;
    level.cameraSize = 3;
    LevelScene::Finish finish;
    finish.goal = LevelScene::Finish::Goal::Ending;
    finish.buildIndex = kEndingGoalScene;
    return LevelScene::Generate(level, pars, finish);
}
} // namespace

int ExitSceneOf(int levelIndex, int lastLevelIndex)
{
    // Chapters 1 to 3, by the scene their last level opens.
    constexpr int kChapterExits[] = {kIntroRevealScene, kTapToContinueScene, kEndingGoalScene};
    if (levelIndex == lastLevelIndex)
        return kEndCardScene;
    const int chapter = levelIndex / LevelDifficulty::kLevelsPerChapter;
    const bool lastOfChapter = (levelIndex + 1) % LevelDifficulty::kLevelsPerChapter == 0;
    return lastOfChapter && chapter < int(std::size(kChapterExits)) ? kChapterExits[chapter] : 0;
}

const char* CompletionKeyOf(int levelIndex)
{
    const bool lastOfChapter = (levelIndex + 1) % LevelDifficulty::kLevelsPerChapter == 0;
    const size_t chapter = size_t(levelIndex / LevelDifficulty::kLevelsPerChapter);
    return lastOfChapter && chapter < std::size(Game::Texts::kChapterCompleteKeys) ? Game::Texts::kChapterCompleteKeys[chapter] : nullptr;
}

LevelScene::Sources Special(int buildIndex, const LevelScene::ParTable& pars)
{
    switch (buildIndex)
    {
    case kFinaleEndScene:
        return TitleThenMenu("The End");
    case kEndCardScene:
        return EndCard();
    case kTapToContinueScene:
        return TapToContinueCard();
    case kIntroRevealScene:
        return IntroReveal();
    default:
        return EndingGoal(pars);
    }
}

LevelScene::Sources StandIn(int buildIndex)
{
    return TitleThenMenu("Level " + std::to_string(buildIndex - LevelScene::kFirstLevelScene) + " is on its way");
}

std::string ScenePath(int buildIndex)
{
    static const char* const kFront[] = {"Assets/Scenes/Start.tavix", "Assets/Scenes/Menu.tavix"};
    if (buildIndex < LevelScene::kFirstLevelScene)
        return kFront[buildIndex];
    if (buildIndex >= kFinaleEndScene)
        return "Assets/Scenes/Special" + std::to_string(buildIndex) + ".tavix";
    const int level = buildIndex - LevelScene::kFirstLevelScene;
    return std::string("Assets/Scenes/Level") + (level < 10 ? "0" : "") + std::to_string(level) + ".tavix";
}
} // namespace LevelSpecialScenes
