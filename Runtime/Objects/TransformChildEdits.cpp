#include "Runtime/Objects/TransformChildEdits.h"

uint64_t g_TransformChildEdits = 0;

void NoteTransformChildEdit()
{
    ++g_TransformChildEdits;
}
