#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Platform/Shell/DefaultsDocument.h"

// The cloud key-value store: entries (key -> defaults dictionary) kept in one JSON file in a shared
// folder. Every process (or test) that opens the same file is another device of the same user. Local
// sets stay in memory until Synchronize, which merges them over the file's current entries and
// writes it atomically. A change made by another writer is found by CheckForExternalChange (the
// file's identity, size and time, then its bytes). Main thread.
class CloudKeyValueStore
{
public:
    explicit CloudKeyValueStore(std::string file);

    const std::string& GetFile() const { return m_File; }

    std::optional<DefaultsDictionary> GetDictionary(const std::string& key) const;
    void SetDictionary(const std::string& key, DefaultsDictionary dictionary);
    const std::map<std::string, DefaultsDictionary>& DictionaryRepresentation() const { return m_Entries; }

    // Reads the file, lays the local sets over it and writes it back when there were any. A file that
    // cannot be read or parsed is not written over; false with error set, entries unchanged.
    bool Synchronize(std::string& error);

    enum class ExternalChange
    {
        kNone,
        kChanged,    // the entries now hold the file's
        kUnreadable, // the file changed but does not parse: error set, entries unchanged
    };
    ExternalChange CheckForExternalChange(std::string& error);

private:
    struct FileStamp
    {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp Stamp() const;
    // Reads and parses the file (a missing one is empty). False with error set.
    bool ReadFile(std::map<std::string, DefaultsDictionary>& entries, std::string& bytes, std::string& error) const;

    std::string m_File;
    std::map<std::string, DefaultsDictionary> m_Entries;
    std::set<std::string> m_LocalSets;
    FileStamp m_SeenStamp;
    std::string m_SeenBytes;
};
