#pragma once

#include <cstddef>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Objects/HierarchyPrefetch.h"

// Walks over many renderers wait on memory: each renderer, its transform and its hierarchy lie in
// memory of their own. At each step of the walk the renderer three strides ahead is asked for, the
// one two strides ahead asks for the rest of itself and the one a stride ahead for what it points at
// (reading the lines asked for before). Fetching changes nothing.
constexpr size_t kRendererPrefetchStride = 8;

// rendererAt(index) -> the BaseRenderer at index of the walk (null allowed), for index < end.
template <class RendererAt>
[[gnu::always_inline]] inline void PrefetchRenderersAhead(size_t index, size_t end, RendererAt rendererAt)
{
    if (index + 3 * kRendererPrefetchStride < end)
    {
        if (const BaseRenderer* renderer = rendererAt(index + 3 * kRendererPrefetchStride))
            PrefetchBytes(renderer, renderer + 1);
    }
    if (index + 2 * kRendererPrefetchStride < end)
    {
        if (const BaseRenderer* renderer = rendererAt(index + 2 * kRendererPrefetchStride))
            renderer->PrefetchTransformInfo(kRendererPrefetchObject);
    }
    if (index + kRendererPrefetchStride < end)
    {
        if (const BaseRenderer* renderer = rendererAt(index + kRendererPrefetchStride))
            renderer->PrefetchTransformInfo(kRendererPrefetchLinked);
    }
}
