#pragma once

#include "Runtime/Objects/PlayerLoopCallbacks.h" // entry names: PlayerLoopEntry

class GfxDevice;

// One engine frame over the hook table, in its fixed order: slots 0, 1, 3, 2, 4-30; slots 31-41 once
// per due fixed step; then 42-62, 66, 67, 63, 64, 65, 68-85, 98, 87-97 (86 only through 98). A null
// slot is skipped. Main thread; a call from inside a running frame logs an error and does nothing.
void PlayerLoop();
// True while PlayerLoop runs.
bool IsInsidePlayerLoop();

// The player module's own slot callbacks. Slots whose service is not in the build stay empty.
void InstallPlayerLoopCallbacks();
// Clears exactly the slots InstallPlayerLoopCallbacks wrote (engine clean-up).
void UninstallPlayerLoopCallbacks();

// Present bookkeeping: a rendered frame waits for its present; after a resolution change the next
// end of frame presents even when the device does not report itself ready.
bool IsFramePendingPresent();
void SetFramePendingPresent(bool pending);
bool GetPresentOnNextFrame();
void SetPresentOnNextFrame(bool present);
// Presents when readiness is 1, or 0 with a present due; clears the present due.
void PresentFrameIfNeeded(int readiness);
void PlayerPresentFrame();
// One active display's part of the render step (cameras, overlay canvases, GUI repaint, watermarks);
// screen capture renders display 0 again through it for its tiles.
void PlayerRenderDisplay(int display);
// Once per display and frame, with sRGB writes off around it: the immediate-mode GUI's repaint (the
// overlay hook, when set), then the watermarks of a development build.
void DrawPlayerOverlays(GfxDevice& device);
// Renders the main display; with presentNow the frame is ended and presented at once.
void PlayerRender(bool presentNow);
// Counts every frame presented since the process started (the shell's screenshot and tests read it).
unsigned long long GetPresentedFrameCount();
