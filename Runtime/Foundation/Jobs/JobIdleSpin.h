#pragma once

#include "Runtime/Foundation/Threads/ThreadSleep.h"

// How idle job threads wait for work before they sleep: work scheduled back to back then finds
// them awake, without a system call on either side. The first rounds only pause the core; later
// ones yield it, so a thread that still holds a job but lost its core gets it back.
// The main thread's wait for a batch spins through the pause rounds only.
constexpr int kIdleSpinRounds = 4096;
constexpr int kIdlePauseRounds = 1024;
constexpr int kIdleYieldInterval = 64;
// Every this many rounds a spinning thread also looks at the job lists (a locked read).
constexpr int kIdleListCheckInterval = 64;

// Tells the processor this thread is spinning: frees the core's shared resources for a moment.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// One round of an idle spin; rounds count from 1.
inline void IdleRound(int round)
{
    if (round > kIdlePauseRounds && round % kIdleYieldInterval == 0)
        ThreadSleep(0);
    else
        CpuRelax();
}
