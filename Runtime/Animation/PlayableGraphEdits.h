#pragma once

#include "Runtime/Objects/EditCount.h"

// A count of the changes to the shape of any playable tree: an input connected, replaced or
// disconnected, an output port set or cleared, a playable deleted. A reader that sees the same count
// twice knows that every playable's input list (its entries, their playables and where the entries
// lie) is as it was. Weights and play states are not shape: they change without counting. Trees
// without script methods are reshaped on job threads too.
extern EditCount g_PlayableGraphEdits; // see PlayableGraphEdits

inline uint64_t PlayableGraphEdits()
{
    return g_PlayableGraphEdits.Load();
}
inline void NotePlayableGraphEdit()
{
    g_PlayableGraphEdits.Note();
}
