#pragma once

// SIGINT, SIGTERM and SIGHUP end the player between frames: the handlers only raise a flag that the run loop
// checks before each pass. SIGPIPE is ignored (a closed pipe must not end the process).
void InstallShellSignalHandlers();
bool ShellTerminationRequested();
// The signal that asked for termination, 0 when none did.
int ShellTerminationSignal();
