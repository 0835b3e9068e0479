#include "Runtime/Objects/BatchDeletion.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/HierarchyPrefetch.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PersistentManager.h"

namespace
{
constexpr uint32_t kRingSize = 0x100000;
// How far ahead the unregistering fetches the id map's buckets: each lookup misses the caches in a
// large map, and one object's unregistering is too short to hide it. The line after the home bucket
// holds the first probes after a collision.
constexpr int kPrefetchBucketsAhead = 8;
// The bucket's address needs the object's id: the object itself is fetched this far ahead, so that
// working out the bucket does not wait on it.
constexpr int kPrefetchObjectsAhead = 2 * kPrefetchBucketsAhead;

[[gnu::always_inline]] inline void PrefetchMapEntry(const InstanceIDMapBuckets& buckets, const Object* object)
{
    if (object == nullptr || buckets.table == nullptr)
        return;
    const char* bucket = static_cast<const char*>(buckets.Home(object->GetInstanceID()));
    PrefetchBytes(bucket, bucket + 2 * kPrefetchLineBytes);
}

// The object's id and event list, which its unregistering reads first, and the fields its clean-up
// reads further in (a transform's parent lies in its third line); four lines hold a game object or a
// transform wherever its slot starts.
constexpr size_t kPrefetchObjectBytes = 4 * kPrefetchLineBytes;
[[gnu::always_inline]] inline void PrefetchObject(const Object* object)
{
    if (object == nullptr)
        return;
    const char* start = reinterpret_cast<const char*>(object);
    PrefetchBytes(start, start + kPrefetchObjectBytes);
}

struct BatchDeleteThread
{
    Thread thread;
    ProducerConsumerBuffer ring;
};

BatchDeleteThread* g_Worker = nullptr;

void DestructAndFree(Object* object)
{
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    MemFree(object, label);
}

void* BatchDeleteMain(void*)
{
    ProducerConsumerBuffer& ring = g_Worker->ring;
    for (;;)
    {
        const uint32_t count = *static_cast<const uint32_t*>(ring.ReserveRead(sizeof(uint32_t), sizeof(uint32_t)));
        if (count == 0)
        {
            ring.PublishReads();
            return nullptr;
        }
        Object* const* objects = static_cast<Object* const*>(ring.ReserveRead(count * sizeof(Object*), sizeof(Object*)));
        for (uint32_t i = 0; i < count; ++i)
        {
            if (objects[i] != nullptr)
                DestructAndFree(objects[i]);
        }
        ring.PublishReads();
    }
}

// Without the worker (before start-up, after shutdown) objects are freed at once, in place.
void FreeWithoutWorker(DeletionBatch& batch)
{
    for (int i = 0; i < batch.count; ++i)
    {
        if (batch.objects[i] != nullptr)
            DestructAndFree(batch.objects[i]);
    }
    MemFree(batch.objects, MemoryLabel::GarbageCollector);
}
} // namespace

void StartBatchDeleteThread()
{
    if (g_Worker != nullptr)
        return;
    g_Worker = TAVIX_NEW(BatchDeleteThread, MemoryLabel::GarbageCollector);
    g_Worker->ring.Create(ProducerConsumerBuffer::kModeRing, kRingSize);
    g_Worker->thread.SetName("BatchDeleteObjects");
    g_Worker->thread.SetPriority(kBelowNormalPriority);
    g_Worker->thread.Run(BatchDeleteMain, nullptr);
}

void StopBatchDeleteThread()
{
    if (g_Worker == nullptr)
        return;
    ProducerConsumerBuffer& ring = g_Worker->ring;
    *static_cast<uint32_t*>(ring.ReserveWrite(sizeof(uint32_t), sizeof(uint32_t))) = 0;
    ring.PublishWrites();
    g_Worker->thread.Join(true);
    TAVIX_DELETE(g_Worker, MemoryLabel::GarbageCollector);
    g_Worker = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return g_Worker != nullptr;
}

void BeginDeletionBatch(DeletionBatch& batch, int count)
{
    const int capacity = std::clamp(count, 0, DeletionBatch::kMaxObjects);
    batch.capacity = capacity;
    batch.count = 0;
    batch.objects = nullptr;
    // Nothing is reserved for an empty batch: a zero count is the worker's stop message.
    if (capacity == 0)
        return;
    if (g_Worker == nullptr)
    {
        batch.objects = static_cast<Object**>(TAVIX_MALLOC(MemoryLabel::GarbageCollector, sizeof(Object*) * capacity));
        return;
    }
    ProducerConsumerBuffer& ring = g_Worker->ring;
    *static_cast<uint32_t*>(ring.ReserveWrite(sizeof(uint32_t), sizeof(uint32_t))) = static_cast<uint32_t>(capacity);
    batch.objects = static_cast<Object**>(ring.ReserveWrite(sizeof(Object*) * capacity, sizeof(Object*)));
}

void AddToDeletionBatch(Object* object, DeletionBatch& batch)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        if (PersistentManager* persistence = GetPersistentManagerPtr())
            persistence->MakeObjectUnpersistent(object->GetInstanceID(), PersistentManager::kObjectDestroyed);
    }
    if (batch.count >= batch.capacity)
    {
        CommitDeletionBatch(batch);
        BeginDeletionBatch(batch, DeletionBatch::kMaxObjects);
    }
    batch.objects[batch.count++] = object;
}

void CommitDeletionBatch(DeletionBatch& batch)
{
    if (batch.objects == nullptr)
        return;
    LockObjectCreation();
    const InstanceIDMapBuckets buckets = GetInstanceIDMapBuckets();
    for (int i = kPrefetchBucketsAhead; i < std::min(batch.count, kPrefetchObjectsAhead); ++i)
        PrefetchObject(batch.objects[i]);
    for (int i = 0; i < std::min(batch.count, kPrefetchBucketsAhead); ++i)
        PrefetchMapEntry(buckets, batch.objects[i]);
    for (int i = 0; i < batch.count; ++i)
    {
        if (i + kPrefetchObjectsAhead < batch.count)
            PrefetchObject(batch.objects[i + kPrefetchObjectsAhead]);
        if (i + kPrefetchBucketsAhead < batch.count)
            PrefetchMapEntry(buckets, batch.objects[i + kPrefetchBucketsAhead]);
        if (batch.objects[i] != nullptr)
            Object::FireDestroyEventsAndUnregister(batch.objects[i]);
    }
    for (int i = batch.count; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    UnlockObjectCreation();

    if (g_Worker == nullptr)
        FreeWithoutWorker(batch);
    else
        g_Worker->ring.PublishWrites();
    batch.objects = nullptr;
    batch.capacity = 0;
    batch.count = 0;
}

void DeleteObjectsByInstanceIDs(const int32_t* instanceIDs, int count)
{
    int done = 0;
    while (done < count)
    {
        DeletionBatch batch;
        BeginDeletionBatch(batch, count - done);
        LockObjectCreation();
        for (int i = 0; i < batch.capacity; ++i)
            batch.objects[i] = FindRegisteredObject(instanceIDs[done + i]);
        UnlockObjectCreation();
        batch.count = batch.capacity;
        done += batch.capacity;
        CommitDeletionBatch(batch);
    }
}
