/*
 * Checks geometry jobs, which write vertices and indices into mapped buffers, and the helpers that
 * merge small meshes into one batch. The job tests map into CPU vectors through a device that
 * records each finished write, so they can compare what was mapped, written and committed. A job's
 * fence is allocated first, the instruction is scheduled with it, and ending the fence commits the
 * mappings. The batching tests need no device: they run small strips, quads and vertex records
 * through the helpers and compare exact indices and bytes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// A device whose buffers map into CPU memory (a buffer named in failing refuses), recording the
// writes it ends.
class MappingDevice : public RecordingGfxDevice
{
public:
    // Grows or shrinks the buffer's vector to end exactly at offset + size and returns a pointer
    // into it. Mapping the same buffer again may move the memory and invalidate the earlier
    // pointer, so a test should have just one write per buffer open.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        // Counted before the refusal, so a failed mapping counts too.
        begun++;
        if (buffer == failing)
            return nullptr;
        std::vector<uint8_t>& memory = memoryOf[buffer];
        // New bytes are zero, which lets a test see that nothing was written in front of the
        // offset.
        memory.resize(offset + size);
        return memory.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override { ended.push_back({buffer, bytesWritten}); }

    GfxBuffer* failing = nullptr;
    int begun = 0;
    std::map<GfxBuffer*, std::vector<uint8_t>> memoryOf;
    std::vector<std::pair<GfxBuffer*, size_t>> ended;
};

// Fills whatever was mapped, with a different byte for vertices and indices. A mapping that failed
// or was not asked for arrives as a null pointer and has to be skipped.
void WriteMarker(void* data)
{
    GeometryJobOutput& output = *static_cast<GeometryJobOutput*>(data);
    if (output.vertexData != nullptr)
        std::memset(output.vertexData, 0xAB, output.vertexByteSize);
    if (output.indexData != nullptr)
        std::memset(output.indexData, 0xCD, output.indexByteSize);
}

// Scheduling needs a running job system, so each test gets its own and tears it down afterwards.
class GeometryJobs : public testing::Test
{
protected:
    void SetUp() override { CreateJobSystem(2); }
    void TearDown() override { DestroyJobSystem(); }
};
} // namespace

TEST_F(GeometryJobs, MappedWritesAreCommittedWithTheSizesOfTheMappingsThatSucceeded)
{
    MappingDevice device;
    GfxBuffer* vertices = device.CreateVertexBuffer();
    GfxBuffer* indices = device.CreateIndexBuffer();
    // The index mapping will fail while the vertex mapping of the same instruction succeeds, so
    // the two must be tracked separately.
    device.failing = indices;

    GeometryJobOutput outputs[2] = {};
    const uint32_t fences[2] = {device.GetGeometryJobFences().Allocate(), device.GetGeometryJobFences().Allocate()};
    // Each entry holds the fence, the output, then buffer, offset and size for vertices and again
    // for indices. In the second, 0xFFFFFFF0 + 0x20 is 0x100000010, which would wrap to 0x10 in 32
    // bits.
    const GeometryJobInstruction instructions[2] = {
        {fences[0], &outputs[0], vertices, 16, 32, indices, 0, 12},
        // A range past 32 bits is never mapped: nothing written, nothing ended.
        {fences[1], &outputs[1], vertices, 0xFFFFFFF0u, 0x20, nullptr, 0, 0},
    };
    device.ScheduleGeometryJobs(WriteMarker, instructions, 2);
    // The outputs can be read before the job has ended, because WriteMarker reads these fields and
    // writes only through the pointers.
    EXPECT_NE(outputs[0].vertexData, nullptr);
    EXPECT_EQ(outputs[0].vertexByteSize, 32u);
    EXPECT_EQ(outputs[0].indexData, nullptr) << "the index mapping failed";
    EXPECT_EQ(outputs[0].indexByteSize, 0u);
    EXPECT_EQ(outputs[1].vertexData, nullptr);
    // The two attempts are the vertex and the index mapping of the first instruction.
    EXPECT_EQ(device.begun, 2) << "the over-long range is refused before mapping";

    device.EndGeometryJob(fences[0]);
    // Just the vertex write is committed; the index mapping that failed must not be ended.
    ASSERT_EQ(device.ended.size(), 1u);
    EXPECT_EQ(device.ended[0], std::make_pair(vertices, size_t(32)));
    const std::vector<uint8_t>& memory = device.memoryOf[vertices];
    // The range starts at 16 and is 32 bytes long, so byte 15 is untouched and byte 47 is the last
    // one written.
    EXPECT_EQ(memory[15], 0);
    EXPECT_EQ(memory[16], 0xAB);
    EXPECT_EQ(memory[47], 0xAB);

    device.EndGeometryJob(fences[0]); // released already: nothing
    // This fence is live but has no mapping behind it, so it is released without a commit.
    device.EndGeometryJob(fences[1]);
    EXPECT_EQ(device.ended.size(), 1u);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
}

TEST_F(GeometryJobs, RecordsFollowTheJobIndexAndEndAllReleasesEveryFence)
{
    MappingDevice device;
    GfxBuffer* vertices = device.CreateVertexBuffer();
    VersionedHandlePool& pool = device.GetGeometryJobFences();
    std::vector<uint32_t> fences;
    // Five fences are taken but only the last gets a job, so the record count must follow the slot
    // index in the handle and not the number of scheduled jobs.
    for (int i = 0; i < 5; ++i)
        fences.push_back(pool.Allocate());
    GeometryJobOutput output{};
    const GeometryJobInstruction last{fences[4], &output, vertices, 0, 8, nullptr, 0, 0};
    device.ScheduleGeometryJobs(WriteMarker, &last, 1);
    EXPECT_EQ(device.GetGeometryJobRecordCount(), size_t((fences[4] & VersionedHandlePool::kIndexMask) + 1));

    device.EndAllGeometryJobs();
    // One commit for the one mapping, although all five fences are released.
    EXPECT_EQ(device.ended.size(), 1u);
    for (uint32_t fence : fences)
        EXPECT_FALSE(pool.IsValid(fence));
    // A reused slot's new handle ends its own job; the old handle stays dead.
    const uint32_t again = pool.Allocate();
    device.EndGeometryJob(fences[0]);
    EXPECT_TRUE(pool.IsValid(again));
    device.EndGeometryJob(again);
    EXPECT_FALSE(pool.IsValid(again));
    device.DeleteBuffer(vertices);
}

TEST(BatchGeometry, StripsAreJoinedAndKeepTheirWinding)
{
    const uint16_t strip[] = {0, 1, 2, 3};
    uint16_t out[16] = {};
    // The return value counts every index written, joining ones included: 4 for the first strip
    // and 6 for the second. The second strip is joined by repeating 3, the last index before it,
    // and 4, its own first index. Its real start then falls on position 6, an even one, which
    // keeps the winding.
    uint32_t n = AppendBatchIndices(out, strip, 4, 0, 0, true);
    n += AppendBatchIndices(out + n, strip, 4, 0, 4, true);
    EXPECT_EQ(std::vector<uint16_t>(out, out + n), (std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}));

    // An odd strip repeats its last index; a strip of a mesh starting at vertex 10 is rebased.
    const uint16_t odd[] = {10, 11, 12};
    // The strip becomes 0, 1, 2, 2 and the next one, rebased by -10 + 3, follows the joining pair
    // 2, 3. Without the repeated 2 it would start at position 5, and the odd position would turn
    // its triangles round.
    n = AppendBatchIndices(out, odd, 3, 10, 0, true);
    n += AppendBatchIndices(out + n, odd, 3, 10, 3, true);
    EXPECT_EQ(std::vector<uint16_t>(out, out + n), (std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 5}));
    // Two joining indices, three of its own and one repeated.
    EXPECT_EQ(BatchStripIndexCount(3, 3, true), 6u);

    // A writer in memory of its own joins through the index it is given.
    n = AppendBatchIndices(out, strip, 4, 0, 4, true, 3);
    EXPECT_EQ(std::vector<uint16_t>(out, out + n), (std::vector<uint16_t>{3, 4, 4, 5, 6, 7}));
}

TEST(BatchGeometry, IndexRangesAndQuads)
{
    const uint16_t indices[] = {4, 5, 6, 7};
    // The copied vertices are 4 to 7: first vertex 4, count 4. The last argument is where they
    // land in the batch.
    EXPECT_TRUE(AreBatchIndicesInRange(indices, 4, 4, 4, 0));
    EXPECT_FALSE(AreBatchIndicesInRange(indices, 4, 4, 3, 0)) << "index 7 lies past the copied vertices";
    EXPECT_FALSE(AreBatchIndicesInRange(indices, 4, 5, 3, 0)) << "index 4 lies before them";
    // Index 7 would become 7 - 4 + 0xFFFD = 0x10000, one more than 16 bits hold.
    EXPECT_FALSE(AreBatchIndicesInRange(indices, 4, 4, 4, 0xFFFD)) << "rebased they would pass 16 bits";
    uint16_t triangles[6];
    // The quad 4, 5, 6, 7 is split along its diagonal from 4 to 6.
    EXPECT_EQ(ConvertQuadIndicesToTriangles(triangles, indices, 4), 6u);
    EXPECT_EQ(std::vector<uint16_t>(triangles, triangles + 6), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    // Ten indices hold two whole quads, so 2 * 6; the two left over are dropped.
    EXPECT_EQ(BatchIndexCountOf(kPrimitiveQuads, 10), 12u);
}

TEST(BatchGeometry, LayoutsAreBatchableWithFloatTransformsAndWholeWordTexCoords)
{
    struct Case
    {
        int channel;
        uint8_t format;
        uint8_t dimension;
        bool batchable;
    };
    // Components take 2 bytes in format 1 and 1 byte in format 2. So {3, 1, 2} is 4 bytes, while
    // {4, 2, 3} is 3 bytes and no whole word.
    const Case cases[] = {
        {0, 0, 3, true},  {0, 1, 4, false}, // a half-float position cannot be transformed
        {1, 2, 4, false}, {7, 1, 4, false}, // nor normals or tangents in other formats
        {3, 1, 2, true},  {3, 1, 1, false}, // texture coordinates: 4 bytes yes, 2 bytes no
        {4, 2, 3, false}, {2, 2, 4, true},  // colour bytes do not count
    };
    for (const Case& c : cases)
    {
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        // A valid float position comes first; a case for channel 0 replaces it, and the other
        // cases add their channel to it.
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        layout.channels[c.channel] = ChannelInfo{0, 12, c.format, c.dimension};
        EXPECT_EQ(IsVertexLayoutBatchable(layout), c.batchable) << "channel " << c.channel;
    }
    // Two texture coordinates of two bytes each make a whole word.
    VertexChannelLayout pair;
    std::memset(&pair, 0, sizeof(pair));
    // One such channel alone is refused in the table above; it is the sum over the texture
    // coordinates that has to be a multiple of 4.
    pair.channels[3] = ChannelInfo{0, 0, 1, 1};
    pair.channels[4] = ChannelInfo{0, 2, 1, 1};
    EXPECT_TRUE(IsVertexLayoutBatchable(pair));
}

TEST(BatchGeometry, VerticesAreTransformedCopiedAndDefaulted)
{
    // Source: stream 0 position + normal (24 bytes), stream 1 uv (8 bytes); two vertices.
    struct Source
    {
        float stream0[2][6] = {{1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}};
        float stream1[2][2] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
    } source;
    ChannelInfo channels[kVertexChannelCount] = {};
    channels[0] = {0, 0, 0, 3};
    channels[1] = {0, 12, 0, 3};
    channels[3] = {1, 0, 0, 2};
    // Emitted: position, normal, colour (missing: white), uv0, tangent (missing: 1, 0, 0, 1).
    ChannelInfo emitted[kVertexChannelCount] = {};
    // Offsets are packed: 12 bytes position, 12 normal, 4 colour, 8 uv and 16 tangent give the
    // stride of 52.
    emitted[0] = {0, 0, 0, 3};
    emitted[1] = {0, 12, 0, 3};
    emitted[2] = {0, 24, 2, 4};
    emitted[3] = {0, 28, 0, 2};
    emitted[7] = {0, 36, 0, 4};
    constexpr uint32_t kStride = 52;
    DynamicBatchVertexSource vertices{reinterpret_cast<const uint8_t*>(&source), sizeof(source), channels,
                                      {0, sizeof(source.stream0), 0, 0}, {24, 8, 0, 0}, 2, emitted};
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = 2.0f; // x scaled by 2, then moved by (5, 0, 0)
    matrix.Get(0, 3) = 5.0f;
    matrix.Get(2, 2) = 3.0f; // normals along z grow to 3, unless renormalised

    // The filler is neither a default nor a copied value, so a channel that was left unwritten
    // shows up.
    std::vector<uint8_t> out(2 * kStride, 0xEE);
    ASSERT_TRUE(AppendBatchVertices(out.data(), kStride, matrix, vertices, 0, 2, kBatchRenormalizeNormals));
    const auto floatAt = [&out](size_t offset) {
        float value;
        std::memcpy(&value, out.data() + offset, 4);
        return value;
    };
    // Vertex 0 has x = 1, so 1 * 2 + 5 = 7; vertex 1 has x = 0 and lands on 5.
    EXPECT_EQ(floatAt(0), 7.0f);
    EXPECT_EQ(floatAt(kStride + 0), 5.0f);
    EXPECT_EQ(floatAt(kStride + 4), 1.0f);
    EXPECT_EQ(floatAt(20), 1.0f) << "renormalised";
    // First colour byte of vertex 0 and last colour byte of vertex 1: the white default is written
    // for both vertices.
    EXPECT_EQ(out[24], 0xFF);
    EXPECT_EQ(out[kStride + 27], 0xFF);
    EXPECT_EQ(floatAt(kStride + 28), 0.75f);
    EXPECT_EQ(floatAt(kStride + 32), 1.0f);
    EXPECT_EQ(floatAt(36), 1.0f);
    EXPECT_EQ(floatAt(48), 1.0f);

    // Starts at source vertex 1 but still writes to the beginning of the destination.
    ASSERT_TRUE(AppendBatchVertices(out.data(), kStride, matrix, vertices, 1, 1, 0));
    EXPECT_EQ(floatAt(20), 3.0f) << "not renormalised";

    // Refusals leave the destination alone: vertices past the mesh, a block too short for the
    // channel reads, a record that does not fit the stride.
    std::vector<uint8_t> untouched(out);
    // 1 + 2 vertices reach past the mesh's two. Below, the uv of vertex 1 ends at byte 48 + 16 =
    // 64, one more than the 63 given, and the 52-byte record does not fit a stride of 48.
    EXPECT_FALSE(AppendBatchVertices(out.data(), kStride, matrix, vertices, 1, 2, 0));
    DynamicBatchVertexSource shortBlock = vertices;
    shortBlock.dataSize = sizeof(source) - 1;
    EXPECT_FALSE(AppendBatchVertices(out.data(), kStride, matrix, shortBlock, 0, 2, 0));
    EXPECT_FALSE(AppendBatchVertices(out.data(), 48, matrix, vertices, 0, 2, 0));
    EXPECT_EQ(out, untouched);
}

TEST(BatchGeometry, MeshRecordsForCombinedMeshes)
{
    // Position, colour and uv are always there: 12 + 4 + 8 = 24. Bit 0x2 adds a 12-byte normal,
    // and bit 0x80 a 16-byte tangent if the normal is present.
    EXPECT_EQ(BatchRecordSize(0x1), 24u);
    EXPECT_EQ(BatchRecordSize(0x3), 36u);
    EXPECT_EQ(BatchRecordSize(0x83), 52u);
    EXPECT_EQ(BatchRecordSize(0x81), 24u) << "tangents only come with normals";

    // Two records of position, normal, colour, uv: moved by (1, 2, 3), indices offset by 10.
    float source[2][9] = {{0, 0, 0, 0, 1, 0, 0, 0.5f, 0.5f}, {1, 1, 1, 0, 1, 0, 0, 0.25f, 0.75f}};
    // The colour occupies the slot of the seventh float as four raw bytes.
    std::memcpy(&source[0][6], "\xFF\x00\x00\xFF", 4);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = 1;
    matrix.Get(1, 3) = 2;
    matrix.Get(2, 3) = 3;
    uint8_t vertices[72] = {};
    uint16_t indices[3] = {};
    // The call moves both cursors past what it wrote, so several meshes can be appended one after
    // another.
    uint8_t* vertexCursor = vertices;
    uint16_t* indexCursor = indices;
    const uint16_t sourceIndices[] = {0, 1, 1};
    AppendMeshForBatching(vertexCursor, indexCursor, 0x3, reinterpret_cast<const uint8_t*>(source), matrix, 2, sourceIndices,
                          3, sizeof(source[0]), 10);
    EXPECT_EQ(vertexCursor - vertices, 72);
    EXPECT_EQ(indexCursor - indices, 3);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 3), (std::vector<uint16_t>{10, 11, 11}));
    float record[9];
    // The second record starts at byte 36; its position (1, 1, 1) moved by (1, 2, 3) is (2, 3, 4).
    std::memcpy(record, vertices + 36, sizeof(record));
    EXPECT_EQ(record[0], 2.0f);
    EXPECT_EQ(record[2], 4.0f);
    EXPECT_EQ(record[4], 1.0f) << "the normal is not moved";
    EXPECT_EQ(record[8], 0.75f);
    EXPECT_EQ(vertices[24], 0xFF);
}

TEST(BatchGeometry, CommonStrideOfJobSets)
{
    EXPECT_EQ(LeastCommonStride(12, 16), 48u);
    EXPECT_EQ(LeastCommonStride(24, 24), 24u);
    // A stride of 0 gives 0 and must not end in a division by zero.
    EXPECT_EQ(LeastCommonStride(0, 16), 0u);
    EXPECT_EQ(GreatestCommonDivisor(36, 52), 4u);
}
