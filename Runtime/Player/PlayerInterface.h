#pragma once

// The player interface's frame, pause, focus and rendering-API functions: what the shell calls on
// the main thread, and the two shell functions the engine calls back when a frame ends with a quit
// or unload request.

void PlayerRunFrame();
// Stores batchMode as the batch-mode flag (the frame renders unless it is set), runs one player loop,
// then honours a quit request (shutdown, then the shell's quit) or an unload request (shutdown, then
// the shell's unload).
void PlayerRunFrameStep(bool batchMode);
// Settles the touches for the coming frame; nothing while paused.
void PlayerProcessInput();

void PlayerSetFocus(bool focus);
void TavixPause(int pause);
bool PlayerIsPaused();
void PlayerNoteWillPause();
void PlayerNoteWillResume();
void WarnIfPauseOffMainThread();
// Nothing when the state is unchanged or before the global managers exist; notify invokes the
// engine's pause-changed list with (state == paused).
void SetPlayerPause(int state, bool notify);

// The rendering APIs the build lists (renderer 16 -> 4, 11 -> 3, 8 -> 2; others skipped), at most
// capacity of them; when none is left, the single code 2. Answers the count written.
int PlayerListRenderingApis(int capacity, int* out);
// The target frame rate clamped to 30..60 (the unset -1 gives 30).
int PlayerGetTargetFrameRate();

// The shell's side: what ends the process or detaches the engine after a quit or unload request.
using ShellExitFunction = void (*)();
void SetShellQuitPlayer(ShellExitFunction function);
void SetShellUnloadPlayer(ShellExitFunction function);
