/*
 * Works out the application's folders, keeps the installation's vendor identifier and sets or
 * clears the backup mark on a path. Each folder text and the identifier is held in a
 * function-local static, so it is computed on the first call and its pointer stays good
 * afterwards; a later change of HOME has no effect on a text already made. The vendor identifier
 * builds on the library folder, and the flag functions end in one extended attribute.
 */
#include "Platform/Shell/ShellFolders.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// The platform's name of the mark; user attributes need the "user." namespace here.
constexpr char kNoBackupAttribute[] = "user.com.apple.MobileBackup";

constexpr uint32_t kAttributeNoBackup = 1;
constexpr uint32_t kAttributeNoBackupKeep = 8;

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the text is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    // "/opt/game/player" gives "/opt/game"; a program directly in the root, "/player", gives "/"
    // instead of an empty text.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ApplicationFolder(const char* name)
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as none; otherwise the path would start at the file system's root.
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return std::string(home) + "/.local/share/tavix3d/" + name;
}

std::string LibraryFolder()
{
    return ApplicationFolder("Library");
}

constexpr char kVendorIdentifierFileName[] = "VendorIdentifier";
constexpr size_t kUuidTextLength = 36;

bool IsUuidText(const std::string& text)
{
    if (text.size() != kUuidTextLength)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The dashes of 8-4-4-4-12 stand at 8, 13, 18 and 23; the other 32 places must be hex
        // digits of either case.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// A version-4 UUID from the kernel's random source.
std::string NewUuidText()
{
    unsigned char bytes[16] = {};
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the rest is requested again.
    while (filled < sizeof(bytes))
    {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    // The high half of byte 6 becomes the version, 4 (0xAB turns into 0x4B), and the top two bits
    // of byte 8 become the variant, binary 10 (0xFF turns into 0xBF).
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[kUuidTextLength + 1];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12],
                  bytes[13], bytes[14], bytes[15]);
    return text;
}

// Creates the parents only, outermost first: "/a/b/file" makes "/a" and "/a/b". The search starts
// at 1 to pass over the root. Results are ignored, since a folder that exists already also makes
// mkdir fail.
void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}
}

const char* ShellDataBundlePath()
{
    static const std::string s_Path = ExecutableFolder();
    return s_Path.c_str();
}

const char* ShellLibraryDirectory()
{
    static const std::string s_Path = LibraryFolder();
    return s_Path.c_str();
}

const char* ShellCachesDirectory()
{
    // Without a home the answer must stay "", not become "/Caches".
    static const std::string s_Path = LibraryFolder().empty() ? std::string() : LibraryFolder() + "/Caches";
    return s_Path.c_str();
}

const char* ShellDocumentsDirectory()
{
    static const std::string s_Path = ApplicationFolder("Documents");
    return s_Path.c_str();
}

core::string LoadOrCreateVendorIdentifier(const core::string& file)
{
    const std::string path(file.c_str());
    if (std::FILE* in = std::fopen(path.c_str(), "rb"))
    {
        // One character more than a UUID is asked for, so a longer file is noticed: 36 characters
        // and a line break read as 37 and are replaced by a new identifier. The last element stays
        // zero.
        char text[kUuidTextLength + 2] = {};
        const size_t got = std::fread(text, 1, kUuidTextLength + 1, in);
        std::fclose(in);
        if (got == kUuidTextLength && IsUuidText(std::string(text, got)))
            return core::string(text, got);
    }
    const std::string made = NewUuidText();
    MakeFolders(path);
    // With an empty or unwritable path the open fails and the new identifier is still returned,
    // just not stored.
    if (std::FILE* out = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(made.data(), 1, made.size(), out);
        std::fclose(out);
    }
    return core::string(made.c_str());
}

const char* ShellVendorIdentifier()
{
    // The returned string is a temporary; its text is copied into the static before the temporary
    // ends with this statement.
    static const std::string s_Identifier =
        LoadOrCreateVendorIdentifier(LibraryFolder().empty() ? core::string()
                                                             : core::string((LibraryFolder() + "/" + kVendorIdentifierFileName).c_str()))
            .c_str();
    return s_Identifier.c_str();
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
    // Removing a mark the path does not have is an error to removexattr, so that answers 0.
    return removexattr(path, kNoBackupAttribute) == 0 ? 1 : 0;
}

bool SetFileAttributesiPhone(const char* path, uint32_t mask, uint32_t value)
{
    return ShellSetFileFlags(path, mask, value);
}

bool ShellSetFileFlags(const char* path, uint32_t mask, uint32_t value)
{
    const uint32_t backupBits = kAttributeNoBackup | kAttributeNoBackupKeep;
    if ((mask & backupBits) == 0)
        return true;
    // With mask 1, value 0 leaves the file alone while value 1 sets the mark; with mask 8, value 0
    // removes it.
    if ((mask & kAttributeNoBackupKeep) == 0 && (value & backupBits) == 0)
        return true;
    return ShellSetNoBackupFlag(path, (value & backupBits) != 0) > 0;
}
