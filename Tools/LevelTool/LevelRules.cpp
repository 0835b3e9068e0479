/*
 * Carries the mechanisms' share of a search position, beside the tiles and the character, through
 * a level's moves. CarrySlots first turns the level's home cells into tile indices, which
 * PlaceAtStart, Tap and Turn then use to find those tiles wherever they have moved. Start gives
 * the first state, Tap and Turn advance it in place, and Put and Take pack it into bytes and back.
 */
#include "Tools/LevelTool/LevelRules.h"

#include "Tools/LevelTool/LevelRulesHazard.h"

using namespace LevelGrid;
using LevelSource::Level;

namespace LevelRules
{
void Put(const State& state, uint8_t*& out)
{
    *out++ = state.keyHome ? 1 : 0;
    PutCell(out, state.marker);
    *out++ = static_cast<uint8_t>(state.markerUp);
    *out++ = static_cast<uint8_t>((state.checkX ? 1 : 0) | (state.checkY ? 2 : 0));
    *out++ = static_cast<uint8_t>(state.anchorUp);
    *out++ = state.saved ? 1 : 0;
    *out++ = static_cast<uint8_t>(state.lifeMoves);
}

// Reads the bytes in exactly the order Put writes them and leaves the pointer past them, so a
// field added to one must be added to the other at the same place.
State Take(const uint8_t*& in)
{
    State state;
    state.keyHome = *in++ != 0;
    state.marker = TakeCell(in);
    state.markerUp = static_cast<Direction>(*in++);
    // Two flags share this byte: 3 means both checks are set, 2 only checkY.
    const uint8_t flags = *in++;
    state.checkX = (flags & 1) != 0;
    state.checkY = (flags & 2) != 0;
    state.anchorUp = static_cast<Direction>(*in++);
    state.saved = *in++ != 0;
    state.lifeMoves = *in++;
    return state;
}

Slots CarrySlots(const Level& level, const std::function<size_t(const Cell&)>& carry)
{
    Slots slots;
    if (level.keyRotator)
    {
        slots.key = int(carry(level.keyRotator->key));
        slots.keySwitch = int(carry(level.keyRotator->keySwitch));
    }
    if (level.dock)
    {
        slots.dock = int(carry(level.dock->dock));
        slots.anchor = int(carry(level.dock->anchor));
    }
    if (level.checkpoint)
        slots.checkpoint = int(carry(level.checkpoint->tile));
    return slots;
}

State Start(const Level& level)
{
    State state;
    if (level.pivotMarker)
    {
        state.marker = level.pivotMarker->tile;
        state.markerUp = level.pivotMarker->up;
    }
    if (level.dock)
        state.anchorUp = level.dock->up;
    return state;
}

// The key's cell lives in the tile list, not in State, so Start alone does not set it.
void PlaceAtStart(const Level& level, const Slots& slots, std::vector<Cell>& tiles)
{
    if (level.keyRotator)
        tiles[size_t(slots.key)] = KeyStart(level.keyRotator->key);
}

bool Tap(const Level& level, const Slots& slots, const std::vector<Cell>& tilesBefore, size_t tapped, std::vector<Cell>& tiles, Cell& character,
         Direction& characterUp, State& state, int& markerSlot, unsigned& events, std::string& reason)
{
    // The step message goes out as the move starts, before any trigger the move reaches.
    if (!StepMarker(level, tilesBefore, state, markerSlot, reason))
        return false;
    const int slot = int(tapped);
    if (slot == slots.keySwitch && !state.keyHome)
    {
        // Read before FlyKey changes the tile's cell, since the hazard test below needs both ends
        // of the flight.
        const Cell away = tiles[size_t(slots.key)];
        if (!FlyKey(level, slots, tiles, state, reason))
            return false;
        events |= kKeyFlown;
        // The taps are off while the key flies: it must not pass the character's hazard.
        if (level.hazard && LevelRulesHazard::PathReaches(character, away, tiles[size_t(slots.key)]))
            events |= kHazardHit;
    }
    if (slot == slots.checkpoint && !state.saved)
    {
        state.saved = true;
        // Events are or-ed in, so one tap can report several and bits the caller already set stay.
        events |= kCheckpointSaved;
    }
    if (slot == slots.dock)
    {
        Dock(slots, tiles, state, character, characterUp);
        events |= kDocked;
    }
    // Counted only where a reload can start a new life: elsewhere the move count is the search's layer.
    if (level.checkpoint)
        ++state.lifeMoves;
    return true;
}

void Turn(const Level& level, const Slots& slots, const std::vector<Cell>& tilesBefore, Axis axis, int at, int sign, State& state)
{
    // Both calls get the same slice and sign; the anchor's also gets the tiles as they lay before
    // the turn.
    TurnMarker(level, axis, at, sign, state);
    TurnAnchor(slots, tilesBefore, axis, at, sign, state);
}
} // namespace LevelRules
