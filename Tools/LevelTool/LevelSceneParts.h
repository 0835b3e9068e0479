#pragma once

#include <functional>
#include <vector>

#include "Tools/LevelTool/SceneWriter.h"

// What a mechanic's scene placement gets from the level's scene writer: the scene, the tiles' nodes
// in the source's order, the shared cube mesh and a way to draw a node with a palette colour.
struct SceneParts
{
    SceneWriter& scene;
    const std::vector<SceneNode>& tiles;
    int buildIndex = 0;
    // Draws the node with the cube mesh and a lit material of the colour (made once per colour).
    std::function<void(const SceneNode& node, const char* material, float r, float g, float b)> drawCube;
};
