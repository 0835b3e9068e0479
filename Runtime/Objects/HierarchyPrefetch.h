#pragma once

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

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
