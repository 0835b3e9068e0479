#pragma once

// Graphics devices tell native plug-ins when they have initialised and when they are going away. The
// plug-in table lives above the devices, so it installs its dispatch here while it exists; without
// one the events go nowhere.
using GfxDevicePluginEventSink = void (*)(void* device, int rendererCode, int eventType);

void SetGfxDevicePluginEventSink(GfxDevicePluginEventSink sink);
// (native device or null, renderer code, 0 initialised / 1 shutting down)
void SendGfxDeviceEventToPlugins(void* device, int rendererCode, int eventType);
