#pragma once

#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// What the three-scene level builds share: the start, menu and level scenes at build indices 0 to 2
// with the UI and game test images, and the replay of three taps that walk the level's row.
namespace LevelFlowSources
{
constexpr const char* kScenes = R"("scenes": ["Assets/Scenes/Start.tavix", "Assets/Scenes/Menu.tavix", "Assets/Scenes/Level1.tavix"])";

// Taps on the tiles at z = 1, 2 and 3 of the level, seen from above (the replay's y runs downwards),
// and the quit at the frame given.
inline std::string ThreeTaps(int quitFrame)
{
    return R"({"events": [
    {"frame": 70, "type": "touchBegan", "finger": 0, "x": 320, "y": 663},
    {"frame": 71, "type": "touchEnded", "finger": 0, "x": 320, "y": 663},
    {"frame": 90, "type": "touchBegan", "finger": 0, "x": 320, "y": 473},
    {"frame": 91, "type": "touchEnded", "finger": 0, "x": 320, "y": 473},
    {"frame": 110, "type": "touchBegan", "finger": 0, "x": 320, "y": 284},
    {"frame": 111, "type": "touchEnded", "finger": 0, "x": 320, "y": 284},
    {"frame": )" + std::to_string(quitFrame) + R"(, "type": "quit"}]})";
}

// The bundled managers with the three scenes and the images; the sources start with them.
inline std::map<std::string, std::string> Managers(const std::filesystem::path& contentFolder)
{
    std::string managers = ScenePlayHarness::ReadText(contentFolder / "Data" / "globalgamemanagers.json");
    const std::string oneScene = R"("scenes": ["Assets/Scenes/Start.tavix"])";
    const std::string images = R"("m_AssemblyNames": ["TavixEngine.dll")";
    EXPECT_NE(managers.find(oneScene), std::string::npos);
    EXPECT_NE(managers.find(images), std::string::npos);
    managers.replace(managers.find(oneScene), oneScene.size(), kScenes);
    managers.replace(managers.find(images), images.size(), R"("m_AssemblyNames": ["TavixEngine.dll", "TavixEngine.UI.dll", "GameTest.dll")");
    return {{"globalgamemanagers", managers}};
}

// Where a line stands in the log; a missing one fails.
inline size_t At(const std::string& log, const std::string& line)
{
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    return at;
}
} // namespace LevelFlowSources
