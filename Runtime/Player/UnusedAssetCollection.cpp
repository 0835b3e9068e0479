/*
 * Unloads engine objects that nothing reaches, by mark and sweep. UnloadUnusedAssets takes a
 * snapshot of the live objects in a ReachabilityTable and marks scene components, kept objects and
 * managers as roots. A GenericSlowGarbageCollector then follows references from them, through
 * native transfer and, if asked, through managed objects. Both share the table's mark bits: a
 * newly marked entry that can hold references goes on the root list or the work stack to be
 * scanned. Scene filtering must come before the id mapping, since it moves entries. What is still
 * unmarked at the end is deleted.
 */
#include "Runtime/Player/UnusedAssetCollection.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
constexpr int kGlobalManagerSlots = 24;
// Object references are visited, never written back.
constexpr TransferOptions kCollectTransferFlags = static_cast<TransferOptions>(0x2002000);

uint64_t NowNanoseconds()
{
    // A steady clock, so the phase times cannot go negative when the system time is changed.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

float Milliseconds(uint64_t nanoseconds)
{
    // Scaled in double before narrowing to float: 2,500,000 ns becomes 0.0025 s, then 2.5 ms.
    return static_cast<float>(static_cast<double>(nanoseconds) * 1e-9) * 1000.0f;
}

// A batch of managed engine objects the walk found: their native objects are reachable.
void MarkManagedObjects(System::Object** objects, int count, void* userData)
{
    // The user data is the collector that BeginManagedLiveness handed to the walk.
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(userData);
    for (int i = 0; i < count; ++i)
    {
        // A managed object without a native counterpart has nothing to mark.
        if (const Object* native = ScriptingObjectToNative(objects[i]))
            MarkObjectReachable(native->GetInstanceID(), collector);
    }
}

// An unloaded behaviour's script hears it is disabled first.
void CallDisableBeforeUnload(VortanBehaviour& behaviour)
{
    ScriptingObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    ScriptingClass* klass = ScriptingObjectGetClass(instance);
    for (const char* name : {"OnDisable", "OnDisableINTERNAL"})
    {
        // Both names are tried, and a class that has both gets both calls, in this order.
        ScriptingMethod* method = ScriptingFindMethod(klass, name, 0);
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(instance, method);
        invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
        // The result is not examined, so the loop goes on to the next name whatever it holds.
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
    }
}

size_t LiveObjectCount()
{
    const InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    return map != nullptr ? map->size() : 0;
}
} // namespace

ReachabilityTable::ReachabilityTable(MemoryLabel label)
    : m_Entries(label), m_Roots(label), m_IndexMap(32, InstanceIDHash(), std::equal_to<int32_t>(), IndexMap::allocator_type(label))
{
    // The map needs its empty key before the first insert, and neither reserved key may ever serve
    // as a real instance id.
    m_IndexMap.set_empty_key(kInstanceIDMapEmptyKey);
    m_IndexMap.set_deleted_key(kInstanceIDMapDeletedKey);
}

// Objects of these classes are marked but not scanned, which saves the visit. A class belongs here
// only if nothing needs to stay alive through its references: whatever it alone refers to would be
// unloaded.
bool ReachabilityTable::IsLeafClass(int classID)
{
    switch (classID)
    {
        case 78:  // TagManager
        case 149: // NetworkManager
        case 115: // VortanScript
        case 147: // ResourceManager: being loadable keeps nothing alive
        case 150: // PreloadData
        case 27:  // Texture
        case 28:  // Texture2D
        case 117: // Texture3D
        case 187: // Texture2DArray
        case 89:  // Cubemap
        case 84:  // RenderTexture
        case 43:  // Mesh
            return true;
        default:
            return false;
    }
}

void ReachabilityTable::FindLiveObjects()
{
    // The entries hold raw pointers, so they are good only while the objects live; the sweep
    // therefore works from ids.
    m_Entries.clear();
    const InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr)
        return;
    m_Entries.reserve(map->size());
    for (const auto& [id, object] : *map)
    {
        const TypeRecord* type = object->GetType();
        // Class id and flags share one word, the id under its mask. An object without a type gets
        // id 0, which is no leaf, so it is scanned through the general transfer.
        uint32_t bits = type != nullptr ? static_cast<uint32_t>(type->classID) & kClassIDMask : 0;
        if (object->IsPersistent())
            bits |= kPersistentBit;
        if ((object->GetHideFlags() & kDontUnloadHideFlag) != 0)
            bits |= kKeepBit;
        m_Entries.push_back({object, bits});
    }
}

// Works by index, so it can run before the id mapping exists. A leaf is marked, and so kept, but
// not listed for scanning.
void ReachabilityTable::MarkEntryAsRoot(size_t index)
{
    Entry& entry = m_Entries[index];
    if (entry.IsMarked())
        return;
    entry.bits |= kMarkedBit;
    if (!IsLeafClass(entry.ClassID()))
        m_Roots.push_back(static_cast<int32_t>(index));
}

void ReachabilityTable::MarkSceneAndKeptRoots()
{
    size_t i = 0;
    while (i < m_Entries.size())
    {
        Entry& entry = m_Entries[i];
        Object* object = entry.object;
        if (!entry.IsPersistent())
        {
            // Scene game objects and transforms are never unloaded and never scanned.
            if (object->Is<GameObject>() || object->Is<Transform>())
            {
                // The last entry fills the gap and i stays put, so the moved entry is examined
                // next: of A, B, C with A removed, C lands at index 0 and is looked at there.
                // Indices already in m_Roots stay valid, as they lie before i. A removed entry is
                // out of the sweep's sight and so cannot be deleted by it.
                entry = m_Entries.back();
                m_Entries.pop_back();
                continue;
            }
            if (object->Is<Tavix::Component>())
            {
                // A behaviour without a game object is an asset-like leftover, not part of a scene.
                if (entry.ClassID() != ClassID::kVortanBehaviour || static_cast<Tavix::Component*>(object)->GetGameObjectPtr() != nullptr)
                {
                    MarkEntryAsRoot(i++);
                    continue;
                }
            }
        }
        // Persistent objects, and whatever fell through above, become roots here only by their
        // hide flag; the others must be reached by a reference.
        if ((entry.bits & kKeepBit) != 0)
            MarkEntryAsRoot(i);
        ++i;
    }
}

void ReachabilityTable::CreateObjectMapping()
{
    m_IndexMap.clear();
    // Room for twice the entries up front, to avoid growing during the inserts.
    m_IndexMap.resize(m_Entries.size() * 2);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Entries marked by now are left out, since Mark would have nothing more to do for them; a
        // lookup that misses is treated the same way.
        if (!m_Entries[i].IsMarked())
            m_IndexMap.insert({m_Entries[i].object->GetInstanceID(), static_cast<int32_t>(i)});
    }
}

// True means newly marked and still to be scanned, so the caller must queue the index. A newly
// marked leaf sets the index too but answers false.
bool ReachabilityTable::Mark(int32_t instanceID, int& index)
{
    // Id 0 is the null reference.
    if (instanceID == 0)
        return false;
    const IndexMap::const_iterator found = m_IndexMap.find(instanceID);
    if (found == m_IndexMap.end())
        return false;
    Entry& entry = m_Entries[found->second];
    // This ends cycles: two objects that refer to each other are each queued once.
    if (entry.IsMarked())
        return false;
    entry.bits |= kMarkedBit;
    index = found->second;
    return !IsLeafClass(entry.ClassID());
}

bool ReachabilityTable::IsMarked(int32_t instanceID) const
{
    // Answers from the id mapping, so an id that is not in it gives false.
    const IndexMap::const_iterator found = m_IndexMap.find(instanceID);
    return found != m_IndexMap.end() && m_Entries[found->second].IsMarked();
}

int ReachabilityTable::MarkRootObject(int32_t instanceID)
{
    // Stays -1 for a null, unknown or already marked id; a newly marked leaf returns its index
    // without joining the roots.
    int index = -1;
    if (Mark(instanceID, index))
        m_Roots.push_back(index);
    return index;
}

int ReachabilityTable::TakeNextRoot()
{
    // Counts down, and the atomic step hands each index out once. From a cursor of 3 the calls
    // take roots 2, 1 and 0, then return -1.
    const int32_t next = m_RootCursor.fetch_sub(1, std::memory_order_seq_cst) - 1;
    return next >= 0 ? m_Roots[next] : -1;
}

GenericSlowGarbageCollector::GenericSlowGarbageCollector(ReachabilityTable& table, bool includeManagedReferences)
    : m_Table(table), m_WorkStack(MemoryLabel::TempAlloc), m_Transfer(kCollectTransferFlags, 0), m_IncludeManagedReferences(includeManagedReferences)
{
    // Each entry is pushed at most once, because Mark answers true once per entry, so this
    // capacity is enough.
    m_WorkStack.reserve(table.GetEntries().size());
    // The transfer then reports each object reference it meets to GenerateInstanceID.
    m_Transfer.SetGenerateIDFunctor(this);
}

int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, TransferMetaFlags)
{
    // Returning the id unchanged leaves the visited reference as it was.
    MarkObjectReachable(instanceID, *this);
    return instanceID;
}

void GenericSlowGarbageCollector::MarkReachable(int32_t instanceID)
{
    MarkObjectReachable(instanceID, *this);
}

void MarkObjectReachable(int32_t instanceID, GenericSlowGarbageCollector& collector)
{
    int index = -1;
    // Queued rather than scanned at once, so a long chain of references does not deepen the call
    // stack.
    if (collector.m_Table.Mark(instanceID, index))
        collector.m_WorkStack.push_back(index);
}

void GenericSlowGarbageCollector::MarkDependencies(int entryIndex)
{
    const ReachabilityTable::Entry entry = m_Table.GetEntries()[entryIndex];
    Object* object = entry.object;
    switch (entry.ClassID())
    {
        // Returns without the general transfer; a persistent game object keeps its components
        // through this call.
        case ClassID::kGameObject:
            if (entry.IsPersistent())
                static_cast<GameObject*>(object)->MarkComponentsReachable(*this);
            return;
        case ClassID::kTransform:
        {
            // Children and parent are not part of the transform's stored references.
            Transform* transform = static_cast<Transform*>(object);
            if (entry.IsPersistent())
                transform->MarkGameObjectReachable(*this);
            // Going both up and down keeps a persistent hierarchy whole. If only child C of root R
            // is referenced, C marks R as its parent, R marks its other children, and each
            // transform marks its own game object.
            for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                MarkObjectReachable(transform->GetChild(i)->GetInstanceID(), *this);
            if (Transform* parent = transform->GetParent())
                MarkObjectReachable(parent->GetInstanceID(), *this);
            return;
        }
        case ClassID::kVortanBehaviour:
        {
            // Without a managed walk the behaviour's stored references are followed by the general
            // transfer instead.
            if (!IsWalkingManagedReferences())
                break;
            VortanBehaviour* behaviour = static_cast<VortanBehaviour*>(object);
            if (entry.IsPersistent())
                behaviour->MarkGameObjectReachable(*this);
            MarkObjectReachable(behaviour->GetScript().GetInstanceID(), *this);
            // What the script instance reaches comes back in batches through MarkManagedObjects,
            // possibly much later than this call.
            if (ScriptingObject* instance = behaviour->GetInstance())
                ScriptingLivenessFromRoot(instance, m_Liveness);
            return;
        }
        case ClassID::kMeshRenderer:
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            if (entry.IsPersistent())
                renderer->MarkGameObjectReachable(*this);
            // This case returns before the transfer, so a further reference that must keep an
            // asset alive has to be marked here as well.
            for (int i = 0; i < renderer->GetMaterialCount(); ++i)
                MarkObjectReachable(renderer->GetMaterial(i).GetInstanceID(), *this);
            return;
        }
        default:
            break;
    }
    object->VirtualTransfer(m_Transfer);
}

void GenericSlowGarbageCollector::BeginManagedLiveness()
{
    // Each of these cases leaves m_Liveness as it is; where it is null, the later managed steps do
    // nothing.
    if (!m_IncludeManagedReferences || m_Liveness != nullptr || ScriptingDomainGet() == nullptr)
        return;
    ScriptingClass* objectClass = GetCoreScriptingClasses().object;
    if (objectClass == nullptr)
        return;
    // At least 1, even for an empty table.
    const int batch = std::max(1, static_cast<int>(m_Table.GetEntries().size()));
    // The walk keeps a pointer to this collector for its callback, so the collector must outlive
    // it, up to EndManagedLiveness.
    m_Liveness = ScriptingLivenessBegin(objectClass, batch, MarkManagedObjects, this, nullptr, nullptr);
}

void GenericSlowGarbageCollector::MarkManagedStatics()
{
    // Script statics act as roots too; what they reach lands on the work stack, which MarkObjects
    // empties.
    if (m_Liveness != nullptr)
        ScriptingLivenessFromStatics(m_Liveness);
}

void GenericSlowGarbageCollector::EndManagedLiveness()
{
    if (m_Liveness == nullptr)
        return;
    // The last batch is reported here and may mark more objects.
    ScriptingLivenessEnd(m_Liveness);
    // Cleared before draining, so that a behaviour scanned there is not handed a walk that has
    // ended.
    m_Liveness = nullptr;
    DrainWorkStack();
}

void GenericSlowGarbageCollector::DrainWorkStack()
{
    while (!m_WorkStack.empty())
    {
        const int32_t index = m_WorkStack.back();
        // Popped before the scan, because MarkDependencies pushes onto the same stack.
        m_WorkStack.pop_back();
        MarkDependencies(index);
    }
}

void GenericSlowGarbageCollector::MarkObjects()
{
    m_Table.ResetRootCursor();
    for (;;)
    {
        const int root = m_Table.TakeNextRoot();
        if (root >= 0)
            MarkDependencies(root);
        // Drained even when no root is left: the unload callbacks and script statics may have
        // filled the stack before the first root was taken.
        DrainWorkStack();
        if (root < 0)
            return;
    }
}

void UnloadUnusedAssets(bool includeManagedReferences)
{
    const uint64_t start = NowNanoseconds();
    const size_t liveAtStart = LiveObjectCount();

    ReachabilityTable table;
    table.FindLiveObjects();
    // Must precede CreateObjectMapping, which records the indices this step changes.
    table.MarkSceneAndKeptRoots();
    const uint64_t found = NowNanoseconds();
    table.CreateObjectMapping();
    const uint64_t mapped = NowNanoseconds();

    for (int slot = 0; slot < kGlobalManagerSlots; ++slot)
    {
        // Managers are marked by id, so this needs the mapping. Empty slots are skipped.
        if (GameManager* manager = GetManagerBySlot(slot))
            table.MarkRootObject(manager->GetInstanceID());
    }
    // Marking must neither load nor destroy objects: a newly loaded one would be absent from the
    // snapshot, and a destroyed one would leave a dangling pointer in it. The count is compared
    // again after marking.
    const size_t liveBeforeMarking = LiveObjectCount();
    GenericSlowGarbageCollector collector(table, includeManagedReferences);
    collector.BeginManagedLiveness();
    // Loaded scenes and asset bundles mark what they hold.
    EngineCallbackTable::Instance().unloadRootsCallbacks().Invoke(static_cast<ObjectReachabilityMarker*>(&collector));
    collector.MarkManagedStatics();
    collector.MarkObjects();
    collector.EndManagedLiveness();
    const uint64_t marked = NowNanoseconds();

    if (LiveObjectCount() != liveBeforeMarking)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    // Ids rather than pointers, since the scripts run below may destroy objects on this list.
    dynamic_array<int32_t> unused(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> behaviours(MemoryLabel::TempAlloc);
    for (const ReachabilityTable::Entry& entry : table.GetEntries())
    {
        if (entry.IsMarked())
            continue;
        unused.push_back(entry.object->GetInstanceID());
        if (entry.ClassID() == ClassID::kVortanBehaviour)
            behaviours.push_back(entry.object->GetInstanceID());
    }
    for (int32_t id : behaviours)
    {
        // Looked up afresh for each id, as an earlier script's disable call may already have
        // destroyed this behaviour.
        if (VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(FindRegisteredObject(id)))
            CallDisableBeforeUnload(*behaviour);
    }
    DeleteObjectsByInstanceIDs(unused.data(), static_cast<int>(unused.size()));
    const uint64_t deleted = NowNanoseconds();

    const size_t liveNow = LiveObjectCount();
    // The first number is the drop in live objects, not the size of the unused list: 1200 before
    // and 1150 now prints 50, including anything the disable calls created or destroyed.
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", static_cast<int>(liveAtStart - liveNow), static_cast<int>(liveNow));
    // The MarkObjects time also covers the manager roots, the callbacks and the managed walk; the
    // DeleteObjects time includes gathering the list and the disable calls.
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                  Milliseconds(deleted - start), Milliseconds(found - start), Milliseconds(mapped - found), Milliseconds(marked - mapped),
                  Milliseconds(deleted - marked));
}
