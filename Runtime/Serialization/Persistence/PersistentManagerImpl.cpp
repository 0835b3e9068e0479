/*
 * Maps stored objects to instance ids and back, and opens the files that hold them on first use. A
 * path becomes an index into four parallel lists, a location (file index plus local id) becomes an
 * even instance id, and GetStream turns an index into an open file whose externals are registered
 * as further paths. References read from a file resolve through the index tables that
 * BuildIndexTables fills, so the file must be open first. Closing a file leaves its index and its
 * ids in place. The path and id tables are guarded by m_Mutex, which a thread takes again in
 * nested calls, so it has to stay recursive.
 */
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"

#include <algorithm>

#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/Persistence/ResourceImage.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"

namespace
{
constexpr size_t kCacheBlockSize = 7168;
// The same object that SetPersistentManager receives, kept under its concrete type; creation and
// destruction must change both pointers.
PathNamePersistentManager* g_Manager = nullptr;

core::string ToLowerPath(const char* path)
{
    core::string lowered(path);
    for (char& c : lowered)
        c = ToLowerAscii(c);
    return lowered;
}

bool IsBuiltinResourcesPath(const core::string& path)
{
    return CompareIgnoringCase(path.c_str(), "library/tavix default resources") == 0 ||
           CompareIgnoringCase(path.c_str(), "library/tavix editor resources") == 0;
}
} // namespace

void CreatePersistentManager()
{
    g_Manager = TAVIX_NEW(PathNamePersistentManager, MemoryLabel::Manager, 2);
    SetPersistentManager(g_Manager);
}

void DestroyPersistentManager()
{
    if (g_Manager == nullptr)
        return;
    // Uninstalled before the delete, so GetPersistentManagerPtr gives null while the destructor
    // runs; g_Manager is cleared only afterwards.
    SetPersistentManager(nullptr);
    TAVIX_DELETE(g_Manager, MemoryLabel::Manager);
    g_Manager = nullptr;
}

PathNamePersistentManager* GetPathNamePersistentManager()
{
    return g_Manager;
}

PathNamePersistentManager::PathNamePersistentManager(int readCacheBlockCount)
    : m_LocationToID(0, SerializedObjectLocationHash(), std::equal_to<SerializedObjectLocation>(),
                     LocationToInstanceIDMap::allocator_type(MemoryLabel::Serialization))
    , m_IDToLocation(0, StoredInstanceIDHash(), std::equal_to<int32_t>(), InstanceIDToLocationMap::allocator_type(MemoryLabel::Serialization))
    , m_Integration(0, StoredInstanceIDHash(), std::equal_to<int32_t>(), IntegrationTable::allocator_type(MemoryLabel::Serialization))
    , m_ReadCacheBlockCount(readCacheBlockCount)
{
    // File indices are never negative; these two keys mark free and erased buckets.
    m_LocationToID.set_empty_key(SerializedObjectLocation{-2, 0});
    m_LocationToID.set_deleted_key(SerializedObjectLocation{-3, 0});
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase, and neither key may ever be stored as an entry.
    m_IDToLocation.set_empty_key(kInstanceIDMapEmptyKey);
    m_IDToLocation.set_deleted_key(kInstanceIDMapDeletedKey);
    ResetIntegrationTable();
    RegisterDefaultConversions();
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
        CloseStream(static_cast<int>(i));
    ClearConversions();
    // Objects produced but never handed over belong to no one else.
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (auto& entry : m_Integration)
        DeleteUnregisteredObject(entry.second.object);
    m_Integration.clear();
    // Clearing invalidates record pointers; the changed count is how a holder of one learns to
    // look it up again.
    ++m_IntegrationEdits;
}

// ---- Path table ----

int PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string lowered = ToLowerPath(path);
    auto found = m_PathLookup.find(lowered);
    if (found != m_PathLookup.end())
        return found->second;
    if (!create)
        return -1;
    // The next index is the current list length, and the four lists below must grow together
    // because one index addresses them all. The key is lowered but the first spelling is kept:
    // "Data/A.bin" registered as 5 makes "data/a.BIN" return 5 as well. Growth can move the lists,
    // so a reference into any of them does not survive a call that may add a path.
    const int index = static_cast<int>(m_Paths.size());
    m_PathLookup.emplace(lowered, index);
    m_Paths.emplace_back(path);
    m_Streams.emplace_back();
    m_LocalToGlobal.emplace_back();
    m_GlobalToLocal.emplace_back();
    return index;
}

core::string PathNamePersistentManager::PathNameForFileIndex(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Paths.size() ? m_Paths[static_cast<size_t>(index)] : core::string();
}

void PathNamePersistentManager::SetPathRemap(const core::string& from, const core::string& to)
{
    Mutex::AutoLock lock(m_Mutex);
    auto found = std::find_if(m_PathRemap.begin(), m_PathRemap.end(),
                              [&from](const auto& entry) { return CompareIgnoringCase(entry.first.c_str(), from.c_str()) == 0; });
    if (to.empty())
    {
        if (found != m_PathRemap.end())
            m_PathRemap.erase(found);
        return;
    }
    if (found == m_PathRemap.end())
        m_PathRemap.emplace_back(from, to);
}

// Follows one step only: with a remapped to b and b to c, a resolves to b. The file index stays
// tied to the path that was asked for, so a remap changes which file is opened but not the ids of
// its objects.
core::string PathNamePersistentManager::ResolvePath(const core::string& path) const
{
    for (const auto& entry : m_PathRemap)
    {
        if (CompareIgnoringCase(entry.first.c_str(), path.c_str()) == 0)
            return entry.second;
    }
    return path;
}

// ---- Identity ----

int PathNamePersistentManager::InstanceIDForPathAndLocalID(const char* path, int64_t localID)
{
    Mutex::AutoLock lock(m_Mutex);
    return LocationToInstanceID(SerializedObjectLocation{InsertPathName(path, true), localID});
}

// Takes no lock itself, so the caller holds the manager lock. File index -1 gives id 0, the null
// reference. In a reserved block the id is computed without touching the maps: with start 1000 and
// end 1010, local ids 1 to 5 give 1002 to 1010, while local id 6 falls through to the maps.
int PathNamePersistentManager::LocationToInstanceID(const SerializedObjectLocation& location)
{
    if (location.serializedFileIndex == -1)
        return 0;
    // Inside a scene load's block only the local ids the block was sized for are arithmetic; any
    // other (a reference past the largest stored id) is mapped like everywhere else.
    if (location.serializedFileIndex == m_ReservedFile && location.localID > 0 &&
        location.localID <= (static_cast<int64_t>(m_ReservedEnd) - m_ReservedStart) / 2)
        return m_ReservedStart + static_cast<int32_t>(2 * location.localID);
    // One probe for a known location and for a new one alike.
    const auto inserted = m_LocationToID.insert(std::make_pair(location, m_HighestID + 2));
    if (!inserted.second)
        return inserted.first->second;
    // The counter moves only when the insert really added the location, so a known one uses up no
    // id. From 0, the first two new locations get 2 and 4. The reverse map is filled in the same
    // step; the two maps must agree.
    m_HighestID += 2;
    m_IDToLocation.insert(std::make_pair(m_HighestID, location));
    return m_HighestID;
}

bool PathNamePersistentManager::InstanceIDToLocation(int instanceID, SerializedObjectLocation& location)
{
    Mutex::AutoLock lock(m_Mutex);
    return InstanceIDToLocationUnlocked(instanceID, location);
}

bool PathNamePersistentManager::InstanceIDToLocationUnlocked(int instanceID, SerializedObjectLocation& location) const
{
    // The inverse of the block arithmetic in LocationToInstanceID: with start 1000, id 1006 gives
    // local id 3. The block is tested first because ids computed that way have no entry in
    // m_IDToLocation.
    if (m_ReservedFile != -1 && instanceID >= m_ReservedStart && instanceID <= m_ReservedEnd)
    {
        location = SerializedObjectLocation{m_ReservedFile, (instanceID - m_ReservedStart) / 2};
        return true;
    }
    auto found = m_IDToLocation.find(instanceID);
    if (found == m_IDToLocation.end())
    {
        location = SerializedObjectLocation{-1, 0};
        return false;
    }
    location = found->second;
    return true;
}

// Turns a reference as stored in the file being read into an instance id. File id 0 means that
// same file; others are looked up in its local-to-global table. While file 4 is read and its first
// external has index 7, the pair (1, 12) becomes location {7, 12}. A zero path id, an unlisted
// file id or no active read gives 0. Needs the manager lock.
int PathNamePersistentManager::InstanceIDForLocalReference(int32_t fileID, int64_t pathID)
{
    if (pathID == 0 || m_ActiveReadFile == -1)
        return 0;
    int32_t file = m_ActiveReadFile;
    if (fileID != 0 && !FindInTable(m_LocalToGlobal[static_cast<size_t>(m_ActiveReadFile)], fileID, file))
        return 0;
    return LocationToInstanceID(SerializedObjectLocation{file, pathID});
}

void PathNamePersistentManager::InstanceIDForFileAndPathID(const FileAndPathID& identifier, int& instanceID)
{
    // A reference inside the object this thread reads: the lock is this thread's already.
    if (t_ReadingManager == this)
    {
        instanceID = InstanceIDForLocalReference(identifier.fileID, identifier.pathID);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    instanceID = InstanceIDForLocalReference(identifier.fileID, identifier.pathID);
}

// A file writer places its own references (see StoredReferenceWriter); outside a write no file is
// being written, so no reference has a place.
void PathNamePersistentManager::FileAndPathIDForInstanceID(int /*instanceID*/, FileAndPathID& identifier)
{
    identifier = FileAndPathID();
}

// Drops both directions of the mapping for the file's objects. The path keeps its index and
// m_HighestID is not lowered, so an object asked for again gets a new id instead of its old one.
bool PathNamePersistentManager::ForgetFileMappings(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, false);
    if (index == -1)
        return false;
    // Erasing marks buckets, so iteration may go on past an erased entry.
    for (auto at = m_LocationToID.begin(); at != m_LocationToID.end(); ++at)
    {
        if (at->first.serializedFileIndex != index)
            continue;
        m_IDToLocation.erase(at->second);
        m_LocationToID.erase(at);
    }
    return true;
}

// ---- Files ----

void PathNamePersistentManager::SetTable(IndexTable& table, int32_t key, int32_t value)
{
    // The table is a vector sorted by key; inserting at the lower bound keeps it so, which the
    // binary search in FindInTable relies on.
    auto at = std::lower_bound(table.begin(), table.end(), key, [](const auto& entry, int32_t k) { return entry.first < k; });
    if (at != table.end() && at->first == key)
        at->second = value;
    else
        table.insert(at, std::make_pair(key, value));
}

bool PathNamePersistentManager::FindInTable(const IndexTable& table, int32_t key, int32_t& value)
{
    auto at = std::lower_bound(table.begin(), table.end(), key, [](const auto& entry, int32_t k) { return entry.first < k; });
    if (at == table.end() || at->first != key)
        return false;
    value = at->second;
    return true;
}

// Local index 0 is the file itself and its externals count from 1. For file 4 with externals
// registered as 7 and 2, local-to-global becomes {0:4, 1:7, 2:2} and global-to-local {2:2, 4:0,
// 7:1}. InsertPathName may grow the outer lists, so they are indexed afresh at each step rather
// than held by reference.
void PathNamePersistentManager::BuildIndexTables(int index)
{
    SerializedFile* file = m_Streams[static_cast<size_t>(index)].file;
    for (size_t k = 1; k <= file->GetExternalCount(); ++k)
    {
        const int global = InsertPathName(file->GetExternal(k - 1).path.c_str(), true);
        SetTable(m_GlobalToLocal[static_cast<size_t>(index)], global, static_cast<int32_t>(k));
        SetTable(m_LocalToGlobal[static_cast<size_t>(index)], static_cast<int32_t>(k), global);
    }
    // Written after the externals, so a file that lists its own path still maps to local index 0.
    SetTable(m_GlobalToLocal[static_cast<size_t>(index)], index, 0);
    SetTable(m_LocalToGlobal[static_cast<size_t>(index)], 0, index);
}

// Opens the file on first use; the manager lock must be held. An empty path, an absent file or a
// failed open gives back an entry whose file is null, so callers test it. Nothing marks the
// failure as final: the next call tries again.
PathNamePersistentManager::StreamEntry& PathNamePersistentManager::GetStream(int index)
{
    StreamEntry& entry = m_Streams[static_cast<size_t>(index)];
    if (entry.file != nullptr)
        return entry;
    const core::string& path = m_Paths[static_cast<size_t>(index)];
    if (path.empty())
        return entry;
    const core::string resolved = ResolvePath(path);
    if (!FileExists(resolved))
        return entry;
    // Decided on the registered path, not the resolved one, so a builtin file that is remapped
    // elsewhere still opens with the builtin flag.
    const TransferOptions flags = IsBuiltinResourcesPath(path) ? kTransferBuiltinResourcesFile : 0;
    // Companion files: "resG" and "res" are loaded whole; "resS" is streamed by its readers.
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    const char* const kImageExtensions[] = {"resG", "res"};
    for (int slot = 0; slot < 2; ++slot)
    {
        const core::string imagePath = resolved + "." + kImageExtensions[slot];
        if (FileExists(imagePath))
            images[slot] = TAVIX_NEW(ResourceImage, MemoryLabel::Serialization, imagePath);
    }
    SerializedFile* file = CreateSerializedFile();
    entry.loadError = file->Open(resolved, images, kCacheBlockSize, m_ReadCacheBlockCount, flags, 0, -1);
    if (entry.loadError != SerializedFile::kOpenSucceeded)
    {
        file->Release();
        return entry;
    }
    // Stored before the tables are built, because BuildIndexTables fetches the file from this
    // entry.
    entry.file = file;
    // Registering the externals may grow the stream list: the entry is looked up again.
    BuildIndexTables(index);
    return m_Streams[static_cast<size_t>(index)];
}

// Gives up the file, its list of destroyed objects and its index tables, but not the path or the
// id maps. After a reopen, GetStream fills the tables again and the objects get the same ids as
// before.
void PathNamePersistentManager::CloseStream(int index)
{
    StreamEntry& entry = m_Streams[static_cast<size_t>(index)];
    if (entry.destroyedLocalIDs != nullptr)
    {
        TAVIX_DELETE(entry.destroyedLocalIDs, MemoryLabel::Serialization);
        entry.destroyedLocalIDs = nullptr;
    }
    if (entry.file != nullptr)
    {
        entry.file->Release();
        entry.file = nullptr;
    }
    m_LocalToGlobal[static_cast<size_t>(index)].clear();
    m_GlobalToLocal[static_cast<size_t>(index)].clear();
}

bool PathNamePersistentManager::IsDestroyed(const StreamEntry& entry, int64_t localID) const
{
    return entry.destroyedLocalIDs != nullptr &&
           std::find(entry.destroyedLocalIDs->begin(), entry.destroyedLocalIDs->end(), localID) != entry.destroyedLocalIDs->end();
}

SerializedFile* PathNamePersistentManager::SerializedFileIfObjectPresent(int index, int64_t localID)
{
    // A location that was not found carries index -1 and ends here, before it could be used as a
    // list index.
    if (index < 0 || static_cast<size_t>(index) >= m_Streams.size())
        return nullptr;
    StreamEntry& entry = GetStream(index);
    if (entry.file == nullptr || !entry.file->HasObject(localID) || IsDestroyed(entry, localID))
        return nullptr;
    return entry.file;
}

// Only InsertPathName locks here, so the caller must hold the manager lock across the call and for
// as long as it uses the returned file, which the manager can release when it closes the stream.
SerializedFile* PathNamePersistentManager::SerializedFileForPath(const char* path)
{
    return GetStream(InsertPathName(path, true)).file;
}

bool PathNamePersistentManager::IsFileOpen(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, false);
    return index != -1 && m_Streams[static_cast<size_t>(index)].file != nullptr;
}

core::string PathNamePersistentManager::LoadErrorMessage(const char* path)
{
    const int index = InsertPathName(path, true);
    const int error = index == -1 ? -1 : GetStream(index).loadError;
    if (error == SerializedFile::kOpenNewerVersion)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of Tavix supports.", path);
    // A file that is not there at all cannot be loaded either: it must not pass for an empty one.
    if (error == SerializedFile::kOpenInvalid || (index != -1 && GetStream(index).file == nullptr))
        return Format("Unknown error occurred while loading '%s'.", path);
    return core::string();
}

void PathNamePersistentManager::CollectLocalIDsInFile(const char* path, dynamic_array<int64_t>& localIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    StreamEntry& entry = GetStream(index);
    if (entry.file == nullptr)
        return;
    const size_t first = localIDs.size();
    entry.file->CollectCreatableObjectIDs(localIDs);
    if (entry.destroyedLocalIDs == nullptr)
        return;
    // Squeezes out destroyed objects in place, touching only what this call appended: if the file
    // added 5, 6 and 7 and 6 was destroyed, 5 and 7 remain behind the caller's earlier entries.
    size_t kept = first;
    for (size_t i = first; i < localIDs.size(); ++i)
    {
        if (!IsDestroyed(entry, localIDs[i]))
            localIDs[kept++] = localIDs[i];
    }
    localIDs.resize_uninitialized(kept);
}

void PathNamePersistentManager::CollectLocalIDsAndTypesInFile(const char* path, dynamic_array<int64_t>& localIDs,
                                                              dynamic_array<const TypeRecord*>& types)
{
    Mutex::AutoLock lock(m_Mutex);
    const size_t first = localIDs.size();
    CollectLocalIDsInFile(path, localIDs);
    // Null when the file could not be opened, but then no ids were appended and the loop below
    // does not run. Types are pushed in the order of the new ids, so the two arrays stay parallel
    // if they came in with equal length.
    SerializedFile* file = GetStream(InsertPathName(path, true)).file;
    for (size_t i = first; i < localIDs.size(); ++i)
        types.push_back(file->GetTypeRecord(localIDs[i]));
}

void PathNamePersistentManager::CollectLoadedInstanceIDsOfFile(const char* path, dynamic_array<int32_t>& ids)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, false);
    if (index == -1)
        return;
    // Taken after the manager lock, in the documented order, and held over the whole scan so that
    // the lookups see one state of the registered objects.
    Mutex::AutoLock creation(GetObjectCreationMutex());
    // In local-id order, as the file stores them.
    std::vector<std::pair<int64_t, int32_t>> found;
    for (const auto& entry : m_LocationToID)
    {
        if (entry.first.serializedFileIndex == index && FindRegisteredObject(entry.second) != nullptr)
            found.emplace_back(entry.first.localID, entry.second);
    }
    // The hash map yields entries in bucket order; sorting the pairs puts them in order of local
    // id.
    std::sort(found.begin(), found.end());
    for (const auto& entry : found)
        ids.push_back(entry.second);
}

// Opens filePath under the name pathName, so references to that name find this file. The remap
// list is not consulted. A name whose file is already open is refused, including one that
// GetStream opened on demand.
bool PathNamePersistentManager::LoadExternalStream(const char* pathName, const core::string& filePath, TransferOptions openFlags,
                                                   int64_t byteOffset, int64_t byteSize)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(pathName, true);
    if (m_Streams[static_cast<size_t>(index)].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!FileExists(filePath))
        return false;
    SerializedFile* file = CreateSerializedFile();
    const int result = file->Open(filePath, nullptr, kCacheBlockSize, m_ReadCacheBlockCount, openFlags, byteOffset, byteSize);
    m_Streams[static_cast<size_t>(index)].loadError = result;
    if (result != SerializedFile::kOpenSucceeded)
    {
        file->Release();
        return false;
    }
    // A nonzero flag makes UnloadUnusedSerializedFiles pass the file over. Reopening on demand
    // would go by the registered name at offset 0, not by the file and offset given here.
    file->SetManagerFlags(file->GetManagerFlags() | SerializedFile::kStreamLoadedFlag);
    m_Streams[static_cast<size_t>(index)].file = file;
    BuildIndexTables(index);
    // The name set has its own lock so that IsStreamLoaded need not wait for the manager lock. It
    // is taken inside the manager lock here, so no code may take the manager lock while holding
    // it.
    Mutex::AutoLock streamLock(m_StreamSetMutex);
    m_LoadedStreams.insert(pathName);
    return true;
}

bool PathNamePersistentManager::UnloadStream(const char* pathName, bool keepMappings)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        const int index = InsertPathName(pathName, false);
        if (index == -1)
            return false;
        CloseStream(index);
    }
    if (!keepMappings)
        ForgetFileMappings(pathName);
    Mutex::AutoLock streamLock(m_StreamSetMutex);
    m_LoadedStreams.erase(pathName);
    return true;
}

bool PathNamePersistentManager::IsStreamLoaded(const char* pathName)
{
    Mutex::AutoLock streamLock(m_StreamSetMutex);
    return m_LoadedStreams.count(pathName) != 0;
}

// Closes the files that hold no state of their own; each is opened again when next needed. A file
// with destroyed objects stays open because CloseStream deletes that list, and the reopened file
// would offer those objects again.
void PathNamePersistentManager::UnloadUnusedSerializedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    int unloaded = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        const StreamEntry& entry = m_Streams[i];
        if (entry.file == nullptr)
            continue;
        if (entry.file->GetManagerFlags() != 0 || (entry.destroyedLocalIDs != nullptr && !entry.destroyedLocalIDs->empty()))
        {
            ++kept;
            continue;
        }
        CloseStream(static_cast<int>(i));
        ++unloaded;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
}

const TypeRecord* PathNamePersistentManager::TypeRecordForInstanceID(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectLocation location;
    if (!InstanceIDToLocationUnlocked(instanceID, location))
        return nullptr;
    SerializedFile* file = SerializedFileIfObjectPresent(location.serializedFileIndex, location.localID);
    return file != nullptr ? file->GetTypeRecord(location.localID) : nullptr;
}

const TypeRecord* PathNamePersistentManager::TypeRecordForPathAndLocalID(const char* path, int64_t localID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile* file = SerializedFileIfObjectPresent(InsertPathName(path, true), localID);
    return file != nullptr ? file->GetTypeRecord(localID) : nullptr;
}

// An abstract type cannot be instantiated, so a stored object of one counts as unavailable. An
// unmapped id, an absent file or a destroyed object has no type record and gives false too.
bool PathNamePersistentManager::IsObjectAvailableInFile(int instanceID)
{
    const TypeRecord* type = TypeRecordForInstanceID(instanceID);
    return type != nullptr && !type->isAbstract;
}

// Cuts the link between an instance id and its stored object. A live object that is already not
// persistent has nothing to cut. Only kObjectDestroyed also hides the stored object from later
// loads; with any other mode it can be loaded again, under a new id once its mapping is gone.
void PathNamePersistentManager::MakeObjectUnpersistent(int instanceID, int mode)
{
    Object* live = FindRegisteredObject(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        SerializedObjectLocation location;
        // Must come before the mapping is erased, since the location is found through it.
        // GetStream may open the file just to record the destroyed local id.
        if (mode == kObjectDestroyed && InstanceIDToLocationUnlocked(instanceID, location))
        {
            StreamEntry& entry = GetStream(location.serializedFileIndex);
            if (entry.file != nullptr)
            {
                if (entry.destroyedLocalIDs == nullptr)
                    entry.destroyedLocalIDs = TAVIX_NEW(dynamic_array<int64_t>, MemoryLabel::Serialization, MemoryLabel::Serialization);
                entry.destroyedLocalIDs->push_back(location.localID);
            }
        }
        auto found = m_IDToLocation.find(instanceID);
        // An id from the reserved block is computed, not stored, so it may have no entry to erase.
        if (found != m_IDToLocation.end())
        {
            m_LocationToID.erase(found->second);
            m_IDToLocation.erase(found);
        }
    }
    if (live != nullptr)
        live->SetIsPersistent(false);
}
