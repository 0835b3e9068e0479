/*
 * Draws, clears, copies and presents through the device, then compares pixels read back by the CPU
 * with values worked out by hand. One device serves the whole suite, while each test gets its own
 * queue and its own library built from the shared colour shader. The drawing tests make a target
 * and a pipeline, fill in a pass descriptor, encode, end the encoder, commit, wait and read
 * pixels, in that order, because the GPU's work is not done before the wait returns. Failures are
 * provoked with bad requests or with a fault injected into the device.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Metal/MetalDevice.h"
#include "Tests/Common/MetalColorShader.h"

// The Metal-shaped layer drives Mesa's software Vulkan device: every test renders for real and reads
// the pixels back.
namespace
{

using Vertex = MetalColorVertex;

using Pixel = std::array<uint8_t, 4>;

// The fixture owns the device through a raw static pointer, released once after the last test; the
// per-test pointer only borrows it. Queue and library are refs that go with the test object,
// before the device is released.
class MetalLayer : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_Device = MTLCreateSystemDefaultDevice(); }
    static void TearDownTestSuite()
    {
        if (s_Device != nullptr)
            s_Device->release();
        s_Device = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_Device, nullptr) << "no Vulkan device: is mesa-vulkan-drivers installed?";
        device = s_Device;
        queue = MTLRef<MTLCommandQueue>::adopt(device->newCommandQueue());
        MTLError error;
        library = MTLRef<MTLLibrary>::adopt(device->newLibraryWithSource(kMetalColorShader, &error));
        ASSERT_TRUE(library) << error.localizedFailureReason;
    }
    // The device is shared by the suite, so a fault still set here would reach the next test.
    // TearDown also runs after a test that returned early from a failed ASSERT.
    void TearDown() override { device->injectFault(MTLInjectedFault::None); }

    MTLRef<MTLTexture> MakeTarget(MTLPixelFormat format, uint64_t width, uint64_t height, MTLTextureType type = MTLTextureType2D,
                                  uint64_t samples = 1, uint64_t layers = 1)
    {
        MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(format, width, height, false);
        descriptor.textureType = type;
        descriptor.sampleCount = samples;
        // The layer count has a different home per type: depth for a 3D texture, arrayLength for
        // an array. For a cube it is not used here, since the six faces follow from the type.
        if (type == MTLTextureType3D)
            descriptor.depth = layers;
        else if (type == MTLTextureType2DArray)
            descriptor.arrayLength = layers;
        descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
        return MTLRef<MTLTexture>::adopt(device->newTextureWithDescriptor(descriptor));
    }

    // Builds a pipeline for the shared vertex layout. Colour format, depth format and sample count
    // must match the attachments of the pass it is used in, so a test that adds a depth texture or
    // four samples has to say so here as well.
    MTLRef<MTLRenderPipelineState> MakePipeline(MTLPixelFormat color, uint64_t samples = 1, MTLPixelFormat depth = MTLPixelFormatInvalid,
                                                bool additive = false)
    {
        MTLRenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = MTLRef<MTLFunction>::adopt(library->newFunctionWithName("vertex"));
        descriptor.fragmentFunction = MTLRef<MTLFunction>::adopt(library->newFunctionWithName("fragment"));
        descriptor.colorAttachments[0].pixelFormat = color;
        if (additive)
        {
            // Only the destination factors are changed; the source factors keep the descriptor's
            // defaults. With a destination factor of one, what is already in the target is kept in
            // full and the new colour is added to it.
            descriptor.colorAttachments[0].blendingEnabled = true;
            descriptor.colorAttachments[0].destinationRGBBlendFactor = MTLBlendFactorOne;
            descriptor.colorAttachments[0].destinationAlphaBlendFactor = MTLBlendFactorOne;
        }
        descriptor.depthAttachmentPixelFormat = depth;
        descriptor.sampleCount = samples;
        descriptor.vertexDescriptor.attributes[0] = {MTLVertexFormatFloat3, 0, 0};
        descriptor.vertexDescriptor.attributes[1] = {MTLVertexFormatFloat4, 12, 0};
        descriptor.vertexDescriptor.layouts[0].stride = sizeof(Vertex);
        MTLError error;
        MTLRef<MTLRenderPipelineState> state = MTLRef<MTLRenderPipelineState>::adopt(device->newRenderPipelineStateWithDescriptor(descriptor, &error));
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns one. After a failure the caller goes on with an empty
        // ref.
        EXPECT_TRUE(state) << error.localizedFailureReason;
        return state;
    }

    // The triangle below the target's diagonal from the top-left to the bottom-right corner (pixels
    // with x < y on a square target), counter-clockwise on screen when ccw is set.
    MTLRef<MTLBuffer> LowerLeftTriangle(float r, float g, float b, bool ccw = true, float z = 0.5f)
    {
        std::vector<Vertex> vertices = {{-1, -1, z, r, g, b, 1}, {1, -1, z, r, g, b, 1}, {-1, 1, z, r, g, b, 1}};
        // Exchanging two corners reverses the winding but covers the same pixels, so a test can
        // vary culling alone.
        if (!ccw)
            std::swap(vertices[1], vertices[2]);
        return MTLRef<MTLBuffer>::adopt(device->newBufferWithBytes(vertices.data(), vertices.size() * sizeof(Vertex)));
    }

    // The encoders must be ended before this call, and target pixels may be read after it. The
    // ASSERT returns only from this helper, so after a failure the test body still goes on.
    void CommitAndWait(MTLCommandBuffer* buffer)
    {
        buffer->commit();
        buffer->waitUntilCompleted();
        ASSERT_EQ(buffer->status(), MTLCommandBufferStatusCompleted) << buffer->error().localizedFailureReason;
    }

    // Reads one texel of level 0 as four bytes in the texture's own channel order, so a BGRA
    // texture gives blue first. The pixel starts as zeros, and a refused read is reported as a
    // test failure.
    static Pixel ReadPixel(MTLTexture* texture, uint64_t x, uint64_t y, uint64_t slice = 0)
    {
        Pixel pixel{};
        MTLRegion region = MTLRegionMake2D(x, y, 1, 1);
        // The planes of a 3D texture are addressed by the region's z and not by slice: for plane 2
        // the call reads z = 2, slice 0.
        if (texture->textureType() == MTLTextureType3D)
        {
            region.origin.z = slice;
            slice = 0;
        }
        EXPECT_TRUE(texture->getBytes(pixel.data(), 4, region, 0, slice));
        return pixel;
    }

    static MTLDevice* s_Device;
    MTLDevice* device = nullptr;
    MTLRef<MTLCommandQueue> queue;
    MTLRef<MTLLibrary> library;
};
MTLDevice* MetalLayer::s_Device = nullptr;

TEST_F(MetalLayer, DeviceAnswersTheQueriesTheCapsRead)
{
    EXPECT_FALSE(device->name().empty());
    EXPECT_TRUE(device->supportsTextureSampleCount(1));
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(3));
    EXPECT_GE(device->maxTextureSize(), 4096u);
}

TEST_F(MetalLayer, LoadActionsClearEachAttachmentToItsOwnValue)
{
    MTLRef<MTLTexture> first = MakeTarget(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLRef<MTLTexture> second = MakeTarget(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLRef<MTLTexture> depth = MakeTarget(MTLPixelFormatDepth32Float, 8, 8);
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = first;
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
    pass->colorAttachments[0].clearColor = {1.0, 0.0, 0.0, 1.0};
    // The copy carries over the load and store actions; texture and colour are then replaced. The
    // two clear colours differ in alpha too, so a value used for the wrong attachment shows.
    pass->colorAttachments[1] = pass->colorAttachments[0];
    pass->colorAttachments[1].texture = second;
    pass->colorAttachments[1].clearColor = {0.0, 0.0, 1.0, 0.0};
    pass->depthAttachment.texture = depth;
    pass->depthAttachment.loadAction = MTLLoadActionClear;
    pass->depthAttachment.storeAction = MTLStoreActionStore;
    pass->depthAttachment.clearDepth = 0.25;

    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
    ASSERT_TRUE(encoder);
    // No draw is encoded: the clears come from the pass's load actions alone.
    encoder->endEncoding();
    CommitAndWait(buffer.get());

    EXPECT_EQ(ReadPixel(first.get(), 7, 7), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(second.get(), 0, 0), (Pixel{0, 0, 255, 0}));
    float depthValue = 0.0f;
    ASSERT_TRUE(depth->getBytes(&depthValue, 4, MTLRegionMake2D(3, 3, 1, 1), 0, 0));
    EXPECT_FLOAT_EQ(depthValue, 0.25f);

    // A second pass that loads keeps the first pass's contents.
    pass->colorAttachments[0].loadAction = MTLLoadActionLoad;
    // This green must be ignored under a load. If the pass cleared instead, the pixel would read
    // {0, 255, 0, 255}. The second colour and the depth attachment still carry their clear action.
    pass->colorAttachments[0].clearColor = {0.0, 1.0, 0.0, 1.0};
    buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
    encoder->endEncoding();
    CommitAndWait(buffer.get());
    EXPECT_EQ(ReadPixel(first.get(), 7, 7), (Pixel{255, 0, 0, 255}));
}

TEST_F(MetalLayer, TriangleIsDrawnWithTopLeftOriginAndCulledByWinding)
{
    struct Case
    {
        bool ccwVertices;
        MTLCullMode cull;
        MTLWinding winding;
        bool drawn;
    };
    // A face is front when its winding equals the one set on the encoder. Row three:
    // counter-clockwise vertices with clockwise as front are back faces, so back culling drops
    // them. Row four turns the vertices round and they stay. Row one shows that a back face is
    // drawn when culling is off.
    const Case cases[] = {
        {true, MTLCullModeNone, MTLWindingClockwise, true},
        {true, MTLCullModeBack, MTLWindingCounterClockwise, true},
        {true, MTLCullModeBack, MTLWindingClockwise, false},
        {false, MTLCullModeBack, MTLWindingClockwise, true},
        {false, MTLCullModeFront, MTLWindingClockwise, false},
    };
    MTLRef<MTLRenderPipelineState> pipeline = MakePipeline(MTLPixelFormatRGBA8Unorm);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ccw " << c.ccwVertices << " cull " << c.cull << " winding " << c.winding);
        MTLRef<MTLTexture> target = MakeTarget(MTLPixelFormatRGBA8Unorm, 16, 16);
        MTLRef<MTLBuffer> vertices = LowerLeftTriangle(0.0f, 1.0f, 0.0f, c.ccwVertices);
        MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
        pass->colorAttachments[0].texture = target;
        pass->colorAttachments[0].loadAction = MTLLoadActionClear;
        pass->colorAttachments[0].storeAction = MTLStoreActionStore;
        pass->colorAttachments[0].clearColor = {0.0, 0.0, 0.0, 1.0};
        MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
        MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
        encoder->setRenderPipelineState(pipeline.get());
        encoder->setCullMode(c.cull);
        encoder->setFrontFacingWinding(c.winding);
        encoder->setVertexBuffer(vertices.get(), 0, 0);
        // The top half only: the platform's viewport origin is the top-left corner.
        encoder->setViewport(MTLViewport{0, 0, 16, 8, 0, 1});
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
        encoder->endEncoding();
        CommitAndWait(buffer.get());

        // The viewport squeezes the triangle into rows 0 to 7, where its edge runs from (0, 0) to
        // (16, 8). Pixel (1, 6) has its centre at x = 1.5, where the edge is at y = 0.75, so it
        // lies well below the edge and is covered. With a bottom-left origin the triangle would
        // sit in rows 8 to 15 and (1, 14) would be green instead.
        const Pixel green{0, 255, 0, 255}, black{0, 0, 0, 255};
        EXPECT_EQ(ReadPixel(target.get(), 1, 6), c.drawn ? green : black);
        EXPECT_EQ(ReadPixel(target.get(), 1, 14), black);  // below the viewport
        EXPECT_EQ(ReadPixel(target.get(), 14, 1), black);  // above the diagonal
    }
}

TEST_F(MetalLayer, BlendingAndDepthTestsAreApplied)
{
    MTLRef<MTLTexture> target = MakeTarget(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLRef<MTLTexture> depth = MakeTarget(MTLPixelFormatDepth32Float, 8, 8);
    MTLRef<MTLRenderPipelineState> additive = MakePipeline(MTLPixelFormatRGBA8Unorm, 1, MTLPixelFormatDepth32Float, true);
    MTLDepthStencilDescriptor depthDescriptor;
    // Less with writing on makes the order of draws count: each accepted triangle lowers the depth
    // that the following ones must beat.
    depthDescriptor.depthCompareFunction = MTLCompareFunctionLess;
    depthDescriptor.depthWriteEnabled = true;
    MTLRef<MTLDepthStencilState> depthState = MTLRef<MTLDepthStencilState>::adopt(device->newDepthStencilStateWithDescriptor(depthDescriptor));

    MTLRef<MTLBuffer> red = LowerLeftTriangle(1.0f, 0.0f, 0.0f, true, 0.5f);
    MTLRef<MTLBuffer> blueBehind = LowerLeftTriangle(0.0f, 0.0f, 1.0f, true, 0.75f);
    MTLRef<MTLBuffer> greenInFront = LowerLeftTriangle(0.0f, 1.0f, 0.0f, true, 0.25f);
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = target;
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
    pass->colorAttachments[0].clearColor = {0.0, 0.0, 0.0, 0.0};
    pass->depthAttachment.texture = depth;
    pass->depthAttachment.loadAction = MTLLoadActionClear;
    pass->depthAttachment.clearDepth = 1.0;
    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
    encoder->setRenderPipelineState(additive.get());
    encoder->setDepthStencilState(depthState.get());
    // Against a cleared depth of 1.0, red at 0.5 passes and stores 0.5, blue at 0.75 fails, green
    // at 0.25 passes. Red plus green gives {255, 255, 0}, with alpha clamped at 255. Had blue been
    // let through, the third byte would be 255; without blending, the red would be gone.
    for (MTLBuffer* vertices : {red.get(), blueBehind.get(), greenInFront.get()})
    {
        encoder->setVertexBuffer(vertices, 0, 0);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    }
    encoder->endEncoding();
    CommitAndWait(buffer.get());
    // Red, then blue failing the depth test, then green passing and added on top.
    EXPECT_EQ(ReadPixel(target.get(), 0, 7), (Pixel{255, 255, 0, 255}));
}

TEST_F(MetalLayer, MultisampledPassResolvesIntoItsResolveTexture)
{
    MTLRef<MTLTexture> multisampled = MakeTarget(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureType2DMultisample, 4);
    MTLRef<MTLTexture> resolved = MakeTarget(MTLPixelFormatRGBA8Unorm, 8, 8);
    ASSERT_TRUE(multisampled);
    MTLRef<MTLRenderPipelineState> pipeline = MakePipeline(MTLPixelFormatRGBA8Unorm, 4);
    MTLRef<MTLBuffer> vertices = LowerLeftTriangle(1.0f, 1.0f, 1.0f);
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = multisampled;
    // The draw goes to the four-sample texture; the store action folds it into this single-sample
    // one at the end of the pass. The test reads only the resolved texture.
    pass->colorAttachments[0].resolveTexture = resolved;
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].storeAction = MTLStoreActionMultisampleResolve;
    pass->colorAttachments[0].clearColor = {0.0, 0.0, 0.0, 1.0};
    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
    encoder->setRenderPipelineState(pipeline.get());
    encoder->setVertexBuffer(vertices.get(), 0, 0);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    encoder->endEncoding();
    CommitAndWait(buffer.get());
    EXPECT_EQ(ReadPixel(resolved.get(), 0, 7), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(ReadPixel(resolved.get(), 7, 0), (Pixel{0, 0, 0, 255}));
    // On the diagonal edge some samples are covered: the resolve averages them.
    const Pixel edge = ReadPixel(resolved.get(), 3, 3);
    // The edge crosses this pixel from corner to corner, so it is neither full nor empty: two
    // covered samples of four, for instance, average to about 128. Only the bounds are checked,
    // since the exact value depends on where the samples lie.
    EXPECT_GT(edge[0], 0);
    EXPECT_LT(edge[0], 255);
}

TEST_F(MetalLayer, PassesRenderIntoOneSliceFaceOrDepthPlane)
{
    struct Case
    {
        MTLTextureType type;
        uint64_t layers;
    };
    for (const Case& c : {Case{MTLTextureTypeCube, 6}, Case{MTLTextureType2DArray, 3}, Case{MTLTextureType3D, 4}})
    {
        SCOPED_TRACE(testing::Message() << "texture type " << c.type);
        MTLRef<MTLTexture> target = MakeTarget(MTLPixelFormatRGBA8Unorm, 4, 4, c.type, 1, c.layers);
        ASSERT_TRUE(target);
        for (uint64_t layer = 0; layer < c.layers; ++layer)
        {
            MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
            pass->colorAttachments[0].texture = target;
            // Just one of the two selects the layer: faces and array layers go by slice, planes of
            // a 3D texture by depthPlane.
            pass->colorAttachments[0].slice = c.type == MTLTextureType3D ? 0 : layer;
            pass->colorAttachments[0].depthPlane = c.type == MTLTextureType3D ? layer : 0;
            pass->colorAttachments[0].loadAction = MTLLoadActionClear;
            pass->colorAttachments[0].storeAction = MTLStoreActionStore;
            // Each layer gets its own red that eight bits hold exactly: layer 3 clears to 120 /
            // 255 and reads back 120. The highest is cube face 5 with 200, still below 255.
            pass->colorAttachments[0].clearColor = {static_cast<double>(layer * 40) / 255.0, 0.0, 0.0, 1.0};
            MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
            MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
            ASSERT_TRUE(encoder);
            encoder->endEncoding();
            CommitAndWait(buffer.get());
        }
        // Reading waits until the last layer is cleared, so a pass that also touched a layer done
        // before it is caught.
        for (uint64_t layer = 0; layer < c.layers; ++layer)
            EXPECT_EQ(ReadPixel(target.get(), 1, 1, layer)[0], layer * 40) << "layer " << layer;
    }
}

TEST_F(MetalLayer, CompletionHandlersRunOnTheLayerThreadAlsoWhenTheSubmissionFails)
{
    // CommitAndWait is not used in this test because it demands the completed status, and the
    // second round must end in an error.
    for (MTLInjectedFault fault : {MTLInjectedFault::None, MTLInjectedFault::SubmitDeviceLost})
    {
        device->injectFault(fault);
        MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
        buffer->enqueue();
        EXPECT_EQ(buffer->status(), MTLCommandBufferStatusEnqueued);
        std::atomic<bool> ran{false};
        std::thread::id handlerThread;
        // The handler captures locals by reference. They outlive it because waitUntilCompleted
        // returns only after the handler has run, which the check of ran confirms. The thread id
        // is written before the atomic flag, so once ran reads true the id can be read without a
        // race.
        buffer->addCompletedHandler([&](MTLCommandBuffer*) {
            handlerThread = std::this_thread::get_id();
            ran = true;
        });
        buffer->commit();
        buffer->waitUntilCompleted();
        EXPECT_TRUE(ran.load());
        EXPECT_NE(handlerThread, std::this_thread::get_id());
        if (fault == MTLInjectedFault::None)
        {
            EXPECT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
        }
        else
        {
            // A failed submission still finishes the buffer: the wait returns, the handler has
            // run, and the error names the Vulkan result.
            EXPECT_EQ(buffer->status(), MTLCommandBufferStatusError);
            EXPECT_EQ(buffer->error().localizedFailureReason, "VK_ERROR_DEVICE_LOST");
        }
    }
}

TEST_F(MetalLayer, FailuresAreReportedAndNothingIsMadeOverThem)
{
    MTLError error;
    // The results in this test that are expected to be null are compared directly and not put in a
    // ref. The compiler's message must reach the caller: it names the identifier that was not
    // declared.
    EXPECT_EQ(device->newLibraryWithSource("#version 450\n#ifdef VERTEX\nvoid main() { undeclared = 1; }\n#endif\n", &error), nullptr);
    EXPECT_NE(error.localizedFailureReason.find("undeclared"), std::string::npos) << error.localizedFailureReason;

    MTLRenderPipelineDescriptor noVertex;
    noVertex.fragmentFunction = MTLRef<MTLFunction>::adopt(library->newFunctionWithName("fragment"));
    noVertex.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(noVertex, &error), nullptr);
    EXPECT_EQ(error.localizedFailureReason, "no vertex function");

    // Real exhaustion, and the injected one for textures.
    EXPECT_EQ(device->newBufferWithLength(uint64_t(1) << 60), nullptr);
    device->injectFault(MTLInjectedFault::OutOfDeviceMemory);
    EXPECT_EQ(device->newTextureWithDescriptor(MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4, 4, false)), nullptr);
    // The fault has to be off before the next request, or the refusal would not show that a width
    // of 1 << 20 = 1048576 texels is itself too much. The 4x4 texture above is small enough that
    // its refusal points to the fault.
    device->injectFault(MTLInjectedFault::None);
    EXPECT_EQ(device->newTextureWithDescriptor(MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 1u << 20, 4, false)), nullptr);

    // A draw without a pipeline is skipped, not sent to Vulkan.
    MTLRef<MTLTexture> target = MakeTarget(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = target;
    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
    // No pipeline state has been set, so the draw is counted as skipped; the encoder and its
    // buffer stay usable, as the commit at the end shows.
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    EXPECT_EQ(encoder->skippedDrawCount(), 1);
    // No second encoder while one is open, none without attachments.
    EXPECT_EQ(buffer->blitCommandEncoder(), nullptr);
    // The encoder is ended first, so the next refusal is down to the empty descriptor and not to
    // an open encoder.
    encoder->endEncoding();
    MTLRef<MTLRenderPassDescriptor> empty = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    EXPECT_EQ(buffer->renderCommandEncoderWithDescriptor(empty.get()), nullptr);
    CommitAndWait(buffer.get());
}

TEST_F(MetalLayer, TexturesRoundTripAndBlitsCopyAndMakeMips)
{
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4, 4, true);
    // Levels halve from 4 to 2 to 1, which makes three; the rest of the test counts on level 2
    // being a single texel.
    ASSERT_EQ(descriptor.mipmapLevelCount, 3u);
    MTLRef<MTLTexture> source = MTLRef<MTLTexture>::adopt(device->newTextureWithDescriptor(descriptor));
    MTLRef<MTLTexture> copy = MTLRef<MTLTexture>::adopt(device->newTextureWithDescriptor(descriptor));
    std::vector<uint8_t> texels(4 * 4 * 4, 200);
    ASSERT_TRUE(source->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, 0, texels.data(), 16));
    EXPECT_FALSE(source->replaceRegion(MTLRegionMake2D(2, 2, 4, 4), 0, 0, texels.data(), 16)); // leaves the level

    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(buffer->blitCommandEncoder());
    blit->generateMipmapsForTexture(source.get());
    // Reads level 2, which the command before it has just made, so the order of the two matters.
    // Averaging equal texels gives the same value, 200, at each level, and the copy puts that one
    // texel into the far corner of the other texture's level 0.
    blit->copyFromTexture(source.get(), 0, 2, MTLOrigin{}, MTLSize{1, 1, 1}, copy.get(), 0, 0, MTLOrigin{3, 3, 0});
    blit->endEncoding();
    CommitAndWait(buffer.get());
    Pixel smallest{};
    ASSERT_TRUE(source->getBytes(smallest.data(), 4, MTLRegionMake2D(0, 0, 1, 1), 2, 0));
    EXPECT_EQ(smallest, (Pixel{200, 200, 200, 200}));
    EXPECT_EQ(ReadPixel(copy.get(), 3, 3), (Pixel{200, 200, 200, 200}));
}

TEST_F(MetalLayer, DrawablesArePresentedWhenTheirBufferCompletes)
{
    MTLRef<MTLDrawableLayer> layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*device, MTLPixelFormatBGRA8Unorm, 8, 8));
    MTLRef<MTLDrawable> drawable = MTLRef<MTLDrawable>::adopt(layer->nextDrawable());
    ASSERT_TRUE(drawable);
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = MTLRef<MTLTexture>(drawable->texture());
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
    pass->colorAttachments[0].clearColor = {1.0, 0.0, 0.0, 1.0};
    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
    encoder->endEncoding();
    // Presenting is only noted here, before the commit. The count stays 0 until the buffer has
    // completed, so an image is not presented before its drawing is finished.
    buffer->presentDrawable(drawable.get());
    EXPECT_EQ(layer->presentedCount(), 0u);
    CommitAndWait(buffer.get());
    EXPECT_EQ(layer->presentedCount(), 1u);
    MTLRef<MTLTexture> presented = MTLRef<MTLTexture>::adopt(layer->newLastPresentedTexture());
    // The layer hands back the drawable's own texture, not a copy.
    ASSERT_EQ(presented.get(), drawable->texture());
    EXPECT_EQ(ReadPixel(presented.get(), 4, 4), (Pixel{0, 0, 255, 255})); // BGRA bytes
}
} // namespace

namespace
{
// Arguments by slot: a vertex block (nothing bound: zeros), a fragment block and a fragment texture.
const char* const kArgumentShader = R"(#version 450
#ifdef VERTEX
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(set = 0, binding = 0) uniform VertexArguments { vec4 shift; };
layout(location = 0) out vec2 uv;
void main() { gl_Position = vec4(inPosition + shift.xyz, 1.0); uv = inPosition.xy * 0.5 + 0.5; }
#endif
#ifdef FRAGMENT
layout(location = 0) in vec2 uv;
layout(set = 0, binding = 8) uniform FragmentArguments { vec4 tint; };
layout(set = 0, binding = 16) uniform sampler2D image;
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(image, uv) * tint; }
#endif
)";

// Each stage's slots map to fixed shader bindings: vertex buffer 0 is binding 0, fragment buffer 0
// is binding 8, and fragment texture and sampler 0 share binding 16. The result is image times
// tint, so a wrong slot or offset changes the colours.
TEST_F(MetalLayer, BuffersTexturesAndSamplersReachTheirSlots)
{
    MTLError error;
    MTLRef<MTLLibrary> arguments = MTLRef<MTLLibrary>::adopt(device->newLibraryWithSource(kArgumentShader, &error));
    ASSERT_TRUE(arguments) << error.localizedFailureReason;
    MTLRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = MTLRef<MTLFunction>::adopt(arguments->newFunctionWithName("vertex"));
    descriptor.fragmentFunction = MTLRef<MTLFunction>::adopt(arguments->newFunctionWithName("fragment"));
    descriptor.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    // Vertices come from buffer 1, because index 0 belongs to the shader's vertex block. That slot
    // is left unbound and reads as zeros, so shift moves nothing.
    descriptor.vertexDescriptor.attributes[0] = {MTLVertexFormatFloat3, 0, 1};
    descriptor.vertexDescriptor.attributes[1] = {MTLVertexFormatFloat4, 12, 1};
    descriptor.vertexDescriptor.layouts[1].stride = sizeof(Vertex);
    MTLRef<MTLRenderPipelineState> pipeline =
        MTLRef<MTLRenderPipelineState>::adopt(device->newRenderPipelineStateWithDescriptor(descriptor, &error));
    ASSERT_TRUE(pipeline) << error.localizedFailureReason;

    // A 2x1 image, red | green, sampled without filtering.
    MTLRef<MTLTexture> image = MTLRef<MTLTexture>::adopt(
        device->newTextureWithDescriptor(MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 2, 1, false)));
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(image->replaceRegion(MTLRegionMake2D(0, 0, 2, 1), 0, 0, texels, 8));
    MTLSamplerDescriptor samplerDescriptor;
    samplerDescriptor.label = "nearest";
    MTLRef<MTLSamplerState> sampler = MTLRef<MTLSamplerState>::adopt(device->newSamplerStateWithDescriptor(samplerDescriptor));
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->label(), "nearest");

    // The tint lies at an offset: the slot reads from there, not from the start.
    constexpr uint64_t kTintOffset = 256;
    // The tint sits in the second half of the 512 bytes, and the first half is zeroed. A slot that
    // dropped the offset would multiply the image by zero. Vulkan lets a device demand an
    // alignment of at most 256 for uniform offsets, so this one fits.
    MTLRef<MTLBuffer> constants = MTLRef<MTLBuffer>::adopt(device->newBufferWithLength(512));
    std::memset(constants->contents(), 0, 512);
    const float tint[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(static_cast<uint8_t*>(constants->contents()) + kTintOffset, tint, sizeof(tint));

    // One oversized triangle covers the whole viewport, with two corners reaching out to 3. The
    // shader maps x from -1 to 1 onto u from 0 to 1 and does not use the vertex colours.
    const Vertex vertices[] = {{-1, -1, 0.5f, 0, 0, 0, 1}, {3, -1, 0.5f, 0, 0, 0, 1}, {-1, 3, 0.5f, 0, 0, 0, 1}};
    MTLRef<MTLBuffer> vertexBuffer = MTLRef<MTLBuffer>::adopt(device->newBufferWithBytes(vertices, sizeof(vertices)));
    MTLRef<MTLTexture> target = MakeTarget(MTLPixelFormatRGBA8Unorm, 16, 16);
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = target;
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
    encoder->setRenderPipelineState(pipeline.get());
    encoder->setViewport(MTLViewport{0, 0, 16, 16, 0, 1});
    encoder->setVertexBuffer(vertexBuffer.get(), 0, 1);
    encoder->setFragmentBuffer(constants.get(), kTintOffset, 0);
    encoder->setFragmentTexture(image.get(), 0);
    encoder->setFragmentSamplerState(sampler.get(), 0);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    EXPECT_EQ(encoder->arguments().fragmentBuffers[0].offset, kTintOffset);
    encoder->endEncoding();
    // Bound objects live as long as the buffer that uses them.
    sampler.reset();
    image.reset();
    CommitAndWait(buffer.get());

    // Pixel 2 has its centre at u = 2.5 / 16 = 0.16, in the left, red texel; pixel 13 is at 13.5 /
    // 16 = 0.84, in the green one. Sampling without filtering keeps both colours pure.
    EXPECT_EQ(ReadPixel(target.get(), 2, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(target.get(), 13, 8), (Pixel{0, 255, 0, 255}));
}
} // namespace
