/*
 * Holds the single process-wide counter behind the header's inline functions.
 */
#include "Runtime/Animation/PlayableGraphEdits.h"

EditCount g_PlayableGraphEdits;
