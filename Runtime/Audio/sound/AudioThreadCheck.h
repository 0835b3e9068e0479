#pragma once

#include "Runtime/Foundation/Threads/ThreadId.h"

// Logs the error below and stops the program at a debug trap (the path off the main thread).
[[gnu::cold]] void AudioReportOffMainThread(const char* signature);

// The sound layer's first step in every operation: on the main thread it returns at once; on any
// other thread it logs "Function %s may only be called from main thread!" with the operation's full
// signature as an error and stops the program at a debug trap. Inline: a 3D update makes several of
// these checks per source and frame.
inline void AudioCheckMainThread(const char* signature)
{
    if (!CurrentThreadIsMainThread())
        AudioReportOffMainThread(signature);
}
