/*
 * Defines the shared child-edit counter and the call that bumps it.
 */
#include "Runtime/Objects/TransformChildEdits.h"

EditCount g_TransformChildEdits;

void NoteTransformChildEdit()
{
    g_TransformChildEdits.Note();
}
