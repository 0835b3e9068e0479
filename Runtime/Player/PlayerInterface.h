#pragma once

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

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

// --- displays and the main surfaces ---

// The main display's colour and depth surfaces were rebuilt: the device takes them as its back buffer
// (acquiring its context when the calling thread does not own it), the screen manager gets the colour
// surface's size and the pair becomes the active render target.
void PlayerMainSurfacesRecreated(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The platform's screens changed: the next frame tells the scripts, and the script display list is
// rebuilt from the available screens (when the engine image has the display class).
void PlayerUpdateDisplayList();
// Only the main display (index 0) is rendered.
bool IsDisplayRendered(int displayIndex);
// The rendering size scripts requested, each dimension the screen's where none was requested: what the
// shell sizes its main surface to.
void PlayerGetRenderingResolution(int* width, int* height);

// --- the GLES device and finishing ---

// False with the "no-extensions" command-line option, without a current GLES device or for a name the
// current context does not list as a whole extension name.
bool PlayerHasGLESExtension(const char* name);
// The shell's framebuffer behind a surface pair, and binding one of its framebuffers (target 0 draw and
// read, 1 read); nothing without a current GLES device.
void PlayerRegisterFramebufferGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer);
void PlayerBindFramebufferGLES(int target, uint32_t framebuffer);
// Waits for the current device's work to complete; nothing without a device.
void PlayerFinishRendering();

// --- orientation (codes 1-4: portrait, upside down, landscape left, landscape right; 5 auto-rotation) ---

// Whether the allowed-orientation mask holds orientation; false outside 1-4 and before start-up.
bool PlayerShouldAutorotateTo(int orientation);
// The requested orientation (the current one under auto-rotation); 0 before any request or report.
int PlayerRequestedScreenOrientation();
bool PlayerShouldAutorotate();
// The drawable's size in pixels and the interface orientation the shell now shows; answers the
// orientation the engine records (one that contradicts the size's shape is corrected).
int PlayerOrientationChanged(int width, int height, int orientation);
// The player settings' choice; false before the global managers are loaded.
bool PlayerUseOSAutorotation();

// --- settings and small platform answers ---

// The player settings' values; 0 before the global managers are loaded.
int PlayerGetAccelerometerFrequency();
int PlayerGetAppInBackgroundBehavior();
// No relative mouse positions on this platform: writes 0 and 0, answers 0.
int PlayerRelativeMouseAt(int x, int y, int* relativeX, int* relativeY);
// Installs the console hook (null removes it).
void PlayerSetLogHandler(ConsolePrintHook hook);

// The shell's side: what ends the process or detaches the engine after a quit or unload request.
using ShellExitFunction = void (*)();
void SetShellQuitPlayer(ShellExitFunction function);
void SetShellUnloadPlayer(ShellExitFunction function);
