#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

class Object;
struct TypeRecord;

// Objects whose after-load step (Object::OnAfterLoad) is still to run, sorted into 14 buckets by
// class so that each class can rely on the ones it depends on: managers, then game objects and
// transforms, textures, shaders and materials, other components, and script components last.
//
// Items are kept by instance id and looked up again when their step runs, so an object destroyed
// after it was added is skipped. Main thread; the buckets live under the label given at
// construction and are freed with the queue.
class AfterLoadQueue
{
public:
    static constexpr int kBucketCount = 14;

    struct Item
    {
        Object* object;
        int32_t instanceID;
        const TypeRecord* type;
    };

    explicit AfterLoadQueue(MemoryLabel label);
    AfterLoadQueue(const AfterLoadQueue&) = delete;
    AfterLoadQueue& operator=(const AfterLoadQueue&) = delete;

    // Room for count items in every bucket but the managers'.
    void Reserve(size_t count);
    // Files the object under its class's bucket; null is ignored.
    void Add(Object* object);
    // Under the object-creation lock, enters every queued object in the instance-id map (with its
    // runtime type index): objects produced by a load become visible together.
    void RegisterAll();
    // Bucket by bucket, calls OnAfterLoad(modeFlags) on every item still alive. sortByInstanceID
    // orders each bucket by ascending id first; otherwise items run in the order they were added,
    // except the script bucket, which runs by execution order (higher id first on a tie). Sorted, a
    // plain transform alone in its tree runs right after its game object instead of after the whole
    // game-object bucket: no other step reads it or is read by it, and the order within each bucket
    // stays.
    void RunAfterLoad(unsigned modeFlags, bool sortByInstanceID);

    // Frees every bucket.
    void Clear()
    {
        for (dynamic_array<Item>& bucket : m_Buckets)
            bucket.clear_dealloc();
    }

    // The bucket a class's objects go to.
    static int BucketForType(const TypeRecord* type);
    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

private:
    // The bucket of a class, from the classes met last: a load adds thousands of objects of a few
    // classes, and the table's tests look up one type record each.
    int CachedBucketForType(const TypeRecord* type);

    // The game-object bucket in id order, each followed by the transforms of the transform bucket
    // whose step may run then (see the source); returns how many of that bucket have run.
    size_t RunGameObjectsWithLoneTransforms(unsigned modeFlags);

    static constexpr int kCachedClassCount = 4;
    dynamic_array<Item> m_Buckets[kBucketCount];
    const TypeRecord* m_CachedTypes[kCachedClassCount] = {};
    int m_CachedBuckets[kCachedClassCount] = {};
    int m_NextCachedClass = 0;
};
