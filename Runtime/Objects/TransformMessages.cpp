// Transform change messages: pending flags, OnTransformChanged and the subtree messages.
#include <bit>
#include <cstring>

#include "Runtime/Foundation/Memory/AutoFreeTempBuffer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"

namespace
{
struct ChangedTarget
{
    Transform* transform;
    uint32_t flags;
};
static_assert(sizeof(ChangedTarget) == 16, "one 16-byte record per collected entry");

// Subtrees up to this size collect their targets on the stack.
constexpr size_t kStackTargetBytes = 2000;

void SendTransformChanged(Transform& transform, uint32_t flags)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MessageData data;
    data.SetInt(static_cast<int32_t>(flags), MessageArgumentType(kMessageArgumentInt));
    gameObject->DispatchMessage(EngineMessages::OnTransformChanged, &data);
}
} // namespace

// 1. The entry takes the flags; every descendant gets its own pending bits, its parent's, the position
//    bit and "through parent" (dropped again when it has a change of its own).
// 2. Collect the entries that want the message with their final flags; clear all pending flags.
// 3. Send, after the walk, so that handlers may change the hierarchy.
void TransformHierarchy::MarkChanged(TransformHierarchy& h, int32_t index, uint32_t flags)
{
    const uint32_t count = h.deepChildCount[index];
    uint8_t* pending = h.pendingMessageFlags;
    pending[index] |= static_cast<uint8_t>(flags & kTransformPendingFlagsMask);
    h.ForEachSubtreeRun(index, [&](int32_t first, int32_t last) {
        for (int32_t d = first == index ? first + 1 : first; d <= last; ++d)
        {
            const uint32_t own = pending[d];
            const uint32_t inherited = pending[h.parentIndices[d]];
            const uint32_t keep = own != 0 ? 0xEFu : 0xFFu;
            pending[d] = static_cast<uint8_t>((own | inherited | kTransformPositionChanged | kTransformChangedThroughParent) & keep);
        }
    });

    const size_t bytes = count * sizeof(ChangedTarget);
    alignas(16) unsigned char stackBuffer[kStackTargetBytes];
    ChangedTarget* targets = reinterpret_cast<ChangedTarget*>(stackBuffer);
    void* heap = nullptr;
    if (bytes + 7 >= kStackTargetBytes)
    {
        heap = MemAlloc(bytes, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__);
        if (heap == nullptr)
            return;
        targets = static_cast<ChangedTarget*>(heap);
    }
    AutoFreeTempBuffer freeHeap(heap, MemoryLabel::TempAlloc);

    // Entries without the wants-message bit are stepped over a word of bits at a time.
    size_t collected = 0;
    h.ForEachSubtreeRun(index, [&](int32_t first, int32_t last) {
        for (int32_t d = first; d <= last;)
        {
            const uint32_t word = h.wantsMessageBits[static_cast<uint32_t>(d) >> 5] >> (d & 31);
            if (word == 0)
            {
                d = (d | 31) + 1;
                continue;
            }
            d += std::countr_zero(word);
            if (d > last)
                break;
            targets[collected++] = ChangedTarget{h.transforms[d], flags | pending[d]};
            ++d;
        }
        std::memset(pending + first, 0, static_cast<size_t>(last - first) + 1);
    });
    for (size_t i = 0; i < collected; ++i)
        SendTransformChanged(*targets[i].transform, targets[i].flags);
}

void Transform::SetChangedFlags(uint32_t flags)
{
    TransformHierarchy& h = Hierarchy();
    TransformHierarchy::MarkChanged(h, m_HierarchyIndex, flags);
    // A handler may have moved this transform to another hierarchy.
    QueueTransformHierarchy(Hierarchy());
}

void Transform::NotifyHierarchyChange(uint32_t flags)
{
    TransformHierarchy::MarkChanged(Hierarchy(), m_HierarchyIndex, flags);
    if ((flags & kTransformParentChanged) != 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->RefreshActivationIfKnown();
        DispatchMessageToSubtree(EngineMessages::OnTransformParentChanged, nullptr);
    }
    else if ((flags & kTransformSiblingOrderChanged) != 0 && m_Father != nullptr)
    {
        if (GameObject* parentObject = m_Father->GetGameObjectPtr())
            parentObject->DispatchMessage(EngineMessages::OnTransformChildrenChanged);
    }
}

// Entries with pending flags report for their whole subtree, which is then stepped over.
void Transform::SendPendingChanges()
{
    TransformHierarchy& h = Hierarchy();
    QueueTransformHierarchy(h);
    int32_t entry = m_HierarchyIndex;
    uint32_t remaining = h.deepChildCount[entry];
    while (remaining > 0)
    {
        const uint32_t pending = h.pendingMessageFlags[entry];
        uint32_t step = 1;
        if (pending != 0)
        {
            step = h.deepChildCount[entry];
            TransformHierarchy::MarkChanged(h, entry, pending);
        }
        remaining -= step;
        for (uint32_t n = 0; n < step; ++n)
            entry = h.nextIndices[entry];
    }
}

// The targets are collected first: a handler may re-parent or reorder the subtree.
void Transform::DispatchMessageToSubtree(const EngineMessage& message, MessageData* data)
{
    TransformHierarchy& h = Hierarchy();
    dynamic_array<Transform*> targets(MemoryLabel::TempAlloc);
    int32_t entry = m_HierarchyIndex;
    for (uint32_t n = h.deepChildCount[entry]; n > 0; --n, entry = h.nextIndices[entry])
        targets.push_back(h.transforms[entry]);
    for (Transform* target : targets)
    {
        if (GameObject* gameObject = target->GetGameObjectPtr())
            gameObject->DispatchMessage(message, data);
    }
}
