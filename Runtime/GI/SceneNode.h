#pragma once

#include <cstdint>

class BaseRenderer;

// Bits of SceneNode::flags.
enum SceneNodeFlags : uint8_t
{
    kSceneNodeWillRenderObject = 1, // a script of the game object handles "OnWillRenderObject"
    kSceneNodeDirtyBounds = 2,      // queued in the dirty-bounds list
    kSceneNodePendingRemoval = 4,   // removed while the scene was busy; culling skips it
};

// One renderer in culling: the renderer scene's record, also used for intermediate renderers.
struct SceneNode
{
    BaseRenderer* renderer = nullptr; // null in a static placeholder
    uint32_t layer = 0;
    int32_t staticIndex = -1;
    uint16_t lodDataIndex = 0;
    uint16_t lodGroupIndex = 0; // 0: not in a LOD group
    uint32_t lodMask = 0;       // bit i: listed in level i of its LOD group
    uint8_t flags = 0;
    uint8_t rendererType = 0; // the renderer's type, read by culling without touching the renderer
};
