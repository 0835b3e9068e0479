#pragma once

#include <atomic>
#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/DenseHashAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectReachability.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Vortan/ScriptingApi.h"

class Object;

// One record per live object for one unused-asset collection. The index map holds the entries that
// were not roots when it was built, so marking looks an id up once and never loads anything.
class ReachabilityTable
{
public:
    static constexpr uint32_t kClassIDMask = 0x1FFFFFFFu;
    static constexpr uint32_t kMarkedBit = 1u << 29;
    static constexpr uint32_t kPersistentBit = 1u << 30;
    static constexpr uint32_t kKeepBit = 1u << 31;
    // Hide flag of assets that are never unloaded.
    static constexpr unsigned kDontUnloadHideFlag = 32;

    struct Entry
    {
        Object* object;
        uint32_t bits;
        int ClassID() const { return static_cast<int>(bits & kClassIDMask); }
        bool IsMarked() const { return (bits & kMarkedBit) != 0; }
        bool IsPersistent() const { return (bits & kPersistentBit) != 0; }
    };

    explicit ReachabilityTable(MemoryLabel label = MemoryLabel::TempAlloc);

    // Enters every registered object.
    void FindLiveObjects();
    // Drops scene game objects and transforms; marks components of the scene and kept assets as roots.
    void MarkSceneAndKeptRoots();
    // Indexes every entry not marked yet.
    void CreateObjectMapping();
    // Marks the id's entry as a root; its index, or -1 when the id is not a candidate.
    int MarkRootObject(int32_t instanceID);

    // Marks the entry once; true when it was newly marked and must be scanned.
    bool Mark(int32_t instanceID, int& index);
    bool IsMarked(int32_t instanceID) const;
    static bool IsLeafClass(int classID);

    dynamic_array<Entry>& GetEntries() { return m_Entries; }
    const dynamic_array<int32_t>& GetRoots() const { return m_Roots; }
    // Takes the next root from the last towards the first; -1 when none is left.
    int TakeNextRoot();
    void ResetRootCursor() { m_RootCursor.store(static_cast<int32_t>(m_Roots.size()), std::memory_order_seq_cst); }

private:
    using IndexMap = google::dense_hash_map<int32_t, int32_t, InstanceIDHash, std::equal_to<int32_t>, DenseHashAllocator<std::pair<const int32_t, int32_t>>>;

    void MarkEntryAsRoot(size_t index);

    dynamic_array<Entry> m_Entries;
    dynamic_array<int32_t> m_Roots;
    std::atomic<int32_t> m_RootCursor{0};
    IndexMap m_IndexMap;
};

// The id functor of the object-reference walk: every reference it sees marks its object. Marked
// objects that are not leaves wait on the work stack for their own references.
class GenericSlowGarbageCollector : public GenerateIDFunctor, public ObjectReachabilityMarker
{
public:
    GenericSlowGarbageCollector(ReachabilityTable& table, bool includeManagedReferences);

    // The objects' and the unload-roots callbacks' way to MarkObjectReachable.
    void MarkReachable(int32_t instanceID) override;

    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override;

    ReachabilityTable& GetTable() { return m_Table; }
    bool IsMarked(int32_t instanceID) const { return m_Table.IsMarked(instanceID); }
    // Entry indices marked and not scanned yet.
    const dynamic_array<int32_t>& GetPending() const { return m_WorkStack; }
    // Marks what one entry's object references.
    void MarkDependencies(int entryIndex);
    // Scans the roots and everything reachable from them.
    void MarkObjects();

    // The managed walk (with managed liveness on and a script domain running): managed engine
    // objects reachable from behaviours and static fields mark their native objects.
    void BeginManagedLiveness();
    void MarkManagedStatics();
    void EndManagedLiveness();
    bool IsWalkingManagedReferences() const { return m_Liveness != nullptr; }

private:
    friend void MarkObjectReachable(int32_t instanceID, GenericSlowGarbageCollector& collector);
    void DrainWorkStack();

    ReachabilityTable& m_Table;
    dynamic_array<int32_t> m_WorkStack;
    PPtrRemapper m_Transfer;
    bool m_IncludeManagedReferences;
    ScriptingLivenessState* m_Liveness = nullptr;
};

// Marks the object reachable and queues it for scanning, once; id 0 and ids that are no candidate
// do nothing.
void MarkObjectReachable(int32_t instanceID, GenericSlowGarbageCollector& collector);

// Frees every loaded object nothing reachable uses: roots are scene components, kept assets, the
// global managers and whatever the unload-roots callbacks mark. Main thread; loads nothing.
void UnloadUnusedAssets(bool includeManagedReferences);
