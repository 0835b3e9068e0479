/*
 * Loads objects from serialized files in two stages joined by the record table m_Integration. A
 * stage under m_Mutex creates unregistered objects, reads their data and keeps going until the
 * objects they refer to are read too; a later stage takes objects out of the table, registers them
 * and runs OnAfterLoad. References met during a read get a pointer to a record that may still be
 * unread, which is how cycles between objects resolve. Where locks nest, the order is m_Mutex,
 * then m_IntegrationMutex, then the object creation mutex. Code that adds, removes or moves
 * records also bumps m_IntegrationEdits, so that kept record pointers can be checked.
 */
#include <algorithm>
#include <atomic>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/Persistence/PendingUploadHooks.h"
#include "Runtime/Serialization/Persistence/IntegrationQueue.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"

// Set by ReadInto for the length of one read and then restored. FindOrLoadObjectThreadSafe
// compares it with its own manager to tell that the calling thread is inside such a read and can
// go on without touching m_Mutex.
thread_local const PathNamePersistentManager* t_ReadingManager = nullptr;

namespace
{
constexpr int kLoadSceneFileMode = 1;

// The manager whose integration lock this thread holds through the read it runs (a file load's
// batch): the references that read meets take no lock round trip of their own.
thread_local const PathNamePersistentManager* t_IntegrationHeldThroughRead = nullptr;

// Scoped lock that does nothing when the thread already holds the mutex. The choice is made once,
// in the constructor, so the destructor unlocks exactly when the constructor locked.
class IntegrationLockUnlessHeld
{
public:
    IntegrationLockUnlessHeld(Mutex& mutex, bool held) : m_Mutex(mutex), m_Take(!held)
    {
        if (m_Take)
            m_Mutex.Lock();
    }
    ~IntegrationLockUnlessHeld()
    {
        if (m_Take)
            m_Mutex.Unlock();
    }
    IntegrationLockUnlessHeld(const IntegrationLockUnlessHeld&) = delete;
    IntegrationLockUnlessHeld& operator=(const IntegrationLockUnlessHeld&) = delete;

private:
    Mutex& m_Mutex;
    bool m_Take;
};

enum StoredEntryKind
{
    kNotStored,
    kStored,
    kStoredBehaviour, // a script behaviour: read after the file's other objects
};


// One lookup of the file's object table tells both whether the object is stored and its class.
StoredEntryKind ClassifyStoredEntry(const SerializedFile& file, int64_t localID)
{
    int32_t classID = -1;
    const TypeRecord* type = nullptr;
    ScriptTypeReference script;
    MemoryLabel label = MemoryLabel::BaseObject;
    if (!file.GetObjectCreationInfo(localID, classID, type, script, label))
        return kNotStored;
    // A behaviour is told apart by class id alone; the type record and script reference filled in
    // by the lookup are not used here.
    return classID == ClassID::kVortanBehaviour ? kStoredBehaviour : kStored;
}
} // namespace

// Creates the empty object for a stored entry without reading its data. It is created
// unregistered, so a look-up by instance id does not find it until integration registers it; until
// then the integration table is the way to reach it. Returns null when the file has no such entry,
// silently, or when no type can be made for its class, with an error.
Object* PathNamePersistentManager::ProduceObject(SerializedFile& file, int /*index*/, int64_t localID, int instanceID)
{
    int32_t classID = -1;
    const TypeRecord* type = nullptr;
    ScriptTypeReference script;
    MemoryLabel label = MemoryLabel::BaseObject;
    if (!file.GetObjectCreationInfo(localID, classID, type, script, label))
        return nullptr;
    // The record the file noted when it opened saves a registry look-up per object; a class the
    // build lacked then is looked up again.
    if (classID < 0)
        type = nullptr;
    else if (type == nullptr)
        type = Object::TypeRecordForClassID(classID);
    Object* object = type != nullptr ? Object::CreateFromTypeRecord(type, instanceID, label, kCreateObjectUnregistered) : nullptr;
    if (object == nullptr)
    {
        ErrorString(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even "
                           "though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                           classID));
        return nullptr;
    }
    return object;
}

// Replaces the table with an empty one instead of erasing entry by entry. The caller holds
// m_IntegrationMutex, and must already have copied out the object pointers it still needs, because
// the records die with the old table.
void PathNamePersistentManager::ResetIntegrationTable()
{
    IntegrationTable fresh(16, StoredInstanceIDHash(), std::equal_to<int32_t>(), IntegrationTable::allocator_type(MemoryLabel::Serialization));
    // 0 is never an instance id; odd negative ids are never handed out.
    fresh.set_empty_key(0);
    // The hash table needs both reserved keys before use: one marks free slots and the other
    // erased ones, so neither may ever be stored as an id.
    fresh.set_deleted_key(kInstanceIDMapEmptyKey);
    m_Integration.swap(fresh);
    // Counts as an edit, so a record pointer noted before the swap is looked up again rather than
    // followed into the old table.
    ++m_IntegrationEdits;
}

// Locking form of GetOrProduceRecordLocked. A record pointer handed out through recordOut is no
// longer protected once this returns, as another thread may then move or erase the record.
Object* PathNamePersistentManager::GetOrProduceRecord(SerializedFile& file, int index, int64_t localID, int instanceID, bool markRead,
                                                      IntegrationRecord** recordOut)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    return GetOrProduceRecordLocked(file, index, localID, instanceID, markRead, recordOut);
}

// Needs m_IntegrationMutex held by the caller. At most one object is made per instance id: a
// second request for the same id gets the object from the first, whether or not its data has been
// read.
Object* PathNamePersistentManager::GetOrProduceRecordLocked(SerializedFile& file, int index, int64_t localID, int instanceID, bool markRead,
                                                            IntegrationRecord** recordOut)
{
    auto found = m_Integration.find(instanceID);
    if (found != m_Integration.end())
    {
        // The flag is only ever raised here. A request with markRead false, as references make,
        // must not undo an earlier request to read, or the object would be read twice.
        if (markRead)
            found->second.readRequested = true;
        if (recordOut != nullptr)
            *recordOut = &found->second;
        return found->second.object;
    }
    return ProduceRecord(file, index, localID, instanceID, markRead, recordOut);
}

// Adds a record without looking for an existing one, so the caller must hold m_IntegrationMutex
// and have just found the id missing; otherwise the object already recorded would be overwritten
// and lost.
Object* PathNamePersistentManager::ProduceRecord(SerializedFile& file, int index, int64_t localID, int instanceID, bool markRead,
                                                 IntegrationRecord** recordOut)
{
    // Creation comes before the insertion, so a failure leaves no record with a null object in the
    // table.
    Object* object = ProduceObject(file, index, localID, instanceID);
    if (object == nullptr)
        return nullptr;
    // Inserting may rehash the table and move the other records, which is why the edit count goes
    // up right after it.
    IntegrationRecord& record = m_Integration[instanceID];
    ++m_IntegrationEdits;
    record.object = object;
    record.readRequested = markRead;
    if (recordOut != nullptr)
        *recordOut = &record;
    return object;
}

// Reads the stored data into an object and marks its record as done. The locking mode says who
// owns m_IntegrationMutex: with kHeldThroughRead the caller holds it throughout, with
// kHeldReleasedDuringRead the caller holds it before and after but not during the read, and with
// kTakenAfterRead it is taken just for the marking. The caller also holds m_Mutex, which guards
// m_ActiveReadFile.
void PathNamePersistentManager::ReadInto(SerializedFile& file, int index, int64_t localID, bool persistent, Object& object, int instanceID,
                                         ReadLocking locking, IntegrationRecord* known, uint32_t knownEdits)
{
    // The earlier values are saved and put back rather than reset, so a read nested in another
    // leaves the outer read's state intact.
    const int previous = m_ActiveReadFile;
    m_ActiveReadFile = index;
    const PathNamePersistentManager* previousReader = t_ReadingManager;
    t_ReadingManager = this;
    const TypeTree* storedTree = nullptr;
    bool converted = false;
    if (locking == ReadLocking::kHeldReleasedDuringRead)
        m_IntegrationMutex.Unlock();
    const PathNamePersistentManager* previousHolder = t_IntegrationHeldThroughRead;
    // Must be null whenever the lock is not held during this read, even if an outer read held it;
    // otherwise FindOrProduceForRead would touch the table without the lock.
    t_IntegrationHeldThroughRead = locking == ReadLocking::kHeldThroughRead ? this : nullptr;
    file.ReadObject(localID, 1, persistent, &storedTree, &converted, object);
    t_IntegrationHeldThroughRead = previousHolder;
    t_ReadingManager = previousReader;
    m_ActiveReadFile = previous;
    // Held from here to the caller's next read (a caller that held it) or to the end of this one.
    if (locking != ReadLocking::kHeldThroughRead)
        m_IntegrationMutex.Lock();
    // Runs with the integration lock held in all three modes, since it writes to the record.
    MarkObjectRead(object, instanceID, storedTree, converted, known, knownEdits);
    if (locking == ReadLocking::kTakenAfterRead)
        m_IntegrationMutex.Unlock();
}

// Runs the object's threaded load step, then sets threadAwakeDone, the flag that lets the Take
// functions hand the object out. The order matters: set earlier, the flag would declare an object
// complete before its threaded step had run.
void PathNamePersistentManager::MarkObjectRead(Object& object, int instanceID, const TypeTree* storedTree, bool converted, IntegrationRecord* known,
                                         uint32_t knownEdits)
{
    object.OnAfterLoadThreaded();
    // Found again when the table changed meanwhile: the read may have produced records and moved this
    // one, and another thread may have taken it.
    IntegrationRecord* record = known;
    // For example, with knownEdits 7, a read that meets only known references leaves the count at
    // 7 and the pointer is used as it is; a read that produces one new record makes it 8, and the
    // id is looked up again.
    if (record == nullptr || knownEdits != m_IntegrationEdits)
    {
        auto found = m_Integration.find(instanceID);
        if (found == m_Integration.end())
            return;
        record = &found->second;
    }
    record->storedTypeTree = storedTree;
    record->convertedOnRead = converted;
    record->threadAwakeDone = true;
}

// Reads one object by instance id, producing its record if needed. The caller holds m_Mutex. Null
// means that the id has no location, the file lacks the entry, or the object could not be created.
Object* PathNamePersistentManager::ReadStoredObject(int instanceID)
{
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        auto found = m_Integration.find(instanceID);
        // A record whose read was already requested is returned as it stands, so the same object
        // is not read a second time. It may still be in the middle of its read.
        if (found != m_Integration.end() && found->second.readRequested)
            return found->second.object;
    }
    SerializedObjectLocation location;
    if (!InstanceIDToLocationUnlocked(instanceID, location))
        return nullptr;
    SerializedFile* file = SerializedFileIfObjectPresent(location.serializedFileIndex, location.localID);
    if (file == nullptr)
        return nullptr;
    // The record is marked as requested before the read starts, so a reference back to this
    // object, direct or through a cycle, finds the record and does not queue another read.
    Object* object = GetOrProduceRecord(*file, location.serializedFileIndex, location.localID, instanceID, true);
    if (object == nullptr)
        return nullptr;
    ReadInto(*file, location.serializedFileIndex, location.localID, true, *object, instanceID);
    return object;
}

// Returns the object of any record, read or not; callers that need loaded contents use
// FindIntegratedObject instead.
Object* PathNamePersistentManager::FindProducedObject(int instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    auto found = m_Integration.find(instanceID);
    return found != m_Integration.end() ? found->second.object : nullptr;
}

// Despite the name, the object found is still in the table and so not yet registered; the test is
// only that its read and threaded load step are done.
Object* PathNamePersistentManager::FindIntegratedObject(int instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    auto found = m_Integration.find(instanceID);
    return found != m_Integration.end() && found->second.threadAwakeDone ? found->second.object : nullptr;
}

// Takes the lock without a scope guard because TakeCompletedObjectLocked releases it on every
// path.
Object* PathNamePersistentManager::TakeCompletedObject(int instanceID)
{
    m_IntegrationMutex.Lock();
    return TakeCompletedObjectLocked(instanceID);
}

// Non-blocking take for stepwise integration. False means try again later, because the lock was
// busy or an upload is pending; true with a null object means there is no completed record for
// this id.
bool PathNamePersistentManager::TryTakeCompletedObject(int instanceID, Object*& object)
{
    object = nullptr;
    if (!m_IntegrationMutex.TryLock())
        return false;
    const PendingUploadHooks* hooks = GetPendingUploadHooks();
    auto found = m_Integration.find(instanceID);
    if (hooks != nullptr && found != m_Integration.end() && found->second.threadAwakeDone && hooks->isUploadPending(found->second.object))
    {
        // Its pixels are still streaming to the device: integrate it on a later step.
        m_IntegrationMutex.Unlock();
        return false;
    }
    object = TakeCompletedObjectLocked(instanceID);
    return true;
}

// Blocking counterpart of TryTakeCompletedObject: waits for a pending upload, then takes the
// object. Without hooks, or without a waitForUpload function, it takes the object at once.
Object* PathNamePersistentManager::TakeCompletedObjectOnceUploaded(int instanceID)
{
    const PendingUploadHooks* hooks = GetPendingUploadHooks();
    for (;;)
    {
        m_IntegrationMutex.Lock();
        // Looked up afresh on each pass, because the lock was dropped during the wait and another
        // thread may have taken the record.
        auto found = m_Integration.find(instanceID);
        Object* uploading = hooks != nullptr && hooks->waitForUpload != nullptr && found != m_Integration.end() &&
                                    found->second.threadAwakeDone && hooks->isUploadPending(found->second.object)
                                ? found->second.object
                                : nullptr;
        if (uploading == nullptr)
            return TakeCompletedObjectLocked(instanceID);
        // Not under the lock: the upload's read runs on other threads.
        m_IntegrationMutex.Unlock();
        hooks->waitForUpload(uploading);
    }
}

namespace
{
std::atomic<const PendingUploadHooks*> s_PendingUploadHooks{nullptr};
} // namespace

// Stores the pointer, not a copy, so the hooks must stay alive while they are set. The release
// store pairs with the acquire load in GetPendingUploadHooks, so a thread that sees the pointer
// also sees the fields filled in before it was set.
void SetPendingUploadHooks(const PendingUploadHooks* hooks) { s_PendingUploadHooks.store(hooks, std::memory_order_release); }
const PendingUploadHooks* GetPendingUploadHooks() { return s_PendingUploadHooks.load(std::memory_order_acquire); }

// Must be entered with m_IntegrationMutex held and returns with it released. Gives null, leaving
// the record alone, if the object is unknown or its threaded load step has not finished.
Object* PathNamePersistentManager::TakeCompletedObjectLocked(int instanceID)
{
    auto found = m_Integration.find(instanceID);
    if (found == m_Integration.end() || !found->second.threadAwakeDone)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = found->second.object;
    m_Integration.erase(found);
    ++m_IntegrationEdits;
    {
        // Registered before the integration lock is released, so a thread that holds that lock
        // finds the object either in the table or among the registered ones, with no gap between.
        Mutex::AutoLock creation(GetObjectCreationMutex());
        RegisterObjectWithType(object);
    }
    m_IntegrationMutex.Unlock();
    // Called with the integration lock released, since OnAfterLoad may look up or load other
    // objects and so need that lock itself.
    object->OnAfterLoad(kAfterLoadFromFile);
    return object;
}

// Lists the ids of all recorded objects in AfterLoadQueue's bucket order, so the queue integrates
// them in that order. The records stay in the table; only ids are passed on, and each is looked up
// again when its turn comes.
void PathNamePersistentManager::CollectIntegrationIDs(IntegrationQueue& queue)
{
    AfterLoadQueue ordered(MemoryLabel::TempAlloc);
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        for (const auto& entry : m_Integration)
            ordered.Add(entry.second.object);
    }
    for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
        for (const AfterLoadQueue::Item& item : ordered.GetBucket(bucket))
            queue.PushObject(item.instanceID);
}

// Moves the listed objects from the table to the queue under a single lock. Ids without a record
// are skipped, including the second of two equal ids. Registration and OnAfterLoad are not done
// here and remain for the queue's owner.
void PathNamePersistentManager::TakeObjectsForIntegration(const int32_t* instanceIDs, int count, AfterLoadQueue& queue)
{
    // Add reads each object's class and id: objects read long ago are cold, so fetch a few ahead.
    constexpr int kPrefetchDistance = 16;
    Mutex::AutoLock lock(m_IntegrationMutex);
    for (int i = 0; i < count; ++i)
    {
        // With count 20, steps 0 to 3 fetch entries 16 to 19 and later steps fetch nothing; the
        // bound keeps the index inside the list.
        if (i + kPrefetchDistance < count)
        {
            auto ahead = m_Integration.find(instanceIDs[i + kPrefetchDistance]);
            if (ahead != m_Integration.end())
                __builtin_prefetch(ahead->second.object);
        }
        auto found = m_Integration.find(instanceIDs[i]);
        if (found == m_Integration.end())
            continue;
        queue.Add(found->second.object);
        m_Integration.erase(found);
        ++m_IntegrationEdits;
    }
}

// Reads the stored data again into an object that is already live, so it bypasses the integration
// table and keeps the object's address and instance id. False means the object has no stored
// entry; it is then left unchanged.
bool PathNamePersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectLocation location;
    if (!InstanceIDToLocationUnlocked(object.GetInstanceID(), location))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
        return false;
    }
    SerializedFile* file = SerializedFileIfObjectPresent(location.serializedFileIndex, location.localID);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object.GetInstanceID());
        return false;
    }
    const int previous = m_ActiveReadFile;
    m_ActiveReadFile = location.serializedFileIndex;
    file->ReadObject(location.localID, 1, true, nullptr, nullptr, object);
    object.OnAfterLoadThreaded();
    // Cleared before OnAfterLoad, because LoadObject refuses to load while a read is marked as
    // active.
    m_ActiveReadFile = previous;
    object.OnAfterLoad(kAfterLoadFromFile);
    // References met in the data may have produced records for objects not loaded before; this
    // reads and integrates them before returning.
    FinishLoading();
    return true;
}

// Returns a fully integrated object. One that a load has already completed is taken straight from
// the table; otherwise it is read now, along with everything it leads to.
Object* PathNamePersistentManager::LoadObject(int instanceID)
{
    if (Object* completed = TakeCompletedObject(instanceID))
        return completed;
    Mutex::AutoLock lock(m_Mutex);
    // Holding m_Mutex is not enough to rule this out: the lock can be taken again by the thread
    // that is reading, so an active file here means a call from inside a read.
    if (m_ActiveReadFile != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes "
                    "may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadStoredObject(instanceID);
    // Integrates the whole table, not just this object, so records left by earlier loads are
    // finished here as well.
    if (object != nullptr)
        FinishLoading();
    return object;
}

Object* PathNamePersistentManager::FindOrLoadObject(int instanceID)
{
    if (Object* live = FindRegisteredObject(instanceID))
        return live;
    return LoadObject(instanceID);
}

// Resolves a reference from any thread without reading the object's data. The object returned may
// still be empty; one produced here is filled later by ReadRemainingObjects.
Object* PathNamePersistentManager::FindOrLoadObjectThreadSafe(int instanceID)
{
    // The references of the object this thread reads: the manager lock is this thread's already.
    if (t_ReadingManager == this)
        return FindOrProduceForRead(instanceID, true);
    // While a read runs only the reading thread gets the manager lock here. Its references mostly
    // point at records of its own load, which are not registered yet: the record table is asked
    // before the instance-id map (an object leaves the table under the integration lock).
    if (m_Mutex.TryLock())
    {
        if (m_ActiveReadFile != -1)
        {
            Object* object = FindOrProduceForRead(instanceID, true);
            m_Mutex.Unlock();
            return object;
        }
        m_Mutex.Unlock();
    }
    {
        Mutex::AutoLock creation(GetObjectCreationMutex());
        if (Object* live = FindRegisteredObject(instanceID))
            return live;
    }
    Mutex::AutoLock lock(m_Mutex);
    // With no read active nothing is produced, because no load is under way to fill the object: an
    // existing record is returned, otherwise null. Live objects were asked for just above, hence
    // askLive is false.
    return m_ActiveReadFile != -1 ? FindOrProduceForRead(instanceID, false) : FindProducedObject(instanceID);
}

// Finds an object or creates its record for a reference met during a read; the caller is within
// the manager lock. The new record has readRequested false, which is what makes
// ReadRemainingObjects pick it up.
Object* PathNamePersistentManager::FindOrProduceForRead(int instanceID, bool askLive)
{
    SerializedObjectLocation location;
    {
        IntegrationLockUnlessHeld integration(m_IntegrationMutex, t_IntegrationHeldThroughRead == this);
        auto found = m_Integration.find(instanceID);
        if (found != m_Integration.end())
            return found->second.object;
        if (askLive)
        {
            Mutex::AutoLock creation(GetObjectCreationMutex());
            if (Object* live = FindRegisteredObject(instanceID))
                return live;
        }
        if (!InstanceIDToLocationUnlocked(instanceID, location))
            return nullptr;
        // A reference into a file that is open already (mostly the one being read) is produced
        // under this same lock; opening a file waits until the lock is released.
        const size_t index = static_cast<size_t>(location.serializedFileIndex);
        if (index < m_Streams.size() && m_Streams[index].file != nullptr)
        {
            SerializedFile* file = SerializedFileIfObjectPresent(location.serializedFileIndex, location.localID);
            // ProduceRecord can be called directly because the table was searched above and the
            // lock has been held since.
            return file != nullptr ? ProduceRecord(*file, location.serializedFileIndex, location.localID, instanceID, false, nullptr)
                                   : nullptr;
        }
    }
    SerializedFile* file = SerializedFileIfObjectPresent(location.serializedFileIndex, location.localID);
    if (file == nullptr)
        return nullptr;
    // The lock was dropped while the file was opened, so the table is searched again in case the
    // record appeared meanwhile.
    return GetOrProduceRecord(*file, location.serializedFileIndex, location.localID, instanceID, false);
}

// Gives a pointer for an id without reading it: the live object if there is one, else a record's
// object, produced if necessary. Its contents come with the next ReadRemainingObjects.
Object* PathNamePersistentManager::FindOrPreallocateObject(int instanceID)
{
    {
        Mutex::AutoLock creation(GetObjectCreationMutex());
        if (Object* live = FindRegisteredObject(instanceID))
            return live;
    }
    return FindOrPreallocateUnregistered(instanceID);
}

Object* PathNamePersistentManager::FindOrPreallocateUnregistered(int instanceID)
{
    // Asked before m_Mutex is taken, so an object that already has a record is returned without
    // waiting for a running load.
    if (Object* produced = FindProducedObject(instanceID))
        return produced;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectLocation location;
    if (!InstanceIDToLocationUnlocked(instanceID, location))
        return nullptr;
    SerializedFile* file = SerializedFileIfObjectPresent(location.serializedFileIndex, location.localID);
    if (file == nullptr)
        return nullptr;
    return GetOrProduceRecord(*file, location.serializedFileIndex, location.localID, instanceID, false);
}

// Edits the list in place: ids that need no loading become 0, which the load loops skip, while
// positions stay the same so that parallel arrays still match. The two locks are taken one after
// the other, not nested.
void PathNamePersistentManager::FilterAlreadyLoaded(int32_t* instanceIDs, int count)
{
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        for (int i = 0; i < count; ++i)
        {
            if (m_Integration.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
        }
    }
    Mutex::AutoLock creation(GetObjectCreationMutex());
    ClearRegisteredInstanceIDs(instanceIDs, count);
}

void PathNamePersistentManager::LoadObjects(const int* instanceIDs, int count)
{
    LoadProgress progress;
    LoadObjects(instanceIDs, count, progress);
}

// Reads the listed objects and everything they refer to, but does not integrate them: they wait in
// the table until they are taken or IntegrateAll runs.
void PathNamePersistentManager::LoadObjects(const int* instanceIDs, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    ids.resize_uninitialized(static_cast<size_t>(count));
    // Filtering zeroes entries, so it works on a copy and leaves the caller's list unchanged.
    std::copy(instanceIDs, instanceIDs + count, ids.begin());
    FilterAlreadyLoaded(ids.data(), count);
    for (int32_t id : ids)
    {
        // Stepped before any skip, so progress reaches the full count even when objects are
        // already loaded or missing.
        progress.Step();
        if (id == 0)
            continue;
        SerializedObjectLocation location;
        if (!InstanceIDToLocationUnlocked(id, location))
            continue;
        SerializedFile* file = SerializedFileIfObjectPresent(location.serializedFileIndex, location.localID);
        if (file == nullptr)
            continue;
        Object* object = GetOrProduceRecord(*file, location.serializedFileIndex, location.localID, id, true);
        if (object == nullptr)
            continue;
        ReadInto(*file, location.serializedFileIndex, location.localID, true, *object, id);
        progress.ObjectLoaded(object);
    }
    ReadRemainingObjects();
}

// Reads the listed objects of one file, or all of them when count is -1, and fills instanceIDs
// with their ids, 0 for those already loaded. Returns true on failure, meaning the file could not
// be opened; single objects that fail are just skipped. As in LoadObjects, integration is left to
// a later step.
bool PathNamePersistentManager::LoadFileObjects(const char* path, const int64_t* localIDs, int32_t* instanceIDs, int count, int mode,
                                                LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    if (index == -1 || GetStream(index).file == nullptr)
        return true;
    SerializedFile* file = m_Streams[static_cast<size_t>(index)].file;

    dynamic_array<int64_t> collected(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> collectedIDs(MemoryLabel::TempAlloc);
    if (count == -1)
    {
        CollectLocalIDsInFile(path, collected);
        count = static_cast<int>(collected.size());
        // The caller could not know the number of objects beforehand, so the total grows here.
        progress.total += static_cast<float>(count);
        collectedIDs.resize_initialized(collected.size(), 0);
        localIDs = collected.data();
        instanceIDs = collectedIDs.data();
    }

    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        // Makes room for the whole list up front, so that producing records seldom moves the
        // table. Resizing itself can move records, hence the edit.
        m_Integration.resize(m_Integration.size() + static_cast<size_t>(count));
        ++m_IntegrationEdits;
    }
    const bool sceneFile = (mode & kLoadSceneFileMode) != 0;
    if (sceneFile)
    {
        int64_t largest = 0;
        int64_t smallest = INT64_MAX;
        for (int i = 0; i < count; ++i)
        {
            largest = std::max(largest, localIDs[i]);
            smallest = std::min(smallest, localIDs[i]);
        }
        // The whole block must stay a positive 32-bit id above every id handed out so far; a file
        // whose local ids do not fit uses the maps.
        const int64_t base = static_cast<int64_t>(m_HighestID) + 2;
        // With m_HighestID 100, base is 102; local ids up to 5 reserve 102 to 112, and m_HighestID
        // becomes 112. The limit is halved rather than largest doubled, so a huge 64-bit local id
        // cannot overflow the test.
        if (count > 0 && smallest > 0 && largest <= (static_cast<int64_t>(INT32_MAX) - base) / 2)
        {
            m_ReservedStart = static_cast<int32_t>(base);
            m_ReservedEnd = static_cast<int32_t>(base + 2 * largest);
            m_ReservedFile = index;
            m_HighestID = m_ReservedEnd;
        }
    }
    if (m_ReservedFile != index)
    {
        // Grown once for the whole list rather than step by step while it is mapped.
        m_LocationToID.resize(m_LocationToID.size() + static_cast<size_t>(count));
        m_IDToLocation.resize(m_IDToLocation.size() + static_cast<size_t>(count));
    }
    for (int i = 0; i < count; ++i)
        instanceIDs[i] = LocationToInstanceID(SerializedObjectLocation{index, localIDs[i]});
    // Ids from the reserved block are new, so none can be loaded already and the filter is
    // skipped.
    if (m_ReservedFile != index)
        FilterAlreadyLoaded(instanceIDs, count);

    {
        ListReadLock integration(m_IntegrationMutex);
        const auto readListed = [&](int i, ReadLocking locking) {
            IntegrationRecord* record = nullptr;
            Object* object = GetOrProduceRecordLocked(*file, index, localIDs[i], instanceIDs[i], true, &record);
            if (object == nullptr)
                return;
            // The edit count is read after the record was obtained, so it includes that record's
            // own insertion. If it is unchanged after the read, MarkObjectRead uses the pointer
            // without another look-up.
            ReadInto(*file, index, localIDs[i], !sceneFile, *object, instanceIDs[i], locking, record, m_IntegrationEdits);
            integration.ObjectLoaded(progress, object);
        };
        // A script behaviour makes its script instance as it is read, so a script asset of the same file
        // must be read before it, wherever it lies in the file: behaviours are read after the others,
        // in list order, from the positions noted on the first pass.
        dynamic_array<int> behaviours(MemoryLabel::TempAlloc);
        for (int i = 0; i < count; ++i)
        {
            // An id of 0 was filtered out as already loaded; it still counts as a progress step
            // but is not looked up in the file.
            const StoredEntryKind kind = instanceIDs[i] != 0 ? ClassifyStoredEntry(*file, localIDs[i]) : kNotStored;
            if (kind == kStoredBehaviour)
            {
                behaviours.push_back(i);
                continue;
            }
            progress.Step();
            if (kind == kStored)
                readListed(i, integration.NextRead());
        }
        // Unlocked while each reads: a script instance's set-up may wait on a thread that takes the lock.
        for (int i : behaviours)
        {
            progress.Step();
            readListed(i, ReadLocking::kHeldReleasedDuringRead);
        }
    }
    ReadRemainingObjects();
    // Given up only after the remaining references have been read. m_HighestID keeps its raised
    // value, so later blocks start above this one: after 112, the next base is 114.
    if (m_ReservedFile == index)
    {
        m_ReservedStart = 0;
        m_ReservedEnd = 0;
        m_ReservedFile = -1;
    }
    return false;
}

// Loads and integrates every object of a file in one call. m_Mutex is held across both steps and
// taken again inside LoadFileObjects. True means failure, but IntegrateAll runs either way and
// also integrates records left by other loads.
bool PathNamePersistentManager::LoadFileCompletely(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    LoadProgress progress;
    progress.weight = 0.0f;
    const bool failed = LoadFileObjects(path, nullptr, nullptr, -1, 0, progress);
    IntegrateAll();
    return failed;
}

// Reads records that references produced until none is left unread. Each round can add more: if A
// refers to B and B to C, the first round reads B and finds C, the second reads C, and the third
// finds nothing and returns. The caller holds m_Mutex.
void PathNamePersistentManager::ReadRemainingObjects()
{
    dynamic_array<int32_t> pending(MemoryLabel::TempAlloc);
    for (;;)
    {
        pending.clear();
        {
            Mutex::AutoLock lock(m_IntegrationMutex);
            pending.reserve(100);
            // Ids are copied out first because reading inserts records, which would invalidate an
            // iterator over the table.
            for (const auto& entry : m_Integration)
            {
                if (!entry.second.readRequested)
                    pending.push_back(entry.first);
            }
        }
        if (pending.empty())
            return;
        for (int32_t id : pending)
        {
            // An id without a stored object still leaves the table, so the loop ends.
            if (ReadStoredObject(id) == nullptr)
            {
                Mutex::AutoLock lock(m_IntegrationMutex);
                auto found = m_Integration.find(id);
                // Only stops the id from being collected again. threadAwakeDone stays false, so
                // the Take functions that check it do not return this object.
                if (found != m_Integration.end() && !found->second.readRequested)
                    found->second.readRequested = true;
            }
        }
    }
}

// Empties the table into a queue, then registers all objects before any gets OnAfterLoad, so each
// one's callback can find the others by id. Both steps run after the integration lock is released.
void PathNamePersistentManager::IntegrateAll()
{
    AfterLoadQueue queue(MemoryLabel::TempAlloc);
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        // Objects lie all over the heap and Add reads each one's class: fetch a few records ahead.
        constexpr int kPrefetchDistance = 16;
        // Runs 16 entries in front of the main loop and stops at the end of the table. It stays
        // valid because nothing is inserted or erased while the lock is held here.
        auto ahead = m_Integration.begin();
        for (int i = 0; i < kPrefetchDistance && ahead != m_Integration.end(); ++i, ++ahead)
            __builtin_prefetch(ahead->second.object);
        for (const auto& entry : m_Integration)
        {
            if (ahead != m_Integration.end())
            {
                __builtin_prefetch(ahead->second.object);
                ++ahead;
            }
            queue.Add(entry.second.object);
        }
        ResetIntegrationTable();
    }
    queue.RegisterAll();
    queue.RunAfterLoad(kAfterLoadFromFile, true);
}

// Alternates reading and integrating until the table is empty. One pass may not do, because
// OnAfterLoad callbacks can ask for further objects and so add new records. The caller holds
// m_Mutex.
void PathNamePersistentManager::FinishLoading()
{
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_IntegrationMutex);
            if (m_Integration.empty())
                return;
        }
        ReadRemainingObjects();
        IntegrateAll();
    }
}
