#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

#if defined(TAVIX_TSAN)
// The software GL driver is not instrumented: its threads synchronise in ways the sanitizer cannot
// see (a fence polled without a lock, then destroyed), so races reported inside it are left out.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n";
}
#endif

namespace
{
// Names the home a test process made to the processes it starts (players, tools, a death test's
// fresh run of this executable): they share it and only its maker removes it.
constexpr const char* kTestHomeVariable = "TAVIX_TEST_HOME";

// The surroundings every suite and every process it starts runs in, set before the engine or a
// driver reads them: a home of the run's own, and a bounded software rasteriser.
// Returns the home this process made, empty when it took its starter's.
std::filesystem::path UseTestSurroundings()
{
    std::filesystem::path made;
    std::string home;
    if (const char* inherited = std::getenv(kTestHomeVariable); inherited != nullptr && inherited[0] == '/')
        home = inherited;
    else
    {
        made = std::filesystem::temp_directory_path() / ("tavix-test-home-" + std::to_string(getpid()));
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
        std::filesystem::create_directories(made, ignored);
        home = made.string();
        setenv(kTestHomeVariable, home.c_str(), 1);
    }
    // The preferences, the library and configuration folders and the cloud store all follow HOME
    // once the user's own XDG folders are out of the way.
    setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
    // Mesa finds its shader cache through the password file, not HOME: the build tree keeps it,
    // shared by the suites' runs.
    setenv("MESA_SHADER_CACHE_DIR", TAVIX_TEST_SHADER_CACHE, 0);
    // llvmpipe and lavapipe start a rasteriser thread per core in every process that draws, and ctest
    // runs many such processes at once: none, the drawing thread rasterises itself (one processor, as
    // the suites' PROCESSORS count them, and less work than handing each frame to a thread of its own).
    setenv("LP_NUM_THREADS", "0", 0);
    return made;
}
} // namespace

// Runs the tests between the engine's early start and its final clean-up, as the player runs frames.
int main(int argc, char** argv)
{
    const std::filesystem::path home = UseTestSurroundings();
    testing::InitGoogleTest(&argc, argv);
    // The pause and shutdown paths write the preferences: a test run keeps its own file, never the user's.
    const std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / ("tavix-test-prefs-" + std::to_string(getpid()) + ".json");
    std::string error;
    UserDefaults::Standard().SetStorageFile(prefs.string(), error);
    PlayerEarlyInit(argc, argv);
    const int result = RUN_ALL_TESTS();
    PlayerFinalCleanup();
    std::error_code ignored;
    std::filesystem::remove(prefs, ignored);
    if (!home.empty())
        std::filesystem::remove_all(home, ignored);
    return result;
}
