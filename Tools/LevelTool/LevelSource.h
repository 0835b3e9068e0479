#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelGrid.h"

// One level as its source in Content/Levels/level-NN.json says it (Content/Levels/README.md has the
// format). The reader checks what the solver and the generator rely on; anything else it refuses
// with the file, the key and the reason.
namespace LevelSource
{
constexpr int kLevelCount = 40;
// The largest coordinate a cell may have: keeps every state byte-sized.
constexpr int kGridLimit = 60;

enum class TileKind
{
    Plain,
    Goal,
    RaiseSwitch,
    Fixed, // on a layer neither the tap's ray nor the pick's reaches
    PressureSwitch,
    SlideSwap,
    Reload, // stepping on it restarts the level
};

struct Tile
{
    LevelGrid::Cell at;
    TileKind kind = TileKind::Plain;
    int height = 0; // the tile height marker's index
};

struct Obstacle
{
    LevelGrid::Cell tile;
    LevelGrid::Direction face = LevelGrid::Direction::PlusY;
};

struct Slice
{
    LevelGrid::Axis axis = LevelGrid::Axis::X;
    int at = 0;
    friend bool operator==(const Slice&, const Slice&) = default;
};

// The raise switch's enabled faces and their whole-number offsets, in the +x, -x, +y, -y, +z, -z order.
struct RaiseSwitch
{
    std::array<std::optional<int>, LevelGrid::kDirectionCount> offsets{};
};

// The key rotator: the key tile starts twenty times its cell out from the origin and flies home
// once the character reaches the key switch's tile.
struct KeyRotator
{
    LevelGrid::Cell key;
    LevelGrid::Cell keySwitch;
};

// The pivot rotator's marker: a blocker on the face `up` of the tile it hangs under, stepping to a
// neighbouring tile of its layer after every move.
struct PivotMarker
{
    LevelGrid::Cell tile;
    LevelGrid::Direction up = LevelGrid::Direction::PlusY;
};

// The docking trigger on the `dock` tile puts the arriving character onto the anchor's tile, standing
// on the anchor's up axis and looking along its facing.
struct Dock
{
    LevelGrid::Cell dock;
    LevelGrid::Cell anchor;
    LevelGrid::Direction up = LevelGrid::Direction::PlusY;
    LevelGrid::Direction facing = LevelGrid::Direction::PlusZ;
};

// The checkpoint tile: reached, it saves the checkpoint, and a level the move limit reloads then
// starts the character there.
struct Checkpoint
{
    LevelGrid::Cell tile;
};

// The pressure switch lowers its doors out of the way while the character stands on it.
struct PressureSwitch
{
    std::vector<LevelGrid::Cell> doors;
};

// One tile of a slide swap and the displacement of its slide.
struct SlideMove
{
    LevelGrid::Cell tile;
    LevelGrid::Cell offset;
};

// The first step onto the slide-swap tile slides the outgoing tiles away (they are gone) and the
// incoming ones in from where they wait, out of reach, to their cell + offset.
struct SlideSwap
{
    std::vector<SlideMove> outgoing;
    std::vector<SlideMove> incoming;
};

struct Color
{
    float r = 1, g = 1, b = 1;
};

struct Palette
{
    Color background{0.12f, 0.15f, 0.2f};
    Color tile{0.88f, 0.84f, 0.75f};
    Color fixed{0.45f, 0.47f, 0.52f};
    Color handle{0.95f, 0.75f, 0.45f}; // tiles a drag turns
    Color goal{0.35f, 0.8f, 0.45f};
    Color character{1.0f, 0.55f, 0.2f};
    Color obstacle{0.75f, 0.2f, 0.25f};
    Color raiseSwitch{0.3f, 0.55f, 0.95f};
    Color pressureSwitch{0.2f, 0.75f, 0.8f};
    Color door{0.5f, 0.35f, 0.6f};
    Color slideSwap{0.85f, 0.5f, 0.75f};
    Color reload{0.2f, 0.2f, 0.25f};
    Color key{0.85f, 0.65f, 0.95f};
    Color dock{0.3f, 0.8f, 0.85f};
    Color checkpoint{0.95f, 0.9f, 0.4f};
};

struct Level
{
    std::string file;
    int index = 0;
    std::string title;
    std::vector<Tile> tiles;
    std::vector<Obstacle> obstacles;
    LevelGrid::Cell characterTile;
    LevelGrid::Direction characterUp = LevelGrid::Direction::PlusY;
    LevelGrid::Direction characterFacing = LevelGrid::Direction::PlusZ;
    LevelGrid::Cell goalTile;
    LevelGrid::Direction goalFace = LevelGrid::Direction::PlusY;
    std::vector<Slice> slices;
    bool turns = false;
    bool obstacleMechanic = false;
    std::optional<int> moveLimitStages; // the stage counter's number of stages
    std::optional<RaiseSwitch> raiseSwitch;
    bool scenery = false;
    std::optional<PressureSwitch> pressureSwitch;
    std::optional<SlideSwap> slideSwap;
    bool reload = false;
    bool hazard = false; // on the character: a piece flying into it restarts the level
    std::optional<KeyRotator> keyRotator;
    std::optional<PivotMarker> pivotMarker;
    std::optional<Dock> dock;
    std::optional<Checkpoint> checkpoint;
    // Where the camera stands from the point it looks at, and half the view's height. The source
    // looks at the origin; the build frames the board (LevelFraming) and moves the point it looks at.
    float cameraPosition[3] = {6, 8, -6};
    float cameraSize = 4;
    float cameraTarget[3] = {0, 0, 0};
    Palette palette;
    int par = 0;

    // Index of the tile on a cell, -1 when none.
    int TileAt(const LevelGrid::Cell& cell) const;
    // Whether the tap reaches the tile: any tile but a fixed one.
    static bool IsWalkable(const Tile& tile) { return tile.kind != TileKind::Fixed; }
    // Whether a drag can pick the tile (it carries a handle on the pick layer): a tile that is not
    // fixed, in a level that turns, with every slice it lies in listed (a pick could start a turn of
    // any of the three). The pieces of the other slices stay off the pick layer.
    bool IsPickable(const Tile& tile) const;
    // Whether the tile waits out of reach for the slide swap to bring it in.
    bool IsIncoming(const LevelGrid::Cell& tile) const;
    // Whether the slide swap takes the tile away.
    bool IsOutgoing(const LevelGrid::Cell& tile) const;
};

struct Error
{
    std::string file;
    std::string key;
    std::string reason;
    std::string Message() const { return file + ": " + key + ": " + reason; }
};

// Reads one source text; false with the first error found.
bool Read(const std::string& text, const std::string& file, Level& level, Error& error);
// Reads a file; false with its error (an unreadable file names no key).
bool ReadFile(const std::string& path, Level& level, Error& error);
} // namespace LevelSource
