/*
 * Runs the GLES device on a live context and checks start-up, clears, render targets, blits, API
 * selection, context hand-over and the dynamic vertex store. The rendering tests clear or blit
 * through the device and then judge by pixels read back and by state asked from GL directly, so a
 * device whose own records disagree with GL is noticed. One test needs no device at all: it reads
 * virtual table positions out of member pointers. Caps and context defaults changed here are
 * process-wide, and the fixture's TearDown resets them.
 */
#include <cstring>
#include <regex>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

TEST_F(GfxDeviceGLESTest, StartsThroughTheFactoryAndClearsTheWindowToAColour)
{
    ASSERT_NE(Start(), nullptr) << "no OpenGL ES context on Mesa";
    EXPECT_EQ(&GetGfxDevice(), m_Device);
    EXPECT_EQ(Device().GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(Device().GetContextLevel(), kGLESContextES30);
    EXPECT_TRUE(Device().IsThreadable());
    // The minor version and the handle depend on the driver, so the pattern leaves them open; the
    // context level is fixed.
    EXPECT_TRUE(std::regex_search(m_InitLog, std::regex("OPENGL LOG: Creating OpenGL ES 3\\.[0-9] graphics device ; Context "
                                                        "level  <OpenGL ES 3\\.0> ; Context handle -?[0-9]+\n")))
        << m_InitLog;

    Device().BeginFrame();
    EXPECT_TRUE(Device().IsInsideFrame());
    // A state that writes no colour does not stop the clear, and the clear leaves every channel writable.
    GfxBlendState noWrite;
    // glClear obeys the colour mask, so with a mask of 0 the device has to open the mask itself or
    // the clear would leave the pixels untouched.
    noWrite.renderTargets[0].writeMask = 0;
    Device().SetBlendState(Device().CreateBlendState(noWrite));
    Device().Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 1.0f, 0);
    GLint mask[4] = {};
    // GL returns 0 or 1 for each channel, so a sum of 4 means all four are writable.
    Api().glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] + mask[1] + mask[2] + mask[3], 4);

    const std::vector<Pixel> pixels = Read(0, 0, 64, 64);
    // Mismatches are counted, so a bad clear gives one failure and not 4096. 0.5 falls between
    // bytes 127 and 128, which the tolerance absorbs.
    size_t wrong = 0;
    for (const Pixel& pixel : pixels)
        wrong += Near(pixel, {255, 128, 64, 255}) ? 0 : 1;
    EXPECT_EQ(wrong, 0u);

    // A scissored clear only reaches its rectangle.
    Device().SetScissorRect(RectInt{0, 0, 16, 16});
    EXPECT_TRUE(Device().IsScissorEnabled());
    Device().Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    Device().DisableScissor();
    EXPECT_EQ(Api().glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    // (3, 3) lies in the 16x16 rectangle and turns green; (40, 40) lies outside it and keeps the
    // first clear's colour.
    EXPECT_TRUE(Near(ReadOne(3, 3), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(40, 40), {255, 128, 64, 255}));

    Device().EndFrame();
    EXPECT_FALSE(Device().IsInsideFrame());
    Device().PresentFrame(nullptr);
    // GL holds an error until it is read, so a check at the end can still see one raised by an
    // earlier call.
    EXPECT_TRUE(NoGLError());
}

TEST_F(GfxDeviceGLESTest, InitReportsFailureWhenNoContextCanBeMade)
{
    // The display context's pbuffer cannot be made with a negative size.
    GLContextDesc desc;
    desc.width = -1;
    // Has to come before Start, because the context is made from these defaults during creation.
    SetGLContextDefaults(desc);
    LogCapture log;
    EXPECT_EQ(Start(), nullptr);
    // A failed start must not leave a half-made device installed as the global one.
    EXPECT_FALSE(IsGfxDevicePresent());
    EXPECT_GE(log.CountContaining("no GL context could be created"), 1u);
}

TEST_F(GfxDeviceGLESTest, RendersIntoAnOwnTargetAndBlitsItToTheWindow)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle color = MakeColorTarget(32, 32);
    RenderSurfaceHandle depth = MakeDepthTarget(32, 32);
    ASSERT_FALSE(IsNoStorageSurface(color));
    const GLESTexture* texture = TextureRecord(color->textureID);
    ASSERT_NE(texture, nullptr);
    // The name is copied because the record disappears with the surface, and the name is still
    // needed to ask GL whether the texture is gone.
    const GLuint textureName = texture->name;
    EXPECT_TRUE(IsTexture(textureName));
    EXPECT_EQ(texture->width, 32);
    // The depth target was made without a texture id, so a renderbuffer holds its storage.
    EXPECT_NE(AsGLES(depth)->renderbuffer, 0u);

    Device().BeginFrame();
    Device().SetRenderTargets(Setup(color, depth));
    Device().Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    const FramebufferHandleGLES target = Framebuffers().GetBoundFramebuffer();
    // Name 0 is the window's framebuffer, so an own target must have another.
    EXPECT_NE(target.name, 0u);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(target.name));
    EXPECT_TRUE(Api().CheckFramebufferStatus(target));
    EXPECT_TRUE(Near(ReadOne(31, 31), {0, 0, 255, 255}));

    ActivateBackBuffer();
    Device().Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // The destination is given as a position and a size: from 16, 32 pixels wide and high, it
    // covers 16 to 47 on both axes. That makes (20, 20) and the corner (47, 47) blue, while (8, 8)
    // and (50, 10) stay red.
    Api().BlitFramebuffer(target, 3, Device().GetDefaultFramebuffer(), kGLNoFramebuffer, 0, 0, 32, 32, 16, 16, 32, 32, 0);
    EXPECT_TRUE(Near(ReadOne(20, 20), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadOne(47, 47), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadOne(8, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(50, 10), {255, 0, 0, 255}));
    // The blit put the bindings back.
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), 0);
    Device().EndFrame();

    // Destroyed with its surface: the GL texture, its id registration and the cached framebuffer.
    LogCapture log;
    // Both surfaces were attached to the same framebuffer, so destroying the two of them removes
    // one cache entry.
    const size_t cached = Framebuffers().GetCacheSize();
    const TextureID id = color->textureID;
    Device().DestroyRenderSurface(color);
    Device().DestroyRenderSurface(depth);
    EXPECT_EQ(TextureRecord(id), nullptr);
    EXPECT_FALSE(IsTexture(textureName));
    EXPECT_EQ(Framebuffers().GetCacheSize(), cached - 1);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(NoGLError());
}

TEST_F(GfxDeviceGLESTest, TheSelectedAPIPicksContextLevelAndRenderer)
{
    struct Case
    {
        int api;
        GfxDeviceRenderer renderer;
        int level;
        const char* levelName;
    };
    for (const Case& c : {Case{kRenderingAPIOpenGLES2, kGfxRendererOpenGLES20, kGLESContextES20, "<OpenGL ES 2.0>"},
                          Case{kRenderingAPIOpenGLES3, kGfxRendererOpenGLES3x, kGLESContextES30, "<OpenGL ES 3.0>"}})
    {
        // Read by Start, so each round has to set it before the device is created.
        SetSelectedRenderingAPI(c.api);
        ASSERT_NE(Start(), nullptr) << c.api;
        EXPECT_EQ(Device().GetRenderer(), c.renderer);
        EXPECT_EQ(Device().GetContextLevel(), c.level);
        // Start-up itself puts the ES version that fits the chosen level into the process-wide
        // defaults.
        EXPECT_EQ(GetGLContextDefaults().esMajorVersion, c.level == kGLESContextES20 ? 2 : 3);
        EXPECT_NE(m_InitLog.find(std::string("Creating OpenGL ES ")), std::string::npos);
        EXPECT_NE(m_InitLog.find(c.levelName), std::string::npos) << m_InitLog;
        Device().BeginFrame();
        Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        EXPECT_TRUE(Near(ReadOne(0, 0), {0, 0, 255, 255}));
        Device().EndFrame();
        EXPECT_TRUE(NoGLError());
        // Destroyed within the loop so that the next round creates a device at its own level;
        // m_Device is stale until Start replaces it.
        DestroyGfxDevice();
    }
    // A renderer this back-end does not run gets no device.
    LogCapture log;
    EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererMetal), nullptr);
    EXPECT_EQ(log.CountContaining("no OpenGL ES context level"), 1u);
}

TEST_F(GfxDeviceGLESTest, FramesContextsAndQueries)
{
    ASSERT_NE(Start(), nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The answer follows the caps at the time of the call, so changing the flag on a running
    // device changes it: format 2 when supported, the plain default otherwise.
    caps.renderTextureFormatSupported[2] = false;
    EXPECT_EQ(Device().GetDefaultHDRRenderTextureFormat(), Device().GetDefaultRenderTextureFormat());
    caps.renderTextureFormatSupported[2] = true;
    EXPECT_EQ(Device().GetDefaultHDRRenderTextureFormat(), 2);
    Device().SetWireframe(true);
    // OpenGL ES has no polygon mode for drawing outlines, so the request must not stick.
    EXPECT_FALSE(Device().GetWireframe());
    Device().ToggleOptionalGLCapability(true); // desktop levels only: no line smoothing on ES
    EXPECT_TRUE(NoGLError());

    // Each frame advances the buffer pool.
    const uint32_t frame = GetBufferManager().GetFrameCounter();
    Device().BeginFrame();
    Device().EndFrame();
    EXPECT_EQ(GetBufferManager().GetFrameCounter(), frame + 1);

    // The context leaves the thread and comes back; the device renders as before.
    Device().ReleaseContextFromCurrentThread();
    EXPECT_EQ(GetGLESPlatformCurrentContext(), 0u);
    Device().AcquireContextOnCurrentThread();
    EXPECT_NE(GetGLESPlatformCurrentContext(), 0u);
    EXPECT_TRUE(Device().HandleInvalidState());
    Device().BeginFrame();
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    EXPECT_TRUE(Near(ReadOne(10, 10), {255, 255, 0, 255}));
    Device().EndFrame();
    EXPECT_TRUE(NoGLError());
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Callers that know the device by slot find the back-end's own operations right after the threadable
// device's: Init at 219, GetDefaultFramebuffer at 220, ToggleOptionalGLCapability at 221.
TEST(GfxDeviceGLESSlots, OwnOperationsFollowSlot218)
{
    // In the Itanium C++ ABI on x86-64 a member function pointer is two words, and for a virtual
    // function the first is 1 plus the byte offset into the virtual table. Slot 219 is offset
    // 1752, stored as 1753, and (1753 - 1) / 8 gives 219 back. A clear low bit means a plain
    // address, reported as -1. Other ABIs encode this differently, hence the guard around the
    // test.
    const auto slot = [](auto member) {
        uintptr_t words[2];
        std::memcpy(words, &member, sizeof(words));
        return (words[0] & 1u) != 0 ? static_cast<long>((words[0] - 1) / sizeof(void*)) : -1L;
    };
    // Marks the end of the inherited slots: a virtual added to a base class would shift this
    // number and the three after it.
    EXPECT_EQ(slot(&GfxDeviceGLES::SetShadersOnRenderThread), 218L);
    EXPECT_EQ(slot(&GfxDeviceGLES::Init), 219L);
    EXPECT_EQ(slot(&GfxDeviceGLES::GetDefaultFramebuffer), 220L);
    EXPECT_EQ(slot(&GfxDeviceGLES::ToggleOptionalGLCapability), 221L);
}
#endif

// The capability flag picks the transient store's buffers: shared streaming buffers of at least
// 1 MiB of vertices and 64 KiB of indices, else one buffer per chunk.
TEST_F(GfxDeviceGLESTest, TheStreamingFlagChoosesSharedDynamicBuffers)
{
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(GetGraphicsCaps().useStreamingDynamicVBO) << "the capability setup leaves streaming off";
    // GetDynamicVBO hands out an interface, so the cast also checks which store the device has
    // made. Mode 1 is one buffer per chunk, mode 2 the shared streaming buffers.
    GenericDynamicVBO* store = dynamic_cast<GenericDynamicVBO*>(&Device().GetDynamicVBO());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetBufferMode(), 1);
    EXPECT_EQ(store->GetMinimumVertexBytes(), 0u);

    GetGraphicsCaps().useStreamingDynamicVBO = true;
    // The flag matters only when a store is created, so the old one is destroyed and the next
    // GetDynamicVBO makes its successor. The old pointer is dead from here until it is reassigned,
    // and the flag can go back at once because the new store keeps its mode.
    Device().DestroyDynamicVBO();
    store = dynamic_cast<GenericDynamicVBO*>(&Device().GetDynamicVBO());
    GetGraphicsCaps().useStreamingDynamicVBO = false;
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetBufferMode(), 2);
    EXPECT_EQ(store->GetMinimumVertexBytes(), 0x100000u);
    EXPECT_EQ(store->GetMinimumIndexBytes(), 0x10000u);

    // Chunks share the GL buffers; each one is mapped where the previous ended.
    for (uint16_t i = 0; i < 3; ++i)
    {
        DynamicVBOChunkHandle handle;
        // 100 vertices of 24 bytes are 2400 bytes. Three chunks need 7200 bytes of vertices and 36
        // of indices, far below the minimum sizes, so one buffer of each kind must be enough.
        ASSERT_TRUE(store->GetChunk(24, 100, 6, kPrimitiveTriangles, &handle));
        ASSERT_NE(handle.vertexData, nullptr);
        std::memset(handle.vertexData, 0, 2400);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(handle.indexData, indices, sizeof(indices));
        store->ReleaseChunk(handle, 100, 6);
    }
    EXPECT_EQ(store->GetVertexBufferCount(), 1u);
    EXPECT_EQ(store->GetIndexBufferCount(), 1u);
    EXPECT_TRUE(NoGLError());
    Device().DestroyDynamicVBO();
}
