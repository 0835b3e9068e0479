#pragma once

#include <pthread.h>

using ThreadId = pthread_t;

ThreadId GetCurrentThreadID();
// Records the calling thread as the main thread; a static initialiser calls it and engine
// start-up calls it again.
ThreadId RecordMainThreadID();
ThreadId GetMainThreadID();
bool CurrentThreadIsMainThread();
// Asked after a violated thread rule whether to go on; this platform answers false.
bool ThreadCheckContinues();
