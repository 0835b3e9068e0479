#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSource.h"

struct SceneParts;

// The solver's rules of the mechanics placed on named tiles: the key rotator, the pivot rotator, the
// docking trigger and the checkpoint. Each keeps its share of a state here and its rule in a file of
// its own (LevelRulesKeyRotator.cpp, LevelRulesPivotRotator.cpp, LevelRulesDocking.cpp,
// LevelRulesCheckpoint.cpp) with its scene placement; the solver calls them where a tap or a turn
// changes the board.
namespace LevelRules
{
using LevelGrid::Cell;
using LevelGrid::Direction;

// The state's slots of the tiles whose identity a rule needs; -1 for none.
struct Slots
{
    int key = -1;
    int keySwitch = -1;
    int dock = -1;
    int anchor = -1;
    int checkpoint = -1;
};

struct State
{
    bool keyHome = false;
    Cell marker;
    Direction markerUp = Direction::PlusY;
    bool checkX = true; // the marker's next step may go along x, then y
    bool checkY = true;
    Direction anchorUp = Direction::PlusY; // turns with the anchor's tile
    bool saved = false;                    // the checkpoint's flag
    int lifeMoves = 0;                     // moves since the level was last loaded
};

// Key, marker cell, marker up, flags, anchor up, saved, moves since the load.
constexpr size_t kKeyBytes = 1 + 3 + 1 + 1 + 1 + 1 + 1;
void Put(const State& state, uint8_t*& out);
State Take(const uint8_t*& in);

// What a tap set off, for the mechanics a solution uses.
enum Event : unsigned
{
    kKeyFlown = 1,
    kDocked = 2,
    kCheckpointSaved = 4,
    kReloaded = 8,
    kHazardHit = 16, // the level restarts: a losing move
};

// The tiles whose identity the rules need, each given a slot by `carry`.
Slots CarrySlots(const LevelSource::Level& level, const std::function<size_t(const Cell&)>& carry);
State Start(const LevelSource::Level& level);
// The start's tiles by slot as the rules place them (the key away from home).
void PlaceAtStart(const LevelSource::Level& level, const Slots& slots, std::vector<Cell>& tiles);

// --- key rotator ---
// Where the key starts: twenty times its home, away from the origin.
Cell KeyStart(const Cell& home);
// The key's flight home, set off by the tap onto the key switch; false (with the reason) when
// another tile has come onto its home cell.
bool FlyKey(const LevelSource::Level& level, const Slots& slots, std::vector<Cell>& tiles, State& state, std::string& reason);

// --- pivot rotator ---
// Whether the marker blocks a tap on this tile's face.
bool MarkerBlocks(const LevelSource::Level& level, const State& state, const Cell& tile, Direction face);
// The marker's step after a move, over the tiles as they stand when the move starts; `slot` gets
// the tile it hangs under then (-1 without a marker). False (with the reason) for a step onto what
// is not a tile.
bool StepMarker(const LevelSource::Level& level, const std::vector<Cell>& tiles, State& state, int& slot, std::string& reason);
// A turn of a slice carries the marker with its tile.
void TurnMarker(const LevelSource::Level& level, LevelGrid::Axis axis, int at, int sign, State& state);

// --- docking trigger ---
// The character arriving on the dock goes onto the anchor's tile with the anchor's up axis.
void Dock(const Slots& slots, const std::vector<Cell>& tiles, const State& state, Cell& character, Direction& characterUp);
void TurnAnchor(const Slots& slots, const std::vector<Cell>& tilesBefore, LevelGrid::Axis axis, int at, int sign, State& state);

// --- checkpoint ---
// Whether the move limit has run out for this life: the next accepted tap fails the level.
bool Failing(const LevelSource::Level& level, const State& state, int moveLimit);
// The reload after a failing tap: the rules' start with the checkpoint kept, and the character on
// the checkpoint when it was saved.
void Reload(const LevelSource::Level& level, bool saved, State& state, Cell& character);

// One tap's effects beyond the walk, in the order the game sets them off: the marker's step (at the
// move's start), the key's flight, the checkpoint, the dock. `markerSlot` is the marker's tile.
bool Tap(const LevelSource::Level& level, const Slots& slots, const std::vector<Cell>& tilesBefore, size_t tapped, std::vector<Cell>& tiles,
         Cell& character, Direction& characterUp, State& state, int& markerSlot, unsigned& events, std::string& reason);
// A turn's effects on the rules' state; `tilesBefore` are the cells before the turn.
void Turn(const LevelSource::Level& level, const Slots& slots, const std::vector<Cell>& tilesBefore, LevelGrid::Axis axis, int at, int sign,
          State& state);

// --- scene placements ---
// The key's rotator on its tile and the switch's trigger that sends it the fly message.
void PlaceKeyRotator(const LevelSource::Level& level, SceneParts& parts);
// The marker at its tile's centre and the forwarder of every move's step message.
void PlacePivotRotator(const LevelSource::Level& level, SceneParts& parts);
// The anchor on its tile and the dock's trigger that reparents the character to it.
void PlaceDock(const LevelSource::Level& level, SceneParts& parts);
// The checkpoint's trigger that stores its flag and the restorer that reads it.
void PlaceCheckpoint(const LevelSource::Level& level, SceneParts& parts);
} // namespace LevelRules
