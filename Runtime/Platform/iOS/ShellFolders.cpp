/*
 * Works out the application's folders and marks paths as excluded from backup. Each folder
 * function builds its text on the first call and afterwards returns the same characters, owned by
 * a static string. The attribute rule decides whether the mark needs touching, and only then goes
 * through ShellSetNoBackupFlag.
 */
#include "Runtime/Platform/iOS/ShellFolders.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// The platform's name of the mark; user attributes need the "user." namespace here.
constexpr char kNoBackupAttribute[] = "user.com.apple.MobileBackup";

constexpr uint32_t kAttributeNoBackup = 1;
constexpr uint32_t kAttributeNoBackupKeep = 8;

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the length it returns is what bounds the string built below.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    // "/opt/app/game" gives "/opt/app", while "/game" gives "/" instead of an empty text.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LibraryFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return std::string(home) + "/.local/share/tavix3d/Library";
}
}

const char* ShellDataBundlePath()
{
    static const std::string s_Path = ExecutableFolder();
    return s_Path.c_str();
}

const char* ShellLibraryDirectory()
{
    // HOME is read on the first call only; changing it later does not move this folder.
    static const std::string s_Path = LibraryFolder();
    return s_Path.c_str();
}

const char* ShellCachesDirectory()
{
    static const std::string s_Path = LibraryFolder().empty() ? std::string() : LibraryFolder() + "/Caches";
    return s_Path.c_str();
}

int ShellSetNoBackupFlag(const char* path, bool set)
{
    if (path == nullptr)
        return 0;
    if (set)
    {
        const unsigned char value = 1;
        return setxattr(path, kNoBackupAttribute, &value, sizeof(value), 0) == 0 ? 1 : 0;
    }
    return removexattr(path, kNoBackupAttribute) == 0 ? 1 : 0;
}

bool SetFileAttributesiPhone(const char* path, uint32_t mask, uint32_t value)
{
    const uint32_t backupBits = kAttributeNoBackup | kAttributeNoBackupKeep;
    if ((mask & backupBits) == 0)
        return true;
    // Mask 1 with value 0 ends here and leaves an existing mark in place; mask 8 with value 0 goes
    // on to remove it.
    if ((mask & kAttributeNoBackupKeep) == 0 && (value & backupBits) == 0)
        return true;
    return ShellSetNoBackupFlag(path, (value & backupBits) != 0) > 0;
}
