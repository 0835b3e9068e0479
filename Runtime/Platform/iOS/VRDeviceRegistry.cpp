/*
 * Keeps copies of the VR device records that plug-ins announce. At start-up a table of two
 * functions is published to the plug-in interfaces; a plug-in calls RegisterVRDevice through it,
 * and the record is stored if the build settings enable its name. Clean-up frees the array.
 */
#include "Runtime/Platform/iOS/VRDeviceRegistry.h"

#include <cstring>
#include <string_view>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Plugins/VRDeviceInterface.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"

namespace
{
dynamic_array<VRDeviceDescriptor> g_Registry(MemoryLabel::VR);
// Static because the interface registry is given its address.
VRRegistrationInterface g_Interface = {};

// The descriptor's name, never past its record (an unterminated name ends with the record).
std::string_view NameOf(const VRDeviceDescriptor& descriptor)
{
    const char* name = reinterpret_cast<const char*>(descriptor.bytes);
    // The view points into the record and must not outlive it.
    return std::string_view(name, strnlen(name, kVRDeviceDescriptorSize));
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
}

// Without build settings nothing counts as enabled, so a device announced that early is dropped.
bool IsEnabledByBuild(std::string_view name)
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr)
        return false;
    for (const core::string& enabled : settings->enabledVRDevices)
    {
        if (EqualIgnoringAsciiCase(name, std::string_view(enabled.data(), enabled.size())))
            return true;
    }
    return false;
}

void PublishVRRegistrationInterface(void*)
{
    // Both pointers are filled in before the table is registered, so nobody can obtain it half
    // empty.
    g_Interface.RegisterVRDevice = &RegisterVRDevice;
    g_Interface.GetVRDeviceValue = &GetVRDeviceValue;
    GetPluginInterfaces()->RegisterInterface(&kVRRegistrationInterfaceID, &g_Interface);
}

// The storage goes with the runtime, before the memory manager does.
void ReleaseVRRegistry(void*)
{
    ClearRegisteredVRDevices();
}

InitCleanupRegistrar s_VRRegistrationRegistrar(PublishVRRegistrationInterface, ReleaseVRRegistry, 0);
} // namespace

void RegisterVRDevice(const VRDeviceDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return;
    const std::string_view name = NameOf(*descriptor);
    if (!IsEnabledByBuild(name))
        return;
    for (size_t i = 0; i < g_Registry.size(); ++i)
    {
        if (EqualIgnoringAsciiCase(NameOf(g_Registry[i]), name))
        {
            // Stopping at the first match is enough, since names stay unique: registering "a" into
            // [A, B] gives [B, a].
            g_Registry.erase(i, i + 1);
            break;
        }
    }
    g_Registry.push_back(*descriptor);
}

intptr_t GetVRDeviceValue()
{
    VRDeviceInterface* device = GetVRDeviceInterface();
    return device != nullptr ? device->GetDeviceValue() : 0;
}

size_t GetRegisteredVRDeviceCount()
{
    return g_Registry.size();
}

// The index must be below the count. The reference points into the array, so it is good only until
// the next registration or clear.
const VRDeviceDescriptor& GetRegisteredVRDevice(size_t index)
{
    return g_Registry[index];
}

void ClearRegisteredVRDevices()
{
    g_Registry.clear_dealloc();
}
