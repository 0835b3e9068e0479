#pragma once

// The engine's monotonic clock: seconds since the process started, never going back. A source
// function may replace it (tests and input replays set time themselves); any thread may read it,
// the source is swapped on the main thread while nothing else reads it.
double GetTimeSinceStartup();

// The system's monotonic clock in the same units, whatever source is installed: for durations a log
// reports (a replay's clock stands still within a frame), never for what a frame decides.
double GetSystemTimeSinceStartup();

using TimeSinceStartupSource = double (*)();
// True while a source other than the system's clock is installed (a replay's clock, a test's).
bool IsTimeSinceStartupSourceInstalled();
// Installs source (null: the system's monotonic clock again); answers the source it replaces.
TimeSinceStartupSource SetTimeSinceStartupSource(TimeSinceStartupSource source);
