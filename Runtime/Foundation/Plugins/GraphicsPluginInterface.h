#pragma once

#include <cstdint>

#include "Runtime/Foundation/Plugins/PluginInterfaces.h"

class FixedCallbackList;

// Graphics device events a plug-in callback receives.
enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

using GfxDeviceEventCallback = void (*)(int32_t eventType);

// The graphics interface record handed to plug-ins; registered at init order 0.
struct PluginGraphicsInterface
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(GfxDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(GfxDeviceEventCallback callback);
};

constexpr PluginInterfaceID kPluginGraphicsInterfaceID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// The renderer kind before any device has been initialised (the null device).
constexpr int32_t kPluginRendererNone = 4;

// The renderer kind of the active graphics device: kPluginRendererNone until a device has been
// initialised. Any thread.
int32_t GetRenderer();
// Appends the callback (without user data); a full list logs an error and keeps the callback out.
// Main thread.
void RegisterDeviceEventCallback(GfxDeviceEventCallback callback);
// Removes the first entry with that callback and keeps the others in order. Main thread.
void UnregisterDeviceEventCallback(GfxDeviceEventCallback callback);

// For the device-event dispatch: stores the kind GetRenderer answers.
void SetPluginRenderer(int32_t rendererKind);
// The device-event callback list (engine callback table position 50).
FixedCallbackList& GetGfxDeviceEventCallbacks();
