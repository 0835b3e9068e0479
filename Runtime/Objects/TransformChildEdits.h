#pragma once

#include <cstdint>

// A count of the changes to any transform's child list: a child added, removed or moved among its
// siblings, a list read from a file, repaired or filled by a copy or a merge. A reader that sees the
// same count twice knows that no child list changed in between, so the children it read still hold.
// Main thread, as the lists are.
inline uint64_t TransformChildEdits();
void NoteTransformChildEdit();

extern uint64_t g_TransformChildEdits; // see TransformChildEdits

inline uint64_t TransformChildEdits()
{
    return g_TransformChildEdits;
}
