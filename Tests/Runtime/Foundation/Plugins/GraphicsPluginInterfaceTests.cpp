/*
 * Tests how graphics plugins learn about device events and the current renderer. Registered
 * callbacks go into a bounded list, a dispatched event runs through it in order, and an initialise
 * event also stores the renderer kind. The callbacks here append a number to a shared vector, so
 * one comparison covers who was called, with what and in which order. The list and the renderer
 * are global to the process, which is why the fixture has to restore both.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/Player/GraphicsDeviceEvents.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"

namespace
{
std::vector<int> g_Calls; // (callback id * 10 + event type), in call order

// Initialise has the value 0 and shutdown 1, so this callback records 10 or 11.
void CallbackA(int32_t eventType) { g_Calls.push_back(10 + eventType); }
void CallbackB(int32_t eventType) { g_Calls.push_back(20 + eventType); }
void CallbackC(int32_t eventType) { g_Calls.push_back(30 + eventType); }

// Leaves entries registered by the engine itself alone and removes its own afterwards.
class GraphicsPluginInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        // Entries already in the list take up room and must still be there after the test, so
        // their number is the baseline.
        m_EngineEntries = static_cast<int>(GetGfxDeviceEventCallbacks().GetCount());
    }
    void TearDown() override
    {
        for (GfxDeviceEventCallback callback : {&CallbackA, &CallbackB, &CallbackC})
        {
            // One call removes a single entry, and a test may have filled the list with the same
            // callback. Calls that find nothing left do nothing.
            for (int i = 0; i < FixedCallbackList::kMaxCallback; ++i)
                UnregisterDeviceEventCallback(callback);
        }
        EXPECT_EQ(static_cast<int>(GetGfxDeviceEventCallbacks().GetCount()), m_EngineEntries);
        // The stored renderer outlives the test, so it is put back to the null kind for the next
        // one.
        SetPluginRenderer(kPluginRendererNone);
    }

    int m_EngineEntries = 0;
};
}

TEST_F(GraphicsPluginInterfaceTest, RendererIsTheNullKindUntilADeviceIsInitialised)
{
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // the child doesn't inherit a renderer stored by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: no device event has happened there yet.
    EXPECT_EXIT(std::exit(GetRenderer() == kPluginRendererNone ? 0 : 1), ::testing::ExitedWithCode(0), "");

    DispatchGraphicsDeviceEvent(nullptr, 16, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetRenderer(), 16);
    DispatchGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown); // only initialisation stores it
    EXPECT_EQ(GetRenderer(), 16);
    DispatchGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetRenderer(), 11);
}

TEST_F(GraphicsPluginInterfaceTest, CallbacksReceiveEventsInRegistrationOrder)
{
    RegisterDeviceEventCallback(&CallbackA);
    RegisterDeviceEventCallback(&CallbackB);
    DispatchGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventInitialize);
    DispatchGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventShutdown);
    // Each event reaches all callbacks before the next one is dispatched: 10 and 20 for
    // initialise, then 11 and 21 for shutdown.
    EXPECT_EQ(g_Calls, (std::vector<int>{10, 20, 11, 21}));
}

TEST_F(GraphicsPluginInterfaceTest, UnregisterRemovesOnlyTheFirstMatchingEntry)
{
    RegisterDeviceEventCallback(&CallbackA);
    RegisterDeviceEventCallback(&CallbackB);
    RegisterDeviceEventCallback(&CallbackA);
    RegisterDeviceEventCallback(&CallbackC);
    UnregisterDeviceEventCallback(&CallbackA);
    DispatchGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventShutdown);
    // The list was A, B, A, C. Dropping the first A leaves B, A, C in their old order.
    EXPECT_EQ(g_Calls, (std::vector<int>{21, 11, 31}));

    g_Calls.clear();
    UnregisterDeviceEventCallback(&CallbackA);
    UnregisterDeviceEventCallback(&CallbackA); // nothing left to remove
    DispatchGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventShutdown);
    EXPECT_EQ(g_Calls, (std::vector<int>{21, 31}));
}

TEST_F(GraphicsPluginInterfaceTest, AFullListRefusesTheSixtyFifthCallback)
{
    ConsoleCapture console;
    LogCapture log;
    // Starts at the engine's own count so that the list becomes exactly full, without a single
    // refusal.
    for (int i = m_EngineEntries; i < FixedCallbackList::kMaxCallback; ++i)
        RegisterDeviceEventCallback(&CallbackA);
    EXPECT_EQ(log.Count(), 0u);
    RegisterDeviceEventCallback(&CallbackB);
    EXPECT_EQ(log.CountContaining("Callback registration failed. Increase kMaxCallback.", kLogTypeError), 1u);

    DispatchGraphicsDeviceEvent(nullptr, 16, kGfxDeviceEventInitialize);
    // The refused callback would have recorded 20; only the accepted ones appear, each with 10.
    EXPECT_EQ(g_Calls, std::vector<int>(FixedCallbackList::kMaxCallback - m_EngineEntries, 10));
}

TEST_F(GraphicsPluginInterfaceTest, ThePublishedRecordDrivesTheSameList)
{
    // The lookup by id returns an untyped pointer, so the cast has to match the record published
    // under that id.
    auto* graphics = static_cast<PluginGraphicsInterface*>(GetInterface(&kPluginGraphicsInterfaceID));
    ASSERT_NE(graphics, nullptr);
    graphics->RegisterDeviceEventCallback(&CallbackC);
    DispatchGraphicsDeviceEvent(nullptr, 17, kGfxDeviceEventInitialize);
    EXPECT_EQ(graphics->GetRenderer(), 17);
    graphics->UnregisterDeviceEventCallback(&CallbackC);
    // Sent after the callback was removed, so no 31 follows the 30.
    DispatchGraphicsDeviceEvent(nullptr, 17, kGfxDeviceEventShutdown);
    EXPECT_EQ(g_Calls, (std::vector<int>{30}));
}
