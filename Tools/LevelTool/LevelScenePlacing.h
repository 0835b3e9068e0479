#pragma once

#include <functional>
#include <vector>

#include "Tools/LevelTool/LevelSource.h"
#include "Tools/LevelTool/SceneWriter.h"

// What the placements of the mechanics on named tiles (LevelRules*.cpp) share with the level's
// scene writer: the scene, the tiles' nodes by the level's tile index, the character, the shared
// cube and a material per colour.
namespace LevelScene
{
// A trigger at a tile's centre of half a tile: entered by the character arriving there, never by one
// passing beside.
constexpr double kTileTriggerSize = 0.5;

struct Placing
{
    const LevelSource::Level& level;
    SceneWriter& scene;
    const std::vector<SceneWriter::Node>& tiles;
    SceneWriter::Node player;
    std::function<void(const SceneWriter::Node&, const LevelSource::Colour&)> renderCube;

    const SceneWriter::Node& TileNode(const LevelGrid::Cell& cell) const { return tiles[size_t(level.TileAt(cell))]; }
    // A box trigger of the given size at the tile's centre, where the character stands; ignored by rays.
    SceneWriter::Node Trigger(const LevelGrid::Cell& cell, const char* name, double size) const;
    // The tile drawn over in a colour of its own, a little larger than its block.
    SceneWriter::Node Skin(const SceneWriter::Node& parent, const LevelSource::Colour& colour) const;
    // A flat block drawn on the parent's local top face, `lift` out of it: where the parent stands at
    // a tile's centre with its up along a face, on that face.
    void Plate(const SceneWriter::Node& parent, const char* name, double lift, SceneWriter::Vec3 scale, const LevelSource::Colour& colour) const;
};

// What sits on a face, `lift` units out of it, standing along the face's normal.
ScenePlacement OnFace(LevelGrid::Direction face, double lift, SceneWriter::Vec3 scale);

void PlaceKeyRotator(const Placing& placing);
void PlacePivotRotator(const Placing& placing);
void PlaceDock(const Placing& placing);
void PlaceCheckpoint(const Placing& placing);
} // namespace LevelScene
