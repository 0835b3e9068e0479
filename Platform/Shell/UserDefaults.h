#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Shell/DefaultsDocument.h"

// The platform's user defaults: a string-keyed store of small values. Every operation takes the
// store's lock, so any thread may call it. Registered defaults (the registration domain) answer for
// keys that hold no value of their own; RemoveKey and RemoveAll leave them, and they are never
// written to the store's file. The standard store registers "AppleLanguages" from the process locale.
//
// With a storage file the application's own values are read from it when it is set and written to
// it by Synchronize (atomically: a temporary file, then a rename). Keys and texts must be UTF-8; a
// set that is refused answers false and changes nothing.
class UserDefaults
{
public:
    using Value = DefaultsValue;
    using Dictionary = DefaultsDictionary;
    // Called after every change of the application's own values, on the changing thread, outside
    // the store's lock.
    using ChangeObserver = std::function<void()>;

    UserDefaults() = default;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide store the player preferences go through.
    static UserDefaults& Standard();

    // The text under key; nothing when the key is absent or holds a value of another kind.
    std::optional<std::string> GetString(const std::string& key) const;
    std::optional<int64_t> GetInteger(const std::string& key) const;
    std::optional<double> GetDouble(const std::string& key) const;
    std::optional<std::vector<std::string>> GetStringArray(const std::string& key) const;
    std::optional<Value> GetValue(const std::string& key) const;

    bool SetString(const std::string& key, const std::string& value);
    bool SetInteger(const std::string& key, int64_t value);
    bool SetDouble(const std::string& key, double value);
    bool SetStringArray(const std::string& key, const std::vector<std::string>& value);
    bool SetValue(const std::string& key, Value value);
    void RegisterDefault(const std::string& key, Value value);

    bool HasKey(const std::string& key) const;
    void RemoveKey(const std::string& key);
    void RemoveAll();

    // Every value the store answers for: the registered defaults overlaid by the application's own.
    Dictionary DictionaryRepresentation() const;
    // The application's own values only (what the storage file holds).
    Dictionary OwnValues() const;

    // Points the store at its file and reads the application's values from it (replacing those in
    // memory). A missing file is an empty store. A file that cannot be read or parsed leaves the
    // values in memory as they are: false with error set. A file that does not parse is renamed with
    // an ".unreadable" suffix first, so the next Synchronize writes a new file beside it. A number out
    // of double range ("1e400") leaves out its key alone; notice, when given, then names each.
    bool SetStorageFile(const std::string& path, std::string& error, std::string* notice = nullptr);
    std::string GetStorageFile() const;
    // Writes the application's values to the storage file. True without a file (nothing to keep);
    // false with error set when the write fails, the old file then intact.
    bool Synchronize(std::string& error);

    int AddChangeObserver(ChangeObserver observer);
    void RemoveChangeObserver(int id);

private:
    bool Set(const std::string& key, Value value);
    void NotifyChanged();

    mutable std::mutex m_Mutex;
    Dictionary m_Values;
    Dictionary m_Registered;
    std::string m_StorageFile;
    std::mutex m_WriteMutex; // one write of the file at a time
    std::mutex m_ObserverMutex;
    std::map<int, ChangeObserver> m_Observers;
    int m_NextObserverId = 1;
};

// Whether text is well-formed UTF-8 (what the store accepts as a key or a text).
bool IsDefaultsText(const std::string& text);
