#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/TransformHierarchy.h"

// Which engine systems have not yet seen a change of which transform. Up to 32 systems, one bit each,
// each interested in some kinds of change (TransformChangeKind). Entries carry an interest mask (the
// systems watching them) and a change mask (systems with unseen changes); hierarchies holding changes
// for queued systems wait in a list until those systems read them. The built-in system (position,
// rotation, scale) is set on every entry built from serialized values and never queues. Main thread.
class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 32;

    TransformChangeDispatch() = default;
    ~TransformChangeDispatch() = default;
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    // The process instance, made by the Transform class's initialisation with the built-in system
    // registered, freed by its clean-up; null outside that window.
    static void Create();
    static void Destroy();
    static TransformChangeDispatch* Get() { return s_Instance; }

    // The lowest free bit, interested in the kinds of kindsMask; -1 (logged) when all 32 are taken.
    int RegisterSystem(uint32_t kindsMask);
    // Frees the system's bit: its interest and unseen changes go, and queued hierarchies left without
    // a queued system's change leave the list. Entries keep their interest bits: the system clears
    // them (SetTransformSystemInterest) first, or a later system given the same bit inherits them.
    void UnregisterSystem(int systemIndex);
    // OR of the interest of the kinds in kindsMask.
    uint32_t GetInterest(uint32_t kindsMask) const;
    // The interest of one kind (a TransformChangeKind below kTransformKindCount).
    uint32_t GetInterestOfKind(uint32_t kind) const { return m_InterestByKind[kind]; }
    uint32_t GetRegisteredSystems() const { return m_RegisteredSystems; }
    uint32_t GetUnqueuedSystems() const { return m_UnqueuedSystems; }

    // Appends the hierarchy once it holds a change for a queued system.
    void QueueHierarchy(TransformHierarchy& hierarchy);
    // Takes a queued hierarchy out: the last one moves into its place.
    void RemoveHierarchy(TransformHierarchy& hierarchy);
    const dynamic_array<TransformHierarchy*>& GetChangedHierarchies() const { return m_ChangedHierarchies; }

    // Appends every transform whose entry carries the system's change bit (queued hierarchies, chain
    // order), clears those bits, and drops hierarchies left without changes for queued systems.
    void GetAndClearChangedTransforms(int systemIndex, dynamic_array<Transform*>& changed);

private:
    static TransformChangeDispatch* s_Instance;

    dynamic_array<TransformHierarchy*> m_ChangedHierarchies{MemoryLabel::DynamicArray};
    uint32_t m_InterestByKind[kTransformKindCount] = {};
    uint32_t m_RegisteredSystems = 0;
    uint32_t m_UnqueuedSystems = 0;
};

// 1 << the built-in system's index; 0 while no dispatch exists.
uint32_t GetBuiltInSystemMask();
// The dispatch's interest in kindsMask; 0 while no dispatch exists.
uint32_t GetTransformChangeInterest(uint32_t kindsMask);
// QueueHierarchy on the process instance, when there is one.
void QueueTransformHierarchy(TransformHierarchy& hierarchy);
// Marks the system as watching one entry (or stops it); changes recorded from then on reach it.
void SetTransformSystemInterest(TransformHierarchy& hierarchy, int32_t index, int systemIndex, bool interested);
