#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The application bundle's information dictionary ("Info.plist", an XML property list) and its
// provisioning profile ("embedded.mobileprovision"), both read with libplist from the bundle's
// resource folder. A file that is missing, too large, truncated or not a property list gives an empty
// dictionary (install mode 0) and one line on standard error; nothing here reads without a bound.

// The folder that holds "Info.plist", "embedded.mobileprovision" and the named data ("NamedData"):
// the player's data folder. Setting it forgets what was read from the previous folder. Main thread,
// before the queries below are used (the process entry and tests).
void ShellSetBundleResourceFolder(const char* folder);
const char* ShellBundleResourceFolder();

constexpr const char* kInfoDictionaryFileName = "Info.plist";
constexpr const char* kProvisioningProfileFileName = "embedded.mobileprovision";
// Larger files are refused unread.
constexpr size_t kMaxInfoDictionarySize = 1024 * 1024;
constexpr size_t kMaxProvisioningProfileSize = 4 * 1024 * 1024;

// The top-level entries of a dictionary that the shell asks for: texts, booleans, integers and lists
// of texts.
struct InfoDictionary
{
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> booleans;
    std::map<std::string, int64_t> integers;
    std::map<std::string, std::vector<std::string>> stringLists;

    const std::string* FindString(const std::string& key) const;
};

// Parses an XML property list whose root is a dictionary. False (and error set) otherwise.
bool ParseInfoDictionary(const void* bytes, size_t size, InfoDictionary& dictionary, std::string& error);
// Writes the dictionary as an XML property list; false when the file cannot be written.
bool WriteInfoDictionary(const InfoDictionary& dictionary, const std::string& path, std::string& error);

// The bundle's dictionary, read on first use (empty when the file is missing or refused).
const InfoDictionary& ShellInfoDictionary();

// "UILaunchStoryboardName", looked up once, null when absent.
const char* ShellLaunchStoryboardName();

// Install modes: no profile, store, developer build, ad hoc, enterprise.
enum ShellInstallModeValue : int32_t
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDeveloper = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

// Filled lazily by the queries below; owned by the caller.
struct ApplicationInfo
{
    std::string bundleIdentifier;
    std::string bundleVersion;
    std::string installerName;
    int32_t installMode = kInstallModeUnknown;
};

// "CFBundleIdentifier" of the dictionary.
std::string ShellBundleIdentifier(ApplicationInfo& info);
// "CFBundleShortVersionString", else "CFBundleVersion".
std::string ShellBundleVersion(ApplicationInfo& info);
// Worked out once per bundle folder from its profile, under a lock, whichever thread asks first.
int32_t ShellInstallMode(ApplicationInfo& info);
// "Apple Store" for the store install mode, else "".
std::string ShellInstallerName(ApplicationInfo& info);

// The install mode of a profile's bytes: the property list between "<plist" (not at the very start) and
// "</plist>", parsed; none gives 0, one gives 1, then "ProvisionsAllDevices" gives 4, or a non-empty
// "ProvisionedDevices" 2 or 3 by "get-task-allow" of "Entitlements".
int32_t InstallModeFromProfile(const void* bytes, size_t size);

// Where the reader's problem lines go (one line each, no line break; null: standard error). Fuzz
// targets keep them quiet.
using ShellInfoDictionaryLogFunction = void (*)(const char* line);
void ShellSetInfoDictionaryLogFunction(ShellInfoDictionaryLogFunction function);

// Reads a whole file of at most limit bytes; false (and error set) when it is missing or larger.
bool ReadBoundedFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error);
