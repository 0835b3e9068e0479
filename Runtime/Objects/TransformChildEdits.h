#pragma once

#include <atomic>
#include <cstdint>

// A count of the changes to any transform's child list: a child added, removed or moved among its
// siblings, a list read from a file, repaired or filled by a copy or a merge. A reader that sees the
// same count twice knows that no child list changed in between, so the children it read still hold.
inline uint64_t TransformChildEdits();
void NoteTransformChildEdit();

// Atomic: transforms are also read in by the loading path, off the main thread. A line of its own,
// so those counts take no line from what the linker puts beside it.
struct alignas(64) TransformChildEditCount
{
    std::atomic<uint64_t> value{0};
};
extern TransformChildEditCount g_TransformChildEdits; // see TransformChildEdits

inline uint64_t TransformChildEdits()
{
    return g_TransformChildEdits.value.load(std::memory_order_relaxed);
}
