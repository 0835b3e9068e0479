#pragma once

#include "Runtime/Objects/EditCount.h"

// A count of the changes to any rect transform's rectangle: a new one computed or given, or one marked
// stale (the next read computes it again). A reader that sees the same count twice knows that no
// rectangle changed in between, so a rectangle it read still holds. Rect transforms are also read in
// by the loading path, off the main thread.
extern EditCount g_RectTransformRectEdits; // see RectTransformRectEdits

inline uint64_t RectTransformRectEdits()
{
    return g_RectTransformRectEdits.Load();
}
void NoteRectTransformRectEdit();
