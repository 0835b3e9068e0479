/*
 * Holds renderers made for one draw in two parallel arrays, nodes and world bounds, and deletes
 * them when it is cleared or destroyed.
 */
#include "Runtime/Cameras/IntermediateRendererList.h"

#include "Runtime/Cameras/BaseRenderer.h"

IntermediateRendererList::IntermediateRendererList() : m_Nodes(MemoryLabel::DynamicArray), m_Bounds(MemoryLabel::DynamicArray) {}

IntermediateRendererList::~IntermediateRendererList()
{
    Clear(0);
}

void IntermediateRendererList::AppendNode(BaseRenderer* renderer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = static_cast<uint32_t>(renderer->GetLayer());
    node.rendererType = static_cast<uint8_t>(renderer->GetRendererType());
    m_Nodes.push_back(node);
}

void IntermediateRendererList::Add(BaseRenderer* renderer)
{
    // Leaves before either array grows, so a node and its bounds keep the same index.
    if (renderer == nullptr)
        return;
    AppendNode(renderer);
    // GetWorldAABB refreshes a dirty transform and clears both dirty flags.
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Bounds.push_back(bounds);
}

void IntermediateRendererList::Add(BaseRenderer* renderer, const AABB& worldBounds)
{
    if (renderer == nullptr)
        return;
    AppendNode(renderer);
    m_Bounds.push_back(worldBounds);
}

void IntermediateRendererList::Clear(size_t firstIndex)
{
    // Deletes before shrinking, while the nodes still hold the pointers. With five entries,
    // Clear(2) deletes 2 to 4 and keeps 0 and 1; an index at or past the end changes nothing.
    for (size_t i = firstIndex; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    if (firstIndex < m_Nodes.size())
        m_Nodes.resize_uninitialized(firstIndex);
    if (firstIndex < m_Bounds.size())
        m_Bounds.resize_uninitialized(firstIndex);
}
