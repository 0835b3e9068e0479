/*
 * Keeps the table of registered native plug-ins and passes device events, render events and
 * audio-effect queries on to them. Creating the table also installs two hooks, through which
 * command buffers check a callback and graphics devices announce their events; destroying it
 * removes them. Outside that span the table pointer is null, and each entry point copes with that.
 */
#include "Runtime/Player/NativePluginCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDevicePluginEvents.h"

namespace
{
using NativePluginTable = dynamic_array<NativePluginRecord>;

NativePluginTable* g_Plugins = nullptr;

InitCleanupRegistrar s_PluginTableRegistrar([](void*) { CreateNativePluginTable(); },
                                            [](void*) { DestroyNativePluginTable(); }, 0);
} // namespace

void CreateNativePluginTable()
{
    if (g_Plugins == nullptr)
        g_Plugins = TAVIX_NEW(NativePluginTable, MemoryLabel::Manager, MemoryLabel::Manager);
    // Installed on a repeated call too; only the allocation is guarded, so records already
    // registered survive.
    SetCommandBufferPluginCheck(&IsNativePluginRenderEvent);
    SetGfxDevicePluginEventSink(&NotifyPluginsOfDeviceEvent);
}

void DestroyNativePluginTable()
{
    // The hooks go before the table, so neither is left installed once the records are freed.
    SetCommandBufferPluginCheck(nullptr);
    SetGfxDevicePluginEventSink(nullptr);
    TAVIX_DELETE(g_Plugins, MemoryLabel::Manager);
    g_Plugins = nullptr;
}

bool IsNativePluginRenderEvent(void (*callback)(int))
{
    // Null is refused up front, since a record without a render event holds null and would
    // otherwise match.
    if (g_Plugins == nullptr || callback == nullptr)
        return false;
    for (const NativePluginRecord& record : *g_Plugins)
    {
        if (record.renderEvent == callback)
            return true;
    }
    return false;
}

bool RegisterNativePlugin(const NativePluginRecord& record)
{
    if (g_Plugins == nullptr)
        return false;
    g_Plugins->push_back(record);
    return true;
}

int GetNativePluginCount()
{
    return g_Plugins != nullptr ? static_cast<int>(g_Plugins->size()) : 0;
}

void NotifyPluginsOfDeviceEvent(void* device, int rendererCode, int eventType)
{
    // Stored before the callbacks run, so one that asks for the renderer gets the new code.
    if (eventType == kGfxDeviceEventInitialize)
        SetPluginRenderer(rendererCode);
    GetGfxDeviceEventCallbacks().Invoke(static_cast<int32_t>(eventType));
    if (g_Plugins == nullptr)
        return;
    // By index: an entry point may not add plug-ins, but the table is read again on every step.
    for (size_t i = 0; i < g_Plugins->size(); ++i)
    {
        // Copied, because a reference would dangle if the array grew during the call.
        const NativePluginRecord record = (*g_Plugins)[i];
        if (record.deviceEvent != nullptr)
            record.deviceEvent(device, rendererCode, eventType);
    }
}

void IssuePluginEventToAll(int eventID)
{
    ScopedGfxBackEndAccess backEndAccess;
    if (!IsGfxDevicePresent() || g_Plugins == nullptr)
        return;
    GfxDevice& device = GetRealGfxDevice();
    for (size_t i = 0; i < g_Plugins->size(); ++i)
    {
        const NativePluginRecord record = (*g_Plugins)[i];
        if (record.renderEvent == nullptr)
            continue;
        device.BeforePluginEvent();
        record.renderEvent(eventID);
        device.AfterPluginEvent();
    }
}

int GetNativePluginAudioEffectDefinitions(int index, void*** out)
{
    // A missing table counts as 0 plug-ins, so this test also guards the dereference below.
    if (index < 0 || index >= GetNativePluginCount())
        return 0;
    const NativePluginRecord& record = (*g_Plugins)[static_cast<size_t>(index)];
    return record.audioEffectDefinitions != nullptr ? record.audioEffectDefinitions(out) : 0;
}
