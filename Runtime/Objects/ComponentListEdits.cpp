/*
 * Holds the shared edit counter and the function that advances it.
 */
#include "Runtime/Objects/ComponentListEdits.h"

EditCount g_ComponentListEdits;

void NoteComponentListEdit()
{
    g_ComponentListEdits.Note();
}
