#pragma once

// Steps a benchmark file needs after its last row and before the engine's final clean-up (a started
// player's shutdown, for one): run by the benchmark entry in the reverse order of their registration.
using BenchEndStep = void (*)();
void RunAtBenchEnd(BenchEndStep step);
void RunBenchEndSteps();
