/*
 * Builds the graphics device, publishes it through process-wide pointers and tears it down again.
 * InitializeGfxDevice turns the shell's API choice, the processor count and the threading option
 * into creation flags; these lead either straight to a back-end factory or to a client that starts
 * the back-end behind itself. ChooseGfxThreadingMode and the factory registrations must therefore
 * come first, as their results are read during creation. The rest of the engine reaches the device
 * through the accessors, where a per-thread override can hide the installed device.
 * DestroyGfxDevice takes down the hooks and the state that InitializeGfxDevice set up.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceTextureBridge.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/PlayerSettingsQueries.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"

namespace
{
GfxDevice* g_CurrentGfxDevice = nullptr;
GfxDevice* g_RealGfxDevice = nullptr;
// Written by the render thread when it takes the back-end, read by any thread that asks.
std::atomic<ThreadId> g_RealGfxDeviceOwner{};
GfxThreadingOption g_GfxThreadingOption = kGfxThreadingNotForced;
GfxThreadingMode g_GfxThreadingMode = kGfxThreadingModeDirect;
GfxDeviceFactory g_Factories[kGfxBackEndCount] = {};

GfxDeviceRenderer RendererForAPI(int api)
{
    switch (api)
    {
    case kRenderingAPIOpenGLES2: return kGfxRendererOpenGLES20;
    case kRenderingAPIOpenGLES3: return kGfxRendererOpenGLES3x;
    case kRenderingAPIMetal: return kGfxRendererMetal;
    // An API without a case ends up as the null renderer, for which CreateRealGfxDevice finds no
    // factory and returns null.
    default: return kGfxRendererNull;
    }
}
} // namespace

// --- The current device ---

namespace
{
// Starts as null on each thread, so a thread sees the process-wide device until it sets its own.
thread_local GfxDevice* t_ThreadGfxDevice = nullptr;
}

GfxDevice& GetGfxDevice()
{
    // The thread's override wins over the installed device. With neither set this dereferences
    // null, so callers that may run without a device must ask IsGfxDevicePresent first.
    return t_ThreadGfxDevice != nullptr ? *t_ThreadGfxDevice : *g_CurrentGfxDevice;
}

GfxDevice& GetGfxDeviceNoCheck()
{
    return GetGfxDevice();
}

bool IsGfxDevicePresent()
{
    return t_ThreadGfxDevice != nullptr || g_CurrentGfxDevice != nullptr;
}

void SetGfxDeviceForCurrentThread(GfxDevice* device)
{
    // Null removes the override and sends this thread back to the process-wide device.
    t_ThreadGfxDevice = device;
}

void SetGfxDevice(GfxDevice* device)
{
    g_CurrentGfxDevice = device;
}

GfxDevice& GetInstalledGfxDevice()
{
    // Reverse order of GetGfxDevice: the override is only the fallback, so a thread with its own
    // device still gets the installed one here.
    return g_CurrentGfxDevice != nullptr ? *g_CurrentGfxDevice : *t_ThreadGfxDevice;
}

GfxDevice& GetRealGfxDevice()
{
    // Without a client no separate back-end pointer is stored, and the current device is itself
    // the back-end.
    return g_RealGfxDevice != nullptr ? *g_RealGfxDevice : *g_CurrentGfxDevice;
}

GfxDevice& GetRealGfxDeviceNoCheck()
{
    return GetRealGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealGfxDevice = device;
    // The caller becomes the owner as well. If another thread takes the back-end over later, it
    // must call SetRealGfxDeviceOwnerThread itself, or the owner check keeps answering for the old
    // thread.
    g_RealGfxDeviceOwner.store(GetCurrentThreadID(), std::memory_order_release);
}

void SetRealGfxDeviceOwnerThread()
{
    g_RealGfxDeviceOwner.store(GetCurrentThreadID(), std::memory_order_release);
}

bool GetRealGfxDeviceOwnerCheck()
{
    return g_RealGfxDevice == nullptr || pthread_equal(g_RealGfxDeviceOwner.load(std::memory_order_acquire), GetCurrentThreadID()) != 0;
}

ScopedGfxBackEndAccess::ScopedGfxBackEndAccess()
{
    Begin(g_CurrentGfxDevice);
}

ScopedGfxBackEndAccess::ScopedGfxBackEndAccess(GfxDevice& client)
{
    Begin(&client);
}

void ScopedGfxBackEndAccess::Begin(GfxDevice* client)
{
    // Returning here leaves m_Client null, which is how the destructor knows there is no context
    // to give back. Acquire and release therefore stay paired.
    if (client == nullptr || g_RealGfxDevice == nullptr || client == g_RealGfxDevice || GetRealGfxDeviceOwnerCheck())
        return;
    m_Client = client;
    m_Client->AcquireContextOnCurrentThread();
}

ScopedGfxBackEndAccess::~ScopedGfxBackEndAccess()
{
    if (m_Client != nullptr)
        m_Client->ReleaseContextFromCurrentThread();
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    g_GfxThreadingMode = mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return g_GfxThreadingMode;
}

GfxThreadingOption GetGfxThreadingOption()
{
    return g_GfxThreadingOption;
}

void SetGfxThreadingOption(GfxThreadingOption option)
{
    g_GfxThreadingOption = option;
}

void SetGfxDeviceFactory(GfxBackEnd backEnd, GfxDeviceFactory factory)
{
    g_Factories[backEnd] = factory;
}

// --- Creation ---

void ChooseGfxThreadingMode()
{
    // Without any of the three arguments the option keeps its earlier value, so one set through
    // SetGfxThreadingOption survives.
    if (HasCommandLineArgument("force-gfx-direct"))
        g_GfxThreadingOption = kGfxThreadingForceDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        g_GfxThreadingOption = kGfxThreadingForceClient;
    else if (HasCommandLineArgument("force-gfx-mt"))
        g_GfxThreadingOption = kGfxThreadingForceThreaded;
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool)
{
    GfxDeviceFactory factory = nullptr;
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore: factory = g_Factories[kGfxBackEndGLES]; break;
    case kGfxRendererMetal: factory = g_Factories[kGfxBackEndMetal]; break;
    default: break;
    }
    // Null covers both a renderer without a registered factory and a factory that failed; callers
    // can't tell the two apart.
    return factory != nullptr ? factory(renderer) : nullptr;
}

GfxDevice* CreateClientOrRealGfxDevice(GfxDeviceRenderer renderer, uint32_t flags)
{
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(renderer, (flags & kGfxCreatePassedToBackEnd) != 0);

    const int threaded = (flags & kGfxCreateThreaded) != 0 ? 1 : 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded);
    // Maps the flag onto the enum: threaded 1 gives 2 - 1 = 1, kGfxThreadingModeThreaded; 0 gives
    // 2, kGfxThreadingModeNonThreaded. The direct path above returns before this and leaves the
    // mode alone.
    g_GfxThreadingMode = static_cast<GfxThreadingMode>(2 - threaded);

    GfxDeviceClient::SetStagePreparer(&PrepareStageParameters);
    GfxDeviceClient* client = TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, threaded != 0, flags, kGfxMainStreamSize);
    if ((flags & kGfxCreateClientOnly) != 0)
        return client;
    if (!client->StartBackEnd(renderer))
    {
        TAVIX_DELETE(client, MemoryLabel::GfxDevice);
        // The mode was set before the back-end started, so a failed start has to put it back to
        // direct.
        g_GfxThreadingMode = kGfxThreadingModeDirect;
        return nullptr;
    }
    // The back-end's attach hook runs with the context on this thread.
    client->AcquireContextOnCurrentThread();
    // The downcast is valid only for back-ends that report themselves threadable; others skip the
    // hook.
    if (GfxDevice* backEnd = client->GetBackEnd(); backEnd != nullptr && backEnd->IsThreadable())
        static_cast<GfxThreadableDevice*>(backEnd)->OnAttachedToClient(0);
    client->ReleaseContextFromCurrentThread();
    return client;
}

GfxDeviceClient* CreateClientOverGfxDevice(GfxDevice* backEnd, bool threaded, uint32_t mainStreamSize)
{
    GfxDeviceClient::SetStagePreparer(&PrepareStageParameters);
    const uint32_t flags = threaded ? kGfxCreateThreaded : 0u;
    GfxDeviceClient* client = TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, threaded, flags, mainStreamSize);
    // Takes the place of StartBackEnd: the back-end already exists, so the worker adopts it and no
    // factory runs.
    client->GetWorker()->StartupWith(backEnd, threaded);
    client->AttachBackEnd(backEnd);
    g_GfxThreadingMode = threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded;
    return client;
}

GfxDevice* InitializeGfxDevice(uint32_t flags)
{
    const bool secondary = (flags & kGfxCreateSecondary) != 0;

    // 1. "force-gfx-jobs" only turns the setting on.
    if (HasCommandLineArgument("force-gfx-jobs"))
    {
        if (const PlayerSettingsQueries* settings = GetPlayerSettingsQueries())
            settings->EnableGraphicsJobs();
    }
    // 2. Announce the creation.
    if (!secondary)
        EngineCallbackTable::Instance().beforeGfxDeviceCreationCallbacks().Invoke();

    // 3.-6. Direct or behind a client: only renderers in the client mask may use the client.
    const bool threaded = (GetProcessorCount() > 1 && IsInteractiveMode() && g_GfxThreadingOption != kGfxThreadingForceClient) ||
                          g_GfxThreadingOption == kGfxThreadingForceThreaded;
    // A forced client switches off the automatic choice, while forced threading applies even on
    // one processor. The threaded bit is kept next to the direct bit, giving 1 | 4 = 5, but the
    // direct bit is tested first and no client is made.
    const uint32_t direct = (threaded ? kGfxCreateThreaded : 0u) | kGfxCreateDirect;
    const uint32_t normal = g_GfxThreadingOption == kGfxThreadingForceDirect ? direct : (threaded ? kGfxCreateThreaded : 0u);
    const GfxDeviceRenderer renderer = RendererForAPI(GetSelectedRenderingAPI());
    // Example: unforced, interactive, four processors. Metal is renderer 16, mask bit 15 is set,
    // so it gets flag 1 and a threaded client. OpenGL ES 3 is renderer 11, bit 10 is clear, so it
    // gets 5 and runs direct.
    const uint32_t createFlags = flags | (GfxRendererMayUseClient(renderer) ? normal : direct);

    // 7. Build it.
    GfxDevice* device = CreateClientOrRealGfxDevice(renderer, createFlags);
    if (device == nullptr)
        return nullptr;

    // 8. Install it and build what lives with it.
    if (secondary)
    {
        // The caller alone holds a secondary device: the current pointer, maps, bridge and hooks
        // stay as they were.
        FinishGraphicsCaps(GetGraphicsCaps());
        return device;
    }
    SetGfxDevice(device);
    FinishGraphicsCaps(GetGraphicsCaps());
    CreateTextureIdMap();
    CreateRenderSurfaceOwnerMap();
    InstallGfxDeviceTextureBridge();
    RenderSurfaceHandle backBufferColor = device->GetBackBufferColorSurface();
    SetRenderTargetsFromSurfaces(*device, 1, &backBufferColor, device->GetBackBufferDepthSurface(), 0, -1, 0, 0);
    GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences] = &GfxDeviceFrameHook;
    GetPlayerLoopCallbacks().entries[kLoopDynamicVertexFrame] = &DynamicVertexFrameHook;
    return device;
}

// --- Shutdown ---

void DestroyRealGfxDevice()
{
    if (g_RealGfxDevice == nullptr)
        return;
    TAVIX_DELETE(g_RealGfxDevice, MemoryLabel::GfxDevice);
    // With the pointer cleared, a second call does nothing and GetRealGfxDeviceOwnerCheck is true
    // on every thread.
    g_RealGfxDevice = nullptr;
}

void DestroyGfxDevice()
{
    if (g_CurrentGfxDevice == nullptr)
        return;
    // The frame hook reads the current device: take it out before the device goes.
    PlayerLoopCallback& hook = GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences];
    // Only our own hook is removed; a callback that someone else has put in the slot since stays.
    if (hook == &GfxDeviceFrameHook)
        hook = nullptr;
    PlayerLoopCallback& vertexHook = GetPlayerLoopCallbacks().entries[kLoopDynamicVertexFrame];
    if (vertexHook == &DynamicVertexFrameHook)
        vertexHook = nullptr;
    // The bridge goes while the device still exists, and the current pointer is cleared only after
    // the delete.
    UninstallGfxDeviceTextureBridge();
    TAVIX_DELETE(g_CurrentGfxDevice, MemoryLabel::GfxDevice);
    g_CurrentGfxDevice = nullptr;
    g_GfxThreadingMode = kGfxThreadingModeDirect;
    ReleaseGraphicsCapsState();
    DestroyTextureIdMap();
    DestroyRenderSurfaceOwnerMap();
}

void GfxDeviceFrameHook()
{
    if (g_CurrentGfxDevice == nullptr)
        return;
    GfxDevice& device = *g_CurrentGfxDevice;
    // The wait is skipped in one case only: the device defers it and does not ask to keep it here.
    if (!device.DefersJobFenceWait() || device.KeepsFrameHookFenceWait())
        device.WaitForPendingJobFences();
}
