#pragma once

// The tests that camera and shadow-caster culling run over scene nodes: layer and state, level of
// detail, culling planes (four at a time), layer cull distances. Pure functions on plain records: any
// job may run them on its own index range and output list.
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/GI/SceneNode.h"

// The layer bit in the culling mask, a renderer, no pending removal, and the LOD test (a node in a
// LOD group passes when its set's current mask byte for the group shares a bit with its mask).
bool IsNodeVisibleByLayer(const SceneNode& node, const SceneCullingParameters& parameters);
// Appends every index in [first, end) that passes IsNodeVisibleByLayer.
void CullNodesByLayer(const SceneCullingParameters& parameters, const SceneNode* nodes, int first, int end, IndexList& out);
// Appends every index in [first, end) whose bounds are outside none of the culling planes.
void CullBoundsByPlanes(IndexList& out, const SceneCullingParameters& parameters, const AABB* bounds, int first, int end);
// Keeps the indices whose bounds pass the culling planes.
void FilterByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, IndexList& list);
// Spherical: a zero distance passes, else the centre within the distance (extents ignored). Planar:
// the box not outside the far plane with the layer's constant. No mode: passes.
bool IsNodeInLayerDistance(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters);
void FilterByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                           IndexList& list);
void FilterByLayerAndDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                              IndexList& list);
// The visibility query of one occlusion job through the module; false on failure or without module.
bool QueryOcclusionVisible(void* query, void* jobContext, int jobIndex, int jobCount);
