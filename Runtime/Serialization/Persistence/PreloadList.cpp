/*
 * Turns a list of instance ids into the order they are loaded in. When dependencies are given,
 * CollectReachable first replaces the ids with what can be reached through the stores, using
 * AppendFromOwner to find the store that holds an id and IsLive to stop at objects already in
 * memory. ExpandPreloadList then looks up type and file location in the persistent manager, sorts
 * by them and writes the result back into the caller's array.
 */
#include "Runtime/Serialization/Persistence/PreloadList.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"

namespace
{

PreloadSourceLookup g_PreloadSourceLookup = nullptr;

bool IsLive(int32_t instanceID)
{
    LockObjectCreation();
    const bool live = FindRegisteredObject(instanceID) != nullptr;
    UnlockObjectCreation();
    return live;
}

// Who appends the id's preload range: the current store first, then its dependencies by name.
const PreloadEntrySource* AppendFromOwner(const PreloadEntrySource* source, const std::vector<core::string>& dependencies, int32_t id,
                                          dynamic_array<int32_t>& entries)
{
    // A store that holds the id ends the search even when it appended nothing, so true does not
    // imply a longer array.
    if (source != nullptr && source->AppendPreloadEntries(id, entries))
        return source;
    if (g_PreloadSourceLookup == nullptr)
        return nullptr;
    for (const core::string& name : dependencies)
    {
        const PreloadEntrySource* owner = g_PreloadSourceLookup(name);
        if (owner != nullptr && owner->AppendPreloadEntries(id, entries))
            return owner;
    }
    return nullptr;
}

// One list being walked, with the store and names its ids are resolved against. Both pointers are
// borrowed and must outlive the walk.
struct VisitFrame
{
    const PreloadEntrySource* source;
    const std::vector<core::string>* dependencies;
    dynamic_array<int32_t> ids;
    size_t next;
};

void CollectReachable(const PreloadEntrySource* source, const std::vector<core::string>& dependencies, dynamic_array<int32_t>& ids)
{
    std::unordered_set<int32_t> seen;
    dynamic_array<int32_t> visited(MemoryLabel::TempAlloc);
    std::vector<VisitFrame> stack;
    dynamic_array<int32_t> first(MemoryLabel::TempAlloc);
    first.resize_uninitialized(ids.size());
    std::copy(ids.begin(), ids.end(), first.begin());
    stack.push_back(VisitFrame{source, &dependencies, std::move(first), 0});
    while (!stack.empty())
    {
        VisitFrame& frame = stack.back();
        if (frame.next == frame.ids.size())
        {
            stack.pop_back();
            continue;
        }
        // The index advances before a nested list is pushed, so the walk resumes at the next id.
        // With ids {5, 7} where 5 needs {9}, visited becomes 5, 9, 7.
        const int32_t id = frame.ids[frame.next++];
        // Marking an id before following it also ends cycles: if 5 needs 9 and 9 needs 5, the
        // second 5 is skipped.
        if (!seen.insert(id).second)
            continue;
        visited.push_back(id);
        if (IsLive(id))
            continue;
        dynamic_array<int32_t> range(MemoryLabel::TempAlloc);
        const PreloadEntrySource* owner = AppendFromOwner(frame.source, *frame.dependencies, id, range);
        if (owner != nullptr && !range.empty())
            stack.push_back(VisitFrame{owner, &owner->GetPreloadDependencies(), std::move(range), 0}); // frame is stale from here
    }
    // The caller's array keeps its label.
    ids.resize_uninitialized(visited.size());
    std::copy(visited.begin(), visited.end(), ids.begin());
}

struct PreloadItem
{
    int32_t scriptFirst;
    int32_t fileIndex;
    int64_t localID;
    int32_t instanceID;
};
} // namespace

void SetPreloadSourceLookup(PreloadSourceLookup lookup)
{
    g_PreloadSourceLookup = lookup;
}

PreloadSourceLookup GetPreloadSourceLookup()
{
    return g_PreloadSourceLookup;
}

void ExpandPreloadList(const PreloadEntrySource* source, const std::vector<core::string>& dependencies, dynamic_array<int32_t>& ids)
{
    if (!dependencies.empty())
        CollectReachable(source, dependencies, ids);
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (manager == nullptr)
        return;
    const TypeRecord* scriptType = Object::TypeRecordForClassID(ClassID::kVortanScript);
    std::vector<PreloadItem> items;
    items.reserve(ids.size());
    for (int32_t id : ids)
    {
        SerializedObjectLocation location;
        // An id without a location is kept as file 0, object 0, so items stays as long as ids for
        // the write-back.
        if (!manager->InstanceIDToLocation(id, location))
            location = SerializedObjectLocation{0, 0};
        const TypeRecord* type = manager->TypeRecordForInstanceID(id);
        // The key -1 puts a script from file 3 ahead of another object from file 1. The null test
        // keeps an unknown type from matching a null scriptType.
        items.push_back(PreloadItem{type != nullptr && type == scriptType ? -1 : 0, location.serializedFileIndex, location.localID, id});
    }
    std::sort(items.begin(), items.end(), [](const PreloadItem& a, const PreloadItem& b) {
        if (a.scriptFirst != b.scriptFirst)
            return a.scriptFirst < b.scriptFirst;
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localID < b.localID;
    });
    for (size_t i = 0; i < items.size(); ++i)
        ids[i] = items[i].instanceID;
}
