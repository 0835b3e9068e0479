/*
 * Sends JSON documents through the listener registry to the settings store and checks when the
 * script delegate runs. Dispatch only queues the work; the handlers run inside RunQueued, and each
 * adds its mark to a shared string that the test compares.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/RemoteSettingsStore.h"
#include "Scripts/EngineApi/RemoteSettings.h"
#include "Tests/Common/LogCapture.h"

using TavixEngine::RemoteSettings;

namespace
{
std::string g_Calls;

// The mark is added before the throw, so a raising handler still leaves its trace.
RemoteSettings::UpdatedCallback* Handler(char mark, bool raises = false)
{
    return VortanDelegateForCallable<RemoteSettings::UpdatedCallback, void>([mark, raises]() {
        g_Calls += mark;
        if (raises)
            VortanThrow<System::InvalidOperationException>("handler failed");
    });
}

void AddHandler(RemoteSettings::UpdatedCallback* handler)
{
    // Combine returns a plain Delegate, hence the cast back before it is stored.
    RemoteSettings::updated = VortanCast<RemoteSettings::UpdatedCallback>(System::Delegate::Combine(RemoteSettings::updated, handler));
}
} // namespace

// A "prefs" document reaches the script handlers through the main-thread queue, once per document, in
// the order they were added; a handler's exception stops the rest and is logged by the engine.
TEST(RemoteSettingsApi, DocumentsRunTheHandlersInOrder)
{
    MainThreadCallQueue& queue = MainThreadCallQueue::Get();
    // The queue is shared, so its state is saved and later restored, and leftover calls are
    // drained before anything is measured.
    const bool wasRunning = queue.IsRunning();
    queue.SetRunning(true);
    queue.RunQueued();
    TavixEngine::Connect::ConfigListenerRegistry* registry = TavixEngine::Connect::ConfigListenerRegistry::Create();
    TavixEngine::Connect::RemoteSettingsStore store;
    store.Register(registry);

    g_Calls.clear();
    RemoteSettings::updated = nullptr;
    registry->Dispatch(R"({"prefs":{"speed":2}})");
    queue.RunQueued();
    EXPECT_EQ(g_Calls, "");

    AddHandler(Handler('a'));
    AddHandler(Handler('b'));
    registry->Dispatch(R"({"prefs":{"speed":2}})");
    registry->Dispatch(R"({"prefs":{}})");
    // Without "prefs" this document triggers nothing, so three documents give "ab" only twice.
    registry->Dispatch(R"({"connect":{}})");
    EXPECT_EQ(g_Calls, "");
    queue.RunQueued();
    EXPECT_EQ(g_Calls, "abab");

    g_Calls.clear();
    RemoteSettings::updated = Handler('x', true);
    AddHandler(Handler('y'));
    LogCapture log;
    registry->Dispatch(R"({"prefs":{}})");
    queue.RunQueued();
    EXPECT_EQ(g_Calls, "x");
    EXPECT_EQ(log.CountContaining("handler failed"), 1u);

    RemoteSettings::updated = nullptr;
    // The store leaves the registry before the registry is released.
    store.Unregister(registry);
    registry->Release();
    queue.SetRunning(wasRunning);
}
