#pragma once

#include <atomic>
#include <cstdint>

// A count of the changes to any game object's component list: a component attached, removed or moved,
// a list read from a file or filled by a copy, a game object freed. A reader that sees the same count
// twice knows that no list changed in between, so what it collected from the lists still holds.
// Inline: renderers compare it on every node they fill.
inline uint64_t ComponentListEdits();
void NoteComponentListEdit();

// The deletion thread counts every game object it frees: the count keeps a cache line of its own, or
// each count would take from the main thread the line of whatever the linker put beside it.
struct alignas(64) ComponentListEditCount
{
    std::atomic<uint64_t> value{0};
};
extern ComponentListEditCount g_ComponentListEdits; // see ComponentListEdits

inline uint64_t ComponentListEdits()
{
    return g_ComponentListEdits.value.load(std::memory_order_relaxed);
}
