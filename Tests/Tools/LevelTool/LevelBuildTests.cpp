#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <rapidjson/document.h>

#include "Platform/Shell/ShellJson.h"
#include "Tools/LevelTool/LevelBuild.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelMenuButton.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;

const char* kRow = R"({"level": 0, "title": "Row",
  "tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}],
  "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"},
  "goal": {"tile": [0, 0, 1], "face": "+y"},
  "camera": {"position": [3, 8, -6], "size": 5},
  "par": 2})";

// The row's middle with a spur off its start.
const char* kSpur = R"({"at": [0, 0, 0]}, {"at": [1, 0, -1]}, )";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LevelBuildFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() / ("tavix-levels-" + std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "Levels");
    }
    void TearDown() override { fs::remove_all(m_Root); }

    void Write(const std::string& name, const std::string& text) { std::ofstream(m_Root / "Levels" / name) << text; }
    std::vector<std::string> Errors()
    {
        std::vector<LevelBuild::Solved> levels;
        std::vector<std::string> errors;
        EXPECT_FALSE(LevelBuild::SolveFolder((m_Root / "Levels").string(), LevelSolver::kDefaultStateLimit, levels, errors));
        return errors;
    }

    fs::path m_Root;
};
} // namespace

// The build stops on each of these with the file and the numbers or the reason.
TEST_F(LevelBuildFolder, FailsOnAWrongParAnUnsolvableLevelAHiddenGoalAndATwiceTakenIndex)
{
    Write("level-00.json", Replaced(kRow, R"("par": 2)", R"("par": 3)"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"level-00.json: par: stated 3, the fewest moves are 2"});

    Write("level-00.json", Replaced(kRow, R"({"at": [0, 0, 0]}, )", ""));
    EXPECT_EQ(Errors(), std::vector<std::string>{"level-00.json: unsolvable (1 states searched)"});

    // The camera stands on the +x side: a -x face turns away from it.
    Write("level-00.json", Replaced(kRow, R"("face": "+y")", R"("face": "-x")"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"level-00.json: goal.face: not visible from the camera"});

    // A pad the camera sees, beside the face the walk arrives on.
    Write("level-00.json", Replaced(kRow, R"("face": "+y")", R"("face": "+x")"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"level-00.json: goal.face: the solution arrives on the goal tile's +y face, the pad lies on +x there "
                                                 "(+x at the start; +y would be under the arrival)"});

    Write("level-00.json", kRow);
    // A spur beside its start: a puzzle of its own, so only the second source of index 2 stops it.
    Write("level-02.json", Replaced(Replaced(kRow, R"("level": 0)", R"("level": 2)"), R"({"at": [0, 0, 0]}, )", kSpur));
    Write("level-03.json", Replaced(kRow, R"("level": 0)", R"("level": 2)"));
    const auto twice = Errors();
    EXPECT_NE(std::find(twice.begin(), twice.end(), "level-03.json: level: 2 is also level-02.json's"), twice.end());
    fs::remove(m_Root / "Levels" / "level-03.json");

    Write("level-02.json", "{\"level\": 1, ");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("level-02.json: (top): not JSON:", 0), 0u) << errors[0];
}

// A level and its mirror image (x -> -x) are one puzzle: the second is refused, naming the first.
TEST_F(LevelBuildFolder, RefusesALevelWhoseStartStateIsAnotherLevelsMirrorImage)
{
    const auto bend = [](int level, int side, const std::string& extraTile) {
        const std::string x = std::to_string(side);
        return "{\"level\": " + std::to_string(level) + ", \"tiles\": [" + extraTile + "{\"at\": [" + x + ", 0, -1]}, {\"at\": [" + x +
               ", 0, 0]}, {\"at\": [0, 0, 0]}, {\"at\": [0, 0, 1]}], \"character\": {\"tile\": [" + x +
               ", 0, -1], \"up\": \"+y\", \"facing\": \"+z\"}, \"goal\": {\"tile\": [0, 0, 1], \"face\": \"+y\"}, "
               "\"camera\": {\"position\": [3, 8, -6], \"size\": 5}, \"par\": 3}";
    };
    Write("level-00.json", bend(0, 1, ""));
    // Seen from the +x side the mirror image still solves in three moves; only the duplicate check stops it.
    Write("level-01.json", bend(1, -1, ""));
    EXPECT_EQ(Errors(), std::vector<std::string>{"level-01.json: the start state of level-00.json again (the same under the board's turns and mirror "
                                                 "images)"});
    // With one more tile beside its start it is a puzzle of its own.
    Write("level-01.json", bend(1, -1, "{\"at\": [-2, 0, -1]}, "));
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    EXPECT_TRUE(LevelBuild::SolveFolder((m_Root / "Levels").string(), LevelSolver::kDefaultStateLimit, levels, errors)) << errors.front();
}

// Level 1's column swings down into the gap and the walk crosses it. With a camera this close the
// swung tile (2, 0, 0) would show off the screen, but the build frames the board: the frame is the
// same whatever the source's size, and the solution's taps all land inside it, below the top band.
TEST_F(LevelBuildFolder, FramesTheBoardWhateverTheSourcesViewSize)
{
    std::string level = ReadText(fs::path(TAVIX_LEVELS_DIR) / "level-01.json");
    float framed[2][4] = {};
    int i = 0;
    for (const char* size : {"\"size\": 1.5", "\"size\": 5"})
    {
        Write("level-00.json", Replaced(Replaced(level, "\"level\": 1", "\"level\": 0"), "\"size\": 5", size));
        std::vector<LevelBuild::Solved> levels;
        std::vector<std::string> errors;
        ASSERT_TRUE(LevelBuild::SolveFolder((m_Root / "Levels").string(), LevelSolver::kDefaultStateLimit, levels, errors)) << errors.front();
        const LevelSource::Level& l = levels[0].level;
        framed[i][0] = l.cameraTarget[0];
        framed[i][1] = l.cameraTarget[1];
        framed[i][2] = l.cameraTarget[2];
        framed[i][3] = l.cameraSize;
        EXPECT_EQ(levels[0].result.moves, 3);
        for (const LevelSolver::Step& step : levels[0].result.solution)
        {
            if (step.kind != LevelSolver::Step::Kind::Tap)
                continue;
            EXPECT_GE(step.screenX, LevelFraming::kMargin) << LevelSolver::StepText(step);
            EXPECT_LE(step.screenX, LevelView::kScreenWidth - LevelFraming::kMargin) << LevelSolver::StepText(step);
            EXPECT_GE(step.screenY, LevelFraming::kTopBand + LevelFraming::kMargin) << LevelSolver::StepText(step);
            EXPECT_LE(step.screenY, LevelView::kScreenHeight - LevelFraming::kMargin) << LevelSolver::StepText(step);
        }
        ++i;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(framed[0][k], framed[1][k]) << k;
}

// The build writes the start and menu scenes, every level at build index 2 + level, their assets
// and the managers listing the scenes in build-index order, all into the output folder.
TEST_F(LevelBuildFolder, WritesEveryScenePlusTheManagersIntoTheOutputFolderOnly)
{
    Write("level-00.json", kRow);
    std::string second = Replaced(Replaced(kRow, R"("level": 0)", R"("level": 1)"), R"({"at": [0, 0, 1]}],)", R"({"at": [0, 0, 1]}, {"at": [0, 0, 2]}],)");
    Write("level-01.json", Replaced(Replaced(second, R"("tile": [0, 0, 1], "face")", R"("tile": [0, 0, 2], "face")"), R"("par": 2)", R"("par": 3)"));
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder((m_Root / "Levels").string(), 1000, levels, errors)) << errors.front();
    const fs::path out = m_Root / "Generated";
    std::string error;
    ASSERT_TRUE(LevelBuild::WriteScenes(levels, std::string(TAVIX_LEVELS_DIR) + "/../Data", out.string(), error)) << error;

    for (const char* stem : {"level0", "level1", "level2", "level3", "sharedassets2.assets", "globalgamemanagers", "globalgamemanagers.assets"})
        EXPECT_TRUE(fs::exists(out / (std::string(stem) + ".json"))) << stem;
    EXPECT_FALSE(fs::exists(out / "level47.json"));
    EXPECT_GT(fs::file_size(out / LevelBuild::kPictureFolder / "level-01.png"), 0u);
    size_t sources = 0;
    for (const auto& entry : fs::directory_iterator(m_Root / "Levels"))
        sources += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(sources, 2u);

    const std::string managers = ReadText(out / "globalgamemanagers.json");
    const size_t start = managers.find("Assets/Scenes/Start.tavix");
    const size_t menu = managers.find("Assets/Scenes/Menu.tavix");
    const size_t first = managers.find("Assets/Scenes/Level00.tavix");
    const size_t next = managers.find("Assets/Scenes/Level01.tavix");
    EXPECT_LT(start, menu);
    EXPECT_LT(menu, first);
    EXPECT_LT(first, next);
    EXPECT_NE(next, std::string::npos);
    // The specials keep their indices behind stand-ins for the levels not written yet (2 to 39).
    EXPECT_LT(managers.find("Assets/Scenes/Level39.tavix"), managers.find("Assets/Scenes/Special42.tavix"));
    EXPECT_LT(managers.find("Assets/Scenes/Special42.tavix"), managers.find("Assets/Scenes/Special46.tavix"));
    EXPECT_EQ(managers.find("Special47"), std::string::npos);
    EXPECT_NE(ReadText(out / "level4.json").find("\"m_Name\": \"Return\""), std::string::npos);
    for (const char* entry : {"\"Tiles\"", "\"Fixed\"", "\"Handles\"", "\"TavixEngine.UI.dll\"", "\"Game.dll\""})
        EXPECT_NE(managers.find(entry), std::string::npos) << entry;
    // The triggers on the ignore-raycast layer meet the character, never the tiles, fixed tiles or
    // handles they sit in; every other pair of layers still meets.
    ShellJsonDocument parsed;
    parsed.Parse(managers.c_str());
    ASSERT_FALSE(parsed.HasParseError());
    const rapidjson::Value* matrix = nullptr;
    for (const auto& object : parsed["objects"].GetArray())
    {
        if (object["class"] == "PhysicsManager")
            matrix = &object["fields"]["m_LayerCollisionMatrix"];
    }
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->Size(), 32u);
    EXPECT_EQ((*matrix)[2].GetUint(), ~((1u << 8) | (1u << 9) | (1u << 10)));
    for (unsigned layer : {8u, 9u, 10u})
        EXPECT_EQ((*matrix)[layer].GetUint(), ~(1u << 2)) << layer;
    EXPECT_EQ((*matrix)[0].GetUint(), UINT32_MAX);

    // The build's last level ends through the finale into the end card; the one before it plainly.
    const std::string finale = "\"m_Script\": {\"ref\": " + std::to_string(LevelScripts::kFinaleGoal) + ",";
    EXPECT_NE(ReadText(out / "level3.json").find(finale), std::string::npos);
    EXPECT_NE(ReadText(out / "level3.json").find("\"exitScene46\": true"), std::string::npos);
    EXPECT_EQ(ReadText(out / "level2.json").find(finale), std::string::npos);
    EXPECT_EQ(ReadText(out / "level2.json").find("\"exitScene"), std::string::npos);

    // The par table of every level holds the solver's answers at the levels' indices.
    const std::string scene = ReadText(out / "level3.json");
    EXPECT_NE(scene.find("\"parTable\": [2, 3, 0,"), std::string::npos);
    EXPECT_NE(scene.find("\"m_Name\": \"Loading Screen\""), std::string::npos);

    // The menu: the same pars, the last level the build holds, each level's picture from the
    // generated folder and one blank entry past the last, a title per level.
    const std::string menuScene = ReadText(out / "level1.json");
    for (const char* entry : {"\"parMoves\": [2, 3, 0,", "\"lastLevelIndex\": 1,", "\"image\": \"Pictures/level-00.png\"",
                              "\"image\": \"Pictures/level-01.png\"", "\"levelTitles\": [\"Row\", \"Row\", \"\"]", "\"m_Name\": \"Loading Screen\""})
        EXPECT_NE(menuScene.find(entry), std::string::npos) << entry;
    const size_t images = menuScene.find("\"levelImages\": [");
    ASSERT_NE(images, std::string::npos);
    const std::string list = menuScene.substr(images, menuScene.find(']', images) - images);
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 2) << list;
    EXPECT_NE(list.find("null"), std::string::npos) << list;
    EXPECT_NE(ReadText(out / "level0.json").find("\"m_Name\": \"Startup\""), std::string::npos);
}

// Chapter 1 as the build takes it: every level solved at its stated par, the pars growing.
// A level whose title cannot show on one line of its counter's box fails the build, which names the
// scene, the text and its box; the same level under a short title builds, its images and sounds
// beside it.
TEST_F(LevelBuildFolder, FailsOnATextThatDoesNotFitItsBox)
{
    Write("level-00.json", Replaced(kRow, R"("title": "Row")", R"("title": "A row of three tiles that runs on")"));
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder((m_Root / "Levels").string(), 1000, levels, errors)) << errors.front();
    std::string error;
    EXPECT_FALSE(LevelBuild::WriteScenes(levels, std::string(TAVIX_LEVELS_DIR) + "/../Data", (m_Root / "Generated").string(), error));
    EXPECT_EQ(error, "level2: the text \"A row of three tiles that runs on\" of \"Move Display\" (size 36, box 400 x 60) needs 2 lines, "
                     "75 pixels high: the player cuts what lies below its box");

    levels.front().level.title = "Row";
    error.clear();
    EXPECT_TRUE(LevelBuild::WriteScenes(levels, std::string(TAVIX_LEVELS_DIR) + "/../Data", (m_Root / "Generated").string(), error)) << error;
    for (const char* image : LevelBuild::kImages)
        EXPECT_GT(fs::file_size(m_Root / "Generated" / LevelBuild::kImageFolder / image), 0u) << image;
    for (const char* sound : LevelSounds::kFiles)
        EXPECT_GT(fs::file_size(m_Root / "Generated" / LevelSounds::kSoundFolder / sound), 0u) << sound;
}

TEST(LevelBuildChapterOne, EveryLevelIsSolvedAtItsParAndTheParsGrow)
{
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder(TAVIX_LEVELS_DIR, LevelSolver::kDefaultStateLimit, levels, errors)) << errors.front();
    ASSERT_GE(levels.size(), 8u);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_GT(levels[i].result.moves, levels[i - 1].result.moves) << levels[i].level.file;
    const std::vector<std::string> taught[] = {{}, {"turn"}, {"turn"}, {"obstacle"}, {"turn"}, {"turn", "move limit"}, {"raise switch"},
                                               {"turn", "obstacle", "raise switch"}};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(levels[i].result.mechanicsUsed, taught[i]) << levels[i].level.file;
    // With the menu's card left open, no tap of any level's solution lands on its back control.
    for (const LevelBuild::Solved& s : levels)
    {
        for (const LevelSolver::Step& step : s.result.solution)
        {
            EXPECT_FALSE(step.kind == LevelSolver::Step::Kind::Tap && LevelMenuButton::OnBackControl(step.screenX, step.screenY))
                << s.level.file << " " << LevelSolver::StepText(step) << " at " << step.screenX << ", " << step.screenY;
        }
    }

    // The sorted vector the benchmark measures the hashed set by finds the same answers (chapter 1's
    // levels: the later chapters' largest spaces take minutes under the sanitizers).
    for (size_t i = 0; i < 8; ++i)
    {
        const LevelBuild::Solved& s = levels[i];
        const LevelSolver::Result sorted =
            LevelSolver::Solve(s.level, LevelSolver::kDefaultStateLimit, LevelSolver::TapReach::OnScreen, LevelSolver::VisitedSet::SortedVector);
        EXPECT_EQ(sorted.moves, s.result.moves) << s.level.file;
        EXPECT_EQ(sorted.turns, s.result.turns) << s.level.file;
        EXPECT_EQ(sorted.states, s.result.states) << s.level.file;
        EXPECT_EQ(sorted.solution.size(), s.result.solution.size()) << s.level.file;
    }
}

// A gap is no failure: the levels past it are solved and checked and keep their build indices, the
// missing level's index holds a stand-in, and the menu pages only up to the gap.
TEST_F(LevelBuildFolder, ALevelPastAGapKeepsItsBuildIndexAndTheGapHoldsAStandIn)
{
    Write("level-00.json", kRow);
    // A spur beside its start, so not the same puzzle as level 0.
    Write("level-02.json", Replaced(Replaced(kRow, R"("level": 0)", R"("level": 2)"), R"({"at": [0, 0, 0]}, )", kSpur));
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder((m_Root / "Levels").string(), 1000, levels, errors)) << errors.front();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1].result.status, LevelSolver::Status::Solvable);
    EXPECT_EQ(LevelBuild::ScenesBeforeGap(levels), 1u);
    const fs::path out = m_Root / "Generated";
    std::string error;
    ASSERT_TRUE(LevelBuild::WriteScenes(levels, std::string(TAVIX_LEVELS_DIR) + "/../Data", out.string(), error)) << error;
    // Level 2 at build index 4, level 1's index held by a stand-in, the menu stopping at level 0.
    EXPECT_NE(ReadText(out / "level4.json").find("\"parTable\""), std::string::npos);
    EXPECT_EQ(ReadText(out / "level3.json").find("\"parTable\""), std::string::npos);
    EXPECT_NE(ReadText(out / "level1.json").find("\"lastLevelIndex\": 0,"), std::string::npos);
}

// Chapters 2 and 3: each brings in its mechanic alone in its first level and keeps it in every later
// one, combined with the earlier ones; the steps of the solution (moves and turns) never fall.
TEST(LevelBuildLaterChapters, EachChapterOpensWithItsMechanicAloneAndNeverGetsEasier)
{
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder(TAVIX_LEVELS_DIR, LevelSolver::kDefaultStateLimit, levels, errors)) << errors.front();
    constexpr size_t kChapterLength = 8;
    const std::pair<size_t, const char*> chapters[] = {{8, "pressure switch"}, {16, "slide swap"}};
    for (const auto& [first, mechanic] : chapters)
    {
        ASSERT_GE(levels.size(), first + kChapterLength);
        EXPECT_EQ(levels[first].result.mechanicsUsed, std::vector<std::string>{mechanic}) << levels[first].level.file;
        for (size_t i = first; i < first + kChapterLength; ++i)
        {
            const auto& used = levels[i].result.mechanicsUsed;
            EXPECT_NE(std::find(used.begin(), used.end(), mechanic), used.end()) << levels[i].level.file;
            if (i > first)
            {
                EXPECT_GE(levels[i].result.moves + levels[i].result.turns, levels[i - 1].result.moves + levels[i - 1].result.turns)
                    << levels[i].level.file;
            }
        }
        EXPECT_GT(levels[first + kChapterLength - 1].result.mechanicsUsed.size(), 2u) << "the chapter ends with everything together";
    }
}

// The tap-to-continue card steps to the scene before or after it by index: from the card a chapter
// ends on, neither corner reaches the end card or the ending goal, nor the card of a chapter past the
// next one, and both stay inside the build. Every chapter but the last ends on that card.
TEST_F(LevelBuildFolder, NoCornerOfAChapterCardLeadsToTheEndOrPastTheNextChapter)
{
    Write("level-00.json", kRow);
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder((m_Root / "Levels").string(), 1000, levels, errors)) << errors.front();
    const fs::path out = m_Root / "Generated";
    std::string error;
    ASSERT_TRUE(LevelBuild::WriteScenes(levels, std::string(TAVIX_LEVELS_DIR) + "/../Data", out.string(), error)) << error;

    constexpr int kLastLevel = LevelSource::kLevelCount - 1;
    constexpr int kChapters = LevelSource::kLevelCount / LevelDifficulty::kLevelsPerChapter;
    // The chapter whose last level opens the scene, -1 for none.
    auto chapterOpening = [](int scene) {
        for (int c = 0; c < kChapters; ++c)
        {
            if (LevelSpecialScenes::ExitSceneOf((c + 1) * LevelDifficulty::kLevelsPerChapter - 1, kLastLevel) == scene)
                return c;
        }
        return -1;
    };
    const std::string corners = "\"m_Script\": {\"ref\": " + std::to_string(LevelScripts::kTapToContinue) + ",";
    int cards = 0;
    for (int scene = LevelSpecialScenes::kFirstSpecialScene; scene < LevelSpecialScenes::kSceneCount; ++scene)
    {
        if (ReadText(out / (LevelScene::SceneStem(scene) + ".json")).find(corners) == std::string::npos)
            continue;
        ++cards;
        const int chapter = chapterOpening(scene);
        ASSERT_GE(chapter, 0) << "scene " << scene << " ends no chapter";
        EXPECT_LT(chapter, kChapters - 1) << "the last chapter ends through the finale";
        for (int next : {scene - 1, scene + 1})
        {
            SCOPED_TRACE("chapter " + std::to_string(chapter + 1) + "'s card " + std::to_string(scene) + " to " + std::to_string(next));
            EXPECT_LT(next, LevelSpecialScenes::kSceneCount);
            EXPECT_NE(next, LevelSpecialScenes::kEndCardScene);
            EXPECT_NE(next, LevelSpecialScenes::kEndingGoalScene);
            EXPECT_LE(chapterOpening(next), chapter + 1);
        }
    }
    EXPECT_EQ(cards, 1);
    for (int c = 0; c + 1 < kChapters; ++c)
    {
        const int last = (c + 1) * LevelDifficulty::kLevelsPerChapter - 1;
        EXPECT_EQ(LevelSpecialScenes::ExitSceneOf(last, kLastLevel), LevelSpecialScenes::kTapToContinueScene) << "chapter " << c + 1;
        EXPECT_EQ(LevelSpecialScenes::ExitSceneOf(last - 1, kLastLevel), 0) << "chapter " << c + 1;
    }
}

// A checkpoint level's par counts every life's taps; the game counts those since the last load, in
// the move display and the stored best. The par table the scenes and the menu carry holds the
// count the game makes: level 36's 5 taps after the move limit's reload, of 12.
TEST_F(LevelBuildFolder, ACheckpointLevelsParTableEntryCountsTheTapsSinceTheReload)
{
    fs::copy_file(fs::path(TAVIX_LEVELS_DIR) / "level-36.json", m_Root / "Levels" / "level-36.json");
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder((m_Root / "Levels").string(), LevelSolver::kDefaultStateLimit, levels, errors)) << errors.front();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].result.moves, 12);
    EXPECT_EQ(LevelBuild::CountedPar(levels[0].result), 5);
    const fs::path out = m_Root / "Generated";
    std::string error;
    ASSERT_TRUE(LevelBuild::WriteScenes(levels, std::string(TAVIX_LEVELS_DIR) + "/../Data", out.string(), error)) << error;
    std::string table = "\"parTable\": [";
    for (int i = 0; i < 36; ++i)
        table += "0, ";
    table += "5, 0,";
    EXPECT_NE(ReadText(out / "level38.json").find(table), std::string::npos) << table;
}
