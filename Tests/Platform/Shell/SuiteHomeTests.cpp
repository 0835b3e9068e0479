#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Shell/ShellFolders.h"

// A suite and every process it starts keep their preferences, library and caches in a home of the
// run's own: the user's home (the password file's, which some libraries read in place of HOME) is
// never the one written.
TEST(SuiteHome, TheLibraryFolderLiesInAScratchHomeNotTheUsers)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path userHome = std::filesystem::weakly_canonical(user->pw_dir);
    const std::filesystem::path scratch = std::filesystem::weakly_canonical(home);
    EXPECT_NE(scratch, userHome);
    EXPECT_TRUE(std::filesystem::is_directory(scratch)) << scratch;
    const std::string library = ShellLibraryDirectory();
    EXPECT_EQ(library.rfind(scratch.string() + "/", 0), 0u) << library << " outside " << scratch;
    EXPECT_NE(library.rfind(userHome.string() + "/", 0), 0u) << library;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        EXPECT_EQ(std::getenv(variable), nullptr) << variable;
    const char* shaderCache = std::getenv("MESA_SHADER_CACHE_DIR");
    ASSERT_NE(shaderCache, nullptr);
    EXPECT_NE(std::string(shaderCache).rfind(userHome.string() + "/", 0), 0u) << shaderCache;
}
