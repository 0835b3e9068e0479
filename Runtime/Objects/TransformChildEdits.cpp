#include "Runtime/Objects/TransformChildEdits.h"

TransformChildEditCount g_TransformChildEdits;

void NoteTransformChildEdit()
{
    g_TransformChildEdits.value.fetch_add(1, std::memory_order_relaxed);
}
