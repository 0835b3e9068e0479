#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/GI/SceneNode.h"

class BaseRenderer;

// Renderers made for one draw, owned by the list: culling nodes and world bounds in two parallel
// arrays, indexed alike. Each camera keeps one for itself and the renderer scene one for renderers made
// without a camera. Main thread.
class IntermediateRendererList
{
public:
    IntermediateRendererList();
    ~IntermediateRendererList();
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Appends a node for the renderer (layer from GetLayer) and its world bounds, bringing its
    // transform information up to date first when it is dirty.
    void Add(BaseRenderer* renderer);
    // The same with bounds given by the caller.
    void Add(BaseRenderer* renderer, const AABB& worldBounds);
    // Destroys the renderers from firstIndex on and shrinks both arrays to firstIndex.
    void Clear(size_t firstIndex);

    size_t GetCount() const { return m_Nodes.size(); }
    bool IsEmpty() const { return m_Nodes.empty(); }
    BaseRenderer* GetRenderer(size_t index) const { return m_Nodes[index].renderer; }
    const dynamic_array<SceneNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<AABB>& GetBounds() const { return m_Bounds; }

private:
    void AppendNode(BaseRenderer* renderer);

    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};
