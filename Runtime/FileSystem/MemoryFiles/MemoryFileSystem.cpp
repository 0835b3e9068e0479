/*
 * Keeps files and folders in an ordered table keyed by lowered path, and opens them as MemoryFile
 * objects over the storage their nodes hold. A node without storage is a folder, and the empty key
 * is the root. Open, Copy, Move and Close work together through a node's storage reference,
 * openState and copyOnWrite. Open marks the node and Close unmarks it by looking at the storage's
 * reference count, so a successful Open needs its Close. Delete and Enumerate rely on the key
 * order to find a folder's descendants.
 */
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"

#include <cstring>
#include <vector>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/MultiBlocksMemoryFileData.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/StringCompare.h"

MemoryFileSystem::MemoryFileSystem(const char* mountPoint)
    : m_Nodes(LabelAllocator<std::pair<const core::string, MemoryFileNode*>>(MemoryLabel::File)), m_Prefix(mountPoint != nullptr ? mountPoint : "")
{
    // The prefix is kept without its slash, so "mem:/" becomes "mem:" and both "mem:" and "mem:/a"
    // can match it.
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The root has the empty key and so sorts first. Enumerate counts on that, and Delete and Move
    // refuse the empty key, which keeps the root in place.
    m_Nodes.emplace(core::string(), TAVIX_NEW(MemoryFileNode, MemoryLabel::File));
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& node : m_Nodes)
    {
        // Drops the table's reference only; a file still open keeps its storage alive through its
        // own.
        if (node.second->data != nullptr)
            node.second->data->Release();
        TAVIX_DELETE(node.second, MemoryLabel::File);
    }
}

bool MemoryFileSystem::StartsWithPrefix(const char* path) const
{
    // Only at the start and as a whole segment: "mem:/a" and "mem:", never "/x/mem:/a" or "mem:x".
    const size_t length = m_Prefix.size();
    // The prefix is compared with case, unlike the keys. Reading path[length] stays inside the
    // string because the match before it proves that many characters exist.
    return !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), length) == 0 && (path[length] == '\0' || path[length] == '/');
}

// Gives the path in its original case: "mem:/Dir/A/", "/Dir/A" and "Dir/A" all become "Dir/A", and
// "mem:/" becomes the empty root path. Just one trailing slash goes, so "a//" becomes "a/".
core::string MemoryFileSystem::StripPath(const char* path) const
{
    if (StartsWithPrefix(path))
        path += m_Prefix.size();
    while (*path == '/')
        ++path;
    core::string stripped(path);
    if (!stripped.empty() && stripped.back() == '/')
        stripped.pop_back();
    return stripped;
}

core::string MemoryFileSystem::KeyOf(const char* path) const
{
    core::string key = StripPath(path);
    for (char& c : key)
        c = ToLowerAscii(c);
    return key;
}

MemoryFileNode* MemoryFileSystem::FindNode(const char* path)
{
    auto found = m_Nodes.find(KeyOf(path));
    return found != m_Nodes.end() ? found->second : nullptr;
}

// Returns an existing node whatever its kind; asFile matters only for a new one. Callers that need
// a file must therefore still test data for null.
MemoryFileNode* MemoryFileSystem::FindOrCreateNode(const char* path, bool asFile)
{
    const core::string given = StripPath(path);
    core::string key = given;
    for (char& c : key)
        c = ToLowerAscii(c);
    auto found = m_Nodes.find(key);
    if (found != m_Nodes.end())
        return found->second;
    MemoryFileNode* node = TAVIX_NEW(MemoryFileNode, MemoryLabel::File);
    if (node == nullptr)
        return nullptr;
    // A file gets its storage at once, even when empty, because null data is what marks a folder.
    if (asFile)
        node->data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, MultiBlocksMemoryFileData::kDefaultBlockSize);
    // Stored only when lowering changed something: "Dir/A" is kept beside the key "dir/a", while
    // "dir/a" leaves givenPath empty and readers fall back to the key.
    if (given != key)
        node->givenPath = given;
    m_Nodes.emplace(std::move(key), node);
    return node;
}

// Invalidates the given iterator but no other one, so a caller walking the map must take the next
// iterator first.
void MemoryFileSystem::EraseNode(NodeMap::iterator it)
{
    if (it->second->data != nullptr)
        it->second->data->Release();
    TAVIX_DELETE(it->second, MemoryLabel::File);
    m_Nodes.erase(it);
}

// The root node is counted too.
size_t MemoryFileSystem::GetNodeCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Nodes.size();
}

// The node is looked up, marked and given its file under one lock, so two writers cannot both pass
// the openState test. The entry is bound to the file only after that has succeeded.
bool MemoryFileSystem::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    MemoryFile* file = nullptr;
    MemoryFileNode* node = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == kFileOpenModeRead)
        {
            node = FindNode(entry.GetPath());
            // Writers shut out readers, but further readers may join. A folder passes with null
            // data, and MemoryFile then makes an empty storage of its own for it.
            if (node == nullptr || (node->data != nullptr && node->openState == MemoryFileNode::kOpenForWriting))
                return false;
            node->openState = MemoryFileNode::kOpenForReading;
            file = TAVIX_NEW(MemoryFile, MemoryLabel::File, MemoryLabel::File, node->data, kFileOpenModeRead);
        }
        else if (mode == kFileOpenModeWrite || mode == kFileOpenModeReadWrite || mode == kFileOpenModeAppend)
        {
            node = FindOrCreateNode(entry.GetPath(), true);
            if (node == nullptr || node->data == nullptr || node->openState == MemoryFileNode::kOpenForWriting)
                return false;
            // Must come before the file is made and truncated: the file would otherwise hold the
            // shared storage, and Truncate(0) would empty the other side of the copy as well.
            // Readers already open keep the old storage through their own references.
            if (node->copyOnWrite)
            {
                MemoryFileData* copy = node->data->Clone();
                if (copy == nullptr)
                    return false;
                node->data->Release();
                node->data = copy;
                node->copyOnWrite = false;
            }
            // Saved so that a failed truncate or seek can put back the state, which may be that of
            // a reader.
            const int32_t previousState = node->openState;
            node->openState = MemoryFileNode::kOpenForWriting;
            file = TAVIX_NEW(MemoryFile, MemoryLabel::File, MemoryLabel::File, node->data, mode);
            // Write starts from an empty file and Append at the end; ReadWrite keeps the content
            // and starts at position 0.
            const bool positioned = mode == kFileOpenModeWrite ? file->Truncate(0) : mode == kFileOpenModeAppend ? file->Seek(0, kSeekEnd) : true;
            if (!positioned)
            {
                file->Close();
                // The node must not stay marked as held by a writer that never got the file.
                node->openState = previousState;
            }
        }
        else
        {
            return false;
        }
    }
    if (file == nullptr)
        return false;
    // A file closed above because it could not be positioned ends here, freed and reported as an
    // error on the entry.
    if (!file->IsOpen())
    {
        TAVIX_DELETE(file, MemoryLabel::File);
        entry.SetError(kFileErrorFailed);
        return false;
    }
    entry.Bind(this);
    entry.SetFile(file);
    return true;
}

MemoryFileNode* MemoryFileSystem::FindNodeHolding(const MemoryFileData* data)
{
    for (auto& node : m_Nodes)
    {
        if (node.second->data == data)
            return node.second;
    }
    return nullptr;
}

// Works in two steps: the entry's file is destroyed first, which drops its storage reference, and
// the node's state is then judged by the references left.
bool MemoryFileSystem::Close(FileEntryData& entry)
{
    const MemoryFileData* closedData = nullptr;
    if (IFile* file = OpenFileOf(entry))
    {
        // Taken before the file is deleted and later used only as an address to compare; the
        // storage itself may be gone by then.
        closedData = static_cast<MemoryFile*>(file)->GetData();
        TAVIX_DELETE(file, MemoryLabel::File);
        entry.SetFile(nullptr);
        entry.SetError(kFileErrorNone);
    }
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    // A file moved while open is found by its storage at its new path.
    if (node == nullptr && closedData != nullptr)
        node = FindNodeHolding(closedData);
    if (node != nullptr)
    {
        // One reference means only the table holds the storage. With a reader and a writer open
        // the count is 3; closing one leaves 2 and the state stands, closing the other leaves 1
        // and the node becomes closed.
        if (node->data == nullptr || node->data->GetRefCount() == 1)
            node->openState = MemoryFileNode::kClosed;
    }
    return true;
}

bool MemoryFileSystem::Truncate(FileEntryData& entry, uint64_t size)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Truncate(size);
}

uint64_t MemoryFileSystem::Size(FileEntryData& entry)
{
    // An open file answers from its own storage, without a path lookup or the table lock.
    // Otherwise a folder or a missing path gives 0.
    if (IFile* file = OpenFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

bool MemoryFileSystem::HandlesPath(const char* path)
{
    return StartsWithPrefix(path);
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix, core::string(path));
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return StartsWithPrefix(path);
}

void MemoryFileSystem::ResolveEntry(FileEntryData& entry)
{
    entry.Bind(this);
}

// The parent text is filled in even when the result is false, which says that no such node exists.
bool MemoryFileSystem::GetParentPath(const char* path, core::string& parent)
{
    parent = RemoveLastPathComponent(core::string(path));
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetLastPathComponent(const char* path)
{
    // A backslash counts only when there is no '/' at all: "a\b" gives "b", but "a/b\c" gives
    // "b\c". The result points into the given path and lives no longer than it.
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

bool MemoryFileSystem::IsDirectory(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::IsAttribute4Set(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr && (node->flags & 4) != 0;
}

FileTimeStamp MemoryFileSystem::GetModificationTime(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr ? node->modificationTime : FileTimeStamp();
}

bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    // Readers do not count as a lock; only a writer does.
    return node != nullptr && node->data != nullptr && node->openState == MemoryFileNode::kOpenForWriting;
}

bool MemoryFileSystem::SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    if (node == nullptr)
        return false;
    // Clears the masked bits, then sets those of value: flags 5 with mask 6 and value 2 gives (5 &
    // ~6) | 2 = 3.
    node->flags = value | (node->flags & ~mask);
    return true;
}

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    // Tested under the same lock as the creation, since FindOrCreateNode would hand back an
    // existing node as if it had succeeded.
    if (FindNode(entry.GetPath()) != nullptr)
        return false;
    return FindOrCreateNode(entry.GetPath(), true) != nullptr;
}

bool MemoryFileSystem::CreateAsDirectory(FileEntryData& entry)
{
    const core::string path = StripSingleLeadingSlash(core::string(entry.GetPath()));
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(path.c_str()) != nullptr)
        return false;
    return FindOrCreateNode(path.c_str(), false) != nullptr;
}

// Removes a file at once, or a folder together with its descendants. Without recursive, the first
// descendant found makes it fail before anything is erased.
bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    const core::string key = KeyOf(entry.GetPath());
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;
    if (found->second->data != nullptr)
    {
        // Open files keep working on their own references.
        EraseNode(found);
        return true;
    }

    // Descendants follow the folder in key order, possibly after siblings such as "foo.txt".
    auto it = std::next(found);
    // For "foo" the order is "foo", "foo.txt", "foo/a", "foobar", because '.' sorts before '/'.
    // The loop runs while keys start with "foo" and skips those where the next character is not
    // '/'.
    while (it != m_Nodes.end() && it->first.compare(0, key.size(), key) == 0)
    {
        if (it->first.size() <= key.size() || it->first[key.size()] != '/')
        {
            ++it;
            continue;
        }
        if (!recursive)
            return false;
        auto next = std::next(it);
        EraseNode(it);
        it = next;
    }
    // The folder goes last; erasing its descendants has left this iterator valid.
    EraseNode(found);
    return true;
}

bool MemoryFileSystem::Lock(FileEntryData&, uint32_t)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.GetPath()) != nullptr;
}

bool MemoryFileSystem::Copy(FileEntryData& from, FileEntryData& to)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* source = FindNode(from.GetPath());
    if (source == nullptr || source->data == nullptr || source->openState == MemoryFileNode::kOpenForWriting)
        return false;
    // Asked for as a folder so that no storage is made only to be replaced below.
    MemoryFileNode* destination = FindOrCreateNode(to.GetPath(), false);
    // Onto itself the release below would free the storage it then shares.
    if (destination == nullptr || destination == source)
        return false;
    if (destination->data != nullptr)
        destination->data->Release();
    // The table now holds two references to one storage, one for each node.
    source->data->Retain();
    destination->data = source->data;
    // Both sides share the storage now: whichever is written first takes its own copy, so neither
    // side's writes reach the other and no close is left waiting on the other side's reference.
    destination->copyOnWrite = true;
    source->copyOnWrite = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntryData& from, FileEntryData& to)
{
    if (KeyOf(from.GetPath()).empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    return MoveLocked(from, to);
}

// Works in two phases: first the source and its descendants are checked and their paths collected,
// then the nodes are moved one by one. Refusals in the first phase leave the table as it was. The
// caller holds m_Mutex, and IsDirectory and Enumerate take it again, so the mutex has to be
// recursive.
bool MemoryFileSystem::MoveLocked(FileEntryData& from, FileEntryData& to)
{
    MemoryFileNode* source = FindNode(from.GetPath());
    const core::string sourceKey = KeyOf(from.GetPath());
    const core::string destinationKey = KeyOf(to.GetPath());
    // The '/' test keeps siblings apart: moving "a" to "a/b" is refused, while "a" to "ab" goes
    // on.
    if (source != nullptr && source->data == nullptr && destinationKey.size() > sourceKey.size() &&
        destinationKey.compare(0, sourceKey.size(), sourceKey) == 0 && destinationKey[sourceKey.size()] == '/')
    {
        ErrorString(Format("Cannot move folder '%s' into its own subfolder ('%s')", from.GetPath(), to.GetPath()));
        return false;
    }
    // An existing folder is never a target, so past this point the destination is either missing
    // or a file to be replaced.
    if (IsDirectory(to) || source == nullptr)
        return false;
    MemoryFileNode* existing = FindNode(to.GetPath());
    // Keys ignore case, so a rename that changes only case finds the source itself and is refused.
    if (existing == source || (existing != nullptr && existing->data != nullptr && existing->openState == MemoryFileNode::kOpenForWriting))
        return false;

    const core::string sourceName = source->givenPath.empty() ? sourceKey : source->givenPath;
    // Paths are collected up front because the second phase adds and erases nodes, which would
    // upset a walk over the live table.
    std::vector<core::string> moved;
    moved.push_back(sourceName);
    if (source->data == nullptr)
    {
        FileListing listing(MemoryLabel::TempAlloc);
        FileEntryData folder;
        // sourceName carries no mount prefix, so Enumerate lists the descendants without one too,
        // in the same form as sourceName.
        folder.RewritePath(sourceName.c_str());
        uint64_t passThrough = 0;
        Enumerate(folder, listing, true, &passThrough, 0);
        for (const FileEntryInfo& info : listing)
        {
            MemoryFileNode* node = FindNode(info.path);
            if (node != nullptr && node->data != nullptr && node->openState == MemoryFileNode::kOpenForWriting)
                return false;
            moved.push_back(core::string(info.path));
        }
    }

    const core::string destination(to.GetPath());
    for (const core::string& path : moved)
    {
        const core::string newPath = RebasePath(path, sourceName, destination);
        auto listed = m_Nodes.find(KeyOf(path.c_str()));
        if (listed == m_Nodes.end() || KeyOf(newPath.c_str()) == listed->first)
            continue;
        // A file already at the new path gives up its storage, but its node is reused.
        MemoryFileNode* target = FindNode(newPath.c_str());
        if (target != nullptr)
        {
            if (target->data != nullptr)
                target->data->Release();
            target->data = nullptr;
            target->copyOnWrite = false;
        }
        else if ((target = FindOrCreateNode(newPath.c_str(), false)) == nullptr)
        {
            return false;
        }
        // The lookup again: creating the target may not move map entries, but stay plain.
        listed = m_Nodes.find(KeyOf(path.c_str()));
        MemoryFileNode* node = listed->second;
        // The reference moves along with the pointer, so there is neither a Retain nor a Release
        // here.
        target->data = node->data;
        target->modificationTime = node->modificationTime;
        target->flags = node->flags;
        target->copyOnWrite = node->copyOnWrite;
        // A file moved while open keeps its open state: a writer still holds it at its new path.
        if (node->data != nullptr)
            target->openState = node->openState;
        // Not EraseNode: that would release the storage which the target has just taken over.
        TAVIX_DELETE(node, MemoryLabel::File);
        m_Nodes.erase(listed);
    }
    return true;
}

// Lists what lies below a folder, in key order. A missing path returns false; a node with nothing
// below it returns true and adds nothing.
bool MemoryFileSystem::Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t*, uint32_t flags)
{
    // Entries come back in the form the caller used: with the mount prefix if the request had it,
    // without it otherwise.
    const bool absolute = IsAbsolute(entry.GetPath());
    const core::string key = KeyOf(entry.GetPath());
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.begin();
    if (!key.empty())
    {
        it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            return false;
    }
    // Steps over the folder itself, or over the root, which is the first node when the key is
    // empty.
    ++it;

    bool entered = key.empty();
    for (; it != m_Nodes.end(); ++it)
    {
        const core::string& nodeKey = it->first;
        const bool inside = key.empty() || (nodeKey.size() > key.size() && nodeKey[key.size()] == '/' &&
                                            CompareIgnoringCaseN(nodeKey.c_str(), key.c_str(), key.size()) == 0);
        if (!inside)
        {
            // Siblings such as "foo.txt" may come between a folder and its first descendant.
            if (entered)
                break;
            continue;
        }
        entered = true;
        const size_t childStart = key.empty() ? 0 : key.size() + 1;
        // For the key "foo" childStart is 4, so "foo/a" has no further '/' and is listed, while
        // "foo/a/b" has one at 5 and is left out.
        if (!recursive && nodeKey.find('/', childStart) != core::string::npos)
            continue;

        const MemoryFileNode* node = it->second;
        const core::string& name = node->givenPath.empty() ? nodeKey : node->givenPath;
        const core::string path = absolute ? m_Prefix + "/" + name : name;
        FileEntryInfo& info = listing.emplace_back();
        // Longer paths are cut at kMaxFilePathLength, which leaves the terminator below its place.
        const size_t length = path.size() < kMaxFilePathLength ? path.size() : kMaxFilePathLength;
        std::memcpy(info.path, path.data(), length);
        info.path[length] = '\0';
        info.modificationTime = node->modificationTime;
        info.isDirectory = node->data == nullptr;
        info.isLink = false;
        info.isHidden = false;
        ApplyEnumerateFilter(listing, flags);
    }
    return true;
}
