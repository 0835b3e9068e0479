#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/DenseHashAllocator.h"
#include "Runtime/Foundation/Hash/IntegerHash.h"

class Object;

// Instance ids: 0 is no object; negative ids are made at run time (-12, -14, ...); positive ids
// belong to objects of serialized files and are handed out by the persistence layer.

// The 32-bit integer mixing hash of the id map.
struct InstanceIDHash
{
    size_t operator()(int32_t id) const { return JenkinsIntegerHash(static_cast<uint32_t>(id)); }
};

// Every registered object by id. Insertion keeps an object already present under the id; erasure
// marks the bucket deleted; the table grows past half full and shrinks at the next insertion once
// fewer than a fifth of its buckets are live.
using InstanceIDToObjectMap = google::dense_hash_map<int32_t, Object*, InstanceIDHash, std::equal_to<int32_t>,
                                                     DenseHashAllocator<std::pair<const int32_t, Object*>>>;

constexpr int32_t kInstanceIDMapEmptyKey = -1;
constexpr int32_t kInstanceIDMapDeletedKey = -2;
constexpr size_t kInstanceIDMapInitialBuckets = 131072;

// The process map: created by the object model's init callback, destroyed by its cleanup; null
// outside. Insertions and erasures happen under the object-creation lock; the main thread reads it
// without the lock (see ObjectLifetime.h).
InstanceIDToObjectMap* GetInstanceIDToObjectMap();
void CreateInstanceIDToObjectMap();
void DestroyInstanceIDToObjectMap();

// counter - 2, stored and returned (-12 first). No lock: callers that race with other threads hold
// the object-creation lock.
int32_t NextRuntimeInstanceID();

// The object registered under id, or null; no lock, no loading.
Object* FindRegisteredObject(int32_t instanceID);
// Whether the object is the one registered under its id, under the object-creation lock: one the
// persistence layer has made but not handed over yet (maybe still being read) is not.
bool IsRegisteredObject(const Object& object);
// Where lookups begin in the table as it is now: its bucket array and the mask of its (power of two)
// bucket count. Loops that unregister many objects fetch the buckets ahead with it; the addresses
// go stale when the table resizes, which only makes the fetches useless.
struct InstanceIDMapBuckets
{
    const InstanceIDToObjectMap::value_type* table = nullptr;
    size_t mask = 0;

    // The bucket of the id's entry, or where probing for it starts; null without a map.
    const void* Home(int32_t instanceID) const
    {
        return table != nullptr ? table + (InstanceIDHash()(instanceID) & mask) : nullptr;
    }
};
InstanceIDMapBuckets GetInstanceIDMapBuckets();

// Counts the entries that ever left the map. While it stays the same, every object found by id is
// still what the lookup would find: walks that must survive their callbacks destroying objects keep
// pointers with the count they were found at and look up again only when it has moved.
// Inline: walks read it once per object they fire at.
inline uint64_t GetInstanceIDMapRemovals();
void CountInstanceIDMapRemoval(); // with every erasure, by the thread that erases

// Stores the object's runtime type index and inserts it under its current id; the caller holds the
// object-creation lock.
void RegisterObjectWithType(Object* object);
// Inserts under the lock; the object's id and type index are already set.
void RegisterObjectLocked(Object* object);
// Sets to 0 every id of the array that is registered. count <= 0 does nothing.
void ClearRegisteredInstanceIDs(int32_t* ids, int count);

// Resolution of an id as object references do it: 0 -> null; a registered object; else, for a
// positive id, the persistence layer's find-or-load (null when it cannot). Main thread.
Object* InstanceIDToObject(int32_t instanceID);
// Whether a registered object or a loadable file object has the id.
bool IsObjectAvailable(int32_t instanceID);
// threadSafe false: InstanceIDToObject. true: the map under the object-creation lock, then an object
// the loading thread has not handed over yet; never loads.
Object* InstanceIDToObjectThreadSafe(int32_t instanceID, bool threadSafe);
// null for ids <= 0 and while no persistence layer runs; else its find-or-load.
Object* FindOrLoadPersistentObject(int32_t instanceID);

extern std::atomic<uint64_t> g_InstanceIDMapRemovals; // see GetInstanceIDMapRemovals

inline uint64_t GetInstanceIDMapRemovals()
{
    return g_InstanceIDMapRemovals.load(std::memory_order_relaxed);
}
