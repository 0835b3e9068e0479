#pragma once

// Touches drive the mouse: each frame the published touches press mouse buttons 0-2 (one per
// finger), move the mouse to their mean position and queue the mouse events the immediate-mode GUI
// reads. Main thread; called after the frame's touches are published.
void UpdateTouchMouseEmulation(int display);

// Forgets the emulation's memory of the last frame (no fingers, buttons up, mouse at the origin).
void ResetTouchMouseEmulation();
