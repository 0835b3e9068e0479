#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelBuild.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneWriter.h"

// The level tool's build of a folder of level sources played from any of its scenes: the first scene
// is replaced by the scene-flow probe (Tests/Classes/GameTest/SceneFlowProbe.cpp), which opens the
// build index stored in the preferences and logs each scene that follows.
namespace SceneFlowBuild
{
// The probe's script sits past the level tool's table of scripts.
constexpr int kProbeScript = LevelScripts::kEndOfTable;

inline std::string Quit(int frame)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"}]})";
}

inline void BuildWithProbe(ScenePlayHarness& harness, const std::string& levelsFolder)
{
    namespace fs = std::filesystem;
    const fs::path generated = harness.Scratch() / "Levels";
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    ASSERT_TRUE(LevelBuild::SolveFolder(levelsFolder, LevelSolver::kDefaultStateLimit, levels, errors)) << errors.front();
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

    harness.UseGeneratedFolder(generated);
    std::string log;
    ASSERT_TRUE(harness.Build({}, {}, log)) << log;
}

// The bundled level sources named (Content/Levels), alone in a folder, built with the probe.
inline void BuildBundledWithProbe(ScenePlayHarness& harness, std::initializer_list<const char*> files)
{
    namespace fs = std::filesystem;
    const fs::path sources = harness.Scratch() / "Sources";
    fs::create_directories(sources);
    for (const char* file : files)
        fs::copy_file(fs::path(TAVIX_LEVELS_DIR) / file, sources / file);
    BuildWithProbe(harness, sources.string());
}

// A suite that plays one build in all its tests: the suite's SetUpTestSuite makes it with `Harness()`.
template <class Suite>
class SharedBuild : public ::testing::Test
{
public:
    static void TearDownTestSuite()
    {
        delete s_Harness;
        s_Harness = nullptr;
    }

protected:
    static ScenePlayHarness& Harness()
    {
        if (s_Harness == nullptr)
            s_Harness = new ScenePlayHarness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
        return *s_Harness;
    }
    static inline ScenePlayHarness* s_Harness = nullptr;
};

// Taps on the tops (+y faces) of the tiles in turn, the first at the frame given.
inline std::string TapsOnTops(const LevelView::Camera& camera, const std::vector<LevelGrid::Cell>& tiles, int firstFrame, int framesBetween)
{
    std::string events;
    int frame = firstFrame;
    for (const LevelGrid::Cell& tile : tiles)
    {
        const auto pixel = camera.ScreenPoint(LevelView::FaceCentre(tile, LevelGrid::Direction::PlusY));
        events += ScenePlayHarness::TapEvents(frame, pixel[0], pixel[1]);
        frame += framesBetween;
    }
    return events;
}

// Where the harness's player keeps the preferences under the scratch home.
inline std::filesystem::path Preferences(ScenePlayHarness& harness)
{
    return harness.Scratch() / "home" / ".local/share/tavix3d/Library/Preferences";
}

// Opens the scene at the build index with fresh preferences (the entries given beside the probe's)
// and plays the replay's events, with a screenshot at the frame when one is given.
inline ScenePlayHarness::Play PlayFrom(ScenePlayHarness& harness, int buildIndex, const std::string& events, int quitFrame,
                                       const std::string& preferences = R"("CurrentLevel": 5)", int screenshotFrame = 0)
{
    namespace fs = std::filesystem;
    const fs::path stored = Preferences(harness);
    fs::remove_all(stored);
    fs::create_directories(stored);
    ScopedHome scopedHome(harness.Scratch() / "home");
    std::ofstream(stored / "com.tavix.puzzle.json", std::ios::trunc)
        << R"({"SceneFlowStart": )" + std::to_string(buildIndex) + (preferences.empty() ? "" : ", " + preferences) + "}";
    ScenePlayHarness::Play play = harness.Run(R"({"events": [)" + events + Quit(quitFrame), screenshotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    return play;
}

// The scenes that became active in turn, as the probe logged them.
inline std::vector<int> ScenesOf(const std::string& log)
{
    std::vector<int> scenes;
    for (size_t at = log.find("scene "); at != std::string::npos; at = log.find("scene ", at + 1))
    {
        // The probe's line only: " active" must follow (the player's own lines name scenes too).
        int scene = -1;
        int end = 0;
        if (std::sscanf(log.c_str() + at, "scene %d active%n", &scene, &end) == 1 && end > 0)
            scenes.push_back(scene);
    }
    return scenes;
}

inline std::vector<int> Flow(ScenePlayHarness& harness, int buildIndex, const std::string& events, int quitFrame, std::string& log)
{
    const ScenePlayHarness::Play play = PlayFrom(harness, buildIndex, events, quitFrame);
    log = play.log;
    return ScenesOf(log);
}
} // namespace SceneFlowBuild
