#pragma once

// The engine's monotonic clock: seconds since the process started, never going back. A source
// function may replace it (tests and input replays set time themselves); any thread may read it,
// the source is swapped on the main thread while nothing else reads it.
double GetTimeSinceStartup();

using TimeSinceStartupSource = double (*)();
// Installs source (null: the system's monotonic clock again); answers the source it replaces.
TimeSinceStartupSource SetTimeSinceStartupSource(TimeSinceStartupSource source);
