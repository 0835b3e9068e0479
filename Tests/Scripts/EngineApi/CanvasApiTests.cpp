/*
 * Checks that the engine's canvas step reaches the delegate stored in a static script field, first
 * with a listener that returns and then with one that throws. A counter shows that the listener
 * ran, and the captured log shows what became of its exception.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Tests/Common/LogCapture.h"

namespace
{
int s_WillRenderCalls = 0;
}

// The frame's canvas step calls the script side's "SendWillRenderCanvases" by name; a listener's
// exception is logged and the step goes on.
TEST(CanvasApi, WillRenderCanvasesCallsTheScriptListeners)
{
    s_WillRenderCalls = 0;
    TavixEngine::Canvas::willRenderCanvases = VortanDelegateForCallable<TavixEngine::WillRenderCanvases, void>([]() { ++s_WillRenderCalls; });
    UI::CanvasRegistry::WillRenderCanvases();
    EXPECT_EQ(s_WillRenderCalls, 1);

    // Assignment replaces the first listener, so the next step adds one call, not two. Counting
    // before the throw proves the listener was entered.
    TavixEngine::Canvas::willRenderCanvases = VortanDelegateForCallable<TavixEngine::WillRenderCanvases, void>([]() {
        ++s_WillRenderCalls;
        VortanThrow<System::InvalidOperationException>("listener failed");
    });
    LogCapture log;
    UI::CanvasRegistry::WillRenderCanvases();
    EXPECT_EQ(s_WillRenderCalls, 2);
    bool logged = false;
    for (const LogCapture::Entry& entry : log.Entries())
        logged = logged || entry.message.find("listener failed") != std::string::npos;
    EXPECT_TRUE(logged);
    // The field is static, so the throwing listener would otherwise stay for later tests.
    TavixEngine::Canvas::willRenderCanvases = nullptr;
}
