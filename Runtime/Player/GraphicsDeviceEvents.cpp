#include "Runtime/Player/GraphicsDeviceEvents.h"

#include <cstdint>

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"

// Loaded native plug-ins' own device-event entry points are informed here once plug-in loading
// exists; until then the callback list is the only audience.
void DispatchGraphicsDeviceEvent(void*, int rendererKind, int eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        SetPluginRenderer(rendererKind);
    GetGfxDeviceEventCallbacks().Invoke(static_cast<int32_t>(eventType));
}
