#pragma once

// Viewport: the whole screen; then the pixel projection over it with an identity view. Main thread.
void SetFullScreenPixelViewport();
