/*
 * Keeps the application's own values and the registered defaults in two dictionaries under one
 * lock, and reads look in the first before the second. Setters for own values meet in one checked
 * path that stores under the lock and calls the observers after releasing it. Loading parses the
 * file into a local dictionary and swaps it in whole, while saving writes a text snapshot under a
 * separate lock. Where both locks are needed, the write lock comes first.
 */
#include "Platform/Shell/UserDefaults.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellLanguage.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

namespace
{
constexpr const char* kLanguagesKey = "AppleLanguages";
constexpr const char* kUnreadableSuffix = ".unreadable";

// The key's own value, else its registered default.
template <class T>
std::optional<T> Lookup(const UserDefaults::Dictionary& values, const UserDefaults::Dictionary& registered,
                        const std::string& key)
{
    auto found = values.find(key);
    if (found == values.end())
    {
        found = registered.find(key);
        if (found == registered.end())
            return std::nullopt;
    }
    // The first dictionary with the key decides. An own text under a key whose registered default
    // is a number makes GetInteger answer nothing; it does not fall through to the default.
    if (const T* value = std::get_if<T>(&found->second))
        return *value;
    return std::nullopt;
}

// Only texts can be refused here; one bad element refuses the whole array, and an empty array
// passes.
bool IsStorableValue(const UserDefaults::Value& value)
{
    if (const std::string* text = std::get_if<std::string>(&value))
        return IsDefaultsText(*text);
    if (const auto* texts = std::get_if<std::vector<std::string>>(&value))
    {
        for (const std::string& text : *texts)
        {
            if (!IsDefaultsText(text))
                return false;
        }
    }
    return true;
}
}

bool IsDefaultsText(const std::string& text)
{
    return IsWellFormedUtf8(text.data(), text.size());
}

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults s_Standard;
    // A static initialiser runs once, even when several threads make the first call, so the
    // languages are registered before a caller gets the store. An empty list registers nothing.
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

std::optional<UserDefaults::Value> UserDefaults::GetValue(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Values.find(key);
    if (found != m_Values.end())
        return found->second;
    found = m_Registered.find(key);
    if (found != m_Registered.end())
        return found->second;
    return std::nullopt;
}

bool UserDefaults::SetString(const std::string& key, const std::string& value)
{
    // Naming the alternative fixes the stored kind, with no choice left to the variant's
    // converting constructor.
    return Set(key, Value(std::in_place_type<std::string>, value));
}

bool UserDefaults::SetInteger(const std::string& key, int64_t value)
{
    return Set(key, Value(std::in_place_type<int64_t>, value));
}

bool UserDefaults::SetDouble(const std::string& key, double value)
{
    return Set(key, Value(std::in_place_type<double>, value));
}

bool UserDefaults::SetStringArray(const std::string& key, const std::vector<std::string>& value)
{
    return Set(key, Value(std::in_place_type<std::vector<std::string>>, value));
}

bool UserDefaults::SetValue(const std::string& key, Value value)
{
    return Set(key, std::move(value));
}

// Registering again replaces the earlier default. Observers are not told, since the application's
// own values did not change.
void UserDefaults::RegisterDefault(const std::string& key, Value value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Registered.insert_or_assign(key, std::move(value));
}

bool UserDefaults::Set(const std::string& key, Value value)
{
    if (!IsDefaultsText(key) || !IsStorableValue(value))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Values.insert_or_assign(key, std::move(value));
    }
    // The lock's scope has ended: an observer may read or set values, which would deadlock on the
    // non-recursive mutex if it were still held. Storing an equal value notifies too.
    NotifyChanged();
    return true;
}

bool UserDefaults::HasKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.count(key) != 0 || m_Registered.count(key) != 0;
}

void UserDefaults::RemoveKey(const std::string& key)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // An absent key returns without a notification, even when a registered default answers for
        // it.
        if (m_Values.erase(key) == 0)
            return;
    }
    NotifyChanged();
}

void UserDefaults::RemoveAll()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Values.empty())
            return;
        m_Values.clear();
    }
    NotifyChanged();
}

UserDefaults::Dictionary UserDefaults::DictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Dictionary all = m_Values;
    all.insert(m_Registered.begin(), m_Registered.end()); // own values win
    return all;
}

UserDefaults::Dictionary UserDefaults::OwnValues() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values;
}

bool UserDefaults::SetStorageFile(const std::string& path, std::string& error, std::string* notice)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StorageFile = path;
    }
    // The file is read and parsed without the lock, so the disk does not hold up other threads;
    // own values they set before the swap below are replaced.
    std::vector<uint8_t> bytes;
    Dictionary loaded;
    if (!ReadBoundedFile(path, kMaxDefaultsFileSize, bytes, error))
    {
        // A first run has no file yet: nothing to read.
        if (access(path.c_str(), F_OK) != 0)
            return true;
        return false;
    }
    std::vector<std::string> dropped;
    if (!ParseDefaultsDictionary(reinterpret_cast<const char*>(bytes.data()), bytes.size(), loaded, error, &dropped))
    {
        // Set aside rather than written over by the next Synchronize: nothing of it is lost.
        const std::string aside = path + kUnreadableSuffix;
        error = path + ": " + error + (std::rename(path.c_str(), aside.c_str()) == 0 ? "; kept as " + aside : std::string());
        return false;
    }
    if (notice != nullptr)
    {
        notice->clear();
        // Joins the dropped keys into one line: the text is empty only on the first turn, so the
        // path opens it and "; " parts the later entries.
        for (const std::string& key : dropped)
            *notice += (notice->empty() ? path + ": " : std::string("; ")) + "the number of \"" + key +
                       "\" is out of range and was left out";
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Values = std::move(loaded);
    }
    NotifyChanged();
    return true;
}

std::string UserDefaults::GetStorageFile() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_StorageFile;
}

bool UserDefaults::Synchronize(std::string& error)
{
    // Taken before the snapshot, not just before the write; otherwise a thread with an older
    // snapshot could write last and undo a newer save.
    std::lock_guard<std::mutex> writeLock(m_WriteMutex);
    std::string path;
    std::string document;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_StorageFile.empty())
            return true;
        path = m_StorageFile;
        document = WriteDefaultsDictionary(m_Values);
    }
    return WriteFileAtomically(path, document, error);
}

int UserDefaults::AddChangeObserver(ChangeObserver observer)
{
    std::lock_guard<std::mutex> lock(m_ObserverMutex);
    // Ids count up and are not reused, so a late removal cannot hit another observer.
    const int id = m_NextObserverId++;
    m_Observers.emplace(id, std::move(observer));
    return id;
}

void UserDefaults::RemoveChangeObserver(int id)
{
    std::lock_guard<std::mutex> lock(m_ObserverMutex);
    // An unknown id does nothing. A notification already under way on another thread works on
    // copies and may still call the observer.
    m_Observers.erase(id);
}

void UserDefaults::NotifyChanged()
{
    // Copies are called without the observer lock, so an observer may add or remove observers,
    // itself included; such changes count from the next notification. The map's key order makes
    // this the order of registration.
    std::vector<ChangeObserver> observers;
    {
        std::lock_guard<std::mutex> lock(m_ObserverMutex);
        for (const auto& [id, observer] : m_Observers)
            observers.push_back(observer);
    }
    for (const ChangeObserver& observer : observers)
        observer();
}
