#pragma once

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChildEdits.h"
#include "Runtime/Objects/TransformHierarchy.h"

// Walks over a large hierarchy wait on memory more than they compute: a pass asks for what it will
// read a few objects ahead. Fetching changes nothing. Always inlined: the compiler takes a fetching
// function called out of line for one without effect and drops the call.

constexpr size_t kPrefetchLineBytes = 64;

// Every cache line of [begin, end).
[[gnu::always_inline]] inline void PrefetchBytes(const void* begin, const void* end)
{
    for (const char* line = static_cast<const char*>(begin); line < end; line += kPrefetchLineBytes)
        __builtin_prefetch(line);
    __builtin_prefetch(static_cast<const char*>(end) - 1);
}

// A transform from its start (game object link) to its child list and parent.
[[gnu::always_inline]] inline void PrefetchTransform(const Transform* transform)
{
    PrefetchBytes(transform, &transform->GetChildrenInternal() + 1);
}

// The whole game object: the walks read its flags, component list, activation state and list node.
[[gnu::always_inline]] inline void PrefetchGameObject(const GameObject* gameObject)
{
    PrefetchBytes(gameObject, gameObject + 1);
}

// The children's transforms, before the walk visits the first of them.
[[gnu::always_inline]] inline void PrefetchChildTransforms(const Transform& transform)
{
    const size_t count = transform.GetChildrenCount();
    for (size_t i = 0; i < count; ++i)
        PrefetchTransform(transform.GetChild(i));
}

// Each child waits on fetches in a row: its transform, its game object, then its component list and
// child list. Siblings are fetched a window at a time, stage by stage, so that a window waits about
// once per stage instead of every child at every stage.
constexpr size_t kPrefetchSiblingWindow = 16;

// Called as the walk reaches child index; at the start of each window it fetches that window's
// game objects, then their component lists and child lists (reading what was just asked for).
[[gnu::always_inline]] inline void PrefetchNextChildGameObject(const Transform& transform, size_t index)
{
    if (index % kPrefetchSiblingWindow != 0)
        return;
    const size_t end = std::min(transform.GetChildrenCount(), index + kPrefetchSiblingWindow);
    for (size_t i = index; i < end; ++i)
    {
        if (const GameObject* child = transform.GetChild(i)->GetGameObjectPtr())
            PrefetchGameObject(child);
    }
    for (size_t i = index; i < end; ++i)
    {
        const Transform* childTransform = transform.GetChild(i);
        if (childTransform->GetChildrenCount() != 0)
            __builtin_prefetch(childTransform->GetChildrenInternal().data());
        if (const GameObject* child = childTransform->GetGameObjectPtr())
            __builtin_prefetch(child->GetComponentList().data());
    }
}

// Runs ahead of a depth-first walk over a transform's subtree along its hierarchy's chain of entries,
// which is the walk's own order. A walk over a subtree that does not fit the caches waits on each
// child's transform, then its game object, then its lists, one after the other; reached through the
// chain (an index array) instead of the objects, they are fetched stages ahead: each step of the walk
// fetches the transform of the entry kStageSteps * 3 ahead, the game object and child list of the
// entry kStageSteps * 2 ahead (whose transform came in steps ago), and the component list of the
// entry kStageSteps ahead. Once any child list changes it stops for good: the entries it would read
// may be gone. Step is called once for each game object the walk visits, parent before children.
class SubtreePrefetch
{
public:
    explicit SubtreePrefetch(const Transform* root)
    {
        if (root == nullptr || root->GetHierarchyInternal() == nullptr)
            return;
        const TransformHierarchy& hierarchy = *root->GetHierarchyInternal();
        int32_t entry = root->GetHierarchyIndexInternal();
        // Entries from entry to the subtree's end, entry included.
        uint32_t left = hierarchy.deepChildCount[entry];
        // The stages' first entries, nearest first; the transforms up to the farthest are fetched here.
        for (int stage = 0; stage < kStageCount; ++stage)
        {
            for (uint32_t i = 0; i < kStageSteps; ++i)
            {
                if (left <= 1)
                    return; // a subtree this small is fetched by the walk's own window
                entry = hierarchy.nextIndices[entry];
                --left;
                PrefetchTransform(hierarchy.transforms[entry]);
            }
            m_Entry[stage] = entry;
            m_Left[stage] = left;
        }
        m_Hierarchy = &hierarchy;
        m_Edits = TransformChildEdits();
    }

    [[gnu::always_inline]] void Step()
    {
        if (m_Hierarchy == nullptr)
            return;
        if (TransformChildEdits() != m_Edits)
        {
            m_Hierarchy = nullptr;
            return;
        }
        Transform* const* transforms = m_Hierarchy->transforms;
        if (m_Left[kFarthest] != 0)
        {
            PrefetchTransform(transforms[m_Entry[kFarthest]]);
            Advance(kFarthest);
        }
        if (m_Left[kMiddle] != 0)
        {
            const Transform* transform = transforms[m_Entry[kMiddle]];
            if (const GameObject* gameObject = transform->GetGameObjectPtr())
                PrefetchGameObject(gameObject);
            if (transform->GetChildrenCount() != 0)
                __builtin_prefetch(transform->GetChildrenInternal().data());
            Advance(kMiddle);
        }
        if (m_Left[kNearest] != 0)
        {
            if (const GameObject* gameObject = transforms[m_Entry[kNearest]]->GetGameObjectPtr())
                __builtin_prefetch(gameObject->GetComponentList().data());
            Advance(kNearest);
        }
    }

private:
    static constexpr uint32_t kStageSteps = 4;
    static constexpr int kStageCount = 3;
    static constexpr int kNearest = 0;
    static constexpr int kMiddle = 1;
    static constexpr int kFarthest = 2;

    // The stage's next entry; a stage past the subtree's end is done.
    [[gnu::always_inline]] void Advance(int stage)
    {
        if (--m_Left[stage] != 0)
            m_Entry[stage] = m_Hierarchy->nextIndices[m_Entry[stage]];
    }

    const TransformHierarchy* m_Hierarchy = nullptr;
    uint64_t m_Edits = 0;
    int32_t m_Entry[kStageCount] = {};
    // Entries from each stage's entry to the subtree's end, that one included; 0: the stage is done.
    uint32_t m_Left[kStageCount] = {};
};
