/*
 * Tests how native plugins are told about graphics device events and render events, and how their
 * audio effect definitions are queried. Each callback appends a line to one global list, so a
 * single comparison checks which calls were made, in what order and with what arguments. The
 * plugin table and the current device are global too, and the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/Player/NativePluginCallbacks.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// The callbacks are plain function pointers and cannot capture anything, so they record here.
std::vector<std::string> g_Calls;

// Records the two calls that the device gets around a plugin's render event.
class BracketDevice : public RecordingGfxDevice
{
public:
    void BeforePluginEvent() override { g_Calls.push_back("before"); }
    void AfterPluginEvent() override { g_Calls.push_back("after"); }
};

void ListCallback(int32_t eventType)
{
    g_Calls.push_back("list " + std::to_string(eventType));
}

// A fresh, empty table per test.
class NativePlugins : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        // Plugins stay registered until the table is destroyed, so a new table is what makes each
        // test start with none.
        DestroyNativePluginTable();
        CreateNativePluginTable();
    }
    void TearDown() override
    {
        // A test's device is a local of its body and is gone by now, so the global pointer must
        // not keep it.
        SetGfxDevice(nullptr);
        DestroyNativePluginTable();
        // Leaves an empty table behind, not a missing one.
        CreateNativePluginTable();
        g_Calls.clear();
    }
    // Either function may be null; the record then has no entry point for that kind of event.
    static NativePluginRecord Plugin(void (*device)(void*, int, int), void (*render)(int))
    {
        NativePluginRecord record;
        record.deviceEvent = device;
        record.renderEvent = render;
        return record;
    }
};
} // namespace

TEST_F(NativePlugins, DeviceEventsReachTheCallbackListThenEachPlugin)
{
    RegisterDeviceEventCallback(&ListCallback);
    // Only the address is used, as a device pointer that is not null.
    int marker = 0;
    RegisterNativePlugin(Plugin(
        [](void* device, int code, int type) {
            g_Calls.push_back("plugin " + std::to_string(code) + " " + std::to_string(type) + (device ? " device" : ""));
        },
        nullptr));
    RegisterNativePlugin(NativePluginRecord{}); // no entry points at all

    NotifyPluginsOfDeviceEvent(&marker, 11, 0);
    EXPECT_EQ(GetRenderer(), 11);
    NotifyPluginsOfDeviceEvent(nullptr, 8, 1); // a shutdown keeps the renderer
    EXPECT_EQ(GetRenderer(), 11);
    // The fixture resets the plugin table but does not name this callback list, so the test takes
    // its own entry out.
    UnregisterDeviceEventCallback(&ListCallback);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"list 0", "plugin 11 0 device", "list 1", "plugin 8 1"}));
}

TEST_F(NativePlugins, RenderEventsAreBracketedPerPluginAndNeedADevice)
{
    BracketDevice device;
    SetGfxDevice(&device);
    IssuePluginEventToAll(3); // empty table: the device is not bracketed at all
    EXPECT_TRUE(g_Calls.empty());

    RegisterNativePlugin(Plugin(nullptr, [](int id) { g_Calls.push_back("first " + std::to_string(id)); }));
    RegisterNativePlugin(Plugin(nullptr, nullptr));
    RegisterNativePlugin(Plugin(nullptr, [](int id) { g_Calls.push_back("second " + std::to_string(id)); }));
    IssuePluginEventToAll(7);
    // The middle plugin has no render function and gets no bracket either, so there are two pairs
    // and not three.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"before", "first 7", "after", "before", "second 7", "after"}));

    g_Calls.clear();
    SetGfxDevice(nullptr);
    // With no current device, even the registered render functions are not called.
    IssuePluginEventToAll(8);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(NativePlugins, AudioEffectDefinitionsOnlyForPluginsThatHaveThem)
{
    // Static, so that the lambda can use it without a capture and still convert to a function
    // pointer.
    static void* s_Definitions[2] = {};
    NativePluginRecord audio;
    audio.audioEffectDefinitions = [](void*** out) {
        *out = s_Definitions;
        return 2;
    };
    RegisterNativePlugin(audio);
    RegisterNativePlugin(NativePluginRecord{});
    ASSERT_EQ(GetNativePluginCount(), 2);

    void** out = nullptr;
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(0, &out), 2);
    EXPECT_EQ(out, s_Definitions);
    // A recognizable value that is not null; the last check shows that none of the three calls
    // wrote to it.
    void** untouched = reinterpret_cast<void**>(&out);
    // Index 1 is a plugin without definitions, 2 is one past the last plugin and -1 lies below the
    // range; all three answer 0.
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(1, &untouched), 0);
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(2, &untouched), 0);
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(-1, &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<void**>(&out));
}
