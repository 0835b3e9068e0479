/*
 * Maps resource paths to objects and keeps, for objects with recorded dependencies, the list of
 * what to load with them. Added or transferred records are sorted by instance ID and flattened
 * into an edge table, which dependency walks then follow by index instead of searching at each
 * step. Adding a record only marks that table stale; the next walk or transfer rebuilds it before
 * relying on it. Preloading walks the same graph twice, scripts first, and hands the work to a
 * loader that callers can replace.
 */
#include "Runtime/Player/ResourceManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Vortan/VortanScript.h"

TAVIX_IMPLEMENT_OBJECT(ResourceManager, 147)

namespace
{
// One stored "pair" of "m_Container": the path and its object.
struct ContainerEntry
{
    core::string first;
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        // The path can have any length, so the stream is realigned before the reference that
        // follows it.
        TransferAlign(transfer);
        transfer.Transfer(second, "second");
    }
};

// Must order records exactly as the comparison in FindRecord does, or its binary search would miss
// entries.
bool RecordLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}
} // namespace

template <class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

// A live object answers with its own type; otherwise the persistent manager's type record for the
// ID is used. Returns null when the object is not live and the manager is not a
// PathNamePersistentManager.
const TypeRecord* ResourceDependencyLoader::StoredTypeOf(int32_t instanceID)
{
    if (Object* live = FindRegisteredObject(instanceID))
        return live->GetType();
    if (auto* persistent = dynamic_cast<PathNamePersistentManager*>(GetPersistentManagerPtr()))
        return persistent->TypeRecordForInstanceID(instanceID);
    return nullptr;
}

// The returned pointer is dropped because the call is made only for its effect of bringing the
// object in.
void ResourceDependencyLoader::Load(int32_t instanceID)
{
    (void)InstanceIDToObject(instanceID);
}

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_DependentAssets(Records::allocator_type(MemoryLabel::Resource)),
      m_Container(Container::allocator_type(MemoryLabel::Resource))
{
}

// Lowers the ASCII letters of a copy of the path before searching. AddResource stores its key
// unchanged, so keys should already be lower case when they are added.
ResourceManager::Range ResourceManager::GetEntriesForPath(const core::string& path) const
{
    core::string key(path);
    for (char& c : key)
        c = ToLowerAscii(c);
    return m_Container.equal_range(key);
}

void ResourceManager::AddResource(const core::string& key, PPtr<Object> object)
{
    m_Container.emplace(key, object);
}

void ResourceManager::AddDependencies(PPtr<Object> object, const dynamic_array<PPtr<Object>>& dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = object;
    record.m_Dependencies.assign(dependencies.begin(), dependencies.end());
    m_DependentAssets.push_back(std::move(record));
    m_DependencyIndexDirty = true; // rebuilt once, by the next walk
}

// The sort has to come first: the offsets, the edges and FindRecord all use positions in the
// sorted array. It is stable, so records with the same object keep their order and lookups find
// the earliest.
void ResourceManager::RebuildDependencyIndex()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), RecordLess);
    const size_t recordCount = m_DependentAssets.size();
    // One extra slot closes the last range, so record i owns the edges from m_EdgeStart[i] up to,
    // but not including, m_EdgeStart[i + 1]. Records with 2, 0 and 3 dependencies give 0, 2, 2, 5,
    // and the second one's range is empty.
    m_EdgeStart.resize_uninitialized(recordCount + 1);
    size_t edges = 0;
    for (size_t i = 0; i < recordCount; ++i)
    {
        m_EdgeStart[i] = static_cast<uint32_t>(edges);
        edges += m_DependentAssets[i].m_Dependencies.size();
    }
    m_EdgeStart[recordCount] = static_cast<uint32_t>(edges);
    m_Edges.resize_uninitialized(edges);
    size_t edge = 0;
    for (const ResourceManager_Dependency& record : m_DependentAssets)
    {
        for (const PPtr<Object>& dependency : record.m_Dependencies)
        {
            const int32_t id = dependency.GetInstanceID();
            // The target's record index is resolved here once; -1 marks a dependency that has no
            // record of its own.
            m_Edges[edge++] = DependencyEdge{id, FindRecord(id)};
        }
    }
    ++m_IndexGeneration;
    m_DependencyIndexDirty = false;
}

// Valid only while the records are sorted, so not between AddDependencies and the next rebuild.
// With IDs 10, 20 and 30, looking up 20 returns 1, while 25 stops at the record for 30 and returns
// -1.
int32_t ResourceManager::FindRecord(int32_t instanceID) const
{
    const auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                                        [](const ResourceManager_Dependency& record, int32_t id) {
                                            return record.m_Object.GetInstanceID() < id;
                                        });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return -1;
    return static_cast<int32_t>(found - m_DependentAssets.begin());
}

namespace
{
// The player's loader, final so that the walk calls it directly.
class PersistentDependencyLoader final : public ResourceDependencyLoader
{
};
} // namespace

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    PersistentDependencyLoader loader;
    VisitDependenciesWith(instanceID, true, loader);
    VisitDependenciesWith(instanceID, false, loader);
}

void ResourceManager::PreloadDependencies(int32_t instanceID, ResourceDependencyLoader& loader)
{
    VisitDependencies(instanceID, true, loader);
    VisitDependencies(instanceID, false, loader);
}

void ResourceManager::VisitDependencies(int32_t instanceID, bool scriptsOnly, ResourceDependencyLoader& loader)
{
    VisitDependenciesWith(instanceID, scriptsOnly, loader);
}

const TypeRecord* ResourceManager::ScriptAssetType()
{
    return TypeOf<VortanScript>();
}

// Prepares the walk state for one traversal and returns false, leaving that state untouched, when
// the object has no record.
bool ResourceManager::BeginWalk(int32_t instanceID, WalkState& walk)
{
    if (m_DependencyIndexDirty)
        RebuildDependencyIndex();
    const int32_t root = FindRecord(instanceID);
    if (root < 0)
        return false;
    // A new stamp is an empty visited set; the marks are cleared only when the stamp wraps or the
    // table changed size.
    if (walk.visited.size() != m_DependentAssets.size())
    {
        walk.visited.clear();
        walk.visited.resize_initialized(m_DependentAssets.size(), 0);
        walk.stamp = 0;
    }
    // Zero is reserved for "not visited", so a stamp that wraps to it restarts at 1 over cleared
    // marks; old marks could otherwise pass for current ones.
    if (++walk.stamp == 0)
    {
        std::fill(walk.visited.begin(), walk.visited.end(), uint8_t{0});
        walk.stamp = 1;
    }
    // The root counts as visited from the start, so a dependency cycle leading back to it can be
    // recognised.
    walk.visited[static_cast<size_t>(root)] = walk.stamp;
    walk.stack.clear();
    walk.stack.push_back(WalkFrame{m_EdgeStart[static_cast<size_t>(root)], m_EdgeStart[static_cast<size_t>(root) + 1]});
    return true;
}

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (m_DependencyIndexDirty)
        RebuildDependencyIndex(); // records added since the last walk are written in order
    // Remapping touches only object references, so the paths are skipped. The edges hold copies of
    // the instance IDs, which is a further reason to rebuild after IDs are written back.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        for (auto& entry : m_Container)
            transfer.Transfer(entry.second, "second");
        for (ResourceManager_Dependency& record : m_DependentAssets)
            record.Transfer(transfer);
        // Remapped ids may change the order the lookups rely on.
        if (transfer.IsWritingBack())
            RebuildDependencyIndex();
    }
    else
    {
        TransferMapAsPairs<ContainerEntry>(transfer, m_Container, "m_Container");
        TransferRecordArray(transfer, m_DependentAssets, "m_DependentAssets");
        // Reading replaces the records, so offsets and edges built from the former ones no longer
        // match.
        if constexpr (kIsReadTransfer<TransferFunction>)
            RebuildDependencyIndex();
    }
}

TAVIX_IMPLEMENT_TRANSFER(ResourceManager)
TAVIX_IMPLEMENT_JSON_TRANSFER(ResourceManager)

ResourceManager* GetResourceManager()
{
    return DynamicObjectCast<ResourceManager>(GetManagerBySlot(kResourceManagerSlot));
}
