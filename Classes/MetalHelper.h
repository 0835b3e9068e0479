#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLDevice;
class MTLCommandQueue;
class MTLTexture;
struct TavixFrameStats;
struct SDL_Window;

// The shell's Metal side until the Metal display surface exists: the system's Metal device and its
// queue, a headless drawable layer of the screen's size, and the main colour and depth surfaces over
// the frame's drawable and one depth-stencil texture. Runs on the thread that owns the Metal device.

// A Metal device can be made (the layer finds a Vulkan device); asked once, then remembered.
bool ShellMetalAvailable();
MTLDevice* ShellGetMetalDevice();
MTLCommandQueue* ShellGetMetalCommandQueue();
// Makes the drawable layer and the depth texture at the screen's size (api 4 only).
void ShellInitMainScreenRenderingForAPI(int api);
RenderSurfaceHandle ShellGetMainColorSurface();
RenderSurfaceHandle ShellGetMainDepthSurface();
// The frame's drawable: taken at the frame's start, presented with the frame's command buffer, let go
// at its end.
void ShellStartFrameRenderingMetal();
void ShellNotifyPresent(const TavixFrameStats& stats);
void ShellEndFrameRenderingMetal();
// The newest presented drawable's texture (retained for the caller), null before the first present.
MTLTexture* ShellNewLastPresentedMetalTexture();
// The window the drawable layer shows its frames in (made for Vulkan surfaces), or null for off-screen
// frames; given before the layer is made. Null also takes the window from a layer that has it, before
// the window closes.
void ShellSetMetalWindow(SDL_Window* window);
// Installs the functions above as the Metal device's shell hooks.
void InstallMetalShellHooks();
// Releases the layer, the surfaces' textures, the queue and the device (after the Metal device is gone).
void ShellDestroyMetal();
