#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"

// Which device is built (by the renderer the shell selected), whether the engine talks to it directly
// or through the threaded client, the two process-wide device pointers and the back-end's owner
// thread. Globals written on the main thread during start-up and shutdown only.

// What the command line forced.
enum GfxThreadingOption : int32_t
{
    kGfxThreadingForceDirect = 0,   // "force-gfx-direct"
    kGfxThreadingForceThreaded = 1, // "force-gfx-mt"
    kGfxThreadingForceClient = 2,   // "force-gfx-st": client without render thread
    kGfxThreadingNotForced = 3,
};

// How the current device was built.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0, // no client (direct back-end, or creation failed)
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreaded = 2, // client without render thread
};

enum GfxDeviceCreateFlags : uint32_t
{
    kGfxCreateThreaded = 1,         // the client records commands for a render thread
    kGfxCreatePassedToBackEnd = 2,  // handed to the back-end factory; no back-end reads it
    kGfxCreateDirect = 4,           // the back-end only, no client
    kGfxCreateClientOnly = 8,       // client without a back-end
    kGfxCreateNoWorkerThread = 16,  // threaded client, but do not start the render thread
    kGfxCreateSecondary = 32,       // do not install; only finish the caps
};

// Bit (renderer - 1) set: the renderer may run behind a client. Of this engine's renderers only Metal.
constexpr uint32_t kGfxRendererClientMask = 0x18B803;
constexpr bool GfxRendererMayUseClient(GfxDeviceRenderer renderer)
{
    return renderer >= 1 && renderer <= 21 && ((kGfxRendererClientMask >> (renderer - 1)) & 1u) != 0;
}

// The back-end factories. Each back-end installs its own at start-up; a renderer without a factory
// cannot be created. A factory returns null on failure.
using GfxDeviceFactory = GfxDevice* (*)(GfxDeviceRenderer renderer);
enum GfxBackEnd : int
{
    kGfxBackEndGLES = 0, // renderers 8, 11 and 17
    kGfxBackEndMetal = 1, // renderer 16
    kGfxBackEndCount = 2,
};
void SetGfxDeviceFactory(GfxBackEnd backEnd, GfxDeviceFactory factory);

// Reads "force-gfx-direct", "force-gfx-st" and "force-gfx-mt" in that order; the first present wins.
void ChooseGfxThreadingMode();
GfxThreadingOption GetGfxThreadingOption();
void SetGfxThreadingOption(GfxThreadingOption option);

// Builds the device for the shell's selected rendering API and, unless flags hold kGfxCreateSecondary,
// installs it with its caps, texture id map, surface owner map, back-buffer target and frame hook.
// Null when no device could be built; nothing changes then.
GfxDevice* InitializeGfxDevice(uint32_t flags);
// The client behind which renderers of the client mask run (only Metal: OpenGL ES is always direct),
// its worker started and the back-end attached; kGfxCreateDirect builds the back-end alone.
GfxDevice* CreateClientOrRealGfxDevice(GfxDeviceRenderer renderer, uint32_t flags);
// Tests only, never reached from the player's options: a client (threaded or not) over a back-end
// the caller made and made current on this thread. The client's worker owns the back-end from now on;
// install the client with SetGfxDevice and destroy it with DestroyGfxDevice.
class GfxDeviceClient;
GfxDeviceClient* CreateClientOverGfxDevice(GfxDevice* backEnd, bool threaded, uint32_t mainStreamSize = 8u * 1024u * 1024u);
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool passedFlag);

// Destroys the current device (and the back-end behind a client), then the state made for it.
// Nothing without a device.
void DestroyGfxDevice();
void DestroyRealGfxDevice();

// Stores the back-end device behind a client and records the calling thread as its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceOwnerThread();
// True when there is no back-end behind a client, or the calling thread owns it.
bool GetRealGfxDeviceOwnerCheck();

// For code that works on the back-end (its GL objects) rather than through the device's operations:
// behind a client, from a thread that does not own the back-end, the client hands the context to the
// calling thread for the scope (AcquireContextOnCurrentThread / ReleaseContextFromCurrentThread). In
// direct mode, and on the thread that owns the back-end, it does nothing.
class ScopedGfxBackEndAccess
{
public:
    ScopedGfxBackEndAccess();
    explicit ScopedGfxBackEndAccess(GfxDevice& client);
    ~ScopedGfxBackEndAccess();
    ScopedGfxBackEndAccess(const ScopedGfxBackEndAccess&) = delete;
    ScopedGfxBackEndAccess& operator=(const ScopedGfxBackEndAccess&) = delete;

private:
    void Begin(GfxDevice* client);
    GfxDevice* m_Client = nullptr;
};

void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();

// The player-loop frame hook: waits for the current device's pending job fences unless the device
// defers that wait to the end of the frame.
void GfxDeviceFrameHook();
// The player loop's step after rendering: the dynamic vertex storage starts its next frame.
void DynamicVertexFrameHook();
