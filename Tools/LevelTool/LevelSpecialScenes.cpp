#include "Tools/LevelTool/LevelSpecialScenes.h"

#include <iterator>

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/SceneNavigation.h"
#include "Tools/LevelTool/LevelDifficulty.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"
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
// returns to the menu.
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
    auto render = [&](SceneWriter& scene, const SceneNode& node, int mesh) {
        scene.AddComponent(node, "MeshFilter", "\"m_Mesh\": " + SceneWriter::Ref(mesh, file.c_str()));
        scene.AddComponent(node, "MeshRenderer", "\"m_Enabled\": true, \"m_Materials\": [" + SceneWriter::Ref(wood, file.c_str()) + "]");
    };

    SceneWriter scene;
    const LevelFrontScenes::Frame frame = LevelFrontScenes::Open(scene, "A new chapter", kTitleY);
    ScenePlacement chestAt;
    chestAt.position = {LevelFrontScenes::kScreenWidth / 2, kStartY, 0};
    const auto chest = scene.Add("Chest", 0, chestAt);
    // The first child links the faded quad.
    const auto link = scene.Add("Glow Link", chest.transform);
    ScenePlacement glowAt;
    glowAt.position = {0, 0, kChestSize};
    glowAt.scale = {kChestSize * 2, kChestSize * 2, 1};
    const auto glow = scene.Add("Glow", chest.transform, glowAt);
    render(scene, glow, quad);
    scene.AddBehaviour(link, kLinkedMeshHolder, "\"linkedObject\": " + SceneWriter::Ref(glow.object));
    ScenePlacement bodyAt;
    bodyAt.scale = {kChestSize, kChestSize * 0.6, kChestSize};
    render(scene, scene.Add("Body", chest.transform, bodyAt), cube);
    ScenePlacement lidAt;
    lidAt.position = {0, kChestSize * 0.4, 0};
    lidAt.scale = {kChestSize, kChestSize * 0.2, kChestSize};
    const auto lid = scene.Add("Lid", chest.transform, lidAt);
    render(scene, lid, cube);
    const auto opened = scene.Add("Opened", 0, {}, 0, 0, false);
    scene.AddBehaviour(opened, kTimedMenuReturn);
    LevelSounds::AddSource(scene, chest, LevelSounds::Sound::Goal);
    scene.AddBehaviour(chest, kIntroRevealSequence,
                       "\"targetPosition\": " + SceneWriter::Vector({LevelFrontScenes::kScreenWidth / 2, kRestY, 0}) +
                           ", \"moveDuration\": " + SceneWriter::Number(kGlideSeconds) + ", \"fadeColourA\": " + SceneWriter::Colour(1, 0.85f, 0.3f) +
                           ", \"fadeColourB\": " + SceneWriter::Colour(0.9f, 0.4f, 0.1f) + ", \"activateAtEnd\": " + SceneWriter::Ref(opened.object) +
                           ", \"lidObject\": " + SceneWriter::Ref(lid.object));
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
