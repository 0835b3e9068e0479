#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Plugins/PluginInterfaces.h"

// The devices that native VR plug-ins announce, kept when the build enables their names. Plug-ins
// reach it through the VR registration interface of the plug-in interface registry, published when
// the runtime initialises. Main thread.

// A device as its plug-in describes it; only the leading zero-terminated name is read here, the rest
// belongs to the plug-in and is kept unchanged.
constexpr size_t kVRDeviceDescriptorSize = 688;
struct alignas(16) VRDeviceDescriptor
{
    unsigned char bytes[kVRDeviceDescriptorSize];
};

// The interface plug-ins receive, in this order.
struct VRRegistrationInterface
{
    void (*RegisterVRDevice)(const VRDeviceDescriptor* descriptor);
    intptr_t (*GetVRDeviceValue)();
};

constexpr PluginInterfaceID kVRRegistrationInterfaceID = {0x3C1FEEFF22F14E65ULL, 0x80CCBA4F19682DF3ULL};

// Keeps a copy of the descriptor when its name equals an enabled VR device name of the build settings
// (ASCII case-insensitive); a device of the same name registered before is removed first, so each name
// has one entry and the newest is last. The name is read only within the record.
void RegisterVRDevice(const VRDeviceDescriptor* descriptor);
// The current VR device's value; 0 without one.
intptr_t GetVRDeviceValue();

size_t GetRegisteredVRDeviceCount();
const VRDeviceDescriptor& GetRegisteredVRDevice(size_t index);
// Empties the registry (runtime clean-up).
void ClearRegisteredVRDevices();
