#pragma once

// Tells the engine and native plug-ins about a graphics device event: on an initialisation event
// (0) rendererKind becomes what the graphics plug-in interface's GetRenderer answers; then every
// device-event callback runs, in registration order, with the event type. Called by the graphics
// devices on the thread that creates or destroys them (the main thread): 0 after initialisation,
// 1 before shutdown.
void DispatchGraphicsDeviceEvent(void* device, int rendererKind, int eventType);
