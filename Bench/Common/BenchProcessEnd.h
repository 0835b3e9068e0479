#pragma once

// Steps a benchmark file needs after its last row and before the engine's final clean-up (a started
// player's shutdown, for one): run by the benchmark entry in the reverse order of their registration.
using BenchEndStep = void (*)();
void RunAtBenchEnd(BenchEndStep step);
void RunBenchEndSteps();

// A costly fixture a file's rows share (a started player): made on first use, destroyed among the
// bench-end steps.
template <class T>
T& BenchEndInstance()
{
    static T* instance = nullptr;
    if (instance == nullptr)
    {
        instance = new T;
        RunAtBenchEnd([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}
