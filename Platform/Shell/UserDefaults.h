#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The platform's user defaults: a string-keyed store of small values. Every operation takes the
// store's lock, so any thread may call it. Values live in memory for the life of the process.
// Registered defaults answer for keys that hold no value of their own; RemoveKey and RemoveAll leave
// them. The standard store registers "AppleLanguages" from the process locale.
class UserDefaults
{
public:
    using Value = std::variant<std::string, int64_t, double, std::vector<std::string>>;

    // The process-wide store the player preferences go through.
    static UserDefaults& Standard();

    // The text under key; nothing when the key is absent or holds a value of another kind.
    std::optional<std::string> GetString(const std::string& key) const;
    std::optional<int64_t> GetInteger(const std::string& key) const;
    std::optional<double> GetDouble(const std::string& key) const;
    std::optional<std::vector<std::string>> GetStringArray(const std::string& key) const;

    void SetString(const std::string& key, const std::string& value);
    void SetInteger(const std::string& key, int64_t value);
    void SetDouble(const std::string& key, double value);
    void SetStringArray(const std::string& key, const std::vector<std::string>& value);
    void RegisterDefault(const std::string& key, Value value);

    bool HasKey(const std::string& key) const;
    void RemoveKey(const std::string& key);
    void RemoveAll();

private:
    void Set(const std::string& key, Value value);

    mutable std::mutex m_Mutex;
    std::map<std::string, Value> m_Values;
    std::map<std::string, Value> m_Registered;
};
