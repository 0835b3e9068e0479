/*
 * Holds the process-wide edit count that layout code raises through NoteRectTransformRectEdit.
 */
#include "Runtime/Objects/RectTransformRectEdits.h"

EditCount g_RectTransformRectEdits;

void NoteRectTransformRectEdit()
{
    g_RectTransformRectEdits.Note();
}
