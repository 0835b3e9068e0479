/*
 * Runs the device's compute path on a real context and compares exact buffer values and pixels. A
 * typical test compiles a kernel, makes buffers, binds them as random-write targets, dispatches,
 * then reads back. The GLSL sources at the top are shared, and the bindings and offsets written in
 * them must match the indices the tests pass. Two device behaviours make the order of calls
 * matter: barriers stay pending until a use needs them, and an append buffer's counter lives in a
 * shared counter buffer while it is bound, otherwise in the buffer's own storage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/ComputeGLESFixture.h"

namespace
{
// Every even invocation appends its index; the counter rides with the "points" buffer.
constexpr const char* kAppendKernel = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer points { uint data[]; };
layout(binding = 0, offset = 0) uniform atomic_uint points_counter;
void main() {
    uint i = gl_GlobalInvocationID.x;
    if ((i % 2u) == 0u) { uint slot = atomicCounterIncrement(points_counter); data[slot] = i; }
}
)";

// One point per vertex along pixel row 32, white.
constexpr const char* kPointRowProgram = R"(#version 300 es
#ifdef VERTEX
void main() {
    gl_PointSize = 1.0;
    gl_Position = vec4((float(gl_VertexID) + 0.5) / 32.0 - 1.0, 32.5 / 32.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
out highp vec4 color;
void main() { color = vec4(1.0); }
#endif
)";

// Samples _MainTex over the whole target.
constexpr const char* kSampleProgram = R"(#version 300 es
#ifdef VERTEX
void main() { vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2); gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
out highp vec4 color;
void main() { color = texture(_MainTex, gl_FragCoord.xy / 64.0); }
#endif
)";

// Each group fills 8 by 8 pixels, so a 64 by 64 image takes 8 by 8 groups. Stored as rgba8, the
// colour reads back as about 255, 128, 64, 255.
constexpr const char* kImageKernel = R"(#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D target;
void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.5, 0.25, 1.0)); }
)";

// Each of the four invocations copies one vec4, so a single group moves all 16 floats of inputs to
// the storage buffer at binding 1.
constexpr const char* kUniformKernel = R"(#version 310 es
layout(local_size_x = 4) in;
layout(std430, binding = 1) buffer result { vec4 values[]; };
uniform vec4 inputs[4];
void main() { values[gl_LocalInvocationID.x] = inputs[gl_LocalInvocationID.x]; }
)";
} // namespace

// Built on the plain device fixture, because the SetUp of ComputeGLESTest stops at its own check
// for compute support.
TEST_F(GfxDeviceGLESTest, WithoutComputeCreatingOperationsAnswerNullOrZero)
{
    ASSERT_NE(Start(), nullptr);
    ASSERT_FALSE(GetGraphicsCaps().hasComputeShaders); // ES 3.0 level on the 3.x driver
    const char* text = kAppendKernel;
    EXPECT_EQ(Device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), nullptr);
    int sizes[2] = {16, 64};
    // Starting from 7 proves that the zeros checked below were written by the call and were not
    // there before.
    ComputeBufferID ids[2] = {7, 7};
    Device().CreateComputeConstantBuffers(2, sizes, ids);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 0u);
    // An id is only a name. Without compute, CreateComputeBuffer registers nothing under it, so
    // both lookups answer null.
    const ComputeBufferID id = Device().CreateComputeBufferID();
    Device().CreateComputeBuffer(id, 16, 4, 0);
    EXPECT_EQ(Device().GetNativeComputeBufferPointer(id), nullptr);
    EXPECT_EQ(Device().FindComputeBuffer(id), nullptr);
    Device().DispatchComputeProgram(nullptr, 1, 1, 1); // nothing to dispatch, no GL call
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, ImageWrittenByAKernelIsSampledAfterOneTextureFetchBarrier)
{
    RenderSurfaceHandle image = MakeColorTarget(64, 64);
    ComputeProgram* kernel = MakeKernel(kImageKernel);
    ASSERT_NE(kernel, nullptr);
    // The flag marks the index as an image binding, here image 0 as in the kernel's layout.
    // BindWritable passes a bare index for storage buffers.
    const ComputeRandomWriteBinding target{kComputeImageTarget | 0, image->textureID};
    ComputeResourceBindings bindings;
    bindings.randomWrites = &target;
    bindings.randomWriteCount = 1;
    Device().UpdateComputeResources(bindings);
    Device().DispatchComputeProgram(kernel, 8, 8, 1);
    // The texture's record keeps the sequence number of its last write. The dispatch only notes
    // that number; the barrier is left to whatever reads the image first.
    const uint64_t written = TextureRecord(image->textureID)->lastWrite;
    EXPECT_GT(written, 0u);
    EXPECT_TRUE(s_Barriers.empty()); // nothing read the image yet

    ActivateBackBuffer();
    // With culling off, the winding of the single triangle that covers the target does not matter.
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
    TestProgramGLES& sampler = MakeProgram(kSampleProgram);
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    const TextureBinding binding{0, -1, image->textureID};
    for (int draw = 0; draw < 3; ++draw)
    {
        // Clearing to black each time means the colour read back can only come from this round's
        // sampling draw.
        ClearTo(0, 0, 0);
        Bind(sampler, sheet);
        Device().SetTextures(0, 1, &binding);
        Device().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        const Pixel p = ReadOne(10, 50);
        // Near leaves room for rounding, as 0.5 in eight bits is 127.5.
        EXPECT_TRUE(Near(p, Pixel{255, 128, 64, 255})) << "draw " << draw;
    }
    // The first sampling draw made the write visible; the later ones found it covered.
    EXPECT_EQ(CountBarriers(GL_TEXTURE_FETCH_BARRIER_BIT), 1);
    EXPECT_EQ(s_Barriers.size(), 1u);
    // Once the latest texture-fetch barrier has a number at or above the write's, the write is
    // visible to sampling. This comparison is why the second and third draws need no barrier of
    // their own.
    EXPECT_GE(Device().GetState().lastBarrier[kBarrierTextureFetch], written);
    EXPECT_TRUE(NoGLError());
    Device().DestroyRenderSurface(image);
}

TEST_F(ComputeGLESTest, IssuingWithNothingPendingKeepsTheSequence)
{
    DeviceStateGLES& state = Device().GetState();
    // Writes and barriers are ordered by this number, so a call with no pending bits must neither
    // advance it nor reach GL.
    const uint64_t sequence = state.sequence;
    state.IssuePendingBarriers();
    EXPECT_EQ(state.sequence, sequence);
    EXPECT_TRUE(s_Barriers.empty());
}

TEST_F(ComputeGLESTest, BufferUpdateBarrierWaitsPastDrawsForTheRead)
{
    const uint32_t values[4] = {1, 2, 3, 4};
    const ComputeBufferID id = MakeComputeBuffer(4, 4, 0, values);
    DeviceStateGLES& state = Device().GetState();
    // The upload inside MakeComputeBuffer has only marked the bit as pending; no barrier call has
    // been made for it yet.
    EXPECT_NE(state.pendingBarriers & GL_BUFFER_UPDATE_BARRIER_BIT, 0u);

    ActivateBackBuffer();
    TestProgramGLES& program = MakeProgram(kPointRowProgram);
    Bind(program, ShaderPropertySheet(MemoryLabel::Shader));
    Device().DrawNullGeometry(kPrimitivePoints, 1, 1);
    EXPECT_EQ(CountBarriers(GL_BUFFER_UPDATE_BARRIER_BIT), 0); // outside the draw mask
    EXPECT_NE(state.pendingBarriers & GL_BUFFER_UPDATE_BARRIER_BIT, 0u);

    // Reading the buffer back is the use this bit protects, so here the pending bit turns into
    // exactly one GL call and is cleared.
    EXPECT_EQ(ReadBuffer<uint32_t>(id, 4), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(CountBarriers(GL_BUFFER_UPDATE_BARRIER_BIT), 1);
    EXPECT_EQ(state.pendingBarriers & GL_BUFFER_UPDATE_BARRIER_BIT, 0u);
}

TEST_F(ComputeGLESTest, AppendBufferCountDrivesAnIndirectDraw)
{
    ComputeProgram* kernel = MakeKernel(kAppendKernel);
    ASSERT_NE(kernel, nullptr);
    ComputeKernelResources resources;
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    Device().ResolveComputeProgramResources(kernel, resources, constantBuffers, uniforms, false);
    EXPECT_EQ(resources.threadGroupSize[0], 64);
    EXPECT_EQ(resources.threadGroupSize[1], 1);
    ASSERT_EQ(resources.buffers.size(), 1u);
    EXPECT_EQ(resources.buffers[0].binding, 0);
    // -1 means that no bind index has been assigned; the reflected binding, 0, is kept in its own
    // field.
    EXPECT_EQ(resources.buffers[0].bindIndex, -1);

    const ComputeBufferID points = MakeComputeBuffer(64, 4, kComputeBufferAppend);
    // The layout is vertex count, instance count, first vertex and a reserved zero. The vertex
    // count starts at 0, so the draw below shows points only if the counter was really copied in.
    const uint32_t arguments[4] = {0, 1, 0, 0};
    const ComputeBufferID args = MakeComputeBuffer(4, 4, kComputeBufferIndirectArgs, arguments);
    // The kernel uses the counter as its write index, so it has to start at 0 for the values to
    // land in elements 0 to 31. It is set before the bind, which carries it to the shared counter
    // buffer at the offset the kernel declares.
    Device().SetComputeBufferCounter(points, 0);
    BindWritable(points, 0, MakeCounterBinding(0, 0));
    Device().DispatchComputeProgram(kernel, 1, 1, 1);
    EXPECT_TRUE(NoGLError());
    // Of the 64 invocations the 32 even ones append, so the copy to byte 0 turns the arguments
    // into 32, 1, 0, 0.
    Device().CopyComputeBufferCount(points, args, 0);
    EXPECT_TRUE(NoGLError());
    EXPECT_EQ(ReadBuffer<uint32_t>(args, 4), (std::vector<uint32_t>{32, 1, 0, 0}));

    std::vector<uint32_t> appended = ReadBuffer<uint32_t>(points, 32);
    // Invocations take their slots in no fixed order, so the values are sorted before they are
    // compared with 0, 2, 4 up to 62.
    std::sort(appended.begin(), appended.end());
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(appended[i], i * 2);

    ActivateBackBuffer();
    ClearTo(0, 0, 0);
    TestProgramGLES& program = MakeProgram(kPointRowProgram);
    Bind(program, ShaderPropertySheet(MemoryLabel::Shader));
    Device().DrawNullGeometryIndirect(kPrimitivePoints, args, 0);
    // Vertex i lands on the centre of pixel i: vertex 0 gives x = 0.5 / 32 - 1, which is 0.5 in
    // window space on a 64-pixel target. The 32 vertices therefore light pixels 0 to 31 and leave
    // the other half of the row black.
    const std::vector<Pixel> row = Read(0, 32, 64, 1);
    const auto lit = std::count_if(row.begin(), row.end(), [](const Pixel& p) { return p[0] == 255; });
    EXPECT_EQ(lit, 32);
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, TwoAppendBuffersAtOneOffsetKeepTheirOwnCounts)
{
    // The kernel's counter sits at byte 8 of the counter binding.
    std::string text = kAppendKernel;
    // The first match is in the counter's layout line, the only place in the source that has this
    // text.
    text.replace(text.find("offset = 0"), 10, "offset = 8");
    ComputeProgram* kernel = MakeKernel(text.c_str());
    ASSERT_NE(kernel, nullptr);
    // The counter of a starts at 100 and ends at 196, and each count is also a write index, so 256
    // elements leave room for every append.
    const ComputeBufferID a = MakeComputeBuffer(256, 4, kComputeBufferAppend);
    const ComputeBufferID b = MakeComputeBuffer(256, 4, kComputeBufferCounter);
    const ComputeBufferID count = MakeComputeBuffer(2, 4);
    Device().SetComputeBufferCounter(a, 100);
    Device().SetComputeBufferCounter(b, 0);
    // Slots are 4 bytes wide, so byte 8 is slot 2, the index asked for below.
    const int64_t counter = MakeCounterBinding(0, 8);

    // a, a again (its counter stays in the slot, not copied over from its own storage), b, a, b.
    const ComputeBufferID order[5] = {a, a, b, a, b};
    // Each dispatch adds 32 to the counter of the bound buffer. a goes from 100 to 132 and 164, b
    // from 0 to 32, then a resumes at 164 and reaches 196, and b resumes at 32 and reaches 64. If
    // a's count were not saved when b takes the slot, or b's not loaded, one buffer would carry on
    // from the other's number.
    for (ComputeBufferID id : order)
    {
        BindWritable(id, 0, counter);
        EXPECT_EQ(Device().GetCounterSlot(2), Device().FindComputeBuffer(id));
        Device().DispatchComputeProgram(kernel, 1, 1, 1);
    }
    EXPECT_EQ(Device().GetCounterSlot(2), Device().FindComputeBuffer(b));
    // b was bound last and owns the slot, so a holds none, which -1 stands for. The two copies
    // below therefore take their counts from different places.
    EXPECT_EQ(Device().FindComputeBuffer(a)->sharedSlot, -1);

    Device().CopyComputeBufferCount(a, count, 0); // from a's own storage
    Device().CopyComputeBufferCount(b, count, 4); // from the shared slot
    EXPECT_EQ(ReadBuffer<uint32_t>(count, 2), (std::vector<uint32_t>{100 + 3 * 32, 2 * 32}));
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, ComputeUniformsCheckTheirElementCount)
{
    ComputeProgram* kernel = MakeKernel(kUniformKernel);
    ASSERT_NE(kernel, nullptr);
    ComputeKernelResources resources;
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    Device().ResolveComputeProgramResources(kernel, resources, constantBuffers, uniforms, false);
    ASSERT_EQ(uniforms.uniforms.size(), 1u);
    const ComputeUniformDesc desc = uniforms.uniforms[0];
    // Four array elements of four rows and one column make the 16 floats that SetComputeUniform
    // expects.
    EXPECT_EQ(desc.arraySize, 4);
    EXPECT_EQ(desc.rows, 4);
    EXPECT_EQ(desc.columns, 1);
    ASSERT_EQ(resources.buffers.size(), 1u);
    EXPECT_EQ(resources.buffers[0].binding, 1);

    const ComputeBufferID result = MakeComputeBuffer(16, 4);
    // Twenty floats are four more than the uniform holds: the first 16 are set, the rest are
    // dropped with a message.
    std::vector<float> values(20);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    {
        LogCapture log;
        Device().SetComputeUniform(kernel, desc, values.size() * 4, values.data());
        EXPECT_LT(0u, log.CountContaining("ComputeShader: Trying to set uniform with 20 elements whereas only 16 were expected. The "
                                 "excess data is being discarded."));
    }
    {
        LogCapture log;
        // Too few values are refused as a whole. The -1 entries would show up in the result if
        // even a part of them had been written.
        const float fewer[3] = {-1, -1, -1};
        Device().SetComputeUniform(kernel, desc, sizeof(fewer), fewer);
        EXPECT_LT(0u, log.CountContaining("ComputeShader: Trying to set uniform with 3 elements whereas 16 were expected. Could not set "
                                 "uniform."));
    }
    // Index 1 has to match the binding of the result block in kUniformKernel.
    BindWritable(result, 1);
    Device().DispatchComputeProgram(kernel, 1, 1, 1);
    const std::vector<float> read = ReadBuffer<float>(result, 16);
    EXPECT_EQ(read, std::vector<float>(values.begin(), values.begin() + 16)); // the short call changed nothing
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, RandomWriteTargetsStayInsideTheirEightSlots)
{
    const ComputeBufferID id = MakeComputeBuffer(4, 4);
    LogCapture log;
    // The valid indices are 0 to 7, so 8 and -1 are the nearest values outside on either side.
    Device().SetRandomWriteTargetTexture(8, 5);
    Device().SetRandomWriteTargetBuffer(-1, id);
    EXPECT_LT(0u, log.CountContaining("Random write target index out of bounds"));
    EXPECT_FALSE(Device().HasRandomWriteTargets());
    // The 5 is only an id to be stored; no draw follows, so no texture has to exist behind it.
    Device().SetRandomWriteTargetTexture(3, 5);
    Device().SetRandomWriteTargetBuffer(3, id); // the buffer replaces the texture at that index
    EXPECT_TRUE(Device().HasRandomWriteTargets());
    EXPECT_EQ(Device().GetState().randomWriteTextures[3], 0u);
    EXPECT_EQ(Device().GetState().randomWriteBuffers[3], id);
    Device().ClearRandomWriteTargets();
    EXPECT_FALSE(Device().HasRandomWriteTargets());
    EXPECT_EQ(Device().GetState().randomWriteBuffers[3], 0u);
}

// Sizes and offsets from callers are checked before anything is mapped, copied or indexed.
TEST_F(ComputeGLESTest, OutOfRangeSizesAndOffsetsAreRefused)
{
    const uint32_t values[4] = {1, 2, 3, 4};
    const ComputeBufferID small = MakeComputeBuffer(4, 4, 0, values);
    const ComputeBufferID append = MakeComputeBuffer(4, 4, kComputeBufferAppend);

    {   // reading more than the buffer holds
        LogCapture log;
        // The request is for 32 bytes from a 16-byte buffer. The fill pattern shows that a refused
        // read leaves the destination untouched, without even a partial copy.
        std::vector<uint32_t> destination(8, 0xAAAAAAAAu);
        Device().GetComputeBufferData(small, destination.data(), destination.size() * 4);
        EXPECT_LT(0u, log.CountContaining("ComputeBuffer.GetData"));
        EXPECT_EQ(destination, std::vector<uint32_t>(8, 0xAAAAAAAAu));
    }
    {   // counter offsets past the 1024-byte shared buffer or off the 4-byte grid
        for (const uint32_t offset : {1024u, 4096u, 6u})
        {
            LogCapture log;
            BindWritable(append, 0, MakeCounterBinding(0, offset));
            EXPECT_LT(0u, log.CountContaining("outside the shared counter buffer")) << offset;
            // A refused offset must not leave the buffer believing that it owns a shared slot.
            EXPECT_EQ(Device().FindComputeBuffer(append)->sharedSlot, -1);
        }
    }
    {   // a count copy that would not leave 4 bytes in the destination
        // The append buffer gets a valid counter first, so the destination offset is the only
        // reason left to refuse the copy.
        BindWritable(append, 0, MakeCounterBinding(0, 0));
        // The destination has 16 bytes, so 12 is the last offset that fits a 4-byte count. Offset
        // 13 leaves 3 bytes and 16 leaves none; 0xFFFFFFFF plus 4 wraps to 3 in 32 bits and would
        // pass a check that adds before comparing.
        for (const uint32_t offset : {13u, 16u, 0xFFFFFFFFu})
        {
            LogCapture log;
            Device().CopyComputeBufferCount(append, small, offset);
            EXPECT_LT(0u, log.CountContaining("ComputeBuffer.CopyCount")) << offset;
        }
        EXPECT_EQ(ReadBuffer<uint32_t>(small, 4), (std::vector<uint32_t>{1, 2, 3, 4}));
    }
    {   // sizes whose product overflows or exceeds what a GL buffer holds
        // The first two products are 2^34 and 2^32, and both become 0 when cut to 32 bits, so a
        // check made after a 32-bit multiplication would miss them. The other two have a negative
        // count and a zero stride.
        const struct
        {
            int count, stride;
        } sizes[] = {{0x40000000, 16}, {65536, 65536}, {-1, 4}, {4, 0}};
        for (const auto& size : sizes)
        {
            LogCapture log;
            const ComputeBufferID id = Device().CreateComputeBufferID();
            Device().CreateComputeBuffer(id, size.count, size.stride, 0);
            EXPECT_EQ(Device().FindComputeBuffer(id), nullptr) << size.count << " x " << size.stride;
            EXPECT_LT(0u, log.CountContaining("is not a buffer size the device can make"));
        }
    }
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, FailedKernelsReportAndAnswerNull)
{
    {
        LogCapture log;
        // The kernel calls a function that is declared nowhere, so this one already fails at
        // compilation.
        EXPECT_EQ(MakeKernel("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undefined(); }\n"), nullptr);
    }
    {   // compiles, but declares no work-group size: the link fails
        LogCapture log;
        EXPECT_EQ(MakeKernel("#version 310 es\nvoid main() {}\n"), nullptr);
        EXPECT_LT(0u, log.CountContaining("ERROR: Unable to link compute shader!"));
    }
}

TEST_F(ComputeGLESTest, IndirectDispatchReadsItsGroupCountsFromABuffer)
{
    constexpr const char* kGroupKernel = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer groups { uint marks[]; };
void main() { marks[gl_WorkGroupID.x] = 7u; }
)";
    ComputeProgram* kernel = MakeKernel(kGroupKernel);
    ASSERT_NE(kernel, nullptr);
    // Three groups along x mark elements 0 to 2. The marks buffer has five elements and starts as
    // zeros, so a group too many would show in the last two.
    const uint32_t groups[3] = {3, 1, 1};
    const ComputeBufferID args = MakeComputeBuffer(3, 4, kComputeBufferIndirectArgs, groups);
    const uint32_t zero[5] = {};
    const ComputeBufferID marks = MakeComputeBuffer(5, 4, 0, zero);
    BindWritable(marks, 0);
    Device().DispatchComputeProgramIndirect(kernel, args, 0);
    EXPECT_EQ(ReadBuffer<uint32_t>(marks, 5), (std::vector<uint32_t>{7, 7, 7, 0, 0}));
    Device().DispatchComputeProgramIndirect(kernel, 9999, 0); // unregistered: nothing
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, ConstantBuffersAreUploadedWhenDirtyAndBoundAtTheirIndex)
{
    constexpr const char* kBlockKernel = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140) uniform Params { vec4 scale; };
layout(std430, binding = 0) buffer result { vec4 values[]; };
void main() { values[0] = scale * 2.0; }
)";
    ComputeProgram* kernel = MakeKernel(kBlockKernel);
    ASSERT_NE(kernel, nullptr);
    ComputeKernelResources resources;
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    Device().ResolveComputeProgramResources(kernel, resources, constantBuffers, uniforms, false);
    ASSERT_EQ(resources.constantBuffers.size(), 1u);
    EXPECT_EQ(resources.constantBuffers[0].bindIndex, -1);
    ASSERT_EQ(constantBuffers.buffers.size(), 1u);
    // The block holds one vec4, which takes 16 bytes under std140.
    EXPECT_EQ(constantBuffers.buffers[0].size, 16);
    Device().ResolveComputeProgramResources(kernel, resources, constantBuffers, uniforms, false);
    EXPECT_EQ(constantBuffers.buffers.size(), 1u); // known by name: not added twice

    const int sizes[1] = {16};
    ComputeBufferID ids[1] = {};
    Device().CreateComputeConstantBuffers(1, sizes, ids);
    ASSERT_NE(ids[0], 0u);
    const ComputeBufferID result = MakeComputeBuffer(1, 16);
    BindWritable(result, 0);
    const float data[8] = {9, 9, 9, 9, 1, 2, 3, 4}; // the buffer's bytes start at offset 16
    const int32_t bindIndices[1] = {0};
    // The buffer takes bytes 16 to 31 of data, the floats 1 to 4, which the kernel doubles to 2,
    // 4, 6 and 8. If the offset were ignored, the result would be 18 in every component.
    const uint32_t bufferSizes[1] = {16}, offsets[1] = {16};
    Device().UpdateComputeConstantBuffers(1, ids, 1u, bindIndices, bufferSizes, offsets, reinterpret_cast<const uint8_t*>(data));
    Device().DispatchComputeProgram(kernel, 1, 1, 1);
    EXPECT_EQ(ReadBuffer<float>(result, 4), (std::vector<float>{2, 4, 6, 8}));
    Device().DestroyComputeConstantBuffers(1, ids);
    // Destroying also resets the caller's id to 0, so the array no longer names a buffer.
    EXPECT_EQ(ids[0], 0u);
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, PreservedResourcesTakeNewUnitsAndLoseWhatIsGone)
{
    ComputeProgram* kernel = MakeKernel(kImageKernel);
    ASSERT_NE(kernel, nullptr);
    FastPropertyName target, gone;
    // Entries are matched by name index. "target" is the image in kImageKernel, while "gone" does
    // not occur in that source.
    target.Init("target");
    gone.Init("gone");
    ComputeKernelResources resources;
    // Each entry starts with the name and the caller's bind index and carries units from an
    // earlier program. The unit 5 of target has to become 0, the binding in the kernel. gone
    // stands first, so dropping it must also move target to the front.
    resources.randomWrites = {{gone.index, 3, 6, 6, 4}, {target.index, 2, 5, 5, 4}};
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    Device().ResolveComputeProgramResources(kernel, resources, constantBuffers, uniforms, true);
    ASSERT_EQ(resources.randomWrites.size(), 1u);
    EXPECT_EQ(resources.randomWrites[0].nameID, target.index);
    EXPECT_EQ(resources.randomWrites[0].bindIndex, 2); // the caller's assignment stays
    EXPECT_EQ(resources.randomWrites[0].unit, 0);
    EXPECT_EQ(resources.randomWrites[0].samplerUnit, 0);
    EXPECT_EQ(resources.threadGroupSize[0], 8);
    EXPECT_EQ(resources.threadGroupSize[1], 8);
}

TEST_F(ComputeGLESTest, IndexedIndirectDrawTakesItsIndexCountFromTheArgumentBuffer)
{
    // The argument buffer asks for three indices, so the fourth, 20, must not be drawn.
    const uint16_t indices[4] = {0, 5, 9, 20};
    GfxBuffer* indexBuffer = MakeBuffer(true, indices, sizeof(indices));
    const uint32_t arguments[5] = {3, 1, 0, 0, 0}; // count, instances, first index, base vertex, base instance
    const ComputeBufferID args = MakeComputeBuffer(5, 4, kComputeBufferIndirectArgs, arguments);
    ActivateBackBuffer();
    ClearTo(0, 0, 0);
    TestProgramGLES& program = MakeProgram(kPointRowProgram);
    Bind(program, ShaderPropertySheet(MemoryLabel::Shader));
    Device().DrawIndexedNullGeometryIndirect(kPrimitivePoints, indexBuffer, args, 0);
    const std::vector<Pixel> row = Read(0, 32, 64, 1);
    // In an indexed draw gl_VertexID is the index value, so the lit pixels are 0, 5 and 9. The
    // loop runs to 23 to cover pixel 20, which would light up if all four indices were used.
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(row[static_cast<size_t>(x)][0], x == 0 || x == 5 || x == 9 ? 255 : 0) << x;
    Device().DrawIndexedNullGeometryIndirect(kPrimitivePoints, indexBuffer, 9999, 0); // unregistered: nothing
    EXPECT_TRUE(NoGLError());
}

TEST_F(ComputeGLESTest, DrawsWriteTheirRandomWriteTargets)
{
    // Each fragment of five points on pixel row 32 appends its column through the block's counter
    // (target 0) and marks its pixel in an image (target 1).
    constexpr const char* kWritingProgram = R"(#version 310 es
#ifdef VERTEX
void main() {
    gl_PointSize = 1.0;
    gl_Position = vec4((float(gl_VertexID) + 0.5) / 32.0 - 1.0, 32.5 / 32.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(std430, binding = 0) buffer hits { uint columns[]; };
layout(binding = 0, offset = 4) uniform atomic_uint hits_counter;
layout(rgba8, binding = 1) writeonly uniform highp image2D marks;
out highp vec4 color;
void main() {
    uint slot = atomicCounterIncrement(hits_counter);
    columns[slot] = uint(gl_FragCoord.x);
    imageStore(marks, ivec2(gl_FragCoord.xy), vec4(1.0, 0.0, 0.0, 1.0));
    color = vec4(1.0);
}
#endif
)";
    RenderSurfaceHandle image = MakeColorTarget(64, 64);
    const ComputeBufferID hits = MakeComputeBuffer(16, 4, kComputeBufferAppend);
    const ComputeBufferID count = MakeComputeBuffer(1, 4);
    // A start of 10 tells a counter carried over from the buffer's own storage apart from one that
    // begins at 0: the five fragments write elements 10 to 14 and leave the count at 15.
    Device().SetComputeBufferCounter(hits, 10);
    // Target indices equal the shader's bindings: the storage block is 0 and the image is 1. They
    // have to be set before the draw.
    Device().SetRandomWriteTargetBuffer(0, hits);
    Device().SetRandomWriteTargetTexture(1, image->textureID);

    ActivateBackBuffer();
    TestProgramGLES& writer = MakeProgram(kWritingProgram);
    ASSERT_NE(writer.program, nullptr);
    ASSERT_EQ(writer.layout()->m_BufferParams.size(), 1u);
    Bind(writer, ShaderPropertySheet(MemoryLabel::Shader));
    Device().DrawNullGeometry(kPrimitivePoints, 5, 1);
    // Without this the targets would stay attached for the sampling draw further down, which reads
    // the same image.
    Device().ClearRandomWriteTargets();
    EXPECT_TRUE(NoGLError());

    // The counter went from the buffer's own storage to offset 4 of the shared buffer and counted there.
    EXPECT_EQ(Device().GetCounterSlot(1), Device().FindComputeBuffer(hits));
    Device().CopyComputeBufferCount(hits, count, 0);
    EXPECT_EQ(ReadBuffer<uint32_t>(count, 1), (std::vector<uint32_t>{15}));
    std::vector<uint32_t> columns = ReadBuffer<uint32_t>(hits, 16);
    // Fragments append in no fixed order, so their five elements are sorted. The range leaves out
    // elements 0 to 9 and 15, which nothing has written and whose contents are undefined.
    std::sort(columns.begin() + 10, columns.begin() + 15);
    EXPECT_EQ(std::vector<uint32_t>(columns.begin() + 10, columns.begin() + 15), (std::vector<uint32_t>{0, 1, 2, 3, 4}));

    // A later draw sampling the image sees the marks after one texture-fetch barrier.
    s_Barriers.clear();
    ClearTo(0, 0, 0);
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
    TestProgramGLES& sampler = MakeProgram(kSampleProgram);
    const TextureBinding binding{0, -1, image->textureID};
    Bind(sampler, ShaderPropertySheet(MemoryLabel::Shader));
    Device().SetTextures(0, 1, &binding);
    Device().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(CountBarriers(GL_TEXTURE_FETCH_BARRIER_BIT), 1);
    for (int x = 0; x < 5; ++x)
        EXPECT_TRUE(Near(ReadOne(x, 32), Pixel{255, 0, 0, 255})) << x;
    EXPECT_TRUE(NoGLError());
    Device().DestroyRenderSurface(image);
}
