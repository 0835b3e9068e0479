#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Platform/Shell/UserDefaults.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

// The 60 Hz scene with the preferences in a file of the test's own, emptied before and after. The
// test's build lists no scene: every load request is refused with a log naming the build index,
// which counts the loads.
namespace TapToMoveTests
{
class PreferencesScene : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_Preferences = std::filesystem::temp_directory_path() / ("tavix-game-preferences-" + std::to_string(getpid()) + ".json");
        std::string error;
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_Preferences.string(), error)) << error;
        UserDefaults::Standard().RemoveAll();
    }
    void TearDown() override
    {
        UserDefaults::Standard().RemoveAll();
        std::filesystem::remove(m_Preferences);
        TapToMoveScene::TearDown();
    }
    size_t Loads() const { return m_Log.CountContaining("build index"); }
    // Load requests of one build index.
    size_t LoadsOf(int buildIndex) const { return m_Log.CountContaining("build index: " + std::to_string(buildIndex) + " "); }

    std::filesystem::path m_Preferences;
    LogCapture m_Log;
};
} // namespace TapToMoveTests
