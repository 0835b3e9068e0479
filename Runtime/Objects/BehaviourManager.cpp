#include "Runtime/Objects/BehaviourManager.h"

#include "Runtime/Objects/Behaviour.h"

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
UpdateManager* g_UpdateManager = nullptr;

template <class T>
void DeleteManager(T*& manager)
{
    delete manager;
    manager = nullptr;
}
} // namespace

BaseBehaviourManager::BaseBehaviourManager()
    : m_Buckets(LabelAllocator<std::pair<const int, Bucket>>(MemoryLabel::Manager))
{
}

void BaseBehaviourManager::AddBehaviour(ListNode& node, int executionOrder)
{
    Bucket& bucket = m_Buckets.try_emplace(executionOrder, MemoryLabel::Manager).first->second;
    node.RemoveFromList();
    bucket.pending.PushBack(node);
}

void BaseBehaviourManager::IntegratePendingLists()
{
    for (auto& [order, bucket] : m_Buckets)
        bucket.active.SpliceBack(bucket.pending);
}

namespace
{
// Far enough ahead to cover a miss to memory, near enough that the lines are still cached when used.
constexpr size_t kPrefetchDistance = 16;

inline void Prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}
} // namespace

// Each bucket's active list is moved whole into a list the pass holds; every node goes back to the
// active list just before its call. A node removed meanwhile has left the held list and is skipped; a
// node added meanwhile lands in a pending list. The next bucket is looked up only after the current
// one, so a bucket created during the pass with a greater order is still visited.
void BaseBehaviourManager::RunPass(PhaseMethod method)
{
    IntegratePendingLists();
    ListElement held;
    held.InitAsHead();
    for (auto it = m_Buckets.begin(); it != m_Buckets.end(); ++it)
        RunBucket(it->second, held, method);
}

// The hints are indexed, not iterated: a call may add to another bucket, or, in a nested pass, to this
// one, and the walk must not depend on them being right.
void BaseBehaviourManager::RunBucket(Bucket& bucket, ListElement& held, PhaseMethod method)
{
    ListElement& active = bucket.active;
    PassHints& hints = bucket.hints;
    held.SpliceBack(active);
    size_t index = 0;
    while (!held.IsEmptyHead())
    {
        if (index + kPrefetchDistance < hints.size())
        {
            const PassHint& ahead = hints[index + kPrefetchDistance];
            Prefetch(ahead.node);
            Prefetch(ahead.owner);
        }
        ListNode& node = static_cast<ListNode&>(*held.next);
        node.RemoveFromList();
        active.PushBack(node);
        Behaviour* owner = node.GetOwner();
        if (index < hints.size())
            hints[index] = PassHint{&node, owner};
        else
            hints.push_back(PassHint{&node, owner});
        ++index;
        (owner->*method)();
    }
    if (index < hints.size())
        hints.resize(index);
}

void BehaviourManager::Update()
{
    RunPass(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    RunPass(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    RunPass(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    RunPass(&Behaviour::Update);
}

BehaviourManager& GetBehaviourManager()
{
    return *g_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *g_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *g_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *g_UpdateManager;
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return g_BehaviourManager;
}

void CreateBehaviourManagers()
{
    // A second start keeps the managers (and the nodes listed in them).
    if (g_BehaviourManager != nullptr)
        return;
    g_BehaviourManager = new BehaviourManager();
    g_FixedBehaviourManager = new FixedBehaviourManager();
    g_LateBehaviourManager = new LateBehaviourManager();
    g_UpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    DeleteManager(g_BehaviourManager);
    DeleteManager(g_FixedBehaviourManager);
    DeleteManager(g_LateBehaviourManager);
    DeleteManager(g_UpdateManager);
}
