#pragma once

#include <atomic>
#include <cstdint>

// A count of the changes to any game object's component list: a component attached, removed or moved,
// a list read from a file or filled by a copy, a game object freed. A reader that sees the same count
// twice knows that no list changed in between, so what it collected from the lists still holds.
// Inline: renderers compare it on every node they fill.
inline uint64_t ComponentListEdits();
void NoteComponentListEdit();

extern std::atomic<uint64_t> g_ComponentListEdits; // see ComponentListEdits

inline uint64_t ComponentListEdits()
{
    return g_ComponentListEdits.load(std::memory_order_relaxed);
}
