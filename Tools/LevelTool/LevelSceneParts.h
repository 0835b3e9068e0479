#pragma once

#include <functional>
#include <vector>

#include "Tools/LevelTool/LevelGrid.h"
#include "Tools/LevelTool/LevelSource.h"
#include "Tools/LevelTool/SceneWriter.h"

// What a mechanic's scene placement gets from the level's scene writer: the scene, the tiles' nodes
// in the source's order, the shared cube mesh and a way to draw a node with a palette colour, and
// the pieces the placements on named tiles share.
struct SceneParts
{
    // A trigger at a tile's centre of half a tile: entered by the character arriving there, never by
    // one passing beside.
    static constexpr double kTileTriggerSize = 0.5;

    SceneWriter& scene;
    const std::vector<SceneNode>& tiles;
    int buildIndex = 0;
    // Draws the node with the cube mesh and a lit material of the colour (made once per material name).
    std::function<void(const SceneNode& node, const char* material, float r, float g, float b)> drawCube;

    // The node of the level's tile on the cell.
    const SceneNode& TileNode(const LevelSource::Level& level, const LevelGrid::Cell& cell) const { return tiles[size_t(level.TileAt(cell))]; }
    // A box trigger of the given size at the tile's centre, where the character stands; ignored by rays.
    SceneNode Trigger(const SceneNode& tile, const char* name, double size) const;
    // The tile drawn over in the material's colour, a little larger than its block.
    SceneNode Skin(const SceneNode& parent, const char* material, const LevelSource::Color& colour) const;
    // A flat block drawn on the parent's local top face, `lift` out of it: where the parent stands at
    // a tile's centre with its up along a face, on that face.
    void Plate(const SceneNode& parent, const char* name, double lift, SceneWriter::Vec3 scale, const char* material, const LevelSource::Color& colour) const;
};
