#pragma once

#include <cstdint>

class GfxDevice;

// Makes the display's back buffer the device's active render target (what activating no render
// texture does), with the given mip level, cube face (-1 none), depth slice and setup flags. The
// surfaces' load and store actions go into the setup and are reset on the surfaces.
void SetBackBufferActive(GfxDevice& device, int mipLevel, int cubeFace, int depthSlice, uint8_t flags);
