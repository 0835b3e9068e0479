/*
 * Checks the Metal plug-in function table against a live device, together with the free functions
 * that register external textures, build surfaces around native textures and run a call under an
 * autorelease pool. The fixture makes the texture id map, starts the device and then looks the
 * table up, and the tests compare its answers with the device's own accessors, with retain counts
 * and with pixels read back. An autoreleased reference stays counted until its pool is destroyed,
 * so where a pool's scope opens and closes is part of what is tested. The last test covers the
 * pool helper alone and needs no device.
 */
#include <gtest/gtest.h>

#include "Platform/Metal/MetalAutoreleasePool.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Tests/Runtime/GfxDevice/metal/GfxDeviceMetalFixture.h"

// The plug-in table as a plug-in finds it in the registry, over the real device on lavapipe.
namespace
{
using namespace metal_test;

// The registry's answer is cast without a check, so the id must stay paired with this table type.
// SetUp calls this for each test, so the start-up list has to tolerate being run repeatedly.
const MetalPluginInterface* LookUpTable()
{
    RunInitCallbacks(); // the start-up list: the registry, then the table's registration
    return static_cast<const MetalPluginInterface*>(GetPluginInterfaces()->GetInterface(&kMetalPluginInterfaceID));
}

class MetalPluginInterfaceTest : public GfxDeviceMetalDrawTest
{
protected:
    void SetUp() override
    {
        // The map comes before the device set-up and goes after the device tear-down, so it exists
        // for the device's whole life.
        CreateTextureIdMap();
        GfxDeviceMetalDrawTest::SetUp();
        table = LookUpTable();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the table
        // without checking it; TearDown still runs.
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        GfxDeviceMetalDrawTest::TearDown();
        DestroyTextureIdMap();
    }
    const MetalPluginInterface* table = nullptr;
};

TEST_F(MetalPluginInterfaceTest, TheRegisteredTableAnswersWithTheDevicesObjectsAutoreleased)
{
    MTLDevice* native = device->GetMetalDevice();
    // Other owners hold the device too, so the counts below are compared with this baseline and
    // not with a fixed number.
    const int references = native->retainCount();
    {
        MTLAutoreleasePool pool;
        EXPECT_EQ(table->MetalDevice(), device->GetNativeGfxDevice());
        // The extra reference belongs to the pool, and closing the scope gives it back.
        EXPECT_EQ(native->retainCount(), references + 1);
    }
    EXPECT_EQ(native->retainCount(), references);
    EXPECT_EQ(table->MetalBundle(), nullptr);

    // A second registration keeps the first table.
    RegisterMetalPluginInterface();
    EXPECT_EQ(GetPluginInterfaces()->GetInterface(&kMetalPluginInterfaceID), table);
}

TEST_F(MetalPluginInterfaceTest, APluginPassOnTheFrameBufferSitsBetweenTwoEnginePasses)
{
    MTLAutoreleasePool pool;
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    ASSERT_TRUE(Draw());
    // Taken once the draw has opened its pass, so the later passes + 1 counts the engine's second
    // pass alone; the plug-in's pass is encoded straight on the command buffer and does not add to
    // it.
    const int passes = device->GetPassCount();
    ASSERT_NE(table->CurrentCommandEncoder(), nullptr);
    EXPECT_EQ(table->CurrentCommandEncoder(), device->GetMetalRenderEncoder());

    // Metal allows one open encoder per command buffer, so the engine's has to end before the
    // plug-in can start its own.
    table->EndCurrentCommandEncoder();
    EXPECT_EQ(table->CurrentCommandEncoder(), nullptr);
    EXPECT_FALSE(device->IsRenderPassOpen());

    // The plug-in's own pass clears its own texture, recorded on the frame's buffer.
    MTLCommandBuffer* commands = table->CurrentCommandBuffer();
    ASSERT_EQ(commands, device->GetMetalCurrentCommandBuffer());
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4, 4, false);
    descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
    MTLRef<MTLTexture> own = MTLRef<MTLTexture>::adopt(device->GetMetalDevice()->newTextureWithDescriptor(descriptor));
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = own;
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
    pass->colorAttachments[0].clearColor = MTLClearColor{0.0, 0.0, 1.0, 1.0};
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(commands->renderCommandEncoderWithDescriptor(pass.get()));
    ASSERT_TRUE(encoder);
    // Nothing is drawn in this pass: the clear load action and the store action alone turn the
    // texture blue.
    encoder->endEncoding();

    // The engine's next draw opens a new pass on the back buffer that keeps what the first one drew.
    ASSERT_TRUE(Draw());
    EXPECT_EQ(device->GetPassCount(), passes + 1);
    // A clear here would wipe out the red and the first triangle.
    EXPECT_EQ(device->GetCurrentPassDescriptor()->colorAttachments[0].loadAction, MTLLoadActionLoad);
    MTLRef<MTLTexture> backBuffer(TextureOf(device->GetBackBufferColorSurface()));
    // The CPU may read the textures only after the GPU has finished the submitted work.
    device->SubmitAndWait();
    // This texture is RGBA, so these bytes are blue; the same bytes in the BGRA back buffer below
    // are red.
    EXPECT_EQ(ReadPixel(own.get(), 1, 1), (Pixel{0, 0, 255, 255}));
    const int side = static_cast<int>(backBuffer->width());
    // The back buffer is BGRA: the red clear outside the triangle, the magenta triangle inside.
    EXPECT_EQ(ReadPixel(backBuffer.get(), side - 2, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(backBuffer.get(), 1, side - 2), (Pixel{255, 0, 255, 255}));
    device->EndFrame();
}

TEST_F(MetalPluginInterfaceTest, OutsideAFrameTheBufferAndEncoderAreNullAndEndingIsHarmless)
{
    // Before the first frame there is no buffer; without a pass no encoder, and ending none is nothing.
    EXPECT_EQ(table->CurrentCommandBuffer(), nullptr);
    EXPECT_EQ(table->CurrentCommandEncoder(), nullptr);
    table->EndCurrentCommandEncoder();
    device->BeginFrame();
    EXPECT_EQ(table->CurrentCommandEncoder(), nullptr);
    // Opens a pass without a draw, so that ending the frame has one to close.
    device->EnsureRenderPass();
    device->EndFrame();
    {
        MTLAutoreleasePool pool;
        MTLCommandBuffer* frame = GetMetalCurrentCommandBuffer();
        ASSERT_NE(frame, nullptr); // the shell presents on it after the frame's end
        device->PresentFrameImpl();
        // The present committed it: the next frame's buffer, not the committed one, is handed out.
        EXPECT_NE(table->CurrentCommandBuffer(), frame);
    }
    EXPECT_EQ(table->CurrentCommandEncoder(), nullptr);

    // No device at all.
    SetGfxDevice(nullptr);
    EXPECT_EQ(table->MetalDevice(), nullptr);
    EXPECT_EQ(table->CurrentCommandBuffer(), nullptr);
    EXPECT_EQ(table->CurrentCommandEncoder(), nullptr);
    // The local device pointer still supplies a real handle, so the null comes from the missing
    // global device and not from a null argument.
    EXPECT_EQ(table->RenderSurfaceFromHandle(device->GetBackBufferColorSurface()), nullptr);
    table->EndCurrentCommandEncoder();
    // Restored before the fixture's tear-down runs.
    SetGfxDevice(device);
}

TEST_F(MetalPluginInterfaceTest, SurfaceTexturesByKind)
{
    MTLAutoreleasePool pool;
    RenderSurfaceHandle resolved = Color(8, 8, 4);
    RenderSurfaceHandle plain = Color(8, 8);
    RenderSurfaceHandle depth = Depth(8, 8);
    RenderSurfaceBase* realResolved = table->RenderSurfaceFromHandle(resolved);
    ASSERT_EQ(realResolved, device->GetRealRenderSurface(resolved));
    // The downcast is unchecked and holds because Color made this surface; the depth record below
    // relies on Depth in the same way.
    const auto& color = *static_cast<RenderColorSurfaceMetal*>(realResolved);
    EXPECT_EQ(table->TextureFromRenderSurface(realResolved), color.texture);
    ASSERT_NE(color.resolveTexture, nullptr);
    EXPECT_EQ(table->ResolvedTextureFromRenderSurface(realResolved), color.resolveTexture);
    EXPECT_EQ(table->StencilTextureFromRenderSurface(realResolved), nullptr);
    EXPECT_EQ(table->ResolvedTextureFromRenderSurface(table->RenderSurfaceFromHandle(plain)), nullptr);

    RenderSurfaceBase* realDepth = table->RenderSurfaceFromHandle(depth);
    const auto& depthRecord = *static_cast<RenderDepthSurfaceMetal*>(realDepth);
    EXPECT_EQ(table->TextureFromRenderSurface(realDepth), depthRecord.texture);
    EXPECT_EQ(table->StencilTextureFromRenderSurface(realDepth), depthRecord.stencilTexture);
    EXPECT_EQ(table->ResolvedTextureFromRenderSurface(realDepth), nullptr);

    // A surface without a texture, and none.
    RenderColorSurfaceMetal empty{};
    // Marks the zeroed record as a colour surface, so the null answer comes from its empty texture
    // field.
    empty.colorSurface = 1;
    EXPECT_EQ(table->TextureFromRenderSurface(&empty), nullptr);
    EXPECT_EQ(table->RenderSurfaceFromHandle(nullptr), nullptr);
    EXPECT_EQ(table->TextureFromRenderSurface(nullptr), nullptr);
}

TEST_F(MetalPluginInterfaceTest, ExternalTexturesGetAnIdOnlyWhenTheyNeedOne)
{
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatBGRA8Unorm, 4, 4, false);
    MTLRef<MTLTexture> texture = MTLRef<MTLTexture>::adopt(device->GetMetalDevice()->newTextureWithDescriptor(descriptor));
    const TextureID made = RegisterExternalMetalTexture(kTextureIDNone, texture.get());
    ASSERT_NE(made, kTextureIDNone);
    EXPECT_EQ(device->GetMetalTexture(made), texture.get());
    // The same id again keeps it; no id and no texture makes none.
    EXPECT_EQ(RegisterExternalMetalTexture(made, texture.get()), made);
    EXPECT_EQ(RegisterExternalMetalTexture(kTextureIDNone, nullptr), kTextureIDNone);
    // The registration is separate from the local reference, so it is undone explicitly.
    device->UnregisterNativeTexture(made);
}

TEST_F(MetalPluginInterfaceTest, NativeTextureSurfacesTakeTheDescriptorWithSamplesClamped)
{
    struct Case
    {
        int samples;
        uint32_t flags;
        int expectedSamples;
    };
    // Zero samples become 1, 2 stays, and 8 is cut to 4. With the no-native-surface flag the same
    // 8 gives 1, and texture id 77 is not kept.
    for (const Case& c : {Case{0, 0, 1}, Case{2, 0, 2}, Case{8, 0, 4}, Case{8, kNativeSurfaceFlagNoNativeSurface, 1}})
    {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, flags " << c.flags);
        const NativeSurfaceDesc desc{64, 32, 1, c.samples, 1};
        RenderSurfaceHandle surface = CreateRenderSurfaceForNativeTexture(nullptr, true, 2, 77, 80, c.flags, desc);
        ASSERT_NE(surface, nullptr);
        // Handed to the fixture's list before the checks, so a failed expectation still leaves it
        // to be destroyed.
        surfaces.push_back(surface);
        RenderSurfaceBase* real = device->GetRealRenderSurface(surface);
        EXPECT_EQ(real->colorSurface, 1);
        EXPECT_EQ(real->width, 64);
        EXPECT_EQ(real->height, 32);
        EXPECT_EQ(real->samples, c.expectedSamples);
        EXPECT_EQ(real->flags, c.flags);
        EXPECT_EQ(real->backBuffer, 1);
        EXPECT_EQ(real->textureID, c.flags == 0 ? 77u : kTextureIDNone);
        real->backBuffer = 0; // the fixture destroys it as an ordinary surface
    }
}

TEST_F(MetalPluginInterfaceTest, ANoNativeSurfaceRefillLetsTheOldTexturesGo)
{
    RenderSurfaceHandle surface = Color(8, 8);
    MTLRef<MTLTexture> old(TextureOf(surface));
    // This count includes the reference in old, which keeps the texture alive to be counted after
    // the surface drops its own.
    const int references = old->retainCount();
    const NativeSurfaceDesc desc{16, 16, 1, 1, 0};
    // Passing an existing surface refills it in place, so the same handle comes back.
    EXPECT_EQ(CreateRenderSurfaceForNativeTexture(surface, true, 2, 0, 80, kNativeSurfaceFlagNoNativeSurface, desc), surface);
    EXPECT_EQ(TextureOf(surface), nullptr);
    EXPECT_EQ(old->retainCount(), references - 1);
    EXPECT_EQ(surface->width, 16);
    EXPECT_EQ(surface->dim, 2);
}

struct Worker
{
    virtual ~Worker() = default;
    // Gives away one reference, so the caller must retain the object first.
    virtual void Run(MTLObject* object) { object->autorelease(); }
};
struct CountingWorker : Worker
{
    int calls = 0;
    void Run(MTLObject* object) override
    {
        calls++;
        // Forwarding keeps the one autorelease per call that the counts below depend on.
        Worker::Run(object);
    }
};

TEST(MetalAutoreleaseTest, RunWithAutoreleasePoolReleasesWhatTheCallAutoreleased)
{
    MTLRef<MTLRenderPassDescriptor> object = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    CountingWorker worker;
    Worker* base = &worker;
    const size_t pending = MTLAutoreleasePool::pendingCount();
    object->retain();
    // Calling through a pointer to a virtual member still picks the override. The count goes from
    // 1 to 2 with the retain above, and back to 1 when the helper's pool drains.
    RunWithAutoreleasePool(base, &Worker::Run, static_cast<MTLObject*>(object.get()));
    EXPECT_EQ(worker.calls, 1); // the virtual override ran
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_EQ(MTLAutoreleasePool::pendingCount(), pending);

    // Nested pools drain only their own objects.
    MTLAutoreleasePool outer;
    object->retain();
    object->autorelease();
    {
        MTLAutoreleasePool inner;
        object->retain();
        object->autorelease();
    }
    // The count went 1, 2, 3, and the inner pool took back one. The outer pool's release is still
    // pending; being declared later, that pool is destroyed before the owning reference, which
    // lets go last.
    EXPECT_EQ(object->retainCount(), 2);
}
} // namespace
