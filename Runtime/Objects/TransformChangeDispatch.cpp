/*
 * Keeps one process-wide table of systems and the change kinds they care about, plus a list of
 * hierarchies that hold unread changes. Code that records a change can ask
 * GetTransformChangeInterest which system bits apply, and hands the hierarchy to
 * QueueTransformHierarchy; a system later drains its bit through GetAndClearChangedTransforms. A
 * hierarchy's queueIndex mirrors its place in the list and is -1 outside it, so joining and
 * leaving need no search. The free functions tolerate a missing instance: interest is then 0 and
 * queueing does nothing.
 */
#include "Runtime/Objects/TransformChangeDispatch.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

TransformChangeDispatch* TransformChangeDispatch::s_Instance = nullptr;

namespace
{
int g_BuiltInSystemIndex = -1;

constexpr uint32_t kBuiltInKinds = (1u << kTransformKindPosition) | (1u << kTransformKindRotation) |
                                   (1u << kTransformKindScale);
} // namespace

void TransformChangeDispatch::Create()
{
    if (s_Instance != nullptr)
        return;
    s_Instance = TAVIX_NEW(TransformChangeDispatch, MemoryLabel::Default);
    if (s_Instance == nullptr)
        return;
    // In a new instance the lowest free bit is 0, so the built-in system gets index 0 and the
    // unqueued mask becomes 1.
    g_BuiltInSystemIndex = s_Instance->RegisterSystem(kBuiltInKinds);
    if (g_BuiltInSystemIndex >= 0)
        s_Instance->m_UnqueuedSystems = 1u << g_BuiltInSystemIndex;
}

void TransformChangeDispatch::Destroy()
{
    if (s_Instance == nullptr)
        return;
    DeleteWithLabel(s_Instance, MemoryLabel::Default);
    s_Instance = nullptr;
    // Back to -1, so that GetBuiltInSystemMask returns 0 once the instance is gone.
    g_BuiltInSystemIndex = -1;
}

int TransformChangeDispatch::RegisterSystem(uint32_t kindsMask)
{
    for (int i = 0; i < kMaxSystems; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((m_RegisteredSystems & bit) != 0)
            continue;
        m_RegisteredSystems |= bit;
        for (uint32_t kind = 0; kind < kTransformKindCount; ++kind)
        {
            // Example: kindsMask 0b101 adds the bit to kinds 0 and 2 and leaves the others alone.
            if ((kindsMask & (1u << kind)) != 0)
                m_InterestByKind[kind] |= bit;
        }
        return i;
    }
    ErrorString("Only up to 32 subystems are supported in TransformChangeDispatch");
    return -1;
}

void TransformChangeDispatch::UnregisterSystem(int systemIndex)
{
    if (systemIndex < 0 || systemIndex >= kMaxSystems)
        return;
    const uint32_t bit = 1u << systemIndex;
    if ((m_RegisteredSystems & bit) == 0)
        return;
    // The collected transforms are thrown away; the call is made for its side effect of clearing
    // the bit in the queued hierarchies, so a later system given this bit does not receive old
    // changes.
    dynamic_array<Transform*> unseen(MemoryLabel::TempAlloc);
    GetAndClearChangedTransforms(systemIndex, unseen);
    m_RegisteredSystems &= ~bit;
    m_UnqueuedSystems &= ~bit;
    for (uint32_t& interest : m_InterestByKind)
        interest &= ~bit;
}

uint32_t TransformChangeDispatch::GetInterest(uint32_t kindsMask) const
{
    uint32_t interest = 0;
    for (uint32_t kind = 0; kind < kTransformKindCount; ++kind)
    {
        if ((kindsMask & (1u << kind)) != 0)
            interest |= m_InterestByKind[kind];
    }
    return interest;
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& hierarchy)
{
    // A hierarchy is listed at most once, and one whose changes all belong to unqueued systems
    // stays out.
    if (hierarchy.queueIndex != -1 || (hierarchy.changedSystems & ~m_UnqueuedSystems) == 0)
        return;
    hierarchy.queueIndex = static_cast<int32_t>(m_ChangedHierarchies.size());
    m_ChangedHierarchies.push_back(&hierarchy);
}

void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy& hierarchy)
{
    const int32_t index = hierarchy.queueIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_ChangedHierarchies.size() ||
        m_ChangedHierarchies[static_cast<size_t>(index)] != &hierarchy)
        return;
    // If the hierarchy is itself the last element it is moved onto itself and gets its index back,
    // which is why its queueIndex is set to -1 only at the very end.
    TransformHierarchy* moved = m_ChangedHierarchies.back();
    m_ChangedHierarchies[static_cast<size_t>(index)] = moved;
    moved->queueIndex = index;
    m_ChangedHierarchies.pop_back();
    hierarchy.queueIndex = -1;
}

// 1. Walk each queued hierarchy's used chain, collect and clear the system's bit.
// 2. Recompute the hierarchy's changed systems from what is left; without a queued system's change it
//    leaves the list (walked backwards, so the element moved into a freed place was already seen).
void TransformChangeDispatch::GetAndClearChangedTransforms(int systemIndex, dynamic_array<Transform*>& changed)
{
    if (systemIndex < 0 || systemIndex >= kMaxSystems)
        return;
    const uint32_t bit = 1u << systemIndex;
    for (size_t k = m_ChangedHierarchies.size(); k-- > 0;)
    {
        TransformHierarchy& hierarchy = *m_ChangedHierarchies[k];
        uint32_t remaining = 0;
        for (int32_t i = 0; i != -1; i = hierarchy.nextIndices[i])
        {
            if ((hierarchy.changeMasks[i] & bit) != 0)
            {
                changed.push_back(hierarchy.transforms[i]);
                hierarchy.changeMasks[i] &= ~bit;
            }
            // Example with system 0 unqueued: an entry with mask 0b011 read by system 1 leaves
            // 0b001. The hierarchy then drops off the list, while changedSystems still remembers
            // bit 0.
            remaining |= hierarchy.changeMasks[i];
        }
        hierarchy.changedSystems = remaining;
        if ((remaining & ~m_UnqueuedSystems) == 0)
            RemoveHierarchy(hierarchy);
    }
}

uint32_t GetBuiltInSystemMask()
{
    return g_BuiltInSystemIndex >= 0 ? 1u << g_BuiltInSystemIndex : 0u;
}

uint32_t GetTransformChangeInterest(uint32_t kindsMask)
{
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    return dispatch != nullptr ? dispatch->GetInterest(kindsMask) : 0u;
}

void QueueTransformHierarchy(TransformHierarchy& hierarchy)
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->QueueHierarchy(hierarchy);
}

void SetTransformSystemInterest(TransformHierarchy& hierarchy, int32_t index, int systemIndex, bool interested)
{
    if (systemIndex < 0 || systemIndex >= TransformChangeDispatch::kMaxSystems)
        return;
    const uint32_t bit = 1u << systemIndex;
    // Only the interest changes; a change bit already recorded for the system stays until it is
    // read.
    if (interested)
        hierarchy.interestMasks[index] |= bit;
    else
        hierarchy.interestMasks[index] &= ~bit;
}
