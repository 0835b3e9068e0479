/*
 * Keeps the process-wide table from instance id to live object and answers lookups through it.
 * Registration inserts an object under its id, drawing a fresh negative one from a counter for
 * run-time objects. Resolution tries the table first and turns to the persistence layer for
 * positive ids it does not find. The table must be created before anything can be registered;
 * without it, registration inserts nothing and lookups in it find nothing. Most functions here
 * take no lock, so callers must know which ones do.
 */
#include "Runtime/Objects/InstanceIDMap.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PersistentManager.h"

namespace
{
InstanceIDToObjectMap* g_InstanceIDMap = nullptr;
// Starting at -10 and stepping by 2 gives -12, -14 and so on, which stays clear of the table's
// reserved keys -1 and -2.
int32_t g_RuntimeInstanceIDCounter = -10;

// Room for 131072 buckets: the library sizes a new table to stay below half full.
constexpr size_t kInstanceIDMapExpectedItems = kInstanceIDMapInitialBuckets / 2 - 1;

template <class Visit>
void ForEachRegisteredObjectOfType(const TypeRecord* type, Visit&& visit)
{
    if (type == nullptr || g_InstanceIDMap == nullptr)
        return;
    // Walks the live table, so visit must not insert or erase: either can invalidate the iterator.
    for (const auto& entry : *g_InstanceIDMap)
    {
        if (entry.second != nullptr && entry.second->IsDerivedFrom(type))
            visit(entry.second);
    }
}
} // namespace

InstanceIDToObjectMap* GetInstanceIDToObjectMap()
{
    return g_InstanceIDMap;
}

void CreateInstanceIDToObjectMap()
{
    if (g_InstanceIDMap != nullptr)
        return;
    g_InstanceIDMap = TAVIX_NEW(InstanceIDToObjectMap, MemoryLabel::BaseObject, kInstanceIDMapExpectedItems,
                                InstanceIDHash(), std::equal_to<int32_t>(),
                                InstanceIDToObjectMap::allocator_type(MemoryLabel::STL));
    if (g_InstanceIDMap == nullptr)
        return;
    // dense_hash_map needs its empty key before the first insert or find, and its deleted key
    // before the first erase. Neither value can then serve as an id.
    g_InstanceIDMap->set_empty_key(kInstanceIDMapEmptyKey);
    g_InstanceIDMap->set_deleted_key(kInstanceIDMapDeletedKey);
}

InstanceIDMapBuckets GetInstanceIDMapBuckets()
{
    if (g_InstanceIDMap == nullptr)
        return {};
    // The table is one array of buckets: bucket 0 is its start.
    return {&*g_InstanceIDMap->begin(0), g_InstanceIDMap->bucket_count() - 1};
}

std::atomic<uint64_t> g_InstanceIDMapRemovals{0};

void CountInstanceIDMapRemoval()
{
    // Erasures from the map are serialised (the map itself needs it), so the count's one writer at a
    // time needs no locked add: a locked add per destroyed object stalls a large destroy's removals.
    g_InstanceIDMapRemovals.store(g_InstanceIDMapRemovals.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void DestroyInstanceIDToObjectMap()
{
    // Emptying the table counts as one removal, however many entries it held, so walks comparing
    // counts look their pointers up again.
    CountInstanceIDMapRemoval();
    TAVIX_DELETE(g_InstanceIDMap, MemoryLabel::BaseObject);
    g_InstanceIDMap = nullptr;
}

int32_t NextRuntimeInstanceID()
{
    g_RuntimeInstanceIDCounter -= 2;
    return g_RuntimeInstanceIDCounter;
}

Object* FindRegisteredObject(int32_t instanceID)
{
    // The table must not be searched for its own reserved keys. Id 0 passes this test and simply
    // misses, since registration refuses it.
    if (g_InstanceIDMap == nullptr || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return nullptr;
    const InstanceIDToObjectMap::const_iterator found = g_InstanceIDMap->find(instanceID);
    return found != g_InstanceIDMap->end() ? found->second : nullptr;
}

bool IsRegisteredObject(const Object& object)
{
    Mutex::AutoLock lock(GetObjectCreationMutex());
    // Compares addresses because a different object may already hold the id; insertion would have
    // left that one in place.
    return FindRegisteredObject(object.GetInstanceID()) == &object;
}

void RegisterObjectWithType(Object* object)
{
    // Comes before the id test, so an object whose id is refused still gets its type index.
    object->StoreRuntimeTypeIndexOfType();
    const int32_t id = object->GetInstanceID();
    if (g_InstanceIDMap == nullptr || id == 0 || id == kInstanceIDMapEmptyKey || id == kInstanceIDMapDeletedKey)
        return; // such ids can never be registered
    g_InstanceIDMap->insert(InstanceIDToObjectMap::value_type(id, object));
}

void RegisterObjectLocked(Object* object)
{
    const int32_t id = object->GetInstanceID();
    Mutex::AutoLock lock(GetObjectCreationMutex());
    if (g_InstanceIDMap == nullptr || id == 0 || id == kInstanceIDMapEmptyKey || id == kInstanceIDMapDeletedKey)
        return;
    g_InstanceIDMap->insert(InstanceIDToObjectMap::value_type(id, object));
}

void Object::AssignRuntimeInstanceID(Object* object)
{
    // One lock spans drawing the id and inserting under it, as neither callee locks for itself.
    Mutex::AutoLock lock(GetObjectCreationMutex());
    object->SetInstanceID(NextRuntimeInstanceID());
    RegisterObjectWithType(object);
}

void ClearRegisteredInstanceIDs(int32_t* ids, int count)
{
    // The hash scatters ids over the whole table, so each lookup of a large list would wait for
    // memory: the bucket where the search for a later id starts is fetched while this one is checked.
    constexpr int kPrefetchDistance = 16;
    const InstanceIDMapBuckets buckets = GetInstanceIDMapBuckets();
    for (int i = 0; i < count; ++i)
    {
        // With 20 ids, steps 0 to 3 fetch ahead for ids 16 to 19, and the remaining steps fetch
        // nothing.
        if (buckets.table != nullptr && i + kPrefetchDistance < count)
            __builtin_prefetch(buckets.Home(ids[i + kPrefetchDistance]));
        if (FindRegisteredObject(ids[i]) != nullptr)
            ids[i] = 0;
    }
}

Object* FindOrLoadPersistentObject(int32_t instanceID)
{
    PersistentManager* persistence = GetPersistentManagerPtr();
    if (instanceID <= 0 || persistence == nullptr)
        return nullptr;
    return persistence->FindOrLoadObject(instanceID);
}

Object* InstanceIDToObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // An unregistered run-time id such as -12 ends as null, because loading refuses ids that are
    // not positive.
    Object* object = FindRegisteredObject(instanceID);
    return object != nullptr ? object : FindOrLoadPersistentObject(instanceID);
}

bool IsObjectAvailable(int32_t instanceID)
{
    if (FindRegisteredObject(instanceID) != nullptr)
        return true;
    // Asks whether the file has the object without loading it here; id 0 gives false.
    PersistentManager* persistence = GetPersistentManagerPtr();
    return instanceID > 0 && persistence != nullptr && persistence->IsObjectAvailableInFile(instanceID);
}

Object* InstanceIDToObjectThreadSafe(int32_t instanceID, bool threadSafe)
{
    if (!threadSafe)
        return InstanceIDToObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    {
        // The inner scope releases the lock before the persistence layer is asked.
        Mutex::AutoLock lock(GetObjectCreationMutex());
        if (Object* object = FindRegisteredObject(instanceID))
            return object;
    }
    PersistentManager* persistence = GetPersistentManagerPtr();
    return instanceID > 0 && persistence != nullptr ? persistence->FindLoadedNotIntegrated(instanceID) : nullptr;
}

void Object::FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& result, bool sorted)
{
    // Results are appended: with 3 objects already in the array, sorting starts at index 3 and
    // leaves those untouched.
    const size_t first = result.size();
    ForEachRegisteredObjectOfType(type, [&result](Object* object) { result.push_back(object); });
    if (sorted)
    {
        // Ascending ids put run-time objects before file objects, the later-numbered first: -14,
        // -12, 5. Unsorted results come in table order.
        std::sort(result.begin() + first, result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
}

void Object::FindInstanceIDsOfType(const TypeRecord* type, dynamic_array<int32_t>& result, bool sorted)
{
    const size_t first = result.size();
    ForEachRegisteredObjectOfType(type, [&result](Object* object) { result.push_back(object->GetInstanceID()); });
    if (sorted)
        std::sort(result.begin() + first, result.end());
}
