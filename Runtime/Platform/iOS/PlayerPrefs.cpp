#include "Runtime/Platform/iOS/PlayerPrefs.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Platform/Shell/ShellFolders.h"

namespace
{
constexpr const char* kPreferencesFolder = "/Preferences/";
constexpr const char* kFallbackStoreName = "tavix-player";

// The standard defaults, pointed at their file the first time the preferences are used (unless a
// caller chose a file first).
UserDefaults& Defaults()
{
    static std::once_flag s_Opened;
    std::call_once(s_Opened, [] {
        UserDefaults& defaults = UserDefaults::Standard();
        if (!defaults.GetStorageFile().empty())
            return;
        const core::string file = PlayerPrefs::DefaultStorageFile();
        if (file.empty())
            return;
        std::string error;
        std::string notice;
        if (!defaults.SetStorageFile(core::ToStd(file), error, &notice))
            ErrorString(Format("PlayerPrefs: the stored preferences cannot be read: %s", error.c_str()));
        else if (!notice.empty())
            WarningString(Format("PlayerPrefs: %s", notice.c_str()));
    });
    return UserDefaults::Standard();
}

// The user defaults key: the UTF-8 key with every '@' as '_'; nothing for a key that is not UTF-8.
std::optional<std::string> UserDefaultsKey(const core::string& key)
{
    // The key is a C string to the platform: it ends at the first zero byte.
    std::string converted(key.c_str());
    if (!IsDefaultsText(converted))
        return std::nullopt;
    std::replace(converted.begin(), converted.end(), '@', '_');
    return converted;
}
}

void PlayerPrefs::Open()
{
    Defaults();
}

core::string PlayerPrefs::DefaultStorageFile()
{
    const std::string library = ShellLibraryDirectory();
    if (library.empty())
        return core::string();
    ApplicationInfo info;
    std::string name = ShellBundleIdentifier(info);
    // The identifier names a file: anything that could leave the folder falls back.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        name = kFallbackStoreName;
    return core::ToCore(library + kPreferencesFolder + name + ".json");
}

core::string PlayerPrefs::GetString(const core::string& key, const core::string& defaultValue)
{
    const std::optional<std::string> name = UserDefaultsKey(key);
    if (!name)
        return defaultValue;
    std::optional<std::string> stored = Defaults().GetString(*name);
    return stored ? core::ToCore(*stored) : defaultValue;
}

bool PlayerPrefs::SetString(const core::string& key, const core::string& value)
{
    const std::optional<std::string> name = UserDefaultsKey(key);
    return name && Defaults().SetString(*name, core::ToStd(value));
}

int32_t PlayerPrefs::GetInt(const core::string& key, int32_t defaultValue)
{
    const std::optional<std::string> name = UserDefaultsKey(key);
    if (!name)
        return defaultValue;
    // Only integer kinds count; a floating-point value answers the default.
    std::optional<int64_t> stored = Defaults().GetInteger(*name);
    return stored ? static_cast<int32_t>(*stored) : defaultValue;
}

bool PlayerPrefs::SetInt(const core::string& key, int32_t value)
{
    const std::optional<std::string> name = UserDefaultsKey(key);
    return name && Defaults().SetInteger(*name, value);
}

bool PlayerPrefs::HasKey(const core::string& key)
{
    const std::optional<std::string> name = UserDefaultsKey(key);
    return name && Defaults().HasKey(*name);
}

bool PlayerPrefs::Sync()
{
    std::string error;
    if (Defaults().Synchronize(error))
        return true;
    ErrorString(Format("PlayerPrefs: the preferences cannot be saved: %s", error.c_str()));
    return false;
}
