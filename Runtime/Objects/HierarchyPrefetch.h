#pragma once

#include "Runtime/Objects/Transform.h"

// Walks over a large hierarchy wait on memory more than they compute: a pass asks for the children's
// transforms before it visits the first of them. Fetching changes nothing.
inline void PrefetchChildTransforms(const Transform& transform)
{
    const size_t count = transform.GetChildrenCount();
    for (size_t i = 0; i < count; ++i)
        __builtin_prefetch(transform.GetChild(i));
}

// While child index is visited, its next sibling's game object is fetched (its transform was).
inline void PrefetchNextChildGameObject(const Transform& transform, size_t index)
{
    if (index + 1 < transform.GetChildrenCount())
        __builtin_prefetch(transform.GetChild(index + 1)->GetGameObjectPtr());
}
