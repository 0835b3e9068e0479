#pragma once

#include "Runtime/Objects/EditCount.h"

// A count of the changes to any game object's component list: a component attached, removed or moved,
// a list read from a file or filled by a copy, a game object freed. A reader that sees the same count
// twice knows that no list changed in between, so what it collected from the lists still holds.
// Inline: renderers compare it on every node they fill. The deletion thread counts every game object
// it frees.
extern EditCount g_ComponentListEdits; // see ComponentListEdits

inline uint64_t ComponentListEdits()
{
    return g_ComponentListEdits.Load();
}
void NoteComponentListEdit();
