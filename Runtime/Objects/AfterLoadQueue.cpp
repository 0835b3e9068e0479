#include "Runtime/Objects/AfterLoadQueue.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"

namespace
{
// A class test of the bucket table: the class alone, or the class and everything derived from it.
struct BucketRule
{
    int classID;
    bool derived;
    int bucket;
};

// Tested in this order; anything else goes to bucket 7. Bucket 6 stays empty.
constexpr BucketRule kBucketRules[] = {
    {4, true, 2},     // Transform
    {114, false, 13}, // VortanBehaviour
    {1, false, 1},    // GameObject
    {95, false, 12},  // Animator
    {54, false, 9},   // Rigidbody
    {53, true, 10},   // Collider2D
    {223, false, 8},  // Canvas
    {2, true, 11},    // any other component
    {9, true, 0},     // GameManager
    {21, false, 5},   // Material
    {48, false, 4},   // Shader
    {27, true, 3},    // Texture
};
constexpr int kOtherBucket = 7;
constexpr int kScriptBucket = 13;
constexpr int kGameObjectBucket = 1;
constexpr int kTransformBucket = 2;
constexpr int kRefuseMessagesGuard = 4;

bool MatchesRule(uint32_t runtimeTypeIndex, const BucketRule& rule)
{
    const TypeRecord* ruleType = Object::TypeRecordForClassID(rule.classID);
    if (ruleType == nullptr)
        return false;
    if (rule.derived)
        return IsDerivedFromRuntimeIndex(runtimeTypeIndex, ruleType);
    return runtimeTypeIndex == static_cast<uint32_t>(ruleType->runtimeTypeIndex);
}

// Script execution order arrives with the script manager; until then every script runs at 0, so
// the order is the tie-break alone: the higher id first.
void SortScriptBucket(dynamic_array<AfterLoadQueue::Item>& bucket)
{
    std::stable_sort(bucket.begin(), bucket.end(),
                     [](const AfterLoadQueue::Item& a, const AfterLoadQueue::Item& b) { return a.instanceID > b.instanceID; });
}

// The map's hash scatters ids over megabytes and objects lie all over the heap: a loop over many
// items fetches the map bucket and the object of an item some steps ahead. The object may be gone
// by then; its pointer is only a hint for the cache.
constexpr size_t kPrefetchDistance = 16;

void PrefetchItem(const AfterLoadQueue::Item& item)
{
    if (const InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
        __builtin_prefetch(&*map->begin(InstanceIDHash()(item.instanceID) & (map->bucket_count() - 1)));
    __builtin_prefetch(item.object);
}

void SortByInstanceID(dynamic_array<AfterLoadQueue::Item>& bucket)
{
    const auto less = [](const AfterLoadQueue::Item& a, const AfterLoadQueue::Item& b) { return a.instanceID < b.instanceID; };
    // A whole-file load queues its objects in id order already.
    if (!std::is_sorted(bucket.begin(), bucket.end(), less))
        std::stable_sort(bucket.begin(), bucket.end(), less);
}
// Calls OnAfterLoad on the items from start on that are still alive.
void RunItems(const dynamic_array<AfterLoadQueue::Item>& items, size_t start, unsigned modeFlags)
{
    for (size_t i = start; i < items.size(); ++i)
    {
        if (i + kPrefetchDistance < items.size())
            PrefetchItem(items[i + kPrefetchDistance]);
        if (Object* object = InstanceIDToObject(items[i].instanceID))
            object->OnAfterLoad(modeFlags);
    }
}

// A plain transform alone in its tree reads no other queued object in its step than its own game
// object, and no later game object's step reads it: once its game object has had its step (or is
// not queued ahead of lastGameObjectID), its own step can run at once, while both are in cache.
bool CanRunBeforeLaterGameObjects(const Transform& transform, int32_t lastGameObjectID)
{
    if (transform.GetParent() != nullptr || transform.GetChildrenCount() != 0)
        return false;
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject == nullptr || gameObject->GetInstanceID() <= lastGameObjectID;
}
} // namespace

AfterLoadQueue::AfterLoadQueue(MemoryLabel label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_label(label);
}

void AfterLoadQueue::Reserve(size_t count)
{
    for (int bucket = 1; bucket < kBucketCount; ++bucket)
        m_Buckets[bucket].reserve(count);
}

int AfterLoadQueue::BucketForType(const TypeRecord* type)
{
    if (type == nullptr)
        return kOtherBucket;
    const uint32_t index = static_cast<uint32_t>(type->runtimeTypeIndex);
    for (const BucketRule& rule : kBucketRules)
    {
        if (MatchesRule(index, rule))
            return rule.bucket;
    }
    return kOtherBucket;
}

int AfterLoadQueue::CachedBucketForType(const TypeRecord* type)
{
    for (int i = 0; i < kCachedClassCount; ++i)
    {
        if (m_CachedTypes[i] == type && type != nullptr)
            return m_CachedBuckets[i];
    }
    const int bucket = BucketForType(type);
    m_CachedTypes[m_NextCachedClass] = type;
    m_CachedBuckets[m_NextCachedClass] = bucket;
    m_NextCachedClass = (m_NextCachedClass + 1) % kCachedClassCount;
    return bucket;
}

void AfterLoadQueue::Add(Object* object)
{
    if (object == nullptr)
        return;
    const TypeRecord* type = object->GetType();
    m_Buckets[CachedBucketForType(type)].push_back(Item{object, object->GetInstanceID(), type});
}

void AfterLoadQueue::RegisterAll()
{
    Mutex::AutoLock lock(GetObjectCreationMutex());
    size_t count = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        count += bucket.size();
    // Grown once, so that the buckets fetched ahead do not move on the way.
    if (InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
        map->resize(map->size() + count);
    for (const dynamic_array<Item>& bucket : m_Buckets)
    {
        const size_t size = bucket.size();
        for (size_t i = 0; i < size; ++i)
        {
            if (i + kPrefetchDistance < size)
                PrefetchItem(bucket[i + kPrefetchDistance]);
            RegisterObjectWithType(bucket[i].object);
        }
    }
}

void AfterLoadQueue::RunAfterLoad(unsigned modeFlags, bool sortByInstanceID)
{
    // Loaded roots get their hierarchies here, most of them of one entry.
    TransformHierarchyBatch hierarchies;
    size_t transformsRun = 0;
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        dynamic_array<Item>& items = m_Buckets[bucket];
        if (sortByInstanceID)
            SortByInstanceID(items);
        else if (bucket == kScriptBucket)
            SortScriptBucket(items);
        if (sortByInstanceID && bucket == kGameObjectBucket)
            transformsRun = RunGameObjectsWithLoneTransforms(modeFlags);
        else
            RunItems(items, bucket == kTransformBucket ? transformsRun : 0, modeFlags);
    }
}

// Game objects awake with message sending refused (the guard's value 4), as their components are
// not awake yet; the transforms taken along run with the guard as it was. The transforms keep their
// order: the first one that cannot run yet stops the taking, and it and the rest run in their bucket.
size_t AfterLoadQueue::RunGameObjectsWithLoneTransforms(unsigned modeFlags)
{
    dynamic_array<Item>& gameObjects = m_Buckets[kGameObjectBucket];
    dynamic_array<Item>& transforms = m_Buckets[kTransformBucket];
    SortByInstanceID(transforms);
    const TypeRecord* transformType = TypeOf<Transform>();
    size_t transformsRun = 0;
    const int previousGuard = ExchangeScriptCallGuardFlag(kRefuseMessagesGuard);
    for (size_t i = 0; i < gameObjects.size(); ++i)
    {
        if (i + kPrefetchDistance < gameObjects.size())
            PrefetchItem(gameObjects[i + kPrefetchDistance]);
        if (transformsRun + kPrefetchDistance < transforms.size())
            PrefetchItem(transforms[transformsRun + kPrefetchDistance]);
        if (Object* object = InstanceIDToObject(gameObjects[i].instanceID))
            object->OnAfterLoad(modeFlags);
        for (; transformsRun < transforms.size(); ++transformsRun)
        {
            const Item& item = transforms[transformsRun];
            if (item.type != transformType)
                break;
            Object* object = InstanceIDToObject(item.instanceID);
            if (object == nullptr)
                continue;
            Transform& transform = static_cast<Transform&>(*object);
            if (!CanRunBeforeLaterGameObjects(transform, gameObjects[i].instanceID))
                break;
            ExchangeScriptCallGuardFlag(previousGuard);
            transform.OnAfterLoad(modeFlags);
            ExchangeScriptCallGuardFlag(kRefuseMessagesGuard);
        }
    }
    ExchangeScriptCallGuardFlag(previousGuard);
    return transformsRun;
}
