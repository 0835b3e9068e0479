/*
 * Runs geometry through the Metal device and checks buffer memory, encoder counters, frame
 * statistics and finished pixels. Buffer tests write through the device or directly with chosen
 * frame numbers, to see when a copy is reused and when it is replaced. Draw tests share a fixture
 * that uploads a red quad for the left half of the target and a green one for the right, opens a
 * frame and clears the target. Draws without vertex buffers use a scoped pair of programs set on
 * the device. Pixels are read after SubmitAndWait, while counters are read as soon as the draws
 * are recorded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/GfxDevice/metal/GfxDeviceMetalFixture.h"
#include "Tests/Runtime/GfxDevice/metal/MetalComputeTestSupport.h"

// Geometry on the Metal device: buffers and their per-frame copies, vertex declarations and draws,
// checked on the GPU's pixels, the encoder's binds and the frame statistics.
namespace
{
using namespace metal_test;

// Values for the mode argument of UpdateBuffer. In static mode a buffer keeps one copy, in dynamic
// mode four, which writes in successive frames take in turn.
constexpr int kStatic = 0, kDynamic = 1;

// Deletes the buffers it handed out before the base class's teardown, because deleting them goes
// through the device.
class MetalBuffersTest : public GfxDeviceMetalTest
{
protected:
    BufferMetalImpl* NewVertexBuffer()
    {
        GfxBuffer* buffer = device->CreateVertexBuffer();
        buffers.push_back(buffer);
        return static_cast<BufferMetalImpl*>(buffer);
    }
    void TearDown() override
    {
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer);
        GfxDeviceMetalTest::TearDown();
    }
    std::vector<GfxBuffer*> buffers;
};

// An update of unchanged size must write into the storage already there, for all four copies at
// once. Changing to static mode then keeps copy 0 alone and makes it current.
TEST_F(MetalBuffersTest, DynamicUpdatesReuseCopiesOfTheSameSizeAndStaticModeReleasesTheRest)
{
    BufferMetalImpl* buffer = NewVertexBuffer();
    const uint32_t data[4] = {1, 2, 3, 4};
    device->UpdateBuffer(buffer, kDynamic, 0, sizeof(data), data, 0);
    // These pointers own nothing. They serve to recognise the copies, and those of copies 1 to 3
    // must not be followed after the static update below releases the buffers.
    MTLBuffer* first[4];
    for (int i = 0; i < 4; ++i)
    {
        first[i] = buffer->CopyAt(i).buffer.get();
        ASSERT_NE(first[i], nullptr);
        EXPECT_EQ(std::memcmp(first[i]->contents(), data, sizeof(data)), 0);
    }
    const uint32_t changed[4] = {5, 6, 7, 8};
    device->UpdateBuffer(buffer, kDynamic, 0, sizeof(changed), changed, 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(buffer->CopyAt(i).buffer.get(), first[i]) << "copy " << i;
        EXPECT_EQ(std::memcmp(first[i]->contents(), changed, sizeof(changed)), 0);
    }

    device->UpdateBuffer(buffer, kStatic, 0, sizeof(data), data, 0);
    EXPECT_NE(buffer->CopyAt(0).buffer.get(), nullptr);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(buffer->CopyAt(i).buffer.get(), nullptr) << "copy " << i;
    EXPECT_EQ(buffer->CurrentCopy(), 0);
    EXPECT_EQ(buffer->GetBufferSize(), sizeof(data));
}

// Four writes in four frames take the four copies; the fifth frame comes back to the first one
// written, which the GPU may still read unless it completed that frame.
TEST_F(MetalBuffersTest, AWriteToACopyTheGpuStillReadsGoesToAFreshBufferHoldingThePreviousContents)
{
    struct Case
    {
        int32_t completedFrame;
        bool fresh;
    };
    // The oldest copy carries the stamp 10. With frame 9 completed the GPU may still read it, so
    // the write gets a new buffer; with frame 10 completed the same buffer is handed out again.
    for (const Case& c : {Case{9, true}, Case{10, false}})
    {
        BufferMetalImpl* buffer = NewVertexBuffer();
        // Null data with a size of 16 gives the four copies storage without uploading anything.
        device->UpdateBuffer(buffer, kDynamic, 0, 16, nullptr, 0);
        for (int32_t frame = 10; frame < 14; ++frame)
        {
            uint32_t* memory = static_cast<uint32_t*>(buffer->BeginWrite(0, 16, frame, 9));
            ASSERT_NE(memory, nullptr);
            memory[0] = static_cast<uint32_t>(frame);
            buffer->EndWrite();
            // A second write in the same frame returns the same address. If it rotated as well,
            // the four copies would be used up in fewer than four frames, and the earlier write
            // would be left behind in another copy.
            EXPECT_EQ(buffer->BeginWrite(0, 4, frame, 9), memory) << "one rotation per frame";
            buffer->EndWrite();
        }
        // Frames 10 to 13 used each copy once, so the one after the current copy is the one
        // written in frame 10.
        const int copy = (buffer->CurrentCopy() + 1) % 4;
        MTLBuffer* before = buffer->CopyAt(copy).buffer.get();
        uint32_t* memory = static_cast<uint32_t*>(buffer->BeginWrite(0, 16, 14, c.completedFrame));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(buffer->CurrentCopy(), copy);
        EXPECT_EQ(buffer->CopyAt(copy).buffer.get() != before, c.fresh) << "completed frame " << c.completedFrame;
        // Holds in both cases: a fresh buffer receives the old one's contents, so a caller that
        // writes only part of the range doesn't lose the rest.
        EXPECT_EQ(memory[0], 10u) << "the copy keeps what frame 10 wrote";
        EXPECT_EQ(buffer->CopyAt(copy).frameStamp, 14);
        EXPECT_EQ(buffer->CopyAt(copy).mappedSize, 16);
        buffer->EndWrite();
        // An offset of -1 marks a copy with no write in progress; EndWrite has to restore it.
        EXPECT_EQ(buffer->CopyAt(copy).mappedOffset, -1);
    }
}

// A write range must lie wholly inside the buffer, and a refused one gives null without needing an
// EndBufferWrite.
TEST_F(MetalBuffersTest, WritesOutsideTheBufferAndBuffersWithoutStorageGiveNoMemory)
{
    BufferMetalImpl* buffer = NewVertexBuffer();
    EXPECT_EQ(device->BeginBufferWrite(buffer, 0, 4), nullptr) << "never updated";
    device->UpdateBuffer(buffer, kStatic, 0, 16, nullptr, 0);
    // Bytes 12 to 16 end exactly at the buffer's end, which is allowed. Eight bytes from there
    // would reach 20.
    EXPECT_NE(device->BeginBufferWrite(buffer, 12, 4), nullptr);
    device->EndBufferWrite(buffer, 4);
    EXPECT_EQ(device->BeginBufferWrite(buffer, 12, 8), nullptr);
    // An empty range is refused too when it starts behind the end.
    EXPECT_EQ(device->BeginBufferWrite(buffer, 20, 0), nullptr);
    // SIZE_MAX + 2 wraps round to 1, so a check that simply added offset and size would let this
    // through.
    EXPECT_EQ(device->BeginBufferWrite(buffer, SIZE_MAX, 2), nullptr);

    EXPECT_EQ(device->GetNativeVertexBufferPointer(nullptr), nullptr);
    EXPECT_EQ(device->GetNativeIndexBufferPointer(nullptr), nullptr);
    EXPECT_EQ(device->GetNativeVertexBufferPointer(buffer), buffer->CurrentBuffer());
    device->SetBufferName(buffer, "Mesh vertices");
    EXPECT_EQ(buffer->CurrentBuffer()->label(), "Mesh vertices");
}

TEST_F(MetalBuffersTest, ExhaustedMemoryLeavesTheBufferEmptyAndSaysSoOnce)
{
    BufferMetalImpl* buffer = NewVertexBuffer();
    // Set after the buffer object exists, so that only the creation of its storage fails.
    device->GetMetalDevice()->injectFault(MTLInjectedFault::OutOfDeviceMemory);
    ConsoleCapture console;
    device->UpdateBuffer(buffer, kStatic, 0, 64, nullptr, 0);
    // Fails in the same way as the update before it, yet the expected console text has a single
    // line, so a buffer that fails every frame doesn't flood the log.
    device->UpdateBuffer(buffer, kStatic, 0, 64, nullptr, 0);
    EXPECT_EQ(buffer->GetBufferSize(), 0u);
    EXPECT_EQ(device->BeginBufferWrite(buffer, 0, 4), nullptr);
    EXPECT_EQ(console.Text(), "Metal: Error creating a buffer of 64 bytes\n");
}

// Equal layouts must share one declaration, so callers may compare pointers. The channel fields
// are given in the order stream, offset, format and dimension, and a dimension of 0 marks a
// channel that isn't present.
TEST_F(MetalBuffersTest, OneDeclarationPerLayoutAndTheStoreStreamsThroughLayerBuffers)
{
    VertexChannelLayout layout{};
    layout.channels[kChannelPosition] = ChannelInfo{0, 0, 0, 3};
    layout.channels[kChannelColor] = ChannelInfo{1, 4, 2, 4};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(device->GetVertexDeclaration(layout), declaration);
    const VertexDeclarationMetal& metal = *static_cast<VertexDeclarationMetal*>(declaration);
    EXPECT_EQ(metal.channels[kChannelColor].stream, 1);
    EXPECT_EQ(metal.channels[kChannelColor].offset, 4);
    EXPECT_EQ(metal.channels[kChannelColor].format, 2);
    EXPECT_EQ(metal.channels[kChannelColor].dimension, 4);
    EXPECT_EQ(metal.channels[1].dimension, 0);
    // Moving the colour from offset 4 to 12 is enough to make it another layout. The declaration
    // obtained before is not altered by changing this local copy.
    layout.channels[kChannelColor].offset = 12;
    EXPECT_NE(device->GetVertexDeclaration(layout), declaration);

    DynamicVBO* store = device->CreateDynamicVBO();
    ASSERT_NE(store, nullptr);
    const GenericDynamicVBO* generic = dynamic_cast<GenericDynamicVBO*>(store);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetBufferMode(), 2);
    // The minimum sizes are 4 MiB for vertices and 64 KiB for indices.
    EXPECT_EQ(generic->GetMinimumVertexBytes(), 4194304u);
    EXPECT_EQ(generic->GetMinimumIndexBytes(), 65536u);
    TAVIX_DELETE(store, MemoryLabel::GfxDevice);
}

// DrawBuffers with the test pipeline: a quad in the left half of the target, by index or by vertex.
class MetalDrawBuffersTest : public GfxDeviceMetalDrawTest
{
protected:
    // Leaves the device ready to draw: buffers filled, both channels bound, a frame open and the
    // target cleared to opaque black, the colour that undrawn pixels keep.
    void SetUp() override
    {
        GfxDeviceMetalDrawTest::SetUp();
        if (device == nullptr)
            return;
        // Two copies of the quad: the second 4 vertices lie in the right half.
        const Vertex vertices[] = {
            {-1, -1, 0.5f, 1, 0, 0, 1}, {0, -1, 0.5f, 1, 0, 0, 1}, {-1, 1, 0.5f, 1, 0, 0, 1}, {0, 1, 0.5f, 1, 0, 0, 1},
            {0, -1, 0.5f, 0, 1, 0, 1},  {1, -1, 0.5f, 0, 1, 0, 1}, {0, 1, 0.5f, 0, 1, 0, 1},  {1, 1, 0.5f, 0, 1, 0, 1},
        };
        // Two triangles share the edge between vertices 1 and 2. The indices stay within 0 to 3,
        // so the green quad is reached only with a base vertex of 4.
        const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
        vertexBuffer = device->CreateVertexBuffer();
        indexBuffer = device->CreateIndexBuffer();
        device->UpdateBuffer(vertexBuffer, kStatic, 0, sizeof(vertices), vertices, 0);
        device->UpdateBuffer(indexBuffer, kStatic, 0, sizeof(indices), indices, 0);
        VertexChannelLayout layout{};
        layout.channels[kChannelPosition] = ChannelInfo{0, 0, 0, 3};
        // The colour follows three position floats, hence byte 12 in the same stream.
        layout.channels[kChannelColor] = ChannelInfo{0, 12, 0, 4};
        vertexDeclaration = device->GetVertexDeclaration(layout);
        channels.Bind(kChannelPosition);
        channels.Bind(kChannelColor);
        target = Color(8, 8);
        device->BeginFrame();
        device->SetRenderTargets(Setup(target, nullptr));
        device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
        // Comes last, so that nothing done during the setup appears in the counts a test checks.
        device->ResetFrameStats();
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // The buffers belong to the device and must go before the base teardown. The check
            // covers a SetUp that returned early without one.
            device->DeleteBuffer(vertexBuffer);
            device->DeleteBuffer(indexBuffer);
        }
        GfxDeviceMetalDrawTest::TearDown();
    }
    // Passes all ranges in a single DrawBuffers call, which the statistics count as one batch
    // however many ranges it has. Null indices make it a draw by vertex order.
    void Draw(GfxBuffer* indices, std::initializer_list<DrawBuffersRange> ranges)
    {
        const VertexStreamSource streams[] = {{vertexBuffer, sizeof(Vertex)}};
        device->DrawBuffers(indices, streams, 1, ranges.begin(), static_cast<int>(ranges.size()), vertexDeclaration, channels);
    }
    const GfxDeviceStats::Counters& Stats() const { return device->GetFrameStats().GetCounters(); }

    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    VertexDeclaration* vertexDeclaration = nullptr;
    ChannelAssigns channels;
    RenderSurfaceHandle target = nullptr;
};

// Ranges that share a base vertex should cost one bind of the vertex stream, and a change of base
// vertex one more.
TEST_F(MetalDrawBuffersTest, RangesWithOneBaseVertexBindTheStreamsOnceAndEachBaseVertexReadsItsQuad)
{
    // Opens the pass first, so that there is an encoder whose bind count can be read before the
    // draws.
    device->EnsureRenderPass();
    const int bindsBefore = device->GetMetalRenderEncoder()->record().vertexBufferSets;
    // Instance count 0 draws one instance.
    Draw(indexBuffer, {{kPrimitiveTriangles, 0, 3, 0, 0, 4, 0, 0}, {kPrimitiveTriangles, 6, 3, 0, 0, 4, 1, 0}});
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().vertexBufferSets - bindsBefore, 1);
    Draw(indexBuffer, {{kPrimitiveTriangles, 0, 6, 4, 0, 4, 1, 0}});
    EXPECT_EQ(device->GetMetalRenderEncoder()->record().vertexBufferSets - bindsBefore, 2);
    EXPECT_EQ(device->GetMetalRenderEncoder()->drawCount(), 3);
    EXPECT_EQ(Stats().batches, 2u);
    EXPECT_EQ(Stats().drawCalls, 3u);
    // One triangle from each of the first two ranges and two from the six indices of the third.
    EXPECT_EQ(Stats().triangles, 4u);
    device->SubmitAndWait();
    EXPECT_EQ(ReadPixel(TextureOf(target), 1, 1), (Pixel{255, 0, 0, 255})) << "left quad, both halves";
    EXPECT_EQ(ReadPixel(TextureOf(target), 3, 6), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(TextureOf(target), 6, 1), (Pixel{0, 255, 0, 255})) << "right quad from base vertex 4";
}

// The primitive count rounds down per instance before it is multiplied: five vertices make one
// triangle, so two instances give 2 and not 3. A line strip of one vertex gives 0 rather than
// wrapping below zero, and an instance count of 0 counts as one, so four points give 4.
TEST_F(MetalDrawBuffersTest, PrimitivesAreCountedByTopologyTimesInstances)
{
    struct Case
    {
        uint32_t topology;
        uint32_t count;
        bool indexed;
        uint32_t instances;
        uint32_t primitives;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 6, true, 1, 2},  {kPrimitiveQuads, 6, true, 1, 2},       {kPrimitiveTriangleStrip, 4, false, 1, 2},
        {kPrimitiveLines, 4, false, 3, 6},     {kPrimitiveLineStrip, 1, false, 1, 0},  {kPrimitivePoints, 4, false, 0, 4},
        {kPrimitiveTriangles, 5, false, 2, 2},
    };
    for (const Case& c : cases)
    {
        device->ResetFrameStats();
        const DrawBuffersRange range{c.topology, 0, c.indexed ? c.count : 0, 0, 0, c.indexed ? 4 : c.count, c.instances, 0};
        Draw(c.indexed ? indexBuffer : nullptr, {range});
        EXPECT_EQ(Stats().primitives, c.primitives) << "topology " << c.topology << " count " << c.count;
        // The triangle counter takes the primitive count for every topology here, lines and points
        // included.
        EXPECT_EQ(Stats().triangles, c.primitives);
        // Indexed draws count the range's vertices, not its indices: six indices over four
        // vertices add 4.
        EXPECT_EQ(Stats().vertices, range.vertexCount * std::max(c.instances, 1u));
        EXPECT_EQ(Stats().batches, 1u);
    }
}

// Each call lacks something it needs: a vertex declaration, an index buffer or an argument buffer.
// All of them must return without recording a draw, leaving the target black.
TEST_F(MetalDrawBuffersTest, WithoutADeclarationNothingIsDrawnOrCounted)
{
    const VertexStreamSource streams[] = {{vertexBuffer, sizeof(Vertex)}};
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    device->DrawBuffers(indexBuffer, streams, 1, &range, 1, nullptr, channels);
    EXPECT_EQ(Stats().drawCalls, 0u);
    EXPECT_EQ(Stats().batches, 0u);
    device->DrawIndexedNullGeometry(kPrimitiveTriangles, nullptr, 6, 1, 0);
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, ComputeBufferID{}, 0);
    device->DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indexBuffer, ComputeBufferID{}, 0);
    EXPECT_EQ(Stats().drawCalls, 0u);
    device->SubmitAndWait();
    EXPECT_EQ(ReadPixel(TextureOf(target), 1, 1), (Pixel{0, 0, 0, 255}));
}

// A stage that makes its triangle from the vertex index, for the draws without vertex buffers.
const char* const kVertexIndexShader = R"(#version 450
#ifdef VERTEX
void main()
{
    vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(corners[gl_VertexIndex % 3], 0.5, 1.0);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(0.0, 0.0, 1.0, 1.0); }
#endif
)";

// That shader's two stages, set on the device while they live.
class VertexIndexPrograms
{
public:
    // Compiles the shader and makes both programs current. The device is given plain pointers, so
    // this object has to outlive the draws that use them.
    explicit VertexIndexPrograms(GfxDeviceMetal& device) : m_Device(device)
    {
        MTLError error;
        MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::adopt(device.GetMetalDevice()->newLibraryWithSource(kVertexIndexShader, &error));
        EXPECT_TRUE(library) << error.localizedFailureReason;
        // An index of -1 for each of the eight channels says that the vertex stage reads no vertex
        // attributes.
        const int8_t none[kMetalVertexChannels] = {-1, -1, -1, -1, -1, -1, -1, -1};
        // When compilation fails, a null function is passed on, so the expectation above reports
        // the error and the test isn't stopped by a null access here.
        MTLRef<MTLFunction> vertex = MTLRef<MTLFunction>::adopt(library ? library->newFunctionWithName("vertex") : nullptr);
        MTLRef<MTLFunction> fragment = MTLRef<MTLFunction>::adopt(library ? library->newFunctionWithName("fragment") : nullptr);
        m_Vertex = std::make_unique<GpuProgramMetal>(vertex.get(), "index vertex", none, 0);
        m_Fragment = std::make_unique<GpuProgramMetal>(fragment.get(), "blue", none, 0);
        device.SetMetalPrograms(m_Vertex.get(), m_Fragment.get());
    }
    // Runs before the two members are destroyed, so the device lets go of the programs while they
    // still exist. Copying is disabled because a second object would clear them too early.
    ~VertexIndexPrograms() { m_Device.SetMetalPrograms(nullptr, nullptr); }
    VertexIndexPrograms(const VertexIndexPrograms&) = delete;
    VertexIndexPrograms& operator=(const VertexIndexPrograms&) = delete;

private:
    GfxDeviceMetal& m_Device;
    std::unique_ptr<GpuProgramMetal> m_Vertex, m_Fragment;
};

// Draws without vertex streams still enter the statistics, unlike the indirect ones below.
TEST_F(MetalDrawBuffersTest, NullGeometryDrawsCoverTheTargetAndCountOneBatchEach)
{
    VertexIndexPrograms programs(*device);

    device->DrawNullGeometry(kPrimitiveTriangles, 3, 0);
    EXPECT_EQ(Stats().batches, 1u);
    EXPECT_EQ(Stats().triangles, 1u);
    device->DrawIndexedNullGeometry(kPrimitiveTriangles, indexBuffer, 6, 2, 0);
    EXPECT_EQ(Stats().batches, 2u);
    // The second draw adds 6 / 3 = 2 triangles for each of two instances, 4 on top of the first
    // draw's 1. Without a vertex range its vertices are counted by index, 6 * 2 = 12.
    EXPECT_EQ(Stats().triangles, 5u);
    EXPECT_EQ(Stats().vertices, 3u + 12u);
    EXPECT_EQ(device->GetMetalRenderEncoder()->drawCount(), 2);
    device->SubmitAndWait();
    EXPECT_EQ(ReadPixel(TextureOf(target), 7, 7), (Pixel{0, 0, 255, 255}));
}

TEST_F(MetalDrawBuffersTest, IndirectDrawsTakeTheirCountsFromAComputeBufferAndCountNothing)
{
    VertexIndexPrograms programs(*device);
    struct Case
    {
        bool indexed;
        std::vector<uint32_t> arguments;
        uint32_t offset;
        bool drawn;
    };
    // The plain form reads four words and the indexed form five. Offset 8 skips the two sevens and
    // lands on 3, 1, 0, 0. Offset 4 leaves 12 of the 16 bytes needed. At offset 2 the arguments
    // would end at byte 18 of 20, so only the alignment rules that case out.
    const Case cases[] = {
        {false, {3, 1, 0, 0}, 0, true},
        {false, {7, 7, 3, 1, 0, 0}, 8, true},
        {true, {6, 1, 0, 0, 0}, 0, true},
        {false, {3, 1, 0, 0}, 4, false},  // the arguments would run past the buffer
        {false, {0, 3, 1, 0, 0}, 2, false}, // not at a 4-byte boundary
        {true, {6, 1, 0, 0}, 0, false},   // the indexed form has five words
    };
    std::vector<ComputeBufferID> ids;
    std::vector<RenderSurfaceHandle> targets;
    for (const Case& c : cases)
    {
        const ComputeBufferID id = device->CreateComputeBufferID();
        device->CreateComputeBuffer(id, static_cast<int>(c.arguments.size()), 4, kComputeBufferIndirectArgs);
        device->SetComputeBufferData(id, c.arguments.data(), c.arguments.size() * 4);
        ids.push_back(id);
        // Each case gets a target of its own, so one submission after the loop is enough to check
        // them all.
        targets.push_back(Color(4, 4));
        device->SetRenderTargets(Setup(targets.back(), nullptr));
        device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        // Has to follow the change of target and come before the count is read, so that both
        // counts are taken from the encoder that receives the draw.
        device->EnsureRenderPass();
        const int before = device->GetMetalRenderEncoder()->drawCount();
        if (c.indexed)
            device->DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indexBuffer, id, c.offset);
        else
            device->DrawNullGeometryIndirect(kPrimitiveTriangles, id, c.offset);
        // The target was added above, so this message numbers the cases from 1, while the pixel
        // check below numbers them from 0.
        EXPECT_EQ(device->GetMetalRenderEncoder()->drawCount() - before, c.drawn ? 1 : 0) << "case " << targets.size();
    }
    // The counts lie in a GPU buffer and aren't known when the draw is recorded, so even the cases
    // that draw leave the statistics unchanged.
    EXPECT_EQ(Stats().drawCalls, 0u);
    device->SubmitAndWait();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ReadPixel(TextureOf(targets[i]), 3, 3), cases[i].drawn ? (Pixel{0, 0, 255, 255}) : (Pixel{0, 0, 0, 255})) << "case " << i;
    // Done after the wait, when the GPU no longer reads the arguments.
    for (ComputeBufferID id : ids)
        device->DestroyComputeBuffer(id);
}

// A kernel writes the arguments on the GPU; the draw after it in the same command buffer reads them.
TEST_F(MetalDrawBuffersTest, AnIndirectDrawReadsTheArgumentsAKernelWroteBeforeIt)
{
    ScopedComputeCaps caps; // the device filled the capabilities as it made itself: turned on after it
    VertexIndexPrograms programs(*device);
    const std::vector<uint8_t> data = KernelData(kDrawArgumentsKernel, 1);
    ComputeProgram* kernel = device->CreateComputeProgram(data.data(), data.size());
    ASSERT_NE(kernel, nullptr);
    const ComputeBufferID args = device->CreateComputeBufferID();
    // Four elements of four bytes hold exactly the four words of a draw without indices.
    device->CreateComputeBuffer(args, 4, 4, kComputeBufferIndirectArgs);
    device->BindComputeProgram(kernel);
    const ComputeRandomWriteBinding write{0, args};
    device->UpdateComputeResources(WritingOnly(write));
    device->DispatchComputeProgram(kernel, 1, 1, 1);
    // There is no wait between dispatch and draw, so the blue pixel appears only if the kernel's
    // writes become visible to the draw within the command buffer.
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, args, 0);
    device->SubmitAndWait();
    EXPECT_EQ(ReadPixel(TextureOf(target), 7, 7), (Pixel{0, 0, 255, 255}));
    device->DestroyComputeBuffer(args);
    device->DestroyComputeProgram(kernel);
}

// Compute work (or mips made) between two draws breaks the pass; the second draw must land on the same target, over
// the first, even when the target's setup asked for a clear on load.
TEST_F(MetalDrawBuffersTest, DrawsAfterComputeWorkGoOnInTheSameTargetOverWhatWasDrawn)
{
    ScopedComputeCaps caps;
    const std::vector<uint8_t> data = KernelData(kAffineKernel, 4);
    ComputeProgram* kernel = device->CreateComputeProgram(data.data(), data.size());
    ASSERT_NE(kernel, nullptr);
    const ComputeBufferID results = device->CreateComputeBufferID();
    device->CreateComputeBuffer(results, 4, 4, kComputeBufferCounter);
    const ComputeRandomWriteBinding write{1, results};
    constexpr uint32_t kFullMipChain = 0x02;
    surfaces.push_back(device->CreateRenderColorSurface(0, 8, 8, 1, 1, kTexDim2D, 0, kFullMipChain));
    const RenderSurfaceHandle mipped = surfaces.back();
    // Binds the kernel and its buffer again on each call, so a case doesn't depend on what an
    // earlier one left bound.
    const auto dispatch = [&] {
        device->BindComputeProgram(kernel);
        device->UpdateComputeResources(WritingOnly(write));
        device->DispatchComputeProgram(kernel, 1, 1, 1);
    };
    struct Case
    {
        const char* between;
        std::function<void()> work;
    };
    const Case cases[] = {
        {"a dispatch", dispatch},
        {"a dispatch read back (the command buffer committed mid-frame)",
         [&] {
             dispatch();
             uint32_t values[4] = {};
             device->GetComputeBufferData(results, values, sizeof(values));
         }},
        {"a counter copied by blit", [&] { device->CopyComputeBufferCount(results, results, 0); }},
        {"the mips of another texture made", [&] { device->GenerateMips(mipped); }},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceHandle rt = Color(8, 8);
        GfxRenderTargetSetup setup = Setup(rt, nullptr);
        // This load action makes the test strict: if the pass were reopened with the clear still
        // in force, the red quad of the first draw would be wiped out.
        setup.colorLoadAction[0] = 1; // clear
        device->SetRenderTargets(setup);
        device->SetViewport(RectInt{0, 0, 8, 8});
        Draw(indexBuffer, {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0}});
        c.work();
        // Confirms that the work really closed the pass. Otherwise the second draw would simply
        // continue in it and prove nothing about reopening.
        EXPECT_FALSE(device->IsRenderPassOpen()) << c.between;
        EXPECT_EQ(device->GetActiveRenderColorSurface(0), rt) << c.between;
        EXPECT_EQ(device->GetViewport(), (RectInt{0, 0, 8, 8})) << c.between;
        // Sets neither target nor viewport again. Base vertex 4 selects the green quad, so the two
        // draws cover different halves and both can be checked afterwards.
        Draw(indexBuffer, {{kPrimitiveTriangles, 0, 6, 4, 0, 4, 1, 0}});
        device->SubmitAndWait();
        EXPECT_EQ(ReadPixel(TextureOf(rt), 1, 1), (Pixel{255, 0, 0, 255})) << "first draw kept after " << c.between;
        EXPECT_EQ(ReadPixel(TextureOf(rt), 6, 6), (Pixel{0, 255, 0, 255})) << "second draw in the target after " << c.between;
        // The case's work has been submitted, so the next one starts in a new frame.
        device->BeginFrame();
    }
    device->DestroyComputeBuffer(results);
    device->DestroyComputeProgram(kernel);
}
} // namespace
