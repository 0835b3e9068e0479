#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class ImageView;

// Saving the rendered screen to a PNG file. A request (path, supersize factor) waits for the end of a
// rendered frame, where the shell's present preparation serves it: the frame is read back on the main
// thread (a factor of 2 or more renders display 0 again factor x factor times with sub-pixel offsets and
// interleaves the tiles into one image factor times larger), then a writer thread converts the image
// to RGB, encodes it and writes the file. One writer runs at a time; a new capture waits for the last.
// Main thread, except the writer.

// Stores a copy of path and the factor for the next rendered frame, replacing a request not served
// yet. An empty path is refused (false, nothing pending). Values of factor below 2 mean a plain capture.
bool RequestScreenshot(const char* path, int32_t superSize);
bool IsScreenshotPending();
// Serves the pending request; nothing without one. The request is consumed whatever happens: a read-back
// that fails logs "Failed to capture screen shot", a factor whose image passes the PNG edge limit or
// whose size overflows is refused with an error before anything is allocated.
void CapturePendingScreenshot();
// Waits for the writer (its quit flag raised), drops a request not served yet and frees the pixels kept
// for the next capture; engine shutdown calls it before the file system and the allocators go.
void JoinScreenshotThread();
// Waits for the writer only (the next capture still reuses the last one's pixels).
void WaitForScreenshotWriter();
// The writer's work on a captured image: converted to RGB (alpha dropped) and encoded as PNG into out.
bool EncodeCapturedImage(const ImageView& rgba, dynamic_array<uint8_t>& out);
// Installs the capture as the shell's present-time screenshot hooks (RequestScreenshot does it too).
void InstallScreenshotHooks();
