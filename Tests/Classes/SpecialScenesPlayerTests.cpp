#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelBuild.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"
#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneWriter.h"

namespace
{
namespace fs = std::filesystem;
using namespace LevelSpecialScenes;

// The probe's script sits past the level tool's table of scripts.
constexpr int kProbeScript = LevelScripts::kEndOfTable;

std::string Quit(int frame)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"}]})";
}

// The level tool's whole build of Content/Levels, its first scene replaced by the scene-flow probe
// (Tests/Classes/GameTest/SceneFlowProbe.cpp), which opens the build index stored in the
// preferences and logs each scene that follows.
class SpecialScenesPlayer : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_Harness = new ScenePlayHarness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
        const fs::path generated = s_Harness->Scratch() / "Levels";
        std::vector<LevelBuild::Solved> levels;
        std::vector<std::string> errors;
        ASSERT_TRUE(LevelBuild::SolveFolder(TAVIX_LEVELS_DIR, LevelSolver::kDefaultStateLimit, levels, errors)) << errors.front();
        std::string error;
        ASSERT_TRUE(LevelBuild::WriteScenes(levels, std::string(TAVIX_CONTENT_DIR) + "/Data", generated.string(), error)) << error;

        std::string managers = ScenePlayHarness::ReadText(generated / "globalgamemanagers.json");
        managers = ReplacedOnce(managers, R"("TavixEngine.UI.dll")", R"("TavixEngine.UI.dll", "GameTest.dll")");
        std::ofstream(generated / "globalgamemanagers.json", std::ios::trunc) << managers;
        std::string scripts = ScenePlayHarness::ReadText(generated / "globalgamemanagers.assets.json");
        scripts = ReplacedOnce(scripts, "\n  ]\n}", ",\n    {\"id\": " + std::to_string(kProbeScript) +
                                                    R"(, "class": "VortanScript", "fields": {"m_Name": "SceneFlowProbe", "m_ClassName": "SceneFlowProbe", )"
                                                    R"("m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}})" "\n  ]\n}");
        std::ofstream(generated / "globalgamemanagers.assets.json", std::ios::trunc) << scripts;
        SceneWriter probe;
        probe.AddBehaviour(probe.Add("Scene Flow Probe", 0), kProbeScript);
        std::ofstream(generated / "level0.json", std::ios::trunc) << probe.Text();

        s_Harness->UseGeneratedFolder(generated);
        std::string log;
        ASSERT_TRUE(s_Harness->Build({}, {}, log)) << log;
        fs::create_directories(Preferences());
    }
    static void TearDownTestSuite()
    {
        delete s_Harness;
        s_Harness = nullptr;
    }
    static fs::path Home() { return s_Harness->Scratch() / "home"; }
    static fs::path Preferences() { return Home() / ".local/share/tavix3d/Library/Preferences"; }

    // Opens the scene at the build index with the current level stored, plays the replay and hands
    // back the scenes that became active in turn.
    static std::vector<int> Flow(int buildIndex, const std::string& events, int quitFrame, std::string& log)
    {
        ScopedHome scopedHome(Home());
        for (const auto& entry : fs::directory_iterator(Preferences()))
            fs::remove(entry.path());
        std::ofstream(Preferences() / "com.tavix.puzzle.json", std::ios::trunc)
            << R"({"SceneFlowStart": )" + std::to_string(buildIndex) + R"(, "CurrentLevel": 5})";
        const ScenePlayHarness::Play play = s_Harness->Run(R"({"events": [)" + events + Quit(quitFrame));
        log = play.log;
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        std::vector<int> scenes;
        for (size_t at = log.find("scene "); at != std::string::npos; at = log.find("scene ", at + 1))
        {
            int scene = -1;
            if (std::sscanf(log.c_str() + at, "scene %d active", &scene) == 1)
                scenes.push_back(scene);
        }
        return scenes;
    }

    static ScenePlayHarness* s_Harness;
};
ScenePlayHarness* SpecialScenesPlayer::s_Harness = nullptr;
} // namespace

// The scene-flow table: each special scene opened on its own, what the player does there, and the
// scenes that follow until the menu. The end card (which the build's last level opens) loads the
// finale's end scene after a second, which returns to the menu; the tap-to-continue card (chapter
// 1's last level) steps on to the intro reveal at a release in its bottom right corner, or returns
// to the menu when left alone; the intro reveal (chapter 2's) opens its chest and returns to the
// menu; the ending goal (chapter 3's) takes one tap onto it, resets the current level and goes back
// to the menu.
TEST_F(SpecialScenesPlayer, EachSpecialSceneLeadsOnUntilTheMenu)
{
    const LevelView::Camera endingCamera(std::array<float, 3>{3, 8, -6}.data(), 3);
    const auto goal = endingCamera.ScreenPoint(LevelView::FaceCentre({0, 0, 1}, LevelGrid::Direction::PlusY));
    struct Case
    {
        int scene;
        std::string events;
        int quitFrame;
        std::vector<int> flow;
    };
    const Case kCases[] = {
        {kEndCardScene, "", 480, {kEndCardScene, kFinaleEndScene, 1}},
        {kTapToContinueScene, ScenePlayHarness::TapEvents(60, 620, 1120), 600, {kTapToContinueScene, kIntroRevealScene, 1}},
        {kTapToContinueScene, "", 420, {kTapToContinueScene, 1}},
        {kEndingGoalScene, ScenePlayHarness::TapEvents(60, goal[0], goal[1]), 420, {kEndingGoalScene, 1}},
    };
    for (const Case& c : kCases)
    {
        std::string log;
        EXPECT_EQ(Flow(c.scene, c.events, c.quitFrame, log), c.flow) << "from scene " << c.scene << "\n" << log;
        // The ending goal stored 0 under the current level before the menu came up.
        const size_t menu = log.find("scene 1 active");
        if (c.scene == kEndingGoalScene && menu != std::string::npos)
            EXPECT_EQ(log.compare(log.find("current level", menu), 15, "current level 0"), 0) << log;
    }
}
