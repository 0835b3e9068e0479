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
    // The caller guarantees the call stays valid while the node is listed. Nothing when node is in none.
    static void SetDirectCall(ListNode& node, const BehaviourDirectCall& call);
    // Moves the queued nodes, in order, to the end of their buckets' active lists.
    void IntegratePendingLists();

protected:
    using PhaseMethod = void (Behaviour::*)();
    // Calls method (or the direct call) for every active behaviour, bucket by bucket.
    void RunPass(PhaseMethod method);

private:
    struct Entry
    {
        ListNode* node; // null once removed: passes skip it, the next integration drops it
        Behaviour* owner;
        BehaviourDirectCall direct;
    };
    using Entries = std::vector<Entry, LabelAllocator<Entry>>;

    // Lives in the map node, whose address never changes (listed nodes point at it); stays once created.
    struct Bucket
    {
        explicit Bucket(MemoryLabel label) : active(LabelAllocator<Entry>(label)), pending(LabelAllocator<Entry>(label)) {}
        Bucket(const Bucket&) = delete;
        Bucket& operator=(const Bucket&) = delete;
        Entries active;
        Entries pending;
        size_t activeHoles = 0;
        int runningPasses = 0; // while a pass walks the active entries, none of them moves
    };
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
