#pragma once

// The runtime part of the engine's early start: records the command line and the main thread,
// brings the memory manager up and runs the registered init callbacks.
void PlayerEarlyInit(int argc, char** argv);
// The final runtime clean-up: cleanup callbacks, the last end of frame, then the memory manager.
void PlayerFinalCleanup();
