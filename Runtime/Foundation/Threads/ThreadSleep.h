#pragma once

#include <ctime>

// Sleeps the calling thread; 0 is the engine's yield. Negative and NaN durations sleep 0 (a
// computed "time left" may come out slightly below zero). Answers 0, or -1 when the system refused.
int ThreadSleep(double seconds);

// The interval ThreadSleep asks the system for: whole seconds taken in single precision, the rest
// truncated to microseconds.
timespec ComputeThreadSleepInterval(double seconds);
