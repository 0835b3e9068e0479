/*
 * Keeps one process-wide sink, replaced on each set and removed by null, and calls it on the
 * sender's own thread.
 */
#include "Runtime/GfxDevice/GfxDevicePluginEvents.h"

namespace
{
GfxDevicePluginEventSink g_PluginEventSink = nullptr;
}

void SetGfxDevicePluginEventSink(GfxDevicePluginEventSink sink)
{
    g_PluginEventSink = sink;
}

void SendGfxDeviceEventToPlugins(void* device, int rendererCode, int eventType)
{
    if (g_PluginEventSink != nullptr)
        g_PluginEventSink(device, rendererCode, eventType);
}
