#include "Runtime/Objects/BehaviourManager.h"

#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Foundation/Logging/LogMessage.h"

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

namespace
{
// The part of a bucket a running pass has still to visit: next up to last, in list order. Passes walk
// the active lists in place; whoever takes a node out of a list first steps every running pass past it.
struct PassCursor
{
    ListElement* next;
    ListElement* last;
    ListElement* end; // the bucket's head
};

// Running passes, innermost last. A phase method may start another manager's pass (or, unusually, this
// one's); deeper nesting than this is refused.
constexpr int kMaxNestedPasses = 8;
PassCursor* g_RunningPasses[kMaxNestedPasses];
int g_RunningPassCount = 0;

void StepRunningPassesPast(ListElement& node)
{
    for (int i = 0; i < g_RunningPassCount; ++i)
    {
        PassCursor& cursor = *g_RunningPasses[i];
        if (cursor.next == &node)
            cursor.next = &node == cursor.last ? cursor.end : node.next;
        else if (cursor.last == &node)
            cursor.last = node.prev;
    }
}

void Unlink(ListNode& node)
{
    if (!node.IsInList())
        return;
    if (g_RunningPassCount != 0)
        StepRunningPassesPast(node);
    node.RemoveFromList();
}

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

void BaseBehaviourManager::AddBehaviour(ListNode& node, int executionOrder)
{
    Bucket& bucket = m_Buckets.try_emplace(executionOrder, MemoryLabel::Manager).first->second;
    Unlink(node);
    bucket.pending.PushBack(node);
}

void BaseBehaviourManager::RemoveBehaviour(ListNode& node)
{
    Unlink(node);
}

void BaseBehaviourManager::IntegratePendingLists()
{
    for (auto& [order, bucket] : m_Buckets)
        bucket.active.SpliceBack(bucket.pending);
}

// The next bucket is looked up only after the current one, so a bucket created during the pass with a
// greater order is still visited.
void BaseBehaviourManager::RunPass(PhaseMethod method)
{
    if (g_RunningPassCount == kMaxNestedPasses)
    {
        ErrorString("Behaviour update passes are nested too deeply; the inner pass is skipped.");
        return;
    }
    IntegratePendingLists();
    for (auto it = m_Buckets.begin(); it != m_Buckets.end(); ++it)
        RunBucket(it->second, method);
}

// The bucket's active list as it stands when the pass reaches it is the part to visit; nodes queued
// meanwhile wait in the pending list, and nodes taken out step the cursor past them. The list itself is
// never rewritten by the walk. Each node's owner and the node after it are read before the call, which
// may unlink the node itself (or destroy its behaviour).
void BaseBehaviourManager::RunBucket(Bucket& bucket, PhaseMethod method)
{
    ListElement& active = bucket.active;
    if (active.IsEmptyHead())
        return;
    PassCursor cursor{active.next, active.prev, &active};
    g_RunningPasses[g_RunningPassCount++] = &cursor;

    PassHints& hints = bucket.hints;
    const size_t hintCount = hints.size();
    size_t index = 0;
    while (cursor.next != &active)
    {
        if (index + kPrefetchDistance < hintCount)
        {
            const PassHint& ahead = hints[index + kPrefetchDistance];
            Prefetch(ahead.node);
            Prefetch(ahead.owner);
            Prefetch(ahead.script);
        }
        ListNode& node = static_cast<ListNode&>(*cursor.next);
        cursor.next = &node == cursor.last ? &active : node.next;
        Behaviour* owner = node.GetOwner();
        const PassHint hint{&node, owner, owner->GetCachedScriptingObject()};
        if (index < hintCount)
            hints[index] = hint;
        else
            hints.push_back(hint);
        ++index;
        (owner->*method)();
    }
    if (index < hints.size())
        hints.resize(index);
    --g_RunningPassCount;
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
