#include "Tools/LevelTool/LevelSpecialScenes.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/SceneNavigation.h"
#include "Tools/LevelTool/LevelDifficulty.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"
#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneWriter.h"

using namespace LevelScripts;

namespace LevelSpecialScenes
{
namespace
{
constexpr int kTitleY = 200;
constexpr const char* kLitShader = "Tavix/Lit/Color";

// The end card: shown for the delayed load's second, then the ending goal.
LevelScene::Sources EndCard()
{
    static_assert(kEndingGoalScene == Game::DelayedSceneLoad::kTargetScene, "the end card's delayed load opens the ending goal");
    SceneWriter scene;
    LevelFrontScenes::Open(scene, "Well done", kTitleY);
    scene.AddBehaviour(scene.Add("End Card", 0), kDelayedSceneLoad);
    return {scene.Text(), LevelFrontScenes::PreloadOnly()};
}

// The stand-ins: a title and the timed return to the menu.
LevelScene::Sources TitleThenMenu(const std::string& title)
{
    SceneWriter scene;
    const LevelFrontScenes::Frame frame = LevelFrontScenes::Open(scene, title, kTitleY);
    scene.AddBehaviour(scene.Add("Return", 0), kTimedMenuReturn);
    LevelFrontScenes::Overlay(scene, frame.canvas);
    return {scene.Text(), LevelFrontScenes::PreloadOnly()};
}

// The chapter card: a release in either bottom corner steps to the next chapter's reveal beside it;
// left alone, the card returns to the menu on its own. The prompt names the corners and each corner
// carries a marker inside the zone its release is read in (the zones are compared strictly, so the
// markers keep a margin from their edges).
LevelScene::Sources TapToContinueCard()
{
    static_assert(kIntroRevealScene == kTapToContinueScene - 1 && kNextChapterRevealScene == kTapToContinueScene + 1,
                  "the card's corners step one scene by index, each onto a reveal of the next chapter");
    constexpr int kPromptY = -410;
    constexpr int kPromptPointSize = 36;
    constexpr int kMarkerPointSize = 60;
    constexpr int kMarkerMargin = 4;
    const int zoneWidth = int(LevelFrontScenes::kScreenWidth * Game::TapToContinue::kPreviousCornerRight);
    const int zoneHeight = int(LevelFrontScenes::kScreenHeight * Game::TapToContinue::kCornerHeight);
    const int markerX = int(LevelFrontScenes::kScreenWidth) / 2 - zoneWidth / 2;
    const int markerY = zoneHeight / 2 - int(LevelFrontScenes::kScreenHeight) / 2;
    const std::string markerColour = SceneWriter::Colour(0.35f, 0.45f, 0.6f);

    SceneWriter scene;
    const LevelFrontScenes::Frame frame = LevelFrontScenes::Open(scene, "Chapter complete", kTitleY);
    LevelFrontScenes::Caption(scene, frame.canvas, "Prompt", "Tap a bottom corner to continue", kPromptY, kPromptPointSize);
    const struct
    {
        const char* name;
        int side;
        const char* glyph;
    } kMarkers[] = {{"Previous Corner", -1, "<"}, {"Next Corner", 1, ">"}};
    for (const auto& m : kMarkers)
        LevelFrontScenes::LabelledBox(scene, frame.canvas.transform, m.name, m.side * markerX, markerY, zoneWidth - 2 * kMarkerMargin,
                                      zoneHeight - 2 * kMarkerMargin, markerColour, m.glyph, kMarkerPointSize);
    scene.AddBehaviour(scene.Add("Corners", 0), kTapToContinue);
    scene.AddBehaviour(scene.Add("Return", 0), kTimedMenuReturn);
    LevelFrontScenes::Overlay(scene, frame.canvas);
    return {scene.Text(), LevelFrontScenes::PreloadOnly()};
}

// A chest glides up into the view, its lid swings open, a quad's colours fade, and what opens last
// returns to the menu. The chest is lit and turned to show its top, and the lid hangs from a hinge
// at a back corner: its quarter turn swings it off the chest and shows the gold inside.
LevelScene::Sources IntroReveal(int buildIndex)
{
    constexpr double kChestSize = 160;
    constexpr double kStartY = -200;
    constexpr double kRestY = 500;
    constexpr double kGlideSeconds = 3;
    SceneWriter assets;
    const std::string file = LevelScene::AssetsStem(buildIndex);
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
    LevelSounds::AddSource(scene, chest, LevelSounds::Sound::Goal);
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
    LevelScene::Finish finish;
    finish.goal = LevelScene::Finish::Goal::Ending;
    finish.buildIndex = kEndingGoalScene;
    return LevelScene::Generate(EndingLevel(), pars, finish);
}
} // namespace

LevelSource::Level EndingLevel()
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
    return level;
}

int ExitSceneOf(int levelIndex, int lastLevelIndex)
{
    if (levelIndex == lastLevelIndex)
        return kEndCardScene;
    const bool lastOfChapter = (levelIndex + 1) % LevelDifficulty::kLevelsPerChapter == 0;
    return lastOfChapter ? kTapToContinueScene : 0;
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
    case kEndCardScene:
        return EndCard();
    case kTapToContinueScene:
        return TapToContinueCard();
    case kIntroRevealScene:
    case kNextChapterRevealScene:
        return IntroReveal(buildIndex);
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
    if (buildIndex >= kFirstSpecialScene)
        return "Assets/Scenes/Special" + std::to_string(buildIndex) + ".tavix";
    const int level = buildIndex - LevelScene::kFirstLevelScene;
    return std::string("Assets/Scenes/Level") + (level < 10 ? "0" : "") + std::to_string(level) + ".tavix";
}
} // namespace LevelSpecialScenes
