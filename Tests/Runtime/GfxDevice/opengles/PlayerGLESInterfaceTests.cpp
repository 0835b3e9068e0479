#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/Player/NativePluginCallbacks.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

// The shell's GLES calls into the engine, on the device the engine made.
using PlayerGLESInterfaceTest = GfxDeviceGLESTest;

namespace
{
std::vector<int32_t> g_DeviceEvents;
void RecordDeviceEvent(int32_t eventType)
{
    g_DeviceEvents.push_back(eventType);
}

struct PluginRecord
{
    std::vector<std::pair<int, int>> events; // renderer code, event
    bool devicePointer = false;
};
PluginRecord g_Plugin;
void PluginDeviceEvent(void* device, int rendererCode, int eventType)
{
    g_Plugin.events.push_back({rendererCode, eventType});
    g_Plugin.devicePointer = g_Plugin.devicePointer || device != nullptr;
}
} // namespace

// The device says when it has started and when it goes, so whatever holds its buffers (the sky, the
// canvases, plug-ins) lets them go with it: 0 after its initialisation, with its renderer code kept
// for the plug-in interface, and 1 as its destruction begins; no native device is handed over.
TEST_F(PlayerGLESInterfaceTest, TheDeviceAnnouncesItsStartAndItsEnd)
{
    CreateNativePluginTable();
    const int plugins = GetNativePluginCount();
    ASSERT_TRUE(RegisterNativePlugin(NativePluginRecord{&PluginDeviceEvent, nullptr, nullptr}));
    g_DeviceEvents.clear();
    g_Plugin = PluginRecord{};
    SetPluginRenderer(kPluginRendererNone);
    RegisterDeviceEventCallback(&RecordDeviceEvent);
    ASSERT_NE(Start(), nullptr) << m_InitLog;
    EXPECT_EQ(g_DeviceEvents, (std::vector<int32_t>{0}));
    EXPECT_EQ(GetRenderer(), 11) << "an ES 3 device";
    DestroyGfxDevice();
    UnregisterDeviceEventCallback(&RecordDeviceEvent);
    EXPECT_EQ(g_DeviceEvents, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(g_Plugin.events, (std::vector<std::pair<int, int>>{{11, 0}, {11, 1}}));
    EXPECT_FALSE(g_Plugin.devicePointer);
    EXPECT_EQ(GetNativePluginCount(), plugins + 1);
    DestroyNativePluginTable();
    CreateNativePluginTable();
}

TEST_F(PlayerGLESInterfaceTest, ExtensionQueryMatchesWholeNamesOfTheCurrentContext)
{
    EXPECT_FALSE(PlayerHasGLESExtension("GL_OES_mapbuffer")); // no device yet
    ASSERT_NE(Start(), nullptr) << m_InitLog;
    EXPECT_TRUE(PlayerHasGLESExtension("GL_OES_mapbuffer"));
    EXPECT_FALSE(PlayerHasGLESExtension("GL_OES_map")); // a prefix of a listed name
    EXPECT_FALSE(PlayerHasGLESExtension("GL_OES_mapbuffer_more"));
    EXPECT_FALSE(PlayerHasGLESExtension("GL_TAVIX_made_up"));
    EXPECT_FALSE(PlayerHasGLESExtension(""));
    EXPECT_FALSE(PlayerHasGLESExtension(nullptr));

    static char program[] = "tavix-player";
    static char option[] = "-no-extensions";
    static char* arguments[] = {program, option};
    SetupCommandLine(2, arguments);
    EXPECT_FALSE(PlayerHasGLESExtension("GL_OES_mapbuffer"));
}

TEST_F(PlayerGLESInterfaceTest, RegisteredFramebufferIsTheOneBoundForItsSurfacePair)
{
    RenderSurfaceHandle none = nullptr;
    PlayerRegisterFramebufferGLES(none, none, 5); // no device: nothing
    ASSERT_NE(Start(), nullptr) << m_InitLog;
    RenderSurfaceHandle color = MakeColorTarget(16, 16);
    RenderSurfaceHandle depth = MakeDepthTarget(16, 16);
    const GLuint shell = Api().GenFramebuffer().name;
    // The shell's framebuffer has its own colour texture, attached behind the device's state cache.
    GLuint shellTexture = 0;
    Api().glGenTextures(1, &shellTexture);
    Api().BindTexture(shellTexture, 2);
    Api().glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 16, 16);
    const auto behindTheCache = [&](auto&& work) {
        Api().glBindFramebuffer(GL_FRAMEBUFFER, shell);
        work();
        Api().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Api().GetBoundFramebuffer(0).name);
        Api().glBindFramebuffer(GL_READ_FRAMEBUFFER, Api().GetBoundFramebuffer(1).name);
    };
    behindTheCache([&] { Api().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shellTexture, 0); });

    PlayerRegisterFramebufferGLES(color, depth, shell);
    EXPECT_EQ(Framebuffers().GetOrCreateFramebuffer(Setup(color, depth)).name, shell);
    // Only that pair: the colour surface alone still gets a framebuffer of the device's own.
    const GLuint colorOnly = Framebuffers().GetOrCreateFramebuffer(Setup(color, nullptr)).name;
    EXPECT_NE(colorOnly, shell);

    Device().SetRenderTargets(Setup(color, depth));
    Framebuffers().ApplyPendingBind();
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(shell));

    Device().SetRenderTargets(Setup(color, nullptr));
    Framebuffers().ApplyPendingBind();
    Device().DestroyRenderSurface(color);
    Device().DestroyRenderSurface(depth);
    // The cache lets go of the pair, but the framebuffer is the shell's: neither emptied nor deleted.
    EXPECT_TRUE(NoGLError());
    behindTheCache([&] {
        GLint attached = 0;
        Api().glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                    &attached);
        EXPECT_EQ(attached, static_cast<GLint>(shellTexture));
        EXPECT_EQ(Api().glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    });
    Api().glDeleteFramebuffers(1, &shell);
    Api().glDeleteTextures(1, &shellTexture);
    EXPECT_TRUE(NoGLError());
}

TEST_F(PlayerGLESInterfaceTest, BindGoesThroughTheStateCacheAndTheEngineRebindsItsTarget)
{
    PlayerBindFramebufferGLES(0, 0); // no device: nothing
    ASSERT_NE(Start(), nullptr) << m_InitLog;
    RenderSurfaceHandle color = MakeColorTarget(16, 16);
    Device().SetRenderTargets(Setup(color, nullptr));
    Framebuffers().ApplyPendingBind();
    const GLint engine = Get(GL_DRAW_FRAMEBUFFER_BINDING);
    ASSERT_NE(engine, 0);
    const GLuint shell = Api().GenFramebuffer().name;

    PlayerBindFramebufferGLES(1, shell); // read only
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(shell));
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), engine);
    EXPECT_EQ(Api().GetBoundFramebuffer(1).name, shell);

    PlayerBindFramebufferGLES(0, shell); // draw and read
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(shell));
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(shell));
    EXPECT_EQ(Api().GetBoundFramebuffer(0).name, shell);

    // The engine's next draw goes to its own target again, not to the shell's.
    Framebuffers().ApplyPendingBind();
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), engine);
    EXPECT_TRUE(NoGLError());
    Device().DestroyRenderSurface(color);
}

TEST_F(PlayerGLESInterfaceTest, FinishRenderingCompletesQueuedWork)
{
    PlayerFinishRendering(); // no device: nothing
    ASSERT_NE(Start(), nullptr) << m_InitLog;
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    GLsync fence = Api().glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ASSERT_NE(fence, nullptr);
    PlayerFinishRendering();
    // Everything before the finish is done: the fence is signalled without waiting.
    EXPECT_EQ(Api().glClientWaitSync(fence, 0, 0), static_cast<GLenum>(GL_ALREADY_SIGNALED));
    Api().glDeleteSync(fence);
    EXPECT_TRUE(Near(ReadOne(0, 0), Pixel{255, 0, 0, 255}));
}
