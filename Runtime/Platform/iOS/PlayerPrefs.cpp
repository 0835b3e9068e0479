#include "Runtime/Platform/iOS/PlayerPrefs.h"

#include <algorithm>

#include "Platform/Shell/UserDefaults.h"

namespace
{
std::string UserDefaultsKey(const core::string& key)
{
    std::string converted = core::ToStd(key);
    std::replace(converted.begin(), converted.end(), '@', '_');
    return converted;
}
}

core::string PlayerPrefs::GetString(const core::string& key, const core::string& defaultValue)
{
    std::optional<std::string> stored = UserDefaults::Standard().GetString(UserDefaultsKey(key));
    return stored ? core::ToCore(*stored) : defaultValue;
}

bool PlayerPrefs::SetString(const core::string& key, const core::string& value)
{
    UserDefaults::Standard().SetString(UserDefaultsKey(key), core::ToStd(value));
    return true;
}

int32_t PlayerPrefs::GetInt(const core::string& key, int32_t defaultValue)
{
    std::optional<int64_t> stored = UserDefaults::Standard().GetInteger(UserDefaultsKey(key));
    return stored ? static_cast<int32_t>(*stored) : defaultValue;
}

bool PlayerPrefs::SetInt(const core::string& key, int32_t value)
{
    UserDefaults::Standard().SetInteger(UserDefaultsKey(key), value);
    return true;
}

bool PlayerPrefs::HasKey(const core::string& key)
{
    return UserDefaults::Standard().HasKey(UserDefaultsKey(key));
}
