#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/DenseHashAllocator.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialization/Persistence/LoadProgress.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Serialization/TransferOptions.h"

class AfterLoadQueue;
class IntegrationQueue;
class Object;
class SerializedFile;
class TypeTree;
struct TypeRecord;

// Where a stored object lives: the manager's index of its file and its local id there.
struct SerializedObjectLocation
{
    int32_t serializedFileIndex = -1;
    int64_t localID = 0;
    bool operator<(const SerializedObjectLocation& other) const
    {
        return serializedFileIndex != other.serializedFileIndex ? serializedFileIndex < other.serializedFileIndex : localID < other.localID;
    }
    bool operator==(const SerializedObjectLocation& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localID == other.localID;
    }
};

// A file's objects are mostly looked up in local-id order, and local ids are mostly consecutive: the
// hash keeps neighbours in neighbouring buckets (one cache line serves several lookups), folds the
// high words down for ids spread over the 64-bit range, and offsets each file.
struct SerializedObjectLocationHash
{
    size_t operator()(const SerializedObjectLocation& location) const
    {
        const uint64_t id = static_cast<uint64_t>(location.localID);
        const uint64_t folded = id ^ (id >> 16) ^ (id >> 32) ^ (id >> 48);
        return static_cast<size_t>(folded + static_cast<uint64_t>(static_cast<uint32_t>(location.serializedFileIndex)) * 0x9E3779B1u);
    }
};

// Stored objects get consecutive even ids: half the id fills the buckets in order.
struct StoredInstanceIDHash
{
    size_t operator()(int32_t id) const { return static_cast<uint32_t>(id) >> 1; }
};

// Both directions of the mapping of stored objects to instance ids, as open-addressed tables: a
// whole-file load looks up every object and every reference in them.
using LocationToInstanceIDMap = google::dense_hash_map<SerializedObjectLocation, int32_t, SerializedObjectLocationHash,
                                                       std::equal_to<SerializedObjectLocation>,
                                                       DenseHashAllocator<std::pair<const SerializedObjectLocation, int32_t>>>;
using InstanceIDToLocationMap = google::dense_hash_map<int32_t, SerializedObjectLocation, StoredInstanceIDHash, std::equal_to<int32_t>,
                                                       DenseHashAllocator<std::pair<const int32_t, SerializedObjectLocation>>>;

// The persistent manager: gives every file it hears of a serialized file index (paths compared
// ASCII case-insensitively, never reused), every stored object a positive even instance id, opens
// files lazily and turns stored objects into live ones (produce, read, integrate).
// Lock order: manager lock, integration lock, then the object-creation lock.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int readCacheBlockCount = 2);
    virtual ~PathNamePersistentManager();

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Path table.
    int InsertPathName(const char* path, bool create);
    // Only the identifier's path takes part.
    int InsertFileIdentifier(const FileIdentifier& identifier, bool create) { return InsertPathName(identifier.path.c_str(), create); }
    core::string PathNameForFileIndex(int index) const;
    void SetPathRemap(const core::string& from, const core::string& to);

    // Identity.
    int InstanceIDForPathAndLocalID(const char* path, int64_t localID) override;
    int LocationToInstanceID(const SerializedObjectLocation& location);
    bool InstanceIDToLocation(int instanceID, SerializedObjectLocation& location);
    bool InstanceIDToLocationUnlocked(int instanceID, SerializedObjectLocation& location) const;
    int InstanceIDForLocalReference(int32_t fileID, int64_t pathID);
    bool ForgetFileMappings(const char* path);

    // Files.
    SerializedFile* SerializedFileIfObjectPresent(int index, int64_t localID);
    SerializedFile* SerializedFileForPath(const char* path);
    bool IsFileOpen(const char* path);
    int GetLoadError(int index) const { return m_Streams[static_cast<size_t>(index)].loadError; }
    core::string LoadErrorMessage(const char* path);
    void CollectLocalIDsInFile(const char* path, dynamic_array<int64_t>& localIDs);
    void CollectLocalIDsAndTypesInFile(const char* path, dynamic_array<int64_t>& localIDs, dynamic_array<const TypeRecord*>& types);
    // The ids of the file's objects that are alive now.
    void CollectLoadedInstanceIDsOfFile(const char* path, dynamic_array<int32_t>& ids);
    bool LoadExternalStream(const char* pathName, const core::string& filePath, TransferOptions openFlags, int64_t byteOffset, int64_t byteSize);
    // Closes the file; objects read from it stay loaded. keepMappings: the remapper keeps the file's
    // ids, so a reopen gives its objects their old ids back; else they are forgotten for good.
    // False for a path never registered.
    bool UnloadStream(const char* pathName, bool keepMappings = true);
    bool IsStreamLoaded(const char* pathName);
    void UnloadUnusedSerializedFiles();
    const TypeRecord* TypeRecordForInstanceID(int instanceID);
    const TypeRecord* TypeRecordForPathAndLocalID(const char* path, int64_t localID);

    // The PersistentManager interface.
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    Object* FindOrLoadObject(int instanceID) override;
    Object* FindOrLoadObjectThreadSafe(int instanceID) override;
    Object* FindLoadedNotIntegrated(int instanceID) override { return FindProducedObject(instanceID); }
    bool IsObjectAvailableInFile(int instanceID) override;
    void InstanceIDForFileAndPathID(const FileAndPathID& identifier, int& instanceID) override;
    void FileAndPathIDForInstanceID(int instanceID, FileAndPathID& identifier) override;
    void LoadObjects(const int* instanceIDs, int count) override;
    bool LoadFileCompletely(const char* path) override;

    // Loading.
    Object* LoadObject(int instanceID);
    Object* FindOrPreallocateObject(int instanceID);
    Object* FindProducedObject(int instanceID);
    // The record's object once its data has been read, else null.
    Object* FindIntegratedObject(int instanceID);
    // A read record is removed, its object entered in the instance-id map and woken (mode 3).
    Object* TakeCompletedObject(int instanceID);
    // The same without waiting: false when the integration lock is busy (object then stays null).
    bool TryTakeCompletedObject(int instanceID, Object*& object);
    // The same, waiting for the lock and for the object's upload to reach the device.
    Object* TakeCompletedObjectOnceUploaded(int instanceID);
    // Pushes the ids of every record of the table, in after-load bucket order, without taking them.
    void CollectIntegrationIDs(IntegrationQueue& queue);
    // Moves the records of the ids out of the table into queue, for callers that integrate themselves.
    void TakeObjectsForIntegration(const int32_t* instanceIDs, int count, AfterLoadQueue& queue);
    // Reads a live object's stored data again over it.
    bool ReloadFromDisk(Object& object) override;
    void LoadObjects(const int* instanceIDs, int count, LoadProgress& progress);
    // count -1: every object of the file. Mode bit 0: a whole scene file in a reserved id block.
    bool LoadFileObjects(const char* path, const int64_t* localIDs, int32_t* instanceIDs, int count, int mode, LoadProgress& progress);
    void FilterAlreadyLoaded(int32_t* instanceIDs, int count);
    void ReadRemainingObjects();
    void IntegrateAll();
    void FinishLoading();

private:
    struct StreamEntry
    {
        SerializedFile* file = nullptr;
        dynamic_array<int64_t>* destroyedLocalIDs = nullptr;
        int loadError = 0;
    };
    using IndexTable = std::vector<std::pair<int32_t, int32_t>>;
    struct IntegrationRecord
    {
        // Written out: the table needs the constructor before this class is complete.
        IntegrationRecord() : object(nullptr), storedTypeTree(nullptr), convertedOnRead(false), threadAwakeDone(false), readRequested(false) {}
        Object* object;
        const TypeTree* storedTypeTree;
        bool convertedOnRead;
        bool threadAwakeDone;
        bool readRequested;
    };
    // Open-addressed: a whole-file load enters, finds and takes every one of its objects here. Records
    // move when the table grows, so a record is held across a read (which may produce more) only
    // together with m_IntegrationEdits, and found again when that changed.
    using IntegrationTable = google::dense_hash_map<int32_t, IntegrationRecord, StoredInstanceIDHash, std::equal_to<int32_t>,
                                                    DenseHashAllocator<std::pair<const int32_t, IntegrationRecord>>>;

    StreamEntry& GetStream(int index);
    void CloseStream(int index);
    void BuildIndexTables(int index);
    static void SetTable(IndexTable& table, int32_t key, int32_t value);
    static bool FindInTable(const IndexTable& table, int32_t key, int32_t& value);
    bool IsDestroyed(const StreamEntry& entry, int64_t localID) const;
    Object* ProduceObject(SerializedFile& file, int index, int64_t localID, int instanceID);
    // The record's object (produced now when there was no record), or null.
    // record: receives the record (valid while m_IntegrationEdits stays as it was on return).
    Object* GetOrProduceRecord(SerializedFile& file, int index, int64_t localID, int instanceID, bool markRead,
                               IntegrationRecord** record = nullptr);
    // The same with the integration lock held.
    Object* GetOrProduceRecordLocked(SerializedFile& file, int index, int64_t localID, int instanceID, bool markRead,
                                     IntegrationRecord** record);
    // GetOrProduceRecord's second half, for an id known to have no record (integration lock held).
    Object* ProduceRecord(SerializedFile& file, int index, int64_t localID, int instanceID, bool markRead, IntegrationRecord** record);
    // A reference met while this thread reads (manager lock held): the record's object, else
    // (askLive) the live object, else the record's object produced now, under one integration lock
    // in the common case.
    Object* FindOrProduceForRead(int instanceID, bool askLive);
    // Back to the table's initial 32 buckets.
    void ResetIntegrationTable();
    // FindOrPreallocateObject once the instance-id map has been searched.
    Object* FindOrPreallocateUnregistered(int instanceID);
    Object* ReadStoredObject(int instanceID);
    // Entered with the integration lock held; releases it before the after-load step.
    Object* TakeCompletedObjectLocked(int instanceID);
    // How ReadInto takes the integration lock: after the read only; or held by the caller, who gets it
    // back held, and let go while the data is read (so that another thread can take finished objects
    // meanwhile) or kept through the read as well (a batch of a file's objects).
    enum class ReadLocking
    {
        kTakenAfterRead,
        kHeldReleasedDuringRead,
        kHeldThroughRead,
    };
    // Reads the object's data, then marks its record read under the integration lock. known: the
    // object's record as GetOrProduceRecord gave it, with the edit count of then. Entered with the
    // manager lock held; while the data is read, the references it meets on this thread skip that
    // lock (t_ReadingManager).
    void ReadInto(SerializedFile& file, int index, int64_t localID, bool persistent, Object& object, int instanceID,
                  ReadLocking locking = ReadLocking::kTakenAfterRead, IntegrationRecord* known = nullptr, uint32_t knownEdits = 0);
    // After the read, under the integration lock: the thread-side after-load hook, then the record
    // (found again when the table changed since known was taken) marked read.
    void MarkObjectRead(Object& object, int instanceID, const TypeTree* storedTree, bool converted, IntegrationRecord* known, uint32_t knownEdits);
    // A file load holds the integration lock between its reads, so that producing an object and
    // marking the one before read take no lock round trip of their own, and through the reads of a
    // batch of objects: the lock is let go once a batch. Callbacks run unlocked.
    class ListReadLock
    {
    public:
        explicit ListReadLock(Mutex& integration) : m_Mutex(integration) { m_Mutex.Lock(); }
        // How the next read takes the lock: the batch's last read lets it go while it reads.
        ReadLocking NextRead()
        {
            if (++m_ReadsInBatch < kReadsPerBatch)
                return ReadLocking::kHeldThroughRead;
            m_ReadsInBatch = 0;
            return ReadLocking::kHeldReleasedDuringRead;
        }
        ~ListReadLock() { m_Mutex.Unlock(); }
        ListReadLock(const ListReadLock&) = delete;
        ListReadLock& operator=(const ListReadLock&) = delete;
        void ObjectLoaded(const LoadProgress& progress, Object* object)
        {
            if (progress.onObjectLoaded.empty())
                return;
            m_Mutex.Unlock();
            progress.ObjectLoaded(object);
            m_Mutex.Lock();
        }

    private:
        static constexpr int kReadsPerBatch = 64;
        Mutex& m_Mutex;
        int m_ReadsInBatch = 0;
    };
    core::string ResolvePath(const core::string& path) const;

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_StreamSetMutex;

    std::vector<core::string> m_Paths;
    std::map<core::string, int> m_PathLookup;
    std::vector<StreamEntry> m_Streams;
    std::vector<IndexTable> m_LocalToGlobal;
    std::vector<IndexTable> m_GlobalToLocal;
    std::vector<std::pair<core::string, core::string>> m_PathRemap;
    std::set<core::string> m_LoadedStreams;

    LocationToInstanceIDMap m_LocationToID;
    InstanceIDToLocationMap m_IDToLocation;
    int32_t m_HighestID = 0;
    int32_t m_ReservedStart = 0;
    int32_t m_ReservedEnd = 0;
    int32_t m_ReservedFile = -1;

    IntegrationTable m_Integration;
    // Counts every insert, erase, growth and reset of m_Integration (under the integration lock).
    uint32_t m_IntegrationEdits = 0;
    int m_ReadCacheBlockCount;
    int m_ActiveReadFile = -1;
};

// The manager whose object this thread is reading now, with that manager's lock held by this thread.
extern thread_local const PathNamePersistentManager* t_ReadingManager;

// Creates the manager and installs it (SetPersistentManager); destroys and uninstalls it.
void CreatePersistentManager();
void DestroyPersistentManager();
// The installed manager, null outside CreatePersistentManager/DestroyPersistentManager.
PathNamePersistentManager* GetPathNamePersistentManager();
