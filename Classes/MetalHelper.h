#pragma once

#include "Classes/DisplaySurface.h"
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

// --- The Metal display surface (TavixDisplaySurfaceMTL, Classes/DisplaySurface.h) ---
// The pieces the connection's rebuild and teardown call (main thread), and the frame functions (the
// thread that executes device commands). Engine surfaces are made through the device's Metal entry
// points (Runtime/Platform/iOS/PlayerRenderSurfaces.h).

// Sets the shell's flag that the Metal display can multisample.
void InitRenderingMTL();
bool ShellMetalSupportsMSAA();
// The device's answer when it has one (device not null), else true exactly for 1 and 4.
bool MetalSupportsSampleCount(const MTLDevice* device, int count);
// A zero-filled record on the shell's device and queue: the main screen's over the drawable layer
// (shown in the window when there is one), another's over a layer of its own (off-screen drawables).
TavixDisplaySurfaceMTL* NewDisplaySurfaceMTL(bool mainScreen = false);
// Tears every piece down and frees the record.
void DeleteDisplaySurfaceMTL(TavixDisplaySurfaceMTL* surface);

void CreateSystemSurfaceMTL(TavixDisplaySurfaceMTL* surface);
void DestroySystemSurfaceMTL(TavixDisplaySurfaceMTL* surface);
void CreateRenderingSurfaceMTL(TavixDisplaySurfaceMTL* surface);
void DestroyRenderingSurfaceMTL(TavixDisplaySurfaceMTL* surface);
void CreateDepthBufferMTL(TavixDisplaySurfaceMTL* surface);
void DestroyDepthBufferMTL(TavixDisplaySurfaceMTL* surface);
void CreateRenderBuffersMTL(TavixDisplaySurfaceMTL* surface);
void DestroyRenderBuffersMTL(TavixDisplaySurfaceMTL* surface);
// The rebuild of recreateSurface: the record takes the screen size and the request (a size of 0 or
// less is the screen's), and what changed is rebuilt. Frames the GPU still runs are waited for
// before any texture is let go.
void RecreateSurfaceMTL(TavixDisplaySurfaceMTL* surface, uint32_t screenWidth, uint32_t screenHeight,
                        const RenderingSurfaceParams& params);

void StartFrameRenderingMTL(TavixDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(TavixDisplaySurfaceMTL* surface);
// The final copy when the engine rendered off screen, then the frame-resolved event (may be null).
void PreparePresentMTL(TavixDisplaySurfaceMTL* surface, void (*frameResolved)(void* user), void* user);
// Presentation of the frame's drawable on the device's current command buffer.
void PresentMTL(TavixDisplaySurfaceMTL* surface);
