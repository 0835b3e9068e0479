/*
 * Registers VR device descriptors through a copy of the published plugin interface and reads the
 * registry back to see which ones were kept. A record stays when its name matches an enabled
 * device in the build settings, whatever the letter case, and a later record of the same name
 * takes the earlier one's place at the end of the list. The registry and the settings slot outlive
 * a single test, so the fixture clears the one and restores the other around each of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Plugins/PluginInterfaces.h"
#include "Runtime/Foundation/Plugins/VRDeviceInterface.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Platform/iOS/VRDeviceRegistry.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"

namespace
{
// Build settings enabling "Cardboard" and "Daydream" sit in their slot for each test.
class VRRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearRegisteredVRDevices();
        m_Settings = NewObject<BuildSettings>();
        m_Settings->enabledVRDevices = {"None", "Cardboard", "Daydream"};
        m_Previous = GetManagerBySlot(kBuildSettingsSlot);
        SetManagerBySlot(kBuildSettingsSlot, m_Settings);
        auto* published = static_cast<VRRegistrationInterface*>(GetPluginInterfaces()->GetInterface(&kVRRegistrationInterfaceID));
        ASSERT_NE(published, nullptr);
        m_Interface = *published;
    }
    void TearDown() override
    {
        // The slot is switched back before the settings are destroyed; in the other order it would
        // point at a freed object in between.
        SetManagerBySlot(kBuildSettingsSlot, m_Previous);
        DestroyAndFreeObject(m_Settings);
        ClearRegisteredVRDevices();
    }
    // Fills the record with mark, then writes the name and its terminator over the front, so the
    // last byte still holds mark and tells records of one name apart. The name must be short
    // enough to leave that byte alone: "Cardboard" takes bytes 0 to 9.
    static VRDeviceDescriptor Descriptor(const std::string& name, unsigned char mark)
    {
        VRDeviceDescriptor descriptor;
        std::memset(descriptor.bytes, mark, sizeof(descriptor.bytes));
        std::memcpy(descriptor.bytes, name.c_str(), name.size() + 1);
        return descriptor;
    }
    static std::vector<std::string> Registered()
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < GetRegisteredVRDeviceCount(); ++i)
        {
            const VRDeviceDescriptor& descriptor = GetRegisteredVRDevice(i);
            names.push_back(std::string(reinterpret_cast<const char*>(descriptor.bytes)) + "#" +
                            std::to_string(descriptor.bytes[kVRDeviceDescriptorSize - 1]));
        }
        return names;
    }

    BuildSettings* m_Settings = nullptr;
    GameManager* m_Previous = nullptr;
    VRRegistrationInterface m_Interface = {};
};

struct FixedDevice : VRDeviceInterface
{
    intptr_t GetDeviceValue() override { return 0x5EED; }
};
} // namespace

TEST_F(VRRegistry, EnabledDevicesKeepOneEntryEachWithTheNewestLast)
{
    const VRDeviceDescriptor a1 = Descriptor("Cardboard", 1);
    const VRDeviceDescriptor b = Descriptor("daydream", 2);
    const VRDeviceDescriptor a2 = Descriptor("CARDBOARD", 3);
    const VRDeviceDescriptor other = Descriptor("Oculus", 4);
    m_Interface.RegisterVRDevice(&a1);
    m_Interface.RegisterVRDevice(&b);
    // A name outside the enabled list and a null record both leave the registry as it was.
    m_Interface.RegisterVRDevice(&other);
    m_Interface.RegisterVRDevice(nullptr);
    EXPECT_EQ(Registered(), (std::vector<std::string>{"Cardboard#1", "daydream#2"}));
    m_Interface.RegisterVRDevice(&a2);
    EXPECT_EQ(Registered(), (std::vector<std::string>{"daydream#2", "CARDBOARD#3"}));
    EXPECT_EQ(std::memcmp(GetRegisteredVRDevice(1).bytes, a2.bytes, kVRDeviceDescriptorSize), 0) << "kept unchanged";
}

TEST_F(VRRegistry, AnUnterminatedNameIsReadOnlyWithinItsRecord)
{
    const std::string longName(kVRDeviceDescriptorSize, 'q');
    VRDeviceDescriptor unterminated;
    std::memset(unterminated.bytes, 'q', sizeof(unterminated.bytes));
    m_Interface.RegisterVRDevice(&unterminated);
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 0u);

    // The enabled name now has exactly the record's length, so a match shows that reading stopped
    // at the record's last byte; one more character would make the names differ.
    m_Settings->enabledVRDevices.push_back(core::string(longName.c_str()));
    m_Interface.RegisterVRDevice(&unterminated);
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 1u) << "the name is the whole record";
}

TEST_F(VRRegistry, WithoutBuildSettingsNothingIsEnabled)
{
    SetManagerBySlot(kBuildSettingsSlot, nullptr);
    const VRDeviceDescriptor a = Descriptor("Cardboard", 1);
    m_Interface.RegisterVRDevice(&a);
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 0u);
}

TEST_F(VRRegistry, DeviceValueComesFromTheCurrentDevice)
{
    EXPECT_EQ(m_Interface.GetVRDeviceValue(), 0);
    FixedDevice device;
    SetVRDeviceInterface(&device);
    EXPECT_EQ(m_Interface.GetVRDeviceValue(), 0x5EED);
    // The device lives on this test's stack, so it has to be withdrawn before the test returns.
    SetVRDeviceInterface(nullptr);
    EXPECT_EQ(GetVRDeviceValue(), 0);
}
