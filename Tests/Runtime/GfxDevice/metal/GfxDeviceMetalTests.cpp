/*
 * Checks the Metal device from creation through frames, render passes, fixed state and cached
 * pipelines, comparing pixels read back from the GPU, the current pass descriptor and what the
 * encoder recorded. A rendering test begins a frame, sets its targets, clears or draws, and calls
 * SubmitAndWait before it reads pixels. Clears and pass rules run on the base fixture, while tests
 * that need a pipeline use the fixture with the triangle. The shell hooks, frame numbers and
 * plug-in table are shared by the whole process, so a test that replaces the device stores the new
 * one in the fixture, and the plug-in test resets its table itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Classes/MetalHelper.h"
#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Runtime/Player/NativePluginCallbacks.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/MetalColorShader.h"
#include "Tests/Runtime/GfxDevice/metal/GfxDeviceMetalFixture.h"

// The Metal device over the layer on Mesa's software Vulkan device, with the shell's least form of
// the Metal display: every clear and draw runs on the GPU and is read back.
namespace
{
using namespace metal_test;

TEST_F(GfxDeviceMetalTest, CreationLogsAndPublishesTheMetalCaps)
{
    // The fixture's device logged its creation before any capture existed, so it is replaced by
    // one created under the capture. The new pointer goes into the same member, which lets
    // TearDown delete it.
    TAVIX_DELETE(device, MemoryLabel::GfxDevice);
    ConsoleCapture console;
    device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
    ASSERT_NE(device, nullptr);
    SetGfxDevice(device);
    EXPECT_TRUE(console.Contains("Init: screen size ")) << console.Text();
    EXPECT_TRUE(console.Contains("Initializing Metal device caps: " + ShellGetMetalDevice()->name() + "\n"));
    EXPECT_EQ(device->GetNativeGfxDevice(), ShellGetMetalDevice());
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(device->GetFramesInFlight(), 4);

    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.shaderLevel, 40);
    EXPECT_EQ(caps.vendorName, "Apple");
    EXPECT_EQ(caps.maxRenderTargets, 4);
    EXPECT_FALSE(caps.hasComputeShaders);
    EXPECT_FALSE(caps.hasCubeArrayTextures);
    EXPECT_FALSE(caps.clearHonoursViewport);
    EXPECT_TRUE(caps.textureFormatSupported[8]);
    EXPECT_FALSE(caps.textureFormatSupported[9]);
    // Formats of the phone's list that the layer cannot make are left to the textures code to decompress.
    EXPECT_FALSE(caps.textureFormatSupported[48]) << "ASTC";
    EXPECT_FALSE(caps.textureFormatSupported[30]) << "PVRTC";
    EXPECT_FALSE(caps.textureFormatSupported[45]) << "ETC2";
    EXPECT_FALSE(caps.textureFormatSupported[21]) << "YUY2";
    EXPECT_TRUE(caps.renderTextureFormatSupported[7]);
    EXPECT_FALSE(caps.renderTextureFormatSupported[10]);
    // The mask is indexed by sample count: bit 4, with the value 16, says that four samples are
    // supported.
    EXPECT_EQ(caps.supportedMSAASampleCountMask[0] & (1u << 4), 1u << 4);

    // Without a device from the shell the factory answers null.
    MetalShellHooks hooks = GetMetalShellHooks();
    // The other hooks stay as they were. The fixture's device is untouched by this, and the next
    // SetUp installs the hooks afresh.
    hooks.getMetalDevice = nullptr;
    SetMetalShellHooks(hooks);
    EXPECT_EQ(CreateGfxDeviceMetal(kGfxRendererMetal), nullptr);
}

// Follows one frame from the shell's surfaces to the presented texture. The second BeginFrame
// inside an open frame must not ask the shell again, so the counter stays at 1 until a present has
// closed the frame.
TEST_F(GfxDeviceMetalTest, FramesTakeTheShellSurfacesOnceAndPresentTheDrawable)
{
    const int32_t first = MetalFrameNumber.load();
    device->BeginFrame();
    device->BeginFrame();
    EXPECT_EQ(g_StartFrameCalls, 1);
    ASSERT_NE(device->GetMetalCurrentCommandBuffer(), nullptr);
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // Held by a reference of its own before the present, since the back buffer may have another
    // texture once the next frame begins.
    MTLRef<MTLTexture> drawn(TextureOf(device->GetBackBufferColorSurface()));
    device->EndFrame();
    device->PresentFrameImpl();
    EXPECT_EQ(MetalFrameNumber.load(), first + 1);

    device->BeginFrame();
    EXPECT_EQ(g_StartFrameCalls, 2);
    device->SubmitAndWait();
    // Presenting moved the current number on to first + 1, while the frame that has completed is
    // still the one numbered first. Submitting the newly begun frame without presenting it does
    // not count it as completed.
    EXPECT_EQ(MetalCompletedFrameNumber.load(), first);
    MTLRef<MTLTexture> presented = MTLRef<MTLTexture>::adopt(ShellNewLastPresentedMetalTexture());
    // Compares the texture itself, not just its content: the drawable that was cleared is the one
    // that was shown.
    ASSERT_EQ(presented.get(), drawn.get());
    EXPECT_EQ(ReadPixel(presented.get(), 3, 3), (Pixel{0, 255, 0, 255}));
}

// The stamp ties a constant buffer to the frame that writes it. The ring moves on at the present,
// where the frame number rises too, so the two have to agree both right after creation and after
// each present.
TEST_F(GfxDeviceMetalTest, EachFrameStartsAConstantBufferStampedWithItsNumber)
{
    const ConstantBufferRing& ring = device->GetConstantBufferRing();
    ASSERT_NE(ring.Contents(), nullptr);
    EXPECT_EQ(ring.StampAt(ring.Current()), MetalFrameNumber.load());
    for (int frame = 0; frame < 3; ++frame)
    {
        const int32_t before = MetalFrameNumber.load();
        // Taken anew in each round, because the rule concerns neighbouring frames; a ring may come
        // back to an older buffer later.
        MTLBuffer* previous = ring.CurrentBuffer();
        device->BeginFrame();
        device->PresentFrameImpl();
        ASSERT_EQ(MetalFrameNumber.load(), before + 1);
        EXPECT_EQ(ring.StampAt(ring.Current()), before + 1);
        EXPECT_NE(ring.CurrentBuffer(), previous) << "the GPU may still read the last frame's constants";
        EXPECT_EQ(ring.BlockSize(), 0);
    }
    device->SubmitAndWait();
}

TEST_F(GfxDeviceMetalTest, TheDefaultVertexColourIsOpaqueWhiteFromItsOwnStream)
{
    MTLBuffer* colour = device->GetDefaultVertexColorBuffer();
    ASSERT_NE(colour, nullptr);
    // Four floats make 16 bytes, which the channel checked below covers in full: offset 0,
    // dimension 4, 32-bit floats.
    ASSERT_EQ(colour->length(), 4 * sizeof(float));
    const float* values = static_cast<const float*>(colour->contents());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], 1.0f) << i;
    const ChannelInfo& channel = device->GetDefaultVertexChannel();
    // Stream 4 keeps the default colour apart from stream 0, where the fixtures put their
    // vertices.
    EXPECT_EQ(channel.stream, 4);
    EXPECT_EQ(channel.offset, 0);
    EXPECT_EQ(channel.format, static_cast<uint8_t>(VertexChannelFormat::Float32));
    EXPECT_EQ(channel.dimension, 4);
}

// One call of the plug-in's device callback, kept so that order and arguments can be checked
// afterwards.
struct PluginDeviceEvent
{
    void* device;
    int renderer;
    int type;
};
// Global because the callback is a plain function pointer and receives no context argument.
std::vector<PluginDeviceEvent> g_PluginEvents;
void RecordPluginDeviceEvent(void* nativeDevice, int renderer, int type) { g_PluginEvents.push_back({nativeDevice, renderer, type}); }

TEST_F(GfxDeviceMetalTest, PluginsHearTheDeviceGoAndComeWithTheMetalDeviceOnlyAtInitialisation)
{
    CreateNativePluginTable();
    NativePluginRecord plugin;
    plugin.deviceEvent = &RecordPluginDeviceEvent;
    ASSERT_TRUE(RegisterNativePlugin(plugin));
    // Emptied after the registration, so that the count below covers just the replacement of the
    // device.
    g_PluginEvents.clear();

    // The current device is unset before the deletion, so the global pointer does not refer to a
    // deleted object in between.
    SetGfxDevice(nullptr);
    TAVIX_DELETE(device, MemoryLabel::GfxDevice);
    device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
    ASSERT_NE(device, nullptr);
    SetGfxDevice(device);

    // Exactly two events, in order. The ASSERT also guards the indexing that follows.
    ASSERT_EQ(g_PluginEvents.size(), 2u);
    EXPECT_EQ(g_PluginEvents[0].type, kGfxDeviceEventShutdown);
    EXPECT_EQ(g_PluginEvents[0].device, nullptr);
    EXPECT_EQ(g_PluginEvents[1].type, kGfxDeviceEventInitialize);
    // The initialise event must carry the new device's native pointer, whereas the shutdown event
    // carries null.
    EXPECT_EQ(g_PluginEvents[1].device, device->GetNativeGfxDevice());
    for (const PluginDeviceEvent& event : g_PluginEvents)
        EXPECT_EQ(event.renderer, kGfxRendererMetal);
    EXPECT_EQ(GetRenderer(), kGfxRendererMetal);

    // The plug-in stays out of the other tests.
    DestroyNativePluginTable();
    CreateNativePluginTable();
}

TEST_F(GfxDeviceMetalTest, APendingBackBufferClearIsDroppedWhenTheBackBufferIsAlreadyTheTarget)
{
    // The device starts on the back buffer, so the next frame's request is equal and ignored.
    device->BeginFrame();
    device->PresentFrameImpl();
    device->BeginFrame();
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    device->EnsureRenderPass();
    ASSERT_TRUE(device->IsRenderPassOpen());
    // The ignored request takes its load action with it: the pass loads the old content instead of
    // clearing it.
    EXPECT_EQ(device->GetCurrentPassDescriptor()->colorAttachments[0].loadAction, MTLLoadActionLoad);
    // The surface itself must not keep a clear waiting either, or a later pass could pick it up.
    EXPECT_EQ(device->GetBackBufferColorSurface()->loadAction, 0);
    device->SubmitAndWait();
}

// A present takes one permit, and the completion handler of its command buffer gives it back. The
// test first holds the handlers up to show the wait, then makes submissions fail to show that
// permits come back on errors as well.
TEST_F(GfxDeviceMetalTest, TheFifthPresentWaitsForTheGpuAndFailedBuffersStillReturnTheirPermit)
{
    MTLDevice* gpu = device->GetMetalDevice();
    // With completions held, no permit returns, so the loop below uses up all kMetalFramesInFlight
    // of them without blocking.
    gpu->pauseCompletions(true);
    for (int frame = 0; frame < kMetalFramesInFlight; ++frame)
    {
        device->BeginFrame();
        device->PresentFrameImpl();
    }
    std::atomic<bool> fifthDone{false};
    // The next present is expected to block, so it runs on its own thread and reports through an
    // atomic flag.
    std::thread fifth([&] {
        device->BeginFrame();
        device->PresentFrameImpl();
        fifthDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // EXPECT rather than ASSERT: returning here would destroy a thread that is still joinable,
    // which terminates the process.
    EXPECT_FALSE(fifthDone.load());
    // Must come before the join, as the thread waits for a permit that only a completion returns.
    gpu->pauseCompletions(false);
    fifth.join();
    EXPECT_TRUE(fifthDone.load());

    // Lost-device submissions complete with an error, and their handlers still return the permits;
    // the failure is logged once.
    ConsoleCapture console;
    gpu->injectFault(MTLInjectedFault::SubmitDeviceLost);
    // Twice as many frames as there are permits: if failed buffers kept theirs, the loop would
    // block halfway through.
    for (int frame = 0; frame < 2 * kMetalFramesInFlight; ++frame)
    {
        device->BeginFrame();
        device->PresentFrameImpl();
    }
    gpu->injectFault(MTLInjectedFault::None);
    EXPECT_EQ(console.Count("Metal: a frame's command buffer failed on the GPU"), 1u) << console.Text();
}

TEST_F(GfxDeviceMetalTest, ASurfaceWithoutMemoryIsLoggedOnceAndDrawsNothing)
{
    ConsoleCapture console;
    // The fault covers just the two creations and is lifted at once, so the frame below runs on a
    // working device.
    device->GetMetalDevice()->injectFault(MTLInjectedFault::OutOfDeviceMemory);
    RenderSurfaceHandle first = Color(8, 8);
    RenderSurfaceHandle second = Color(16, 16);
    device->GetMetalDevice()->injectFault(MTLInjectedFault::None);
    // The handles are still usable surfaces; it is their texture that is null.
    EXPECT_EQ(TextureOf(first), nullptr);
    EXPECT_EQ(TextureOf(second), nullptr);
    // Not reported as made: the surfaces are marked as having no storage.
    EXPECT_NE(first->flags & kSurfaceNoNativeStorage, 0u);
    EXPECT_NE(second->flags & kSurfaceNoNativeStorage, 0u);
    // Two failures of different sizes, one message.
    EXPECT_EQ(console.Count("Metal: could not make a "), 1u) << console.Text();
    device->BeginFrame();
    device->SetRenderTargets(Setup(first, nullptr));
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // A clear normally opens the pass. With no texture behind the only target there is nothing to
    // attach, so none is opened.
    EXPECT_FALSE(device->IsRenderPassOpen());
    device->SubmitAndWait();
}

TEST_F(GfxDeviceMetalTest, ClearsGoThroughLoadActionsWithReversedDepth)
{
    RenderSurfaceHandle color = Color(8, 8);
    // Asks for depth format 1 instead of the helper's default, because the value is read back
    // below as one 32-bit float.
    RenderSurfaceHandle depth = Depth(8, 8, 1, 1);
    device->BeginFrame();
    device->SetRenderTargets(Setup(color, depth));
    device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0.25f, 0);
    // Clear opened the pass by itself, since the clear is carried out by the load actions.
    EXPECT_TRUE(device->IsRenderPassOpen());
    const MTLRenderPassDescriptor* pass = device->GetCurrentPassDescriptor();
    EXPECT_EQ(pass->colorAttachments[0].loadAction, MTLLoadActionClear);
    EXPECT_EQ(pass->depthAttachment.loadAction, MTLLoadActionClear);
    // A colour-only clear inside the pass draws the clear quad and keeps the depth the first one wrote.
    const int passes = device->GetPassCount();
    // The depth of 0.9 must be ignored, as the flags name colour alone. If it were written, the
    // value read back would be 0.1 instead of 0.75.
    device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 0.9f, 0);
    EXPECT_EQ(device->GetPassCount(), passes);
    device->SubmitAndWait();
    EXPECT_EQ(ReadPixel(TextureOf(color), 5, 5), (Pixel{0, 0, 255, 255}));
    float depthValue = 0.0f;
    ASSERT_TRUE(TextureOf(depth)->getBytes(&depthValue, 4, MTLRegionMake2D(1, 1, 1, 1), 0, 0));
    // Depth is stored reversed: the first clear's 0.25 becomes 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(depthValue, 0.75f);
}

TEST_F(GfxDeviceMetalTest, OnePassServesSeveralRequestsUntilTheTargetsChange)
{
    RenderSurfaceHandle first = Color(8, 8);
    RenderSurfaceHandle second = Color(8, 8);
    RenderSurfaceHandle depth = Depth(8, 8);
    device->BeginFrame();
    GfxRenderTargetSetup setup = Setup(first, depth);
    // Load action 1 in the setup becomes MTLLoadActionClear in the pass.
    setup.colorLoadAction[0] = 1;
    device->SetRenderTargets(setup);
    // Setting the targets opens no pass yet, so this count is the base. The first EnsureRenderPass
    // adds one and the next two find the pass open.
    const int passes = device->GetPassCount();
    for (int draw = 0; draw < 3; ++draw)
        device->EnsureRenderPass();
    EXPECT_EQ(device->GetPassCount(), passes + 1);
    EXPECT_EQ(device->GetCurrentPassDescriptor()->colorAttachments[0].loadAction, MTLLoadActionClear);

    // The same surfaces with another load action: ignored, the pass stays.
    GfxRenderTargetSetup again = setup;
    again.colorLoadAction[0] = 0;
    device->SetRenderTargets(again);
    EXPECT_TRUE(device->IsRenderPassOpen());
    // The setup in force is the first one; a request that differs merely in its load action does
    // not overwrite it.
    EXPECT_EQ(device->GetCurrentSetup().colorLoadAction[0], 1);

    device->SetRenderTargets(Setup(second, depth));
    // Another colour surface closes the pass at once, but the next one opens only on demand, which
    // gives passes + 2 in all.
    EXPECT_FALSE(device->IsRenderPassOpen());
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), second);
    device->EnsureRenderPass();
    EXPECT_EQ(device->GetPassCount(), passes + 2);

    // Ending the pass points colour 0 and depth back at the back buffer, the count stays.
    GfxRenderTargetSetup two = Setup(first, depth);
    two.color[1] = second;
    two.colorCount = 2;
    device->SetRenderTargets(two);
    device->EnsureRenderPass();
    // After this, colour 0 and depth name the back buffer, so code that wants to go on drawing
    // into its own surfaces has to set them again.
    device->EndRenderPass();
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), device->GetBackBufferDepthSurface());
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 2);
    device->SubmitAndWait();
}

TEST_F(GfxDeviceMetalTest, MultisampledTargetsResolveOrRenderResolved)
{
    RenderSurfaceHandle color = Color(8, 8, 4);
    RenderSurfaceHandle depth = Depth(8, 8, 4);
    RenderColorSurfaceMetal* metal = static_cast<RenderColorSurfaceMetal*>(color);
    // A surface made with several samples brings its own single-sample texture to resolve into.
    ASSERT_NE(metal->resolveTexture, nullptr);
    EXPECT_EQ(metal->texture->sampleCount(), 4u);
    device->BeginFrame();
    GfxRenderTargetSetup setup = Setup(color, depth);
    // Don't care drops the samples but not the picture: the pass must still resolve.
    setup.colorStoreAction[0] = kStoreDontCare;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const MTLRenderPassDescriptor* pass = device->GetCurrentPassDescriptor();
    EXPECT_EQ(pass->colorAttachments[0].storeAction, MTLStoreActionMultisampleResolve);
    EXPECT_EQ(pass->colorAttachments[0].resolveTexture.get(), metal->resolveTexture);
    // A multisampled depth surface stores with don't care unless it resolves into its own texture.
    const RenderDepthSurfaceMetal* depthMetal = static_cast<RenderDepthSurfaceMetal*>(depth);
    // Setup left the depth store action at 0, so the value seen here was put in by
    // SetRenderTargets.
    EXPECT_EQ(device->GetCurrentSetup().depthStoreAction, kStoreDontCare);
    // Both outcomes are valid, depending on whether the surface was given a resolved depth
    // texture.
    EXPECT_EQ(pass->depthAttachment.storeAction,
              depthMetal->resolvedDepthTexture != nullptr ? MTLStoreActionMultisampleResolve : MTLStoreActionDontCare);
    device->SubmitAndWait();
    // Read from the resolve texture, since a multisampled texture cannot be read back directly.
    EXPECT_EQ(ReadPixel(metal->resolveTexture, 2, 6), (Pixel{255, 255, 0, 255}));

    // Rendering resolved: the single-sample texture is the attachment, with no resolve.
    device->BeginFrame();
    // The flag is set before the targets, because it decides which texture the pass attaches.
    device->SetRenderSurfaceFlags(color, kMetalSurfaceRenderResolved, ~0u);
    device->SetRenderTargets(Setup(color, nullptr));
    device->EnsureRenderPass();
    pass = device->GetCurrentPassDescriptor();
    EXPECT_EQ(pass->colorAttachments[0].texture.get(), metal->resolveTexture);
    EXPECT_FALSE(pass->colorAttachments[0].resolveTexture);
    // Leaving the targets clears the flag again.
    device->SetRenderTargets(Setup(Color(8, 8), nullptr));
    // The flag holds for one use of the target, so a caller has to set it again before the next
    // resolved rendering.
    EXPECT_EQ(metal->platformFlags & kMetalSurfaceRenderResolved, 0u);
    device->SubmitAndWait();
}

// Out-of-range requests are clamped: cube face 7 becomes the last face, 5, and array slice -4
// becomes 0. A face of -1 on a cube selects slice 0.
TEST_F(GfxDeviceMetalTest, CubeFacesAndArraySlicesAreRenderedIntoTheirSlice)
{
    struct Case
    {
        int dim;
        int face;
        int slice;
        uint64_t expectedSlice;
    };
    const Case cases[] = {{kTexDimCube, 7, 0, 5}, {kTexDimCube, -1, 0, 0}, {kTexDimCube, 3, 0, 3}, {kTexDim2DArray, -1, 2, 2}, {kTexDim2DArray, -1, -4, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dim " << c.dim << " face " << c.face << " slice " << c.slice);
        // The array gets three layers, so slice 2 is its last; a cube has six faces whatever the
        // depth argument says.
        RenderSurfaceHandle target = Color(4, 4, 1, c.dim, c.dim == kTexDim2DArray ? 3 : 1);
        ASSERT_NE(TextureOf(target), nullptr);
        // Picks a neighbour that exists in both kinds of texture: slice 1 when 0 is expected,
        // otherwise slice 0.
        const uint64_t other = c.expectedSlice == 0 ? 1 : 0;
        const std::vector<uint8_t> zeros(4 * 4 * 4, 0);
        // Fills the neighbour with zeros, 4 pixels of 4 bytes making rows of 16, so that a clear
        // landing in the wrong slice shows up.
        ASSERT_TRUE(TextureOf(target)->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, other, zeros.data(), 16));
        device->BeginFrame();
        GfxRenderTargetSetup setup = Setup(target, nullptr);
        setup.cubemapFace = c.face;
        setup.depthSlice = c.slice;
        device->SetRenderTargets(setup);
        device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(device->GetCurrentPassDescriptor()->colorAttachments[0].slice, c.expectedSlice);
        device->SubmitAndWait();
        EXPECT_EQ(ReadPixel(TextureOf(target), 1, 1, static_cast<int>(c.expectedSlice)), (Pixel{0, 255, 255, 255}));
        EXPECT_EQ(ReadPixel(TextureOf(target), 1, 1, static_cast<int>(other)), (Pixel{0, 0, 0, 0}));
    }
}

TEST_F(GfxDeviceMetalTest, ViewportsAreTurnedToTheTopLeftOriginOnTheBackBuffer)
{
    RenderColorSurfaceMetal& backBuffer = *static_cast<RenderColorSurfaceMetal*>(device->GetBackBufferColorSurface());
    // Changes the recorded size alone, which is what the turning works from. Nothing is drawn in
    // this test, so the texture need not match.
    backBuffer.width = 100;
    backBuffer.height = 200;
    struct Case
    {
        RectInt given;
        RectInt onBackBuffer;
    };
    // The turned y is height - y - rectangle height: for the first case 200 - 0 - 50 = 150. In the
    // third, y 180 plus 50 passes the top at 200, so 20 rows remain, starting at 0. In the fifth,
    // 200 + 20 - 40 = 180 and the height stays 40.
    const Case cases[] = {
        {{0, 0, 100, 50}, {0, 150, 100, 50}},
        {{0, 150, 100, 50}, {0, 0, 100, 50}},
        {{0, 180, 100, 50}, {0, 0, 100, 20}},  // leaves the top: clipped
        {{0, 0, 100, 200}, {0, 0, 100, 200}},
        {{10, -20, 30, 40}, {10, 180, 30, 40}}, // below the bottom: the pass's own clipping applies
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.given.x << "," << c.given.y << "," << c.given.width << "," << c.given.height);
        device->SetViewport(c.given);
        device->SetScissorRect(c.given);
        // The getters return the rectangle as given; the turned one is seen only through the
        // applied values.
        EXPECT_EQ(device->GetViewport(), c.given);
        EXPECT_EQ(device->GetScissorRect(), c.given);
        EXPECT_EQ(device->GetAppliedViewport(), c.onBackBuffer);
        EXPECT_EQ(device->GetAppliedScissor(), c.onBackBuffer);
    }
    device->SetRenderTargets(Setup(Color(100, 200), nullptr));
    device->SetViewport(RectInt{0, 0, 100, 50});
    // The render texture has the same 100 by 200 size, so the unchanged rectangle comes from the
    // kind of target and not from its height.
    EXPECT_EQ(device->GetAppliedViewport(), (RectInt{0, 0, 100, 50}));
}


TEST_F(GfxDeviceMetalDrawTest, TriangleIsDrawnIntoARenderTexture)
{
    RenderSurfaceHandle target = Color(8, 8);
    device->BeginFrame();
    device->SetRenderTargets(Setup(target, Depth(8, 8)));
    // Opens the pass, which invalidates the state, so the raster and depth states are set after
    // it.
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
    device->SetDepthState(device->CreateDepthState(GfxDepthState{1, kFuncLEqual}));
    ASSERT_TRUE(Draw());
    device->SubmitAndWait();
    // Row 6 is near the bottom. The centre of pixel (1, 6) lies at (-0.625, -0.625) in clip space,
    // inside the lower left half; the centre of (6, 1) lies at (0.625, 0.625), outside it.
    EXPECT_EQ(ReadPixel(TextureOf(target), 1, 6), (Pixel{255, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(TextureOf(target), 6, 1), (Pixel{0, 0, 0, 255}));
}

// States set on the device reach the encoder when a draw is prepared, so each check of the record
// follows a Draw.
TEST_F(GfxDeviceMetalDrawTest, RasterAndDepthStencilStateReachTheEncoder)
{
    device->BeginFrame();
    device->SetRenderTargets(Setup(Color(8, 8), Depth(8, 8)));
    device->EnsureRenderPass(); // a pass start invalidates the state, as the engine expects
    device->SetGlobalDepthBias(0.5f, 0.25f);
    device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 1, 2.0f}));
    device->SetDepthState(device->CreateDepthState(GfxDepthState{1, kFuncLess}));
    GfxStencilState stencil;
    stencil.stencilFuncFront = kFuncDisabled;
    stencil.stencilFuncBack = kFuncEqual;
    device->SetStencilState(device->CreateStencilState(stencil), 3);
    ASSERT_TRUE(Draw());
    // The record belongs to this pass's encoder. Once the targets change there is another encoder,
    // so it is fetched again further down.
    const MTLRenderCommandEncoder::Record& record = device->GetMetalRenderEncoder()->record();
    EXPECT_EQ(record.cullMode, MTLCullModeNone);
    EXPECT_EQ(record.winding, MTLWindingClockwise);
    // Global and raster bias are added and then negated for the reversed depth: -(0.5 + 1) = -1.5,
    // and for the slope -(0.25 + 2) = -2.25.
    EXPECT_FLOAT_EQ(record.depthBias, -1.5f);
    EXPECT_FLOAT_EQ(record.slopeScale, -2.25f);
    ASSERT_NE(record.depthStencilState, nullptr);
    const MTLDepthStencilDescriptor& ds = record.depthStencilState->descriptor();
    EXPECT_EQ(ds.depthCompareFunction, MTLCompareFunctionGreater); // reversed
    EXPECT_TRUE(ds.depthWriteEnabled);
    // The front function is disabled and the back one is not, so just the back face gets a stencil
    // description.
    EXPECT_FALSE(ds.hasFrontFaceStencil);
    EXPECT_TRUE(ds.hasBackFaceStencil);
    EXPECT_EQ(record.stencilReference, 3u);

    // Culling on: the winding follows the inversion flags.
    device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullBack, 0, 0.0f}));
    device->SetWireframe(true);
    ASSERT_TRUE(Draw());
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().cullMode, MTLCullModeBack);
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().winding, MTLWindingClockwise);
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().fillMode, MTLTriangleFillModeLines);
    device->SetUserFrontFaceInverted(true);
    ASSERT_TRUE(Draw());
    // The inversion flips the winding and leaves the cull mode alone.
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().winding, MTLWindingCounterClockwise);

    // A target without depth sets no depth-stencil state, but the stencil reference.
    device->SetRenderTargets(Setup(Color(8, 8), nullptr));
    device->EnsureRenderPass();
    device->SetStencilState(device->CreateStencilState(stencil), 7);
    ASSERT_TRUE(Draw());
    // Counted on the new pass's encoder, so the sets made in the earlier pass do not show here.
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().depthStencilSets, 0);
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().stencilReference, 7u);
    device->SubmitAndWait();
}

TEST_F(GfxDeviceMetalDrawTest, BlendRecordsBecomeColourAttachmentStates)
{
    struct Case
    {
        // The record starts with the write mask, followed by the blend factors for colour and
        // alpha and the two operations.
        RenderTargetBlendState record;
        bool blending;
        uint64_t writeMask;
        MTLBlendFactor source;
    };
    // One and Zero with Add under a full mask leave the source unchanged, so blending stays off.
    // The second case differs in its mask alone, 7 instead of 15, and that is enough to turn
    // blending on.
    const Case cases[] = {
        {{15, kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd, 0}, false, MTLColorWriteMaskAll, MTLBlendFactorOne},
        {{7, kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd, 0}, true, 7, MTLBlendFactorOne},
        {{15, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd, 0}, true, 15, MTLBlendFactorSourceAlpha},
        {{15, kBlendDstColor, kBlendZero, kBlendOne, kBlendZero, kBlendOpMax, kBlendOpAdd, 0}, true, 15, MTLBlendFactorDestinationColor},
    };
    device->BeginFrame();
    device->SetRenderTargets(Setup(Color(8, 8), nullptr));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source factor " << int(c.record.srcBlend) << " mask " << int(c.record.writeMask));
        GfxBlendState blend;
        blend.renderTargets[0] = c.record;
        device->SetBlendState(device->CreateBlendState(blend));
        ASSERT_TRUE(Draw());
        // The pipeline is chosen while the draw is prepared, so its descriptor is read after Draw.
        const MTLRenderPipelineColorAttachmentDescriptor& attachment = device->GetCurrentPipelineState()->descriptor().colorAttachments[0];
        EXPECT_EQ(attachment.blendingEnabled, c.blending);
        EXPECT_EQ(attachment.writeMask, c.writeMask);
        // The factor is compared only with blending on; the first case leaves it out.
        if (c.blending)
        {
            EXPECT_EQ(attachment.sourceRGBBlendFactor, c.source);
        }
    }
    device->SubmitAndWait();
}

TEST_F(GfxDeviceMetalDrawTest, PipelineAndDepthStencilStatesAreMadeOncePerKey)
{
    GfxBlendState blend;
    // Equal contents give the same pointer, so later code can compare states by address.
    EXPECT_EQ(device->CreateBlendState(blend), device->CreateBlendState(blend));
    GfxBlendState other = blend;
    other.renderTargets[0].writeMask = 7;
    EXPECT_NE(device->CreateBlendState(blend), device->CreateBlendState(other));
    GfxStencilState separate;
    separate.reserved = 1; // every byte takes part
    // The states differ in the reserved byte alone and still count as two, so a key has to be
    // fully initialised or equal states will not be shared.
    EXPECT_NE(device->CreateStencilState(GfxStencilState{}), device->CreateStencilState(separate));

    device->BeginFrame();
    device->SetRenderTargets(Setup(Color(8, 8), Depth(8, 8)));
    // The device may hold other pipelines already, so the test measures the increase.
    const int livePipelines = device->GetMetalDevice()->livePipelineCount();
    device->SetDepthState(device->CreateDepthState(GfxDepthState{1, kFuncLEqual}));
    // Five draws alternate between two blend states, and the repeats must find the pipelines
    // already made.
    for (const GfxBlendState* state : {&blend, &blend, &other, &blend, &other})
    {
        device->SetBlendState(device->CreateBlendState(*state));
        // Makes the next draw set everything again, so the repeats go through the cache and are
        // not skipped as unchanged.
        device->InvalidateState();
        ASSERT_TRUE(Draw());
    }
    EXPECT_EQ(device->GetPipelineCacheSize(), 2u);
    // The cache size alone would miss a pipeline made outside the cache; the layer's own count has
    // to rise by two as well.
    EXPECT_EQ(device->GetMetalDevice()->livePipelineCount(), livePipelines + 2);
    EXPECT_EQ(device->GetDepthStencilCacheSize(), 1u);
    device->SetDepthState(device->CreateDepthState(GfxDepthState{0, kFuncAlways}));
    ASSERT_TRUE(Draw());
    // A different write flag and compare function form a second key.
    EXPECT_EQ(device->GetDepthStencilCacheSize(), 2u);
    device->SubmitAndWait();
}

TEST_F(GfxDeviceMetalDrawTest, APipelineThatCannotBeMadeIsLoggedOnceAndItsDrawsSkipped)
{
    // A program without a function makes pipeline creation fail, while the fragment program stays
    // valid.
    GpuProgramMetal noFunction(nullptr, "broken", {-1, -1, -1, -1, -1, -1, -1, -1}, 0);
    device->SetMetalPrograms(&noFunction, fragmentProgram.get());
    device->BeginFrame();
    device->SetRenderTargets(Setup(Color(8, 8), nullptr));
    ConsoleCapture console;
    // Drawn twice on purpose: both draws must be refused, but the failure is logged the first time
    // only.
    EXPECT_FALSE(Draw());
    EXPECT_FALSE(Draw());
    EXPECT_EQ(console.Count("Metal: Error creating pipeline state: "), 1u) << console.Text();
    EXPECT_TRUE(console.Contains("no vertex function"));
    // Draw returns before its own encoder calls when PrepareDraw refuses, and PrepareDraw must not
    // have drawn either.
    EXPECT_EQ(device->GetMetalRenderEncoder()->drawCount(), 0);
    device->SubmitAndWait();
}
} // namespace
