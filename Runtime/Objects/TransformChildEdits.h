#pragma once

#include "Runtime/Objects/EditCount.h"

// A count of the changes to any transform's child list: a child added, removed or moved among its
// siblings, a list read from a file, repaired or filled by a copy or a merge. A reader that sees the
// same count twice knows that no child list changed in between, so the children it read still hold.
// Transforms are also read in by the loading path, off the main thread.
extern EditCount g_TransformChildEdits; // see TransformChildEdits

inline uint64_t TransformChildEdits()
{
    return g_TransformChildEdits.Load();
}
void NoteTransformChildEdit();
