#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/ListNode.h"

// One update phase's behaviours, in buckets by execution order (ascending, signed). Nodes added go to
// their bucket's pending list and join the active list at the start of the next pass, so additions made
// during a pass wait for the next one while removals take effect at once. Adding and removing never
// allocate, except the first time an execution order is seen. The managers never own the nodes: every
// listed node must be removed (RemoveBehaviour) before its owner goes. Main thread only.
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

    // Queues node for the bucket of executionOrder; a node already listed (anywhere) is moved.
    void AddBehaviour(ListNode& node, int executionOrder);
    // Takes node out of whatever list holds it; nothing when it is in none. A running pass that has not
    // reached the node skips it.
    void RemoveBehaviour(ListNode& node);
    // Moves the queued nodes, in order, to the end of their buckets' active lists.
    void IntegratePendingLists();

protected:
    using PhaseMethod = void (Behaviour::*)();
    // Calls method on every active behaviour, bucket by bucket.
    void RunPass(PhaseMethod method);

private:
    // Where the previous pass found each node of a bucket and its owner. Only ever prefetched, never
    // dereferenced: the walk follows the list, and these let the memory loads for the nodes ahead start
    // early instead of one pointer chase at a time. An entry may be stale (its behaviour gone).
    struct PassHint
    {
        const void* node;
        const void* owner;
        const void* script; // the owner's script object, which a script behaviour's call touches
    };
    using PassHints = std::vector<PassHint, LabelAllocator<PassHint>>;

    // Heads live in the map node, whose address never changes; a bucket stays once created.
    struct Bucket
    {
        explicit Bucket(MemoryLabel label) : hints(LabelAllocator<PassHint>(label))
        {
            active.InitAsHead();
            pending.InitAsHead();
        }
        Bucket(const Bucket&) = delete;
        Bucket& operator=(const Bucket&) = delete;
        ListElement active;
        ListElement pending;
        PassHints hints;
    };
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
