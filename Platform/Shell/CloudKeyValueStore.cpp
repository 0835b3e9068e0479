/*
 * Keeps the entries in memory and reconciles them with the shared file. m_LocalSets names the keys
 * whose values are not yet in the file, and both Synchronize and CheckForExternalChange lay these
 * over what they read, so a pending local value wins. m_SeenStamp and m_SeenBytes describe the
 * file as last seen, which keeps the store's own writes from being reported as external.
 */
#include "Platform/Shell/CloudKeyValueStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "Platform/Shell/ShellInfoDictionary.h"

// Nothing is read here; the entries stay empty until the first Synchronize, check or local set.
CloudKeyValueStore::CloudKeyValueStore(std::string file) : m_File(std::move(file))
{
}

std::optional<DefaultsDictionary> CloudKeyValueStore::GetDictionary(const std::string& key) const
{
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        return std::nullopt;
    return found->second;
}

void CloudKeyValueStore::SetDictionary(const std::string& key, DefaultsDictionary dictionary)
{
    m_Entries.insert_or_assign(key, std::move(dictionary));
    m_LocalSets.insert(key);
}

CloudKeyValueStore::FileStamp CloudKeyValueStore::Stamp() const
{
    // A failed stat returns the default stamp with exists false, so a file that disappears also
    // compares as changed.
    FileStamp stamp;
    struct stat status = {};
    if (stat(m_File.c_str(), &status) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = static_cast<uint64_t>(status.st_size);
    stamp.modifiedNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

bool CloudKeyValueStore::ReadFile(std::map<std::string, DefaultsDictionary>& entries, std::string& bytes,
                                  std::string& error) const
{
    entries.clear();
    bytes.clear();
    if (access(m_File.c_str(), F_OK) != 0)
        return true;
    std::vector<uint8_t> data;
    if (!ReadBoundedFile(m_File, kMaxDefaultsFileSize, data, error))
        return false;
    // Filled before parsing, so the callers can remember the bytes of a file that does not parse.
    bytes.assign(data.begin(), data.end());
    if (!ParseDefaultsEntries(bytes.data(), bytes.size(), entries, error))
    {
        error = m_File + ": " + error;
        return false;
    }
    return true;
}

bool CloudKeyValueStore::Synchronize(std::string& error)
{
    std::map<std::string, DefaultsDictionary> current;
    std::string bytes;
    const FileStamp stamp = Stamp();
    if (!ReadFile(current, bytes, error))
    {
        m_SeenStamp = stamp;
        m_SeenBytes = bytes;
        return false;
    }
    for (const std::string& key : m_LocalSets)
        current.insert_or_assign(key, m_Entries[key]);
    if (!m_LocalSets.empty())
    {
        bytes = WriteDefaultsEntries(current);
        // On failure m_LocalSets is kept, so the next Synchronize tries the same sets again.
        if (!WriteFileAtomically(m_File, bytes, error))
            return false;
        m_LocalSets.clear();
    }
    m_Entries = std::move(current);
    // Taken anew because the rename puts a different file in place; the earlier stamp would not
    // match it.
    m_SeenStamp = Stamp();
    m_SeenBytes = std::move(bytes);
    return true;
}

CloudKeyValueStore::ExternalChange CloudKeyValueStore::CheckForExternalChange(std::string& error)
{
    const FileStamp stamp = Stamp();
    if (stamp == m_SeenStamp)
        return ExternalChange::kNone;
    std::map<std::string, DefaultsDictionary> entries;
    std::string bytes;
    const bool read = ReadFile(entries, bytes, error);
    // Seen either way: a bad file is reported once, not at every check.
    m_SeenStamp = stamp;
    // A file rewritten with the same bytes has a new stamp but is no change.
    if (bytes == m_SeenBytes && read)
        return ExternalChange::kNone;
    m_SeenBytes = bytes;
    if (!read)
        return ExternalChange::kUnreadable;
    // Local sets not yet sent stay as they are; they go out with the next Synchronize.
    for (const std::string& key : m_LocalSets)
        entries.insert_or_assign(key, m_Entries[key]);
    m_Entries = std::move(entries);
    return ExternalChange::kChanged;
}
