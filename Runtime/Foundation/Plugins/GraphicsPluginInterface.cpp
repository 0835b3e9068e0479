/*
 * Publishes a table of three functions through which plug-ins read the renderer kind and add or
 * remove device-event callbacks. The kind sits in an atomic here, while the callbacks live in the
 * engine callback table.
 */
#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"

#include <atomic>

#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

namespace
{
std::atomic<int32_t> s_Renderer{kPluginRendererNone};
PluginGraphicsInterface s_GraphicsInterface = {};

void PublishGraphicsInterface(void*)
{
    s_GraphicsInterface.GetRenderer = &GetRenderer;
    s_GraphicsInterface.RegisterDeviceEventCallback = &RegisterDeviceEventCallback;
    s_GraphicsInterface.UnregisterDeviceEventCallback = &UnregisterDeviceEventCallback;
    GetPluginInterfaces()->RegisterInterface(&kPluginGraphicsInterfaceID, &s_GraphicsInterface);
}

// Order 0 comes after the registry's -1, which fills RegisterInterface; run any earlier, the
// publishing call would go through a null pointer.
InitCleanupRegistrar s_GraphicsInterfaceRegistrar(PublishGraphicsInterface, nullptr, 0);
}

int32_t GetRenderer()
{
    // Relaxed order keeps the value itself whole but says nothing about other memory written
    // before the store.
    return s_Renderer.load(std::memory_order_relaxed);
}

void SetPluginRenderer(int32_t rendererKind)
{
    s_Renderer.store(rendererKind, std::memory_order_relaxed);
}

FixedCallbackList& GetGfxDeviceEventCallbacks()
{
    return EngineCallbackTable::Instance().gfxDeviceEventCallbacks();
}

void RegisterDeviceEventCallback(GfxDeviceEventCallback callback)
{
    if (callback == nullptr)
        return;
    GetGfxDeviceEventCallbacks().Register(callback, nullptr, nullptr);
}

void UnregisterDeviceEventCallback(GfxDeviceEventCallback callback)
{
    GetGfxDeviceEventCallbacks().Unregister(callback, nullptr);
}
