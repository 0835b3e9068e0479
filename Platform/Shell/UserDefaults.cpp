#include "Platform/Shell/UserDefaults.h"

#include <utility>

#include "Platform/Shell/ShellLanguage.h"

namespace
{
constexpr const char* kLanguagesKey = "AppleLanguages";

// The key's own value, else its registered default.
template <class T>
std::optional<T> Lookup(const std::map<std::string, UserDefaults::Value>& values,
                        const std::map<std::string, UserDefaults::Value>& registered, const std::string& key)
{
    auto found = values.find(key);
    if (found == values.end())
    {
        found = registered.find(key);
        if (found == registered.end())
            return std::nullopt;
    }
    if (const T* value = std::get_if<T>(&found->second))
        return *value;
    return std::nullopt;
}
}

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults s_Standard;
    static const bool s_Registered = [] {
        std::vector<std::string> languages = LanguagesFromEnvironment();
        if (!languages.empty())
            s_Standard.RegisterDefault(kLanguagesKey, Value(std::move(languages)));
        return true;
    }();
    (void)s_Registered;
    return s_Standard;
}

std::optional<std::string> UserDefaults::GetString(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return Lookup<std::string>(m_Values, m_Registered, key);
}

std::optional<int64_t> UserDefaults::GetInteger(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return Lookup<int64_t>(m_Values, m_Registered, key);
}

std::optional<double> UserDefaults::GetDouble(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return Lookup<double>(m_Values, m_Registered, key);
}

std::optional<std::vector<std::string>> UserDefaults::GetStringArray(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return Lookup<std::vector<std::string>>(m_Values, m_Registered, key);
}

void UserDefaults::SetString(const std::string& key, const std::string& value)
{
    Set(key, Value(std::in_place_type<std::string>, value));
}

void UserDefaults::SetInteger(const std::string& key, int64_t value)
{
    Set(key, Value(std::in_place_type<int64_t>, value));
}

void UserDefaults::SetDouble(const std::string& key, double value)
{
    Set(key, Value(std::in_place_type<double>, value));
}

void UserDefaults::SetStringArray(const std::string& key, const std::vector<std::string>& value)
{
    Set(key, Value(std::in_place_type<std::vector<std::string>>, value));
}

void UserDefaults::RegisterDefault(const std::string& key, Value value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Registered.insert_or_assign(key, std::move(value));
}

void UserDefaults::Set(const std::string& key, Value value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.insert_or_assign(key, std::move(value));
}

bool UserDefaults::HasKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.count(key) != 0 || m_Registered.count(key) != 0;
}

void UserDefaults::RemoveKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.erase(key);
}

void UserDefaults::RemoveAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.clear();
}
