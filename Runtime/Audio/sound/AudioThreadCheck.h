#pragma once

// The sound layer's first step in every operation: on the main thread it returns at once; on any
// other thread it logs "Function %s may only be called from main thread!" with the operation's full
// signature as an error and stops the program at a debug trap.
void AudioCheckMainThread(const char* signature);
