#pragma once

// Start and shutdown of the script runtime. Main thread, once each.

// Registers the internal calls, configures the runtime (unhandled-exception policy 0, the managed
// command line, the two folders) and initialises it under the root domain "VORTAN Root Domain".
// False when the runtime did not come up.
bool StartScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
// Removes the script stack-trace callback from the log, then shuts the runtime down.
void ShutdownScriptingRuntime();

// The launch's form: both folders are the script folder, the command line one empty argument. On
// failure prints "   VORTAN intialization failed\n" to the console and returns false (the launch
// then ends the process).
bool InitializeScriptRuntime(const char* assemblyFolder, const char* configFolder);
void CleanupScriptRuntime();
