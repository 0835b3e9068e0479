#pragma once

#include <cstdint>

// The table of statically linked native plug-ins and the engine's three ways of reaching them:
// graphics device events, numbered render events and the audio effects a plug-in defines. Nothing in
// this engine links a plug-in yet, so the table is empty unless a test or an application registers one.
struct NativePluginRecord
{
    // (native device or null, renderer code, event type 0 initialised / 1 shutting down)
    void (*deviceEvent)(void* device, int rendererCode, int eventType) = nullptr;
    void (*renderEvent)(int eventID) = nullptr;
    // Writes an array of effect-definition pointers through out and returns its length.
    int (*audioEffectDefinitions)(void*** out) = nullptr;
};

// Appends a plug-in (before the graphics device exists). False when the table is missing.
bool RegisterNativePlugin(const NativePluginRecord& record);
int GetNativePluginCount();
// Whether a plug-in in the table has this render-event entry (command buffers issue no other).
bool IsNativePluginRenderEvent(void (*callback)(int));

// Called by each graphics device at the end of its initialisation (0) and at the start of its
// destruction (1): an initialisation stores the renderer code that the plug-in interface reports;
// then the device-event callback list runs, then every plug-in's device-event entry, in order.
void NotifyPluginsOfDeviceEvent(void* device, int rendererCode, int eventType);
// Every plug-in's render event, each bracketed by the real device's BeforePluginEvent and
// AfterPluginEvent; nothing without a device.
void IssuePluginEventToAll(int eventID);
// The plug-in's definitions; 0 (out untouched) for an index out of range or a plug-in without them.
int GetNativePluginAudioEffectDefinitions(int index, void*** out);

// The table exists between runtime initialisation and clean-up (init/cleanup callbacks).
void CreateNativePluginTable();
void DestroyNativePluginTable();
