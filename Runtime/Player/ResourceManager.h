#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

// An asset that needs other objects loaded with it, and those objects in build order.
struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies{MemoryLabel::Resource};

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What the dependency walk asks of the object world; the default answers through the instance-id
// map and the persistence layer.
class ResourceDependencyLoader
{
public:
    virtual ~ResourceDependencyLoader() = default;
    // The class of the object without loading it: the live object's, else the one its file stores;
    // null when unknown.
    virtual const TypeRecord* StoredTypeOf(int32_t instanceID);
    // Resolves the reference, loading the object when it is not in memory; failures pass silently.
    virtual void Load(int32_t instanceID);
};

// The assets a game can load by path at run time: a multimap from lower-case path to object, and
// for assets that need other objects, the list of those. Written by the build, read from the global
// managers file (manager slot 12), read-only afterwards. Main thread only.
class ResourceManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(ResourceManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(ResourceManager)

public:
    // Keys in plain byte order; equal keys keep the order they were inserted in.
    using Container = std::multimap<core::string, PPtr<Object>, std::less<core::string>,
                                    LabelAllocator<std::pair<const core::string, PPtr<Object>>>>;
    using Records = std::vector<ResourceManager_Dependency, LabelAllocator<ResourceManager_Dependency>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);

    bool IgnoresDependencyTracking() const override { return true; }

    // The entries whose key equals path with its ASCII letters lower-cased; nothing else is
    // normalised (the caller turns '\' into '/'). Keys stored with upper-case letters are never found.
    Range GetEntriesForPath(const core::string& path) const;

    // Loads what the dependency table lists for the asset, recursively: first the script assets
    // (class exactly VortanScript, found without loading anything else), then everything. The asset
    // itself is not loaded. Deep or cyclic graphs visit each asset once per pass, without recursion.
    void PreloadDependencies(int32_t instanceID);
    void PreloadDependencies(int32_t instanceID, ResourceDependencyLoader& loader);
    // One pass of PreloadDependencies.
    void VisitDependencies(int32_t instanceID, bool scriptsOnly, ResourceDependencyLoader& loader);
    // The same for a loader of a known class: a final one is called directly, without dispatch.
    template <class Loader>
    void VisitDependenciesWith(int32_t instanceID, bool scriptsOnly, Loader& loader);

    // Build-time filling (the content builder and tests): an entry under the key as given, and a
    // dependency record (the records are sorted again before the next walk).
    void AddResource(const core::string& key, PPtr<Object> object);
    void AddDependencies(PPtr<Object> object, const dynamic_array<PPtr<Object>>& dependencies);

    const Container& GetContainer() const { return m_Container; }
    const Records& GetDependentAssets() const { return m_DependentAssets; }

private:
    // Sorts the records by instance id and rebuilds the record index of every dependency.
    void RebuildDependencyIndex();
    static const TypeRecord* ScriptAssetType();
    // The index of the record of the instance id, or -1.
    int32_t FindRecord(int32_t instanceID) const;

    Records m_DependentAssets;
    Container m_Container;
    // Every record's dependencies back to back, each with the index of its own record (-1 for none),
    // and where each record's run starts: the walk follows these instead of searching once per edge.
    // Derived, never stored.
    struct DependencyEdge
    {
        int32_t instanceID;
        int32_t record;
    };
    dynamic_array<DependencyEdge> m_Edges{MemoryLabel::Resource};
    dynamic_array<uint32_t> m_EdgeStart{MemoryLabel::Resource};
    bool m_DependencyIndexDirty = false;
    // A record on the walk's stack: the next of its edges and the end of its run.
    struct WalkFrame
    {
        uint32_t nextEdge;
        uint32_t endEdge;
    };
    // One walk's visited marks (one byte per record, cleared every 255 walks) and stack. The
    // manager keeps one for reuse; a walk started while another runs (a loaded object's own load by
    // path) takes a fresh one.
    struct WalkState
    {
        dynamic_array<uint8_t> visited{MemoryLabel::Resource};
        dynamic_array<WalkFrame> stack{MemoryLabel::Resource};
        uint8_t stamp = 0;
    };
    // Finds the root's record, starts a new visited set and puts the root on the stack; false when
    // the asset has no record.
    bool BeginWalk(int32_t instanceID, WalkState& walk);
    template <class Loader>
    void Walk(int32_t instanceID, bool scriptsOnly, Loader& loader, WalkState& walk);

    WalkState m_Walk;
    bool m_Walking = false;
    // Changes whenever the derived tables are rebuilt: a walk whose tables changed under it ends.
    uint32_t m_IndexGeneration = 0;
};

template <class Loader>
void ResourceManager::VisitDependenciesWith(int32_t instanceID, bool scriptsOnly, Loader& loader)
{
    if (m_Walking)
    {
        WalkState nested;
        Walk(instanceID, scriptsOnly, loader, nested);
        return;
    }
    m_Walking = true;
    Walk(instanceID, scriptsOnly, loader, m_Walk);
    m_Walking = false;
}

// Depth first in dependency order, as a recursion would go, on an explicit stack: a chain as long
// as the table cannot exhaust the thread's stack.
template <class Loader>
void ResourceManager::Walk(int32_t instanceID, bool scriptsOnly, Loader& loader, WalkState& walk)
{
    if (!BeginWalk(instanceID, walk))
        return;
    const TypeRecord* scriptType = ScriptAssetType();
    const uint32_t generation = m_IndexGeneration;
    while (!walk.stack.empty())
    {
        WalkFrame& frame = walk.stack.back();
        if (frame.nextEdge == frame.endEdge)
        {
            walk.stack.pop_back();
            continue;
        }
        const DependencyEdge edge = m_Edges[frame.nextEdge++];
        if (!scriptsOnly || loader.StoredTypeOf(edge.instanceID) == scriptType)
        {
            loader.Load(edge.instanceID);
            if (m_IndexGeneration != generation)
                return; // the tables were replaced while loading: the positions on the stack are stale
        }
        if (edge.record >= 0 && walk.visited[static_cast<size_t>(edge.record)] != walk.stamp)
        {
            const size_t child = static_cast<size_t>(edge.record);
            walk.visited[child] = walk.stamp;
            walk.stack.push_back(WalkFrame{m_EdgeStart[child], m_EdgeStart[child + 1]});
        }
    }
}

// Manager slot 12; null before the global managers are loaded.
ResourceManager* GetResourceManager();
