#include <gtest/gtest.h>

#include <unistd.h>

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

// Runs the tests between the engine's early start and its final clean-up, as the player runs frames.
int main(int argc, char** argv)
{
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
    return result;
}
