#pragma once

#include "Runtime/Foundation/Containers/FixedCallbackList.h"

// The graphics device unit's three callback lists of () callbacks. Units above the device register
// what must go when device-side data is dropped: the camera registry empties every intermediate
// renderer list, canvases and text release their cached geometry and font textures. Nothing in the
// engine runs them yet: the device decides when, and no device event does so far. Main thread.
struct GfxDeviceCallbackLists
{
    static constexpr int kListCount = 3;
    // Renderer and batch data that lives only for frames (intermediate renderers, canvas batches).
    static constexpr int kReleaseFrameData = 0;
    // Cached text geometry.
    static constexpr int kFlushTextGeometry = 1;
    // Font textures to build again.
    static constexpr int kRebuildFontTextures = 2;

    FixedCallbackList lists[kListCount];
};

GfxDeviceCallbackLists& GetGfxDeviceCallbackLists();
