#pragma once

#include "Runtime/Player/NativePluginCallbacks.h"

// The name the graphics devices call; the work is NotifyPluginsOfDeviceEvent's.
inline void DispatchGraphicsDeviceEvent(void* device, int rendererKind, int eventType)
{
    NotifyPluginsOfDeviceEvent(device, rendererKind, eventType);
}
