#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/ListNode.h"

// One update phase's behaviours, in buckets by execution order (ascending, signed). Nodes added go to
// their bucket's pending list and join the active list at the start of the next pass, so additions made
// during a pass wait for the next one while removals take effect at once. Each bucket keeps its entries in
// a dense array walked in order, so a pass is a linear scan; an entry may carry a direct call that reaches
// the behaviour's work without touching the behaviour. The managers never own the nodes: every listed node
// must be removed (RemoveBehaviour) before its owner goes. Main thread only.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    // Does not unlink nodes that are still listed.
    virtual ~BaseBehaviourManager() = default;

    // One pass of the manager's phase.
    virtual void Update() = 0;

    // Queues node for the bucket of executionOrder; a node already listed (anywhere) is moved. The new
    // entry has no direct call.
    void AddBehaviour(ListNode& node, int executionOrder);
    // Takes node out of whatever list holds it; nothing when it is in none. A running pass that has not
    // reached the node skips it.
    void RemoveBehaviour(ListNode& node);
    // From now until node leaves its list, passes make call instead of calling the owner's phase method.
    // The caller guarantees the call stays valid while the node is listed. Nothing when node is in none;
    // a call without a function or a target puts the phase method back.
    static void SetDirectCall(ListNode& node, const BehaviourDirectCall& call);
    // Moves the queued nodes, in order, to the end of their buckets' active lists.
    void IntegratePendingLists();

protected:
    using PhaseMethod = void (Behaviour::*)();
    // Calls method (or the direct call) for every active behaviour, bucket by bucket.
    void RunPass(PhaseMethod method);

private:
    // What a pass reads per behaviour, and nothing else: two entries to a cache line. Without a direct
    // call, target is the owner and function is null; a removed entry has no target.
    struct Entry
    {
        BehaviourDirectCall::Function function;
        void* target; // null once removed: passes skip it, the next integration drops it
        void* data;
        int32_t ownerInstanceID;
    };
    static_assert(sizeof(Entry) <= 32, "two entries to a cache line");
    using Entries = std::vector<Entry, LabelAllocator<Entry>>;
    using Nodes = std::vector<ListNode*, LabelAllocator<ListNode*>>;

    // Entries and the nodes they belong to, side by side: only integration and removal need the nodes.
    struct EntryList
    {
        explicit EntryList(MemoryLabel label) : entries(LabelAllocator<Entry>(label)), nodes(LabelAllocator<ListNode*>(label)) {}
        size_t size() const { return entries.size(); }
        void Append(const Entry& entry, ListNode* node)
        {
            entries.push_back(entry);
            nodes.push_back(node);
        }
        void Remove(size_t index)
        {
            entries[index].target = nullptr;
            nodes[index] = nullptr;
        }
        void Clear()
        {
            entries.clear();
            nodes.clear();
        }
        Entries entries;
        Nodes nodes; // null where the entry was removed
    };

    // Lives in the map node, whose address never changes (listed nodes point at it); stays once created.
    struct Bucket
    {
        explicit Bucket(MemoryLabel label) : active(label), pending(label) {}
        Bucket(const Bucket&) = delete;
        Bucket& operator=(const Bucket&) = delete;
        EntryList active;
        EntryList pending;
        size_t activeHoles = 0;
        int runningPasses = 0; // while a pass walks the active entries, none of them moves
    };
    static Entry OwnerEntry(const ListNode& node);
    static void Unlink(ListNode& node);
    static void Integrate(Bucket& bucket);
    static void RunBucket(Bucket& bucket, PhaseMethod method);

    using BucketMap = std::map<int, Bucket, std::less<int>, LabelAllocator<std::pair<const int, Bucket>>>;

    BucketMap m_Buckets;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override; // Behaviour::Update
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override; // Behaviour::FixedUpdate
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override; // Behaviour::LateUpdate
};

// Runs Behaviour::Update like BehaviourManager; created with the others, driven by no player-loop step.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The managers exist between CreateBehaviourManagers and DestroyBehaviourManagers (Behaviour's class
// initialisation and cleanup callbacks).
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// Null outside that span.
BehaviourManager* GetBehaviourManagerPtr();

void CreateBehaviourManagers();
void DestroyBehaviourManagers();
