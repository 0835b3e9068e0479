/*
 * Serves the nodes of opened archives as read-only files, through one sorted map from path text to
 * reader and node. Mounting or adding an archive fills the map; lookups turn the caller's path
 * into a key with GetPathInArchive and search for it. Open wraps the node it finds in an
 * ArchiveReadFile, and from then on Size and Close work on that file instead of the map. The map
 * points into the reader's own node list, so a reader has to be removed here before it is
 * released.
 */
#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"

#include <cstring>

#include "Runtime/FileSystem/Archive/ArchiveReadFile.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/Files/PathText.h"

ArchiveFileSystem::ArchiveFileSystem(const char* mountPoint)
    : m_MountPoint(mountPoint != nullptr ? mountPoint : ""), m_Readers(MemoryLabel::DynamicArray),
      m_MountedArchives(LabelAllocator<std::pair<const core::string, ArchiveStorageReader*>>(MemoryLabel::File)),
      m_NodesByPath(LabelAllocator<std::pair<const core::string, NodeRef>>(MemoryLabel::File))
{
    // StartsWithMountPoint expects the path's '/' right after the mount point, so with "/data/"
    // kept as it is, "/data/x" would not match.
    if (!m_MountPoint.empty() && m_MountPoint.back() == '/')
        m_MountPoint.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& mounted : m_MountedArchives)
    {
        mounted.second->CloseFile();
        mounted.second->Release();
    }
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* prefix)
{
    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    if (reader == nullptr)
        return false;
    // Opened before the mutex is taken, so slow file access does not block lookups. A path that is
    // mounted already therefore shows only at the emplace below, and the new reader is closed
    // again.
    if (reader->InitializeFromPath(core::string(archivePath), 0) != 0)
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(core::string(prefix != nullptr ? prefix : ""));
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_MountedArchives.emplace(core::string(archivePath), reader).second)
        {
            reader->CloseFile();
            reader->Release();
            return false;
        }
        RegisterNodes(reader);
    }
    // The open use that Initialize left is kept for the mount's life: opening a node then neither
    // reopens the archive file nor finds the block cache emptied by the previous node's close (a
    // block shared by two neighbouring nodes is decoded once).
    return true;
}

bool ArchiveFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    RegisterNodes(reader);
    return true;
}

void ArchiveFileSystem::RegisterNodes(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    // When two archives hold the same path, the one registered last is served.
    for (const ArchiveNode& node : reader->GetNodes())
        m_NodesByPath[reader->GetMountPrefix() + node.path] = NodeRef(reader, &node);
}

bool ArchiveFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Readers.size(); ++i)
    {
        if (m_Readers[i] != reader)
            continue;
        // The keys are built again from prefix and node path, so the reader's prefix must still be
        // the one it was registered with.
        for (const ArchiveNode& node : reader->GetNodes())
            m_NodesByPath.erase(reader->GetMountPrefix() + node.path);
        m_Readers.erase(i, i + 1);
        break;
    }
    return true;
}

bool ArchiveFileSystem::HasArchives()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Readers.empty();
}

bool ArchiveFileSystem::StartsWithMountPoint(const char* path, const char** rest) const
{
    const size_t length = m_MountPoint.size();
    // Equality over the whole length also proves that path has that many characters, so
    // path[length] is readable, at worst as the final zero.
    if (std::strncmp(path, m_MountPoint.c_str(), length) != 0)
        return false;
    // A whole segment: "/data" holds "/data/x" but not "/data2/x". A mount point that ends with a
    // separator of its own ("archive:") is followed by the path's '/'.
    if (path[length] != '\0' && path[length] != '/')
        return false;
    *rest = path + length;
    return true;
}

// Under the mount "/data", both "/data/level0" and "level0" give the key "level0", "/data" gives
// an empty key, and "/other/x" is refused.
bool ArchiveFileSystem::GetPathInArchive(const char* path, core::string& key) const
{
    const char* rest = nullptr;
    if (!m_MountPoint.empty() && StartsWithMountPoint(path, &rest))
        path = rest;
    else if (!m_MountPoint.empty() && path[0] == '/')
        return false; // an absolute path outside the mount
    if (path[0] == '/')
        ++path;
    key.assign(path);
    return true;
}

// The result points into the map and holds only while m_Mutex does, which is why Open copies it.
const ArchiveFileSystem::NodeRef* ArchiveFileSystem::FindNode(const char* path) const
{
    core::string key;
    if (!GetPathInArchive(path, key))
        return nullptr;
    auto found = m_NodesByPath.find(key);
    return found != m_NodesByPath.end() ? &found->second : nullptr;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenModeRead)
        return false;
    NodeRef node;
    {
        Mutex::AutoLock lock(m_Mutex);
        const NodeRef* found = FindNode(entry.GetPath());
        if (found == nullptr)
            return false;
        node = *found;
        // Made under the lock: the reader must not be removed before the file holds its reference.
        ArchiveReadFile* file = TAVIX_NEW(ArchiveReadFile, MemoryLabel::File, node.first, node.second);
        if (file == nullptr || !file->IsOpen())
        {
            // The archive file could not be reopened: reads would all fail.
            TAVIX_DELETE(file, MemoryLabel::File);
            entry.SetError(kFileErrorFailed);
            return false;
        }
        entry.Bind(this);
        entry.SetFile(file);
    }
    return true;
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    TAVIX_DELETE(file, MemoryLabel::File);
    entry.SetError(kFileErrorNone);
    entry.SetFile(nullptr);
    return true;
}

uint64_t ArchiveFileSystem::Size(FileEntryData& entry)
{
    // An open file answers without the mutex. Otherwise a path that is not a node gives 0, the
    // same as an empty file.
    if (IFile* file = OpenFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* node = FindNode(entry.GetPath());
    return node != nullptr ? node->second->size : 0;
}

bool ArchiveFileSystem::HandlesPath(const char* path)
{
    const char* rest = nullptr;
    return !m_MountPoint.empty() && StartsWithMountPoint(path, &rest);
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_MountPoint, core::string(path));
}

// With an empty mount point a path starting with '/' counts as absolute here, while HandlesPath
// still refuses it.
bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    const char* rest = nullptr;
    return StartsWithMountPoint(path, &rest);
}

void ArchiveFileSystem::ResolveEntry(FileEntryData& entry)
{
    entry.Bind(this);
}

bool ArchiveFileSystem::GetParentPath(const char* path, core::string& parent)
{
    // Filled in before the lookup, so the caller gets the parent's text even when the result is
    // false.
    parent = RemoveLastPathComponent(core::string(path));
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* node = FindNode(entry.GetPath());
    return node != nullptr && (node->second->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.GetPath()) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t*, uint32_t flags)
{
    core::string folder;
    if (!GetPathInArchive(entry.GetPath(), folder))
        return false;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const bool absolute = IsAbsolute(entry.GetPath());

    Mutex::AutoLock lock(m_Mutex);
    auto it = m_NodesByPath.begin();
    // The mount root needs no node of its own: an empty folder starts at the first key. Another
    // folder must be a node, and is stepped over so that it is not listed as its own content.
    if (!folder.empty())
    {
        it = m_NodesByPath.find(folder);
        if (it == m_NodesByPath.end())
            return false;
        ++it;
    }
    const size_t skip = folder.empty() ? 0 : folder.size() + 1;
    // Keys are sorted, so those that begin with the folder's text lie together. For the folder "a"
    // and the keys "a.txt", "a/b", "a/b/c", "ab" and "b", the loop skips "a.txt", lists "a/b",
    // lists "a/b/c" only when recursive, skips "ab" and stops at "b".
    for (; it != m_NodesByPath.end(); ++it)
    {
        const core::string& key = it->first;
        if (key.compare(0, folder.size(), folder) != 0)
            break;
        // "a.txt" and "ab" begin with "a" but are not inside the folder "a".
        if (!folder.empty() && (key.size() <= folder.size() || key[folder.size()] != '/'))
            continue;
        if (!recursive && key.find('/', skip) != core::string::npos)
            continue;

        // A listing asked for by absolute path answers with absolute paths, a relative one with
        // bare keys.
        const core::string path = absolute ? m_MountPoint + "/" + key : key;
        FileEntryInfo& info = listing.emplace_back();
        // A longer path is cut, leaving room for the final zero at info.path[length].
        const size_t length = path.size() < kMaxFilePathLength ? path.size() : kMaxFilePathLength;
        std::memcpy(info.path, path.data(), length);
        info.path[length] = '\0';
        info.modificationTime = FileTimeStamp();
        info.isDirectory = (it->second.second->flags & kArchiveNodeDirectory) != 0;
        info.isLink = false;
        info.isHidden = false;
        ApplyEnumerateFilter(listing, flags);
    }
    return true;
}
