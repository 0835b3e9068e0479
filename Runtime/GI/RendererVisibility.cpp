/*
 * Decides which scene nodes stay in a culling pass by running per-node tests over an index range
 * or an existing index list. The range functions append passing indices to a list whose buffer the
 * caller has sized; the filter functions shrink a list in place and keep its order. The filters
 * keep no state and each one only removes entries, so chaining them in another order gives the
 * same survivors. Occlusion is the exception: that answer comes from the renderer culling module.
 */
#include "Runtime/GI/RendererVisibility.h"

#include <cmath>

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/GI/OcclusionCulling.h"

namespace
{
bool PassesLOD(const SceneNode& node, const SceneCullingParameters& parameters)
{
    if (node.lodGroupIndex == 0)
        return true;
    // A group the camera's LOD data does not cover has no level selected: nothing shows.
    if (node.lodDataIndex >= parameters.lodDataCount || parameters.lodData == nullptr)
        return false;
    const LODMaskSet& set = parameters.lodData[node.lodDataIndex];
    if (set.masks == nullptr || node.lodGroupIndex >= set.count)
        return false;
    // A node listed in levels 0 and 1 has lodMask 3: a group byte of 2 gives 2 & 3 = 2 and the
    // node shows, while a byte of 4 gives 0 and hides it.
    return (set.masks[node.lodGroupIndex] & (node.lodMask & 0xFFu)) != 0;
}

template <class Keep>
void Compact(IndexList& list, Keep&& keep)
{
    // The write position never passes the read position, so no index is overwritten before it has
    // been tested.
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
    {
        const int32_t index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.count = kept;
}

bool OutsidePlane(const AABB& box, const Vector3f& normal, float distance)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    // The absolute normal times the extent is how far the box reaches along the normal. With
    // normal (1, 0, 0), distance 0 and centre x -3, an extent of 2 gives -1 (outside) and an
    // extent of 4 gives 1 (kept).
    return Dot(normal, c) + distance + std::fabs(normal.x) * e.x + std::fabs(normal.y) * e.y + std::fabs(normal.z) * e.z < 0.0f;
}
} // namespace

bool IsNodeVisibleByLayer(const SceneNode& node, const SceneCullingParameters& parameters)
{
    // Masking with 31 keeps the shift within the 32-bit mask, so layer 33 is tested as bit 1.
    if ((parameters.cullingMask & (1u << (node.layer & 31u))) == 0)
        return false;
    if (node.renderer == nullptr || (node.flags & kSceneNodePendingRemoval) != 0)
        return false;
    return PassesLOD(node, parameters);
}

void CullNodesByLayer(const SceneCullingParameters& parameters, const SceneNode* nodes, int first, int end, IndexList& out)
{
    // Appends after whatever the list already holds; the buffer needs room for up to end - first
    // more entries.
    for (int i = first; i < end; ++i)
    {
        if (IsNodeVisibleByLayer(nodes[i], parameters))
            out.indices[out.count++] = i;
    }
}

void CullBoundsByPlanes(IndexList& out, const SceneCullingParameters& parameters, const AABB* bounds, int first, int end)
{
    for (int i = first; i < end; ++i)
    {
        if (IntersectAABBOptimizedPlanes(bounds[i], parameters.optimizedPlanes, parameters.optimizedPlaneCount))
            out.indices[out.count++] = i;
    }
}

void FilterByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, IndexList& list)
{
    if (parameters.optimizedPlaneCount == 0)
        return;
    Compact(list, [&](int32_t index) {
        return IntersectAABBOptimizedPlanes(bounds[index], parameters.optimizedPlanes, parameters.optimizedPlaneCount);
    });
}

bool IsNodeInLayerDistance(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[node.layer & 31u];
    switch (parameters.layerCullMode)
    {
    case kLayerCullSpherical:
    {
        if (distance == 0.0f)
            return true;
        const Vector3f offset = bounds.m_Center - parameters.cameraPosition;
        return Dot(offset, offset) <= distance * distance;
    }
    case kLayerCullPlanar:
        // The layer's value is used directly as the plane constant, so zero is no shortcut here as
        // it is in the spherical case.
        return !OutsidePlane(bounds, parameters.farPlane.normal, distance);
    default:
        return true;
    }
}

void FilterByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                           IndexList& list)
{
    if (parameters.layerCullMode != kLayerCullPlanar && parameters.layerCullMode != kLayerCullSpherical)
        return;
    Compact(list, [&](int32_t index) { return IsNodeInLayerDistance(nodes[index], bounds[index], parameters); });
}

void FilterByLayerAndDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                              IndexList& list)
{
    Compact(list, [&](int32_t index) {
        return IsNodeVisibleByLayer(nodes[index], parameters) && IsNodeInLayerDistance(nodes[index], bounds[index], parameters);
    });
}

bool QueryOcclusionVisible(void* query, void* jobContext, int jobIndex, int jobCount)
{
    RendererCullingInterface* module = GetRendererCullingInterface();
    return module != nullptr && module->QueryVisibility(query, jobContext, jobIndex, jobCount);
}
