/*
 * Keeps one process-wide thread id, initially that of the thread running static initialisation,
 * and compares callers against it until RecordMainThreadID replaces it.
 */
#include "Runtime/Foundation/Threads/ThreadId.h"

namespace
{
ThreadId s_MainThreadID = pthread_self();
}

ThreadId GetCurrentThreadID()
{
    return pthread_self();
}

ThreadId RecordMainThreadID()
{
    s_MainThreadID = pthread_self();
    return s_MainThreadID;
}

ThreadId GetMainThreadID()
{
    return s_MainThreadID;
}

bool CurrentThreadIsMainThread()
{
    return pthread_equal(pthread_self(), s_MainThreadID) != 0;
}

bool ThreadCheckContinues()
{
    return false;
}
