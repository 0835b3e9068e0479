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
// Running passes. A phase method may start another manager's pass (or, unusually, this one's); deeper
// nesting than this is refused.
constexpr int kMaxNestedPasses = 8;
int g_RunningPassCount = 0;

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

// The entry becomes a hole; holes in the active array stay while a pass may be walking it.
void BaseBehaviourManager::Unlink(ListNode& node)
{
    if (node.m_Bucket == nullptr)
        return;
    Bucket& bucket = *static_cast<Bucket*>(node.m_Bucket);
    if (node.m_Pending)
        bucket.pending.Remove(node.m_Index);
    else
    {
        bucket.active.Remove(node.m_Index);
        ++bucket.activeHoles;
    }
    node.m_Bucket = nullptr;
}

void BaseBehaviourManager::AddBehaviour(ListNode& node, int executionOrder)
{
    Bucket& bucket = m_Buckets.try_emplace(executionOrder, MemoryLabel::Manager).first->second;
    Unlink(node);
    node.m_Bucket = &bucket;
    node.m_Index = static_cast<uint32_t>(bucket.pending.size());
    node.m_Pending = true;
    bucket.pending.Append(OwnerEntry(node), &node);
}

BaseBehaviourManager::Entry BaseBehaviourManager::OwnerEntry(const ListNode& node)
{
    return Entry{nullptr, node.GetOwner(), nullptr, 0};
}

void BaseBehaviourManager::RemoveBehaviour(ListNode& node)
{
    Unlink(node);
}

void BaseBehaviourManager::SetDirectCall(ListNode& node, const BehaviourDirectCall& call)
{
    if (node.m_Bucket == nullptr)
        return;
    Bucket& bucket = *static_cast<Bucket*>(node.m_Bucket);
    Entry& entry = (node.m_Pending ? bucket.pending : bucket.active).entries[node.m_Index];
    if (call.function == nullptr || call.target == nullptr)
        entry = OwnerEntry(node);
    else
        entry = Entry{call.function, call.target, call.data, call.ownerInstanceID};
}

// Drops the holes (unless a pass is walking the entries), then appends the queued entries in order.
void BaseBehaviourManager::Integrate(Bucket& bucket)
{
    EntryList& active = bucket.active;
    if (bucket.activeHoles != 0 && bucket.runningPasses == 0)
    {
        size_t kept = 0;
        for (size_t i = 0; i < active.size(); ++i)
        {
            ListNode* node = active.nodes[i];
            if (node == nullptr)
                continue;
            node->m_Index = static_cast<uint32_t>(kept);
            active.entries[kept] = active.entries[i];
            active.nodes[kept] = node;
            ++kept;
        }
        active.entries.resize(kept);
        active.nodes.resize(kept);
        bucket.activeHoles = 0;
    }
    EntryList& pending = bucket.pending;
    for (size_t i = 0; i < pending.size(); ++i)
    {
        ListNode* node = pending.nodes[i];
        if (node == nullptr)
            continue;
        node->m_Index = static_cast<uint32_t>(active.size());
        node->m_Pending = false;
        active.Append(pending.entries[i], node);
    }
    pending.Clear();
}

void BaseBehaviourManager::IntegratePendingLists()
{
    for (auto& [order, bucket] : m_Buckets)
        Integrate(bucket);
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
    ++g_RunningPassCount;
    for (auto it = m_Buckets.begin(); it != m_Buckets.end(); ++it)
        RunBucket(it->second, method);
    --g_RunningPassCount;
}

// The active entries as they stand when the pass reaches the bucket are the ones to visit: entries
// queued meanwhile wait in the pending array (a nested pass may append them behind the end taken here),
// entries removed become holes the walk skips, and nothing moves while the walk runs. The array may be
// reallocated by a nested pass, so each entry is read by index, its fields taken one by one before its call
// (a whole copy went through the stack in 16-byte stores read back in 8-byte halves, which held up each call).
void BaseBehaviourManager::RunBucket(Bucket& bucket, PhaseMethod method)
{
    const size_t end = bucket.active.size();
    if (end == 0)
        return;
    ++bucket.runningPasses;
    for (size_t i = 0; i < end; ++i)
    {
        const Entry* entries = bucket.active.entries.data();
        if (i + kPrefetchDistance < end)
            Prefetch(entries[i + kPrefetchDistance].target);
        const Entry& entry = entries[i];
        void* const target = entry.target;
        if (target == nullptr)
            continue;
        if (const BehaviourDirectCall::Function function = entry.function)
            function(target, entry.data, entry.ownerInstanceID);
        else
            (static_cast<Behaviour*>(target)->*method)();
    }
    --bucket.runningPasses;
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
