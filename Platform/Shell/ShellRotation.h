#pragma once

// The engine asks the shell to re-evaluate the interface orientation of every view controller (the set
// of allowed orientations changed). The application controller installs the handler; without one the
// call does nothing. Main thread.
void ShellAttemptRotation();
void ShellSetAttemptRotationHandler(void (*handler)(void* user), void* user);
