/*
 * Gives the Metal device tests a live device, render surfaces and two ways of drawing. The base
 * fixture installs the shell's hooks, wraps the start-of-frame hook with a counter, creates the
 * device and makes it the current one; surfaces made through its helpers are collected and
 * destroyed before the device. The derived fixture adds a library, two programs and a vertex
 * buffer, and draws through the device's pipeline lookup before writing to the encoder itself. The
 * separate triangle class goes through the device's own buffer and draw calls instead.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "Classes/MetalHelper.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Tests/Common/MetalColorShader.h"

// The Metal device over the layer on Mesa's software Vulkan device, with the shell's least form of
// the Metal display: every clear and draw runs on the GPU and is read back.
namespace metal_test
{
constexpr int kChannelPosition = 0;
constexpr int kChannelColor = 2;
constexpr int kTexDim2D = 2, kTexDimCube = 4, kTexDim2DArray = 5;
constexpr int kStoreDontCare = 1;

using Pixel = std::array<uint8_t, 4>;

using Vertex = MetalColorVertex;

// Inline, so the sources that include this header share one counter; SetUp zeroes it before the
// device is created.
inline int g_StartFrameCalls = 0;
inline void CountingStartFrame()
{
    g_StartFrameCalls++;
    ShellStartFrameRenderingMetal();
}

class GfxDeviceMetalTest : public testing::Test
{
protected:
    // The hooks go in first because the factory takes its Metal device from the shell. A failed
    // ASSERT returns from this function alone, so an overriding SetUp has to test the device for
    // null itself.
    void SetUp() override
    {
        InstallMetalShellHooks();
        MetalShellHooks hooks = GetMetalShellHooks();
        hooks.startFrameRendering = &CountingStartFrame;
        SetMetalShellHooks(hooks);
        g_StartFrameCalls = 0;
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
        ASSERT_NE(device, nullptr) << "no Vulkan device: is mesa-vulkan-drivers installed?";
        SetGfxDevice(device);
    }
    void TearDown() override
    {
        for (RenderSurfaceHandle& surface : surfaces)
            device->DestroyRenderSurface(surface);
        SetGfxDevice(nullptr);
        if (device != nullptr)
        {
            // A test that stopped at a failed ASSERT may have left a fault injected or completions
            // paused, so both are lifted before the device is destroyed.
            device->GetMetalDevice()->injectFault(MTLInjectedFault::None);
            device->GetMetalDevice()->pauseCompletions(false);
        }
        TAVIX_DELETE(device, MemoryLabel::GfxDevice);
        ShellDestroyMetal();
    }

    // The fixture owns the surface: the returned handle is a copy and the test must not destroy
    // it.
    RenderSurfaceHandle Color(int width, int height, int samples = 1, int dim = kTexDim2D, int depth = 1)
    {
        surfaces.push_back(device->CreateRenderColorSurface(0, width, height, samples, depth, dim, 0, 0));
        return surfaces.back();
    }
    RenderSurfaceHandle Depth(int width, int height, int samples = 1, int depthFormat = 2)
    {
        surfaces.push_back(device->CreateRenderDepthSurface(0, width, height, samples, kTexDim2D, depthFormat, 0));
        return surfaces.back();
    }
    static GfxRenderTargetSetup Setup(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        GfxRenderTargetSetup setup;
        // Zeroing leaves the unused colour slots null and the load actions, store actions and
        // depth slice at 0.
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        // Face numbers start at 0, so the zeroed field would name a face; -1 stands for none.
        setup.cubemapFace = -1;
        return setup;
    }
    static MTLTexture* TextureOf(RenderSurfaceHandle surface)
    {
        // The surface's own kind flag picks the cast. For a multisampled surface this is the
        // multisampled texture, not the one it resolves into.
        return surface->colorSurface != 0 ? static_cast<RenderColorSurfaceMetal*>(surface)->texture
                                          : static_cast<RenderDepthSurfaceMetal*>(surface)->texture;
    }
    // Reads mip level 0, with y counted from the top row. The GPU work must be finished first, so
    // callers go through SubmitAndWait. A failed read marks the test as failed but does not stop
    // it.
    static Pixel ReadPixel(MTLTexture* texture, int x, int y, int slice = 0)
    {
        Pixel pixel{};
        EXPECT_TRUE(texture->getBytes(pixel.data(), 4, MTLRegionMake2D(x, y, 1, 1), 0, slice));
        return pixel;
    }

    GfxDeviceMetal* device = nullptr;
    std::vector<RenderSurfaceHandle> surfaces;
};

// Draws through PrepareDraw with a test pipeline made from the layer's functions.
class GfxDeviceMetalDrawTest : public GfxDeviceMetalTest
{
protected:
    void SetUp() override
    {
        GfxDeviceMetalTest::SetUp();
        // The base's failed ASSERT does not end this function, and the lines below use the device.
        if (device == nullptr)
            return;
        MTLError error;
        library = MTLRef<MTLLibrary>::adopt(device->GetMetalDevice()->newLibraryWithSource(kMetalColorShader, &error));
        ASSERT_TRUE(library) << error.localizedFailureReason;
        // -1 marks a channel the shader does not read; position is attribute 0 and colour
        // attribute 1.
        int8_t attributes[kMetalVertexChannels] = {-1, -1, -1, -1, -1, -1, -1, -1};
        attributes[kChannelPosition] = 0;
        attributes[kChannelColor] = 1;
        MTLRef<MTLFunction> vertex = MTLRef<MTLFunction>::adopt(library->newFunctionWithName("vertex"));
        MTLRef<MTLFunction> fragment = MTLRef<MTLFunction>::adopt(library->newFunctionWithName("fragment"));
        vertexProgram = std::make_unique<GpuProgramMetal>(vertex.get(), "test vertex", attributes, 0);
        fragmentProgram = std::make_unique<GpuProgramMetal>(fragment.get(), "test fragment", attributes, 0);
        declaration.channels[kChannelPosition] = {0, 0, 0, 3};
        // Colour starts at byte 12, after the three 4-byte floats of the position, and has four
        // components.
        declaration.channels[kChannelColor] = {0, 12, 0, 4};
        // The corners cover the lower left half of the target in magenta, at depth 0.5, so a test
        // can read one pixel inside and one outside.
        const Vertex vertices[] = {{-1, -1, 0.5f, 1, 0, 1, 1}, {1, -1, 0.5f, 1, 0, 1, 1}, {-1, 1, 0.5f, 1, 0, 1, 1}};
        buffer = MTLRef<MTLBuffer>::adopt(device->GetMetalDevice()->newBufferWithBytes(vertices, sizeof(vertices)));
        // The programs are passed as raw pointers and stay owned by the fixture.
        device->SetMetalPrograms(vertexProgram.get(), fragmentProgram.get());
    }

    void TearDown() override
    {
        // The layer's objects go before the device that made them.
        buffer.reset();
        vertexProgram.reset();
        fragmentProgram.reset();
        library.reset();
        GfxDeviceMetalTest::TearDown();
    }

    // Needs a begun frame with its targets set. False means PrepareDraw refused and nothing was
    // encoded.
    bool Draw()
    {
        device->EnsureRenderPass();
        const VertexStreamSource stream{nullptr, sizeof(Vertex)};
        GfxBuffer placeholder(kGfxBufferTargetVertex); // the stride counts for a bound stream
        const VertexStreamSource streams[] = {{&placeholder, stream.stride}};
        if (!device->PrepareDraw(&declaration, streams, 1, (1u << kChannelPosition) | (1u << kChannelColor)))
            return false;
        // The placeholder holds no vertices, so the real buffer is bound to index 0 by hand, after
        // PrepareDraw has done its own setup.
        device->GetMetalRenderEncoder()->setVertexBuffer(buffer.get(), 0, 0);
        device->GetMetalRenderEncoder()->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
        return true;
    }

    MTLRef<MTLLibrary> library;
    std::unique_ptr<GpuProgramMetal> vertexProgram, fragmentProgram;
    VertexDeclarationMetal declaration;
    MTLRef<MTLBuffer> buffer;
};

// A triangle over the whole target, positions only, drawn through DrawBuffers.
class MetalFullScreenTriangle
{
public:
    explicit MetalFullScreenTriangle(GfxDeviceMetal& device) : m_Device(device)
    {
        // The edge from (3, -1) to (-1, 3) runs through (1, 1), so the triangle contains the whole
        // clip square and one primitive is enough.
        const float vertices[] = {-1, -1, 0.5f, 3, -1, 0.5f, -1, 3, 0.5f};
        m_Buffer = device.CreateVertexBuffer();
        device.UpdateBuffer(m_Buffer, 0, 0, sizeof(vertices), vertices, 0);
        VertexChannelLayout channels{};
        channels.channels[kChannelPosition] = ChannelInfo{0, 0, 0, 3};
        m_Declaration = device.GetVertexDeclaration(channels);
        m_Assigns.Bind(kChannelPosition);
    }
    // Uses the stored reference, so the device must outlive this object.
    ~MetalFullScreenTriangle() { m_Device.DeleteBuffer(m_Buffer); }
    // A copy would delete the same buffer a second time.
    MetalFullScreenTriangle(const MetalFullScreenTriangle&) = delete;
    MetalFullScreenTriangle& operator=(const MetalFullScreenTriangle&) = delete;

    void Draw()
    {
        // The stride is 12 bytes: three floats of position and nothing else.
        const VertexStreamSource source{m_Buffer, 12};
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 0, 0, 0, 3, 1, 0};
        m_Device.DrawBuffers(nullptr, &source, 1, &range, 1, m_Declaration, m_Assigns);
    }

private:
    GfxDeviceMetal& m_Device;
    GfxBuffer* m_Buffer = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    ChannelAssigns m_Assigns;
};
} // namespace metal_test
