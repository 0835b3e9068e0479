#pragma once

#include <cstdint>

// The current VR device as the engine's VR support sees it. This engine has no VR device of its own:
// one exists only when a VR implementation installs it (SetVRDeviceInterface); until then
// GetVRDeviceInterface (ModuleInterfaces.h) answers null like the other absent modules.
class VRDeviceInterface
{
public:
    virtual ~VRDeviceInterface() = default;
    // The device's value for plug-ins (what it means belongs to the device implementation).
    virtual intptr_t GetDeviceValue() = 0;
};

// Installs the current VR device (null removes it); not owned. Main thread.
void SetVRDeviceInterface(VRDeviceInterface* device);
