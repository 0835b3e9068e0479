/*
 * Checks that geometry written by jobs or gathered by the batcher reaches the device's buffers and
 * draws correctly. The two job tests follow one order: allocate a fence, put it into the
 * instruction or set header, schedule, and use the results only after EndGeometryJob. The batcher
 * test needs no jobs; it appends transformed meshes between a begin and an end. The fixture
 * supplies the job system, a vertex-colour program and a matching vertex declaration, and the
 * tests judge by pixels read back, bytes in the chunk and the frame counters.
 */
#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

namespace
{
// One source holds both stages, selected by the VERTEX and FRAGMENT defines. GLSL wants #version
// before anything else, so the raw string starts with it and has no leading line break. Colours
// pass through unchanged, which lets the tests compare pixels exactly.
constexpr const char* kVertexColorProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 color;
uniform mat4 glstate_matrix_mvp;
void main() { color = in_COLOR0; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
#endif
)";

// Sixteen bytes, with the colour at byte 12. ColoredDeclaration and the batcher test's channel
// table repeat these offsets by hand and must change together with this struct.
struct ColoredVertex
{
    float x, y, z;
    uint8_t rgba[4];
};

// The job of the mapped-buffer test: two quads (left half red, right half green) as triangles.
void WriteTwoQuads(void* data)
{
    GeometryJobOutput& output = *static_cast<GeometryJobOutput*>(data);
    // Eight vertices of 16 bytes need 128 bytes; with less room, or without either pointer, the
    // job writes nothing.
    if (output.vertexData == nullptr || output.indexData == nullptr || output.vertexByteSize < 8 * sizeof(ColoredVertex))
        return;
    ColoredVertex* v = static_cast<ColoredVertex*>(output.vertexData);
    uint16_t* i = static_cast<uint16_t*>(output.indexData);
    for (int q = 0; q < 2; ++q)
    {
        const float x0 = q == 0 ? -1.0f : 0.0f;
        const uint8_t r = q == 0 ? 255 : 0, g = q == 0 ? 0 : 255;
        const float corners[4][2] = {{x0, -1}, {x0, 1}, {x0 + 1, 1}, {x0 + 1, -1}};
        for (int c = 0; c < 4; ++c)
            v[4 * q + c] = ColoredVertex{corners[c][0], corners[c][1], 0, {r, g, 0, 255}};
        // Indices count from the start of the buffer, so quad 1 has b = 4 and the triangles 4, 5,
        // 6 and 4, 6, 7.
        const uint16_t b = uint16_t(4 * q);
        const uint16_t tris[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(i + 6 * q, tris, sizeof(tris));
    }
}

// Atomic because the finish callback may run on a worker thread.
std::atomic<int> s_FinishedSets{0};
void FillJobMemory(void* job)
{
    // Fills exactly stride times count bytes, so the last byte of a job's range shows whether it
    // ran with its own size: 12 * 3 for the first job, 16 * 2 for the second.
    DynamicVBOGeometryJob& j = *static_cast<DynamicVBOGeometryJob*>(job);
    if (j.vertexData != nullptr)
        std::memset(j.vertexData, 0x5A, size_t(j.vertexStride) * j.vertexCount);
}
void CountFinish(void*)
{
    s_FinishedSets++;
}
} // namespace

class GeometryJobsGLES : public ProgramGLESTest
{
protected:
    void SetUp() override
    {
        ProgramGLESTest::SetUp();
        // A job system that already exists is used as it is. The flag records ownership, so
        // TearDown destroys only one made here, and only after the base fixture has finished its
        // own teardown.
        if (!JobSystemExists())
        {
            CreateJobSystem(2);
            m_MadeJobSystem = true;
        }
    }
    void TearDown() override
    {
        ProgramGLESTest::TearDown();
        if (m_MadeJobSystem)
            DestroyJobSystem();
    }

    ChannelAssigns BindVertexColors()
    {
        TestProgramGLES& p = MakeProgram(kVertexColorProgram);
        // gtest's ASSERT macros need a function that returns void, so a failure here is reported
        // and the function goes on.
        EXPECT_TRUE(p.program != nullptr && p.program->IsSupported());
        Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
        ChannelAssigns channels;
        channels.channelMask = p.channels();
        return channels;
    }

    VertexDeclaration* ColoredDeclaration()
    {
        VertexChannelLayout layout;
        // Cleared first so that no leftover bytes describe further channels. Only channel 0, three
        // components at offset 0, and channel 2, four at offset 12, are then filled in.
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        layout.channels[2] = ChannelInfo{0, 12, 2, 4};
        return Device().GetVertexDeclaration(layout);
    }

    bool m_MadeJobSystem = false;
};

// A worker writes two quads into mapped dynamic buffers; ending the job commits the writes, and the
// buffers draw what it wrote.
TEST_F(GeometryJobsGLES, JobWritesIntoMappedBuffersThatDrawOnceEnded)
{
    const ChannelAssigns channels = BindVertexColors();
    // With zeroed buffers every vertex sits at the origin and every index is 0, so nothing but the
    // job's writes can put a quad on screen. The index buffer takes the first 24 bytes, room for
    // twelve 16-bit indices.
    const std::vector<uint8_t> zeros(8 * sizeof(ColoredVertex), 0);
    GfxBuffer* vertices = MakeBuffer(false, zeros.data(), zeros.size(), 1);
    GfxBuffer* indices = MakeBuffer(true, zeros.data(), 24, 1);

    // The job receives a pointer to this record, so it has to stay alive until the fence has been
    // ended.
    GeometryJobOutput output{};
    const uint32_t fence = Device().GetGeometryJobFences().Allocate();
    const GeometryJobInstruction instruction{fence, &output, vertices, 0, uint32_t(zeros.size()), indices, 0, 24};
    Device().ScheduleGeometryJobs(WriteTwoQuads, &instruction, 1);
    // Scheduling itself fills in the pointers, so they can be checked before the job has finished.
    ASSERT_NE(output.vertexData, nullptr);
    ASSERT_NE(output.indexData, nullptr);
    // Has to come before the draw, since GL rejects draws from buffers that are still mapped this
    // way. It also retires the fence, which is no longer valid afterwards.
    Device().EndGeometryJob(fence);
    EXPECT_FALSE(Device().GetGeometryJobFences().IsValid(fence));

    // Neither quad is blue, so a missing quad cannot pass for a drawn one.
    ClearTo(0, 0, 1);
    const VertexStreamSource stream{vertices, sizeof(ColoredVertex)};
    const DrawBuffersRange range = Range(12, 8);
    Device().DrawBuffers(indices, &stream, 1, &range, 1, ColoredDeclaration(), channels);
    EXPECT_TRUE(NoGLError());
    EXPECT_EQ(ReadOne(10, 30), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadOne(50, 30), (Pixel{0, 255, 0, 255}));
}

// Jobs of strides 12 and 16 share one chunk of the common stride 48: the first job's three vertices
// take bytes 0-35, the second's two 48-79, so two vertices of 48 bytes are reserved.
TEST_F(GeometryJobsGLES, DynamicJobSetsShareOneChunkOfTheCommonStride)
{
    // Only the jobs pointer is passed to the scheduling call, while the fence sits in the header,
    // so the header must lie directly in front of the jobs.
    struct Set
    {
        DynamicVBOGeometryJobsHeader header;
        DynamicVBOGeometryJob jobs[2];
    } set{};
    set.header.fence = Device().GetGeometryJobFences().Allocate();
    set.jobs[0] = DynamicVBOGeometryJob{nullptr, nullptr, 3, 6, 12, 0};
    set.jobs[1] = DynamicVBOGeometryJob{nullptr, nullptr, 2, 3, 16, 0};
    s_FinishedSets = 0;
    DynamicVBOChunkHandle chunk;
    Device().ScheduleDynamicVBOGeometryJobs(FillJobMemory, CountFinish, set.jobs, 2, kPrimitiveTriangles, &chunk);
    ASSERT_NE(chunk.vertexData, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(set.jobs[0].vertexData) - static_cast<uint8_t*>(chunk.vertexData), 0);
    // The first job ends at byte 36, which is no multiple of 16. Starting at 48 makes the second
    // job begin at a whole vertex in its own stride, 48 / 16 = 3.
    EXPECT_EQ(static_cast<uint8_t*>(set.jobs[1].vertexData) - static_cast<uint8_t*>(chunk.vertexData), 48);
    // Indices need no such padding: the second job's follow right after the first job's six.
    EXPECT_EQ(static_cast<uint16_t*>(set.jobs[1].indexData) - static_cast<uint16_t*>(chunk.indexData), 6);
    Device().EndGeometryJob(set.header.fence);
    // The finish callback runs once for the set, not once per job, and has run by the time
    // EndGeometryJob returns.
    EXPECT_EQ(s_FinishedSets.load(), 1);
    const uint8_t* bytes = static_cast<const uint8_t*>(chunk.vertexData);
    EXPECT_EQ(bytes[35], 0x5A);
    EXPECT_EQ(bytes[79], 0x5A);
    EXPECT_TRUE(Device().GetDynamicVBO().IsChunkHandleValid(chunk));
    EXPECT_TRUE(NoGLError());
}

// The device's own batcher: meshes appended after Begin draw as one chunk with the identity matrix
// and count as one dynamic batch; a mesh that would pass the begun maximum is left out.
TEST_F(GeometryJobsGLES, DeviceBatcherDrawsAppendedMeshesAsOneBatch)
{
    const ChannelAssigns channels = BindVertexColors();
    const ColoredVertex square[4] = {
        {-1, -1, 0, {255, 255, 0, 255}}, {-1, 1, 0, {255, 255, 0, 255}}, {1, 1, 0, {255, 255, 0, 255}}, {1, -1, 0, {255, 255, 0, 255}}};
    ChannelInfo channelsOf[kVertexChannelCount] = {};
    channelsOf[0] = ChannelInfo{0, 0, 0, 3};
    channelsOf[2] = ChannelInfo{0, 12, 2, 4};
    const DynamicBatchVertexSource source{reinterpret_cast<const uint8_t*>(square), sizeof(square), channelsOf,
                                          {0, 0, 0, 0}, {sizeof(ColoredVertex), 0, 0, 0}, 4, channelsOf};
    const uint16_t quad[4] = {0, 1, 2, 3};

    ClearTo(0, 0, 0);
    // Starts the counters from zero so that the totals below belong to this batch alone.
    Device().GetFrameStats().GetCounters() = GfxDeviceStats::Counters{};
    // Mask 0x5 has bits 0 and 2 set, the position and colour channels. The maxima of 12 vertices
    // and 12 indices hold exactly three squares.
    Device().BeginDynamicBatching(channels, 0x5, sizeof(ColoredVertex), ColoredDeclaration(), 12, 12, kPrimitiveQuads);
    Matrix4x4f left, right, bottom;
    for (Matrix4x4f* m : {&left, &right, &bottom})
    {
        m->SetIdentity();
        m->Get(0, 0) = m->Get(1, 1) = 0.25f;
        m->Get(1, 3) = 0.5f;
    }
    left.Get(0, 3) = -0.5f;
    right.Get(0, 3) = 0.5f;
    bottom.Get(1, 3) = -0.5f;
    const uint16_t outside[4] = {0, 1, 2, 4};
    Device().AddDynamicBatchMesh(left, source, 0, 4, quad, 4, 0);
    Device().AddDynamicBatchMesh(right, source, 0, 4, quad, 4, 0);
    // A refused mesh must not use up room either: the two squares before it take 8 vertices, and
    // the valid one after it needs the last 4.
    Device().AddDynamicBatchMesh(bottom, source, 0, 4, outside, 4, 0); // an index past the mesh: refused
    Device().AddDynamicBatchMesh(bottom, source, 0, 4, quad, 4, 0);
    Device().AddDynamicBatchMesh(left, source, 0, 4, quad, 4, 0); // a 13th to 16th vertex: refused
    Device().EndDynamicBatching(kNoScaleTransform);
    EXPECT_TRUE(NoGLError());

    const GfxDeviceStats::Counters& counters = Device().GetFrameStats().GetCounters();
    // Three squares of four vertices give 12 vertices and, at two triangles each, 6 triangles.
    EXPECT_EQ(counters.dynamicBatches, 1u);
    EXPECT_EQ(counters.dynamicBatchedMeshes, 3u);
    EXPECT_EQ(counters.dynamicBatchedVertices, 12u);
    EXPECT_EQ(counters.dynamicBatchedTriangles, 6u);
    EXPECT_EQ(counters.drawCalls, 1u);
    // The samples fit a target of 64 pixels: a centre at -0.5 falls on pixel 16 and one at 0.5 on
    // pixel 48. The points (32, 48), between the upper squares, and (16, 16), beside the lower
    // one, must keep the black clear colour.
    EXPECT_EQ(ReadOne(16, 48), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(ReadOne(48, 48), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(ReadOne(32, 16), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(ReadOne(32, 48), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(ReadOne(16, 16), (Pixel{0, 0, 0, 255}));

    // Ending without a begin draws nothing.
    Device().EndDynamicBatching(kNoScaleTransform);
    // The counters are held by reference, so this reads the value after the second end.
    EXPECT_EQ(counters.dynamicBatches, 1u);
}
