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
