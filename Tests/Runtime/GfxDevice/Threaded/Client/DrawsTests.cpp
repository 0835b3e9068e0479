/*
 * Runs draws, transient vertex chunks, dynamic batches and geometry jobs through the client and
 * inspects what a recording back-end was given. The client works with proxies and staging memory,
 * the worker swaps in the real buffers and declarations, and Sync must come before the recorded
 * state is read. Several tests end with a viewport command as a marker: it arrives intact only if
 * the worker consumed exactly the bytes of the commands before it. Tests with a parameter run
 * threaded and direct, and the job tests also need a job system, which they make if there is none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's draws, vertex declarations, the transient store's chunks, the device batcher and
// geometry jobs.

TEST_F(ClientOverRecording, AFrameReachesTheBackEndWithRealObjectsInPlaceOfProxies)
{
    Start(true);
    m_Client->SetViewport(RectInt{1, 2, 30, 40});
    m_Client->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 3);
    // Buffers and the declaration are used long before the worker has made the real ones.
    GfxBuffer* vertices = m_Client->CreateVertexBuffer();
    GfxBuffer* indices = m_Client->CreateIndexBuffer();
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t triangle[3] = {0, 1, 2};
    m_Client->UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    m_Client->UpdateBuffer(indices, 0, 0, sizeof(triangle), triangle, 0);
    VertexDeclaration* declaration = m_Client->GetVertexDeclaration(PositionLayout());
    // The same layout gives the same proxy, which lets the lookup count further down stay at 1.
    EXPECT_EQ(m_Client->GetVertexDeclaration(PositionLayout()), declaration);
    const VertexStreamSource stream{vertices, 12};
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
    ChannelAssigns channels;
    channels.channelMask = 1;
    m_Client->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
    // Repeated on purpose: the second draw must reuse the declaration that the worker resolved for
    // the first.
    m_Client->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
    EXPECT_EQ(m_Client->GetViewport(), (RectInt{1, 2, 30, 40})) << "answered on the client";
    Sync();

    EXPECT_EQ(Count("SetViewport 1 2 30 40"), 1u);
    EXPECT_EQ(Count("Clear 7 255 3"), 1u);
    ASSERT_EQ(m_BackEnd->draws.size(), 2u);
    for (const RecordingThreadableGfxDevice::Draw& draw : m_BackEnd->draws)
    {
        // Both draws were queued with proxies, and RealBufferOf finds the real buffer through the
        // proxy. That is why the proxies are deleted only after these checks.
        EXPECT_EQ(draw.indexBuffer, RealBufferOf(indices));
        ASSERT_EQ(draw.vertexBuffers.size(), 1u);
        EXPECT_EQ(draw.vertexBuffers[0], RealBufferOf(vertices));
        EXPECT_NE(draw.vertexBuffers[0], vertices) << "the proxy never reaches the back-end";
        EXPECT_EQ(draw.channels, 1u);
        EXPECT_NE(draw.declaration, declaration);
    }
    EXPECT_EQ(m_BackEnd->declarationLookups, 1) << "a proxy used by two draws is resolved once";
    const auto* realVertices = static_cast<RecordingGfxBuffer*>(RealBufferOf(vertices));
    ASSERT_EQ(realVertices->contents.size(), sizeof(positions));
    EXPECT_EQ(std::memcmp(realVertices->contents.data(), positions, sizeof(positions)), 0);

    m_Client->DeleteBuffer(vertices);
    m_Client->DeleteBuffer(indices);
    Sync();
    EXPECT_EQ(Count("DeleteBuffer"), 2u);
}

// The cache is shared and counted by reference. A client takes one reference when it is made and
// gives it back when it is deleted, so the cache outlives the second client here.
TEST_F(ClientOverRecording, ClientsShareOneDeclarationCache)
{
    Start(false);
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    ASSERT_NE(cache, nullptr);
    // Compared relative to this value, so the test does not depend on who else holds the cache.
    const int references = cache->GetReferenceCount();
    GfxDeviceClient* second = TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, false, kGfxCreateClientOnly, 0u);
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), cache);
    EXPECT_EQ(cache->GetReferenceCount(), references + 1);
    TAVIX_DELETE(second, MemoryLabel::GfxDevice);
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), cache) << "the first client still holds it";
    EXPECT_EQ(cache->GetReferenceCount(), references);
}

TEST_P(ClientOverRecordingBothModes, DynamicChunksReachTheBackEndsStoreAndEmptyOnesDrawNothing)
{
    Start(GetParam());
    auto [store, declaration, channels] = PositionDrawOf(*m_Client);

    // Drawn without ranges: the open chunk's stride and the release's counts.
    DynamicVBOChunkHandle plain;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &plain));
    const float values[3] = {1, 2, 3};
    std::memcpy(plain.vertexData, values, sizeof(values));
    // The release states how much was really written, which may be less than GetChunk was asked
    // for. A draw without ranges takes its counts from here.
    store.ReleaseChunk(plain, 3, 0);
    store.DrawChunk(plain, channels, 1, declaration, nullptr, 0);

    // Indexed, drawn through a range of its own.
    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(store.GetChunk(4, 4, 6, kPrimitiveTriangles, &indexed));
    const float more[4] = {10, 11, 12, 13};
    std::memcpy(indexed.vertexData, more, sizeof(more));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indexed.indexData, indices, sizeof(indices));
    store.ReleaseChunk(indexed, 4, 6);
    const DynamicVBOChunkRange range{4, 4, 3, 6, 3};
    // Changed after the first draw was issued; the second must carry 5.
    channels.channelMask = 5;
    store.DrawChunk(indexed, channels, 1, declaration, &range, 1);
    // A range that covers no vertices. The client drops it when threaded, while in direct mode it
    // is passed on and recorded.
    const DynamicVBOChunkRange noVertices{4, 0, 0, 0, 3};
    store.DrawChunk(indexed, channels, 1, declaration, &noVertices, 1);

    // Indices asked for and none written, or nothing written at all: sent and drawn by nobody.
    DynamicVBOChunkHandle noIndices, empty;
    ASSERT_TRUE(store.GetChunk(4, 2, 3, kPrimitiveTriangles, &noIndices));
    store.ReleaseChunk(noIndices, 2, 0);
    ASSERT_TRUE(store.GetChunk(4, 2, 0, kPrimitiveTriangles, &empty));
    store.ReleaseChunk(empty, 0, 0);
    store.DrawChunk(empty, channels, 1, declaration, nullptr, 0);
    Sync();

    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    // Direct, the back-end's own store decides about the range without vertices (it draws nothing).
    ASSERT_EQ(backEnd.draws.size(), GetParam() ? 2u : 3u);
    const ChunkRecordingDynamicVBO::Chunk& first = backEnd.chunks[backEnd.draws[0].chunkID];
    ASSERT_EQ(first.vertices.size(), sizeof(values));
    EXPECT_EQ(std::memcmp(first.vertices.data(), values, sizeof(values)), 0);
    EXPECT_TRUE(backEnd.draws[0].ranges.empty());
    EXPECT_NE(backEnd.draws[0].declaration, declaration) << "the proxy became the back-end's declaration";
    EXPECT_EQ(backEnd.draws[0].declaration, ResolveVertexDeclaration(*m_BackEnd, declaration));
    const ChunkRecordingDynamicVBO::Draw& second = backEnd.draws[1];
    EXPECT_EQ(second.channels, 5u);
    ASSERT_EQ(second.ranges.size(), 1u);
    EXPECT_EQ(second.ranges[0].firstVertexByte, 4u);
    EXPECT_EQ(backEnd.chunks[second.chunkID].indices, std::vector<uint16_t>(indices, indices + 6));
    // In direct mode the two chunks live in the back-end's store from the start, so both ids are
    // found there. Threaded, a chunk becomes known to the back-end only when its contents are
    // sent.
    EXPECT_EQ(backEnd.chunks.count(noIndices.chunkID) + backEnd.chunks.count(empty.chunkID), GetParam() ? 0u : 2u)
        << "behind the thread nothing of them leaves the client";
}

TEST_F(ClientOverRecording, ADrawOfAChunkNeverReleasedDrawsNothingAndKeepsTheStreamInStep)
{
    Start(true);
    auto [store, declaration, channels] = PositionDrawOf(*m_Client);
    // A released chunk first, so the store has counts that a careless draw would reuse.
    DynamicVBOChunkHandle released;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &released));
    store.ReleaseChunk(released, 3, 0);
    DynamicVBOChunkHandle open;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &open));
    // The chunk is still open, so it has no released counts. Using those of the chunk released
    // before it would draw 3 vertices that were never sent.
    store.DrawChunk(open, channels, 1, declaration, nullptr, 0);
    const DynamicVBOChunkRange range{4, 3, 0, 0, 3};
    store.DrawChunk(open, channels, 1, declaration, &range, 1);
    m_Client->SetViewport(RectInt{6, 6, 6, 6});
    // Closed with nothing written, so that no chunk is left open when the test ends.
    store.ReleaseChunk(open, 0, 0);
    Sync();
    // Neither form of draw, with or without a range, may reach the back-end.
    EXPECT_TRUE(m_BackEnd->Chunks().draws.empty());
    EXPECT_EQ(Count("SetViewport 6 6 6 6"), 1u) << "the stream stayed in step";
}

TEST_F(ClientOverRecording, ADynamicChunkLargerThanTheStreamArrivesWhole)
{
    // The ring is far smaller than the chunk, so the bytes have to pass through in pieces while
    // the worker makes room.
    Start(true, 64 * 1024);
    DynamicVBO& store = m_Client->GetDynamicVBO();
    constexpr uint32_t kVertices = 10000, kStride = 32; // 320,000 bytes through a 64 KiB ring
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(store.GetChunk(kStride, kVertices, 0, kPrimitiveTriangles, &handle));
    uint8_t* bytes = static_cast<uint8_t*>(handle.vertexData);
    // The product alone repeats every 256 bytes. Adding i >> 12 changes the pattern every 4096
    // bytes: byte 0 holds 0 and byte 4096 holds 1. A piece delivered to the wrong place is
    // therefore noticed.
    for (uint32_t i = 0; i < kVertices * kStride; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31u + (i >> 12));
    // Copied while the chunk is still open, because the staging memory is the store's and not the
    // caller's to read after the release.
    std::vector<uint8_t> expected(bytes, bytes + kVertices * kStride);
    store.ReleaseChunk(handle, kVertices, 0);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    Sync();
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    ASSERT_EQ(backEnd.draws.size(), 1u);
    EXPECT_TRUE(backEnd.chunks[handle.chunkID].vertices == expected);
}

TEST_F(ClientOverRecording, ChunksOpenAtOnceKeepTheirOwnStaging)
{
    // As geometry jobs do: a chunk stays open while others are taken, filled and released.
    Start(true);
    DynamicVBO& store = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle first, second, overfilled;
    ASSERT_TRUE(store.GetChunk(4, 2, 0, kPrimitiveTriangles, &first));
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &second));
    // Two open chunks must not share memory, or filling the second would overwrite the first.
    ASSERT_NE(first.vertexData, second.vertexData);
    const float a[2] = {1, 2}, b[3] = {7, 8, 9};
    std::memcpy(second.vertexData, b, sizeof(b));
    std::memcpy(first.vertexData, a, sizeof(a));
    // Released in the opposite order to the one they were taken in, so the store has to find each
    // chunk by its handle and not assume the latest.
    store.ReleaseChunk(second, 3, 0);
    store.ReleaseChunk(first, 2, 0);
    // More vertices than were asked for were never staged: nothing is sent.
    ASSERT_TRUE(store.GetChunk(4, 1, 0, kPrimitiveTriangles, &overfilled));
    // Room for 1 vertex was requested and 5 are claimed. Sending them would read past the staging,
    // so the chunk is dropped and its draw below has nothing to show.
    store.ReleaseChunk(overfilled, 5, 0);
    ChannelAssigns channels;
    const DynamicVBOChunkRange all{4, 0, 3, 0, 0};
    store.DrawChunk(second, channels, 1, nullptr, &all, 1);
    store.DrawChunk(overfilled, channels, 1, nullptr, &all, 1);
    Sync();
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    EXPECT_EQ(backEnd.chunks[first.chunkID].vertices.size(), sizeof(a));
    EXPECT_EQ(std::memcmp(backEnd.chunks[first.chunkID].vertices.data(), a, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(backEnd.chunks[second.chunkID].vertices.data(), b, sizeof(b)), 0);
    EXPECT_EQ(backEnd.chunks.count(overfilled.chunkID), 0u);
    ASSERT_EQ(backEnd.draws.size(), 1u) << "the chunk never sent draws nothing";
    EXPECT_EQ(backEnd.draws[0].chunkID, second.chunkID);
}

TEST_F(ClientOverRecording, TheBackEndsStoreBelongsToTheWorkerAndKeepsChunksPastTheMainThreadsFrame)
{
    Start(true);
    // The store must be made by the thread that uses it, which is the worker here.
    EXPECT_TRUE(m_BackEnd->Chunks().IsMadeOffMainThread());
    DynamicVBO& store = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &handle));
    std::memset(handle.vertexData, 1, 12);
    store.ReleaseChunk(handle, 3, 0);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    // The main thread may finish its frame before the worker gets to the chunk.
    DynamicVBO::AdvanceFrame();
    // The worker is certain to have handled the chunk only after this wait, so the frame may have
    // advanced before the draw ran. The chunk must still be there in that case.
    Sync();
    ASSERT_EQ(m_BackEnd->Chunks().draws.size(), 1u);
    EXPECT_EQ(m_BackEnd->Chunks().draws[0].chunkID, handle.chunkID);
}

TEST_F(ClientOverRecording, ABackEndInAnInvalidStateConsumesChunksAndDrawsNothing)
{
    Start(true);
    m_BackEnd->Chunks(); // the store exists before the worker runs
    m_BackEnd->validState = false;
    DynamicVBO& store = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    // 1000 vertices of 4 bytes and 30 indices of 2 bytes put 4000 and 60 bytes behind the command.
    // The worker has to step over them even though it does not draw, or it would read them as
    // commands.
    ASSERT_TRUE(store.GetChunk(4, 1000, 30, kPrimitiveTriangles, &handle));
    std::memset(handle.vertexData, 7, 4000);
    std::memset(handle.indexData, 0, 60);
    store.ReleaseChunk(handle, 1000, 30);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    m_Client->SetViewport(RectInt{5, 6, 7, 8});
    Sync();
    EXPECT_TRUE(m_BackEnd->Chunks().draws.empty());
    EXPECT_TRUE(m_BackEnd->Chunks().chunks.empty());
    EXPECT_EQ(Count("SetViewport 5 6 7 8"), 1u) << "the stream stayed in step";
    // Restored so that the fixture takes down a back-end in its normal state.
    m_BackEnd->validState = true;
}

TEST_P(ClientOverRecordingBothModes, TheDeviceBatcherDrawsOneChunkOfTransformedMeshesOnTheBackEndsStore)
{
    Start(GetParam());
    VertexDeclaration* declaration = m_Client->GetVertexDeclaration(PositionLayout());
    ChannelAssigns channels;
    channels.channelMask = 1;
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ChannelInfo layout[kVertexChannelCount] = {};
    layout[0] = ChannelInfo{0, 0, 0, 3};
    const DynamicBatchVertexSource source{reinterpret_cast<const uint8_t*>(triangle), sizeof(triangle), layout,
                                          {0, 0, 0, 0}, {12, 0, 0, 0}, 3, layout};
    const uint16_t indices[3] = {0, 1, 2};
    Matrix4x4f moved = Matrix4x4f::identity;
    // A move by 10 along x, so the corner at x = 1 must come out at 11.
    moved.Get(0, 3) = 10;
    // The batch has room for 6 vertices and 6 indices, exactly two triangles; a third mesh does
    // not fit and must leave the first two untouched.
    m_Client->BeginDynamicBatching(channels, 1, 12, declaration, 6, 6, kPrimitiveTriangles);
    m_Client->AddDynamicBatchMesh(Matrix4x4f::identity, source, 0, 3, indices, 3, 0);
    m_Client->AddDynamicBatchMesh(moved, source, 0, 3, indices, 3, 0);
    m_Client->AddDynamicBatchMesh(moved, source, 0, 3, indices, 3, 0); // past the six vertices: refused
    m_Client->EndDynamicBatching(kNoScaleTransform);
    m_Client->SetViewport(RectInt{7, 7, 7, 7});
    Sync();

    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    ASSERT_EQ(backEnd.draws.size(), 1u);
    EXPECT_EQ(backEnd.draws[0].declaration, ResolveVertexDeclaration(*m_BackEnd, declaration)) << "the proxy was resolved";
    const std::vector<uint8_t>& bytes = backEnd.chunks[backEnd.draws[0].chunkID].vertices;
    // Six positions of 12 bytes. The refused mesh has added nothing to the chunk.
    ASSERT_EQ(bytes.size(), 6u * 12u);
    std::vector<float> positions(18);
    std::memcpy(positions.data(), bytes.data(), bytes.size());
    // The vertices are stored already transformed: the first triangle unchanged, the second with
    // 10 added to each x.
    EXPECT_EQ(positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 10, 0, 0, 11, 0, 0, 10, 1, 0}));
    EXPECT_EQ(Count("SetViewport 7 7 7 7"), 1u) << "the stream stayed in step";
}

// --- Geometry jobs behind the client ------------------------------------------------------------

namespace
{
constexpr int kDynamicBufferUsage = 1;

// The mapped-buffer job: positions 0, 1, 2... into the vertices, indices 0, 1, 2 into the indices.
void WriteCountingGeometry(void* data)
{
    GeometryJobOutput& output = *static_cast<GeometryJobOutput*>(data);
    float* vertices = static_cast<float*>(output.vertexData);
    // The null test belongs to the loop condition, so a job without this buffer simply writes
    // nothing. With 24 bytes the loop writes six floats, 0 to 5.
    for (uint32_t i = 0; vertices != nullptr && i < output.vertexByteSize / 4; ++i)
        vertices[i] = static_cast<float>(i);
    uint16_t* indices = static_cast<uint16_t*>(output.indexData);
    for (uint32_t i = 0; indices != nullptr && i < output.indexByteSize / 2; ++i)
        indices[i] = static_cast<uint16_t>(i);
}

// The dynamic job: every byte of its vertices holds its job's reserved word (its number).
void FillWithJobNumber(void* job)
{
    DynamicVBOGeometryJob& j = *static_cast<DynamicVBOGeometryJob*>(job);
    // Job 0 writes 0xA0 and job 1 writes 0xA1, so each byte of the chunk tells which job filled
    // it. A job that was given no memory writes nothing.
    if (j.vertexData != nullptr)
        std::memset(j.vertexData, static_cast<int>(0xA0 + j.reserved), size_t(j.vertexStride) * j.vertexCount);
}
// Atomic because the set may finish on another thread. It keeps its value from one test run to the
// next, so tests compare it with a value taken beforehand.
std::atomic<int> s_FinishedJobSets{0};
// Called once when a set is done. The jobs lie in the same block as their header, so this one free
// releases both, and nobody may touch the header or its jobs afterwards.
void CountFinishedSet(void* header)
{
    s_FinishedJobSets++;
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

// The job system for the tests that schedule jobs, made when the process has none.
class JobSystemScope
{
public:
    JobSystemScope()
    {
        if (!JobSystemExists())
        {
            CreateJobSystem(2);
            m_Made = true;
        }
    }
    // Destroys the job system only if this scope made it; one that existed before is left to its
    // owner.
    ~JobSystemScope()
    {
        if (m_Made)
            DestroyJobSystem();
    }

private:
    bool m_Made = false;
};
} // namespace

TEST(GfxDeviceClientStream, OnlyLiveJobFencesAreEndedAndEndingAllFreesThePool)
{
    StreamOnlyClient s;
    VersionedHandlePool& fences = s.client->GetGeometryJobFences();
    const uint32_t first = fences.Allocate();
    const uint32_t second = fences.Allocate();
    // The first end frees the fence, so the repeated one finds a handle that is no longer valid
    // and writes nothing to the stream.
    s.client->EndGeometryJob(first);
    s.client->EndGeometryJob(first);              // ended before
    s.client->EndGeometryJob(second + 0x1000000); // the index of a live fence with another version
    s.client->EndGeometryJob(0x00ABCDEF);         // never handed out
    s.client->EndAllGeometryJobs();
    EXPECT_FALSE(fences.IsValid(second));

    ASSERT_EQ(s.reader.Id(), kGfxCmdEndGeometryJob);
    // The stream carries only the index within the pool, with the version masked off: the version
    // has done its work in the client's check.
    EXPECT_EQ(ReadGfxCommand<kGfxCmdEndGeometryJob>(s.reader).index, first & VersionedHandlePool::kIndexMask);
    EXPECT_EQ(s.reader.Id(), kGfxCmdEndAllGeometryJobs) << "one end for the one live fence, then the end of all";
}

TEST_P(ClientOverRecordingBothModes, MappedJobsWriteIntoTheRealBuffersOfProxiesMadeInTheSameFrame)
{
    JobSystemScope jobs;
    Start(GetParam());
    // Made, sized and scheduled before the worker has made the real buffers.
    GfxBuffer* vertices = m_Client->CreateVertexBuffer();
    GfxBuffer* indices = m_Client->CreateIndexBuffer();
    // Null data gives the buffer its size without contents: 48 bytes here and 12 for the indices.
    m_Client->UpdateBuffer(vertices, kDynamicBufferUsage, 0, 48, nullptr, 0);
    m_Client->UpdateBuffer(indices, kDynamicBufferUsage, 0, 12, nullptr, 0);
    GeometryJobOutput output{};
    const uint32_t fence = m_Client->GetGeometryJobFences().Allocate();
    // The job covers 24 bytes of the vertex buffer from byte 8 on and the first 6 bytes of the
    // index buffer.
    const GeometryJobInstruction job{fence, &output, vertices, 8, 24, indices, 0, 6};
    m_Client->ScheduleGeometryJobs(&WriteCountingGeometry, &job, 1);
    // Ending the fence is what waits for the job and commits the writes, so it must come before
    // anything that uses the buffers.
    m_Client->EndGeometryJob(fence);
    Sync();

    EXPECT_EQ(Count("BeginBufferWrite 8 24"), 1u);
    EXPECT_EQ(Count("BeginBufferWrite 0 6"), 1u);
    // Added together because the order in which the two writes end does not matter.
    EXPECT_EQ(Count("EndBufferWrite 24") + Count("EndBufferWrite 6"), 2u) << "the commit ends both writes";
    EXPECT_EQ(static_cast<ThreadedBuffer*>(vertices)->staging, nullptr) << "no staging on the client: the job wrote the real buffer";
    const std::vector<uint8_t>& vertexBytes = static_cast<RecordingGfxBuffer*>(RealBufferOf(vertices))->contents;
    // The written part ends at byte 8 + 24 = 32.
    ASSERT_GE(vertexBytes.size(), 32u);
    float written[6];
    std::memcpy(written, vertexBytes.data() + 8, sizeof(written));
    EXPECT_EQ(std::vector<float>(written, written + 6), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    const std::vector<uint8_t>& indexBytes = static_cast<RecordingGfxBuffer*>(RealBufferOf(indices))->contents;
    ASSERT_GE(indexBytes.size(), 6u);
    uint16_t triangle[3];
    std::memcpy(triangle, indexBytes.data(), sizeof(triangle));
    EXPECT_EQ(std::vector<uint16_t>(triangle, triangle + 3), (std::vector<uint16_t>{0, 1, 2}));

    if (GetParam())
    {
        // A job set runs once: its memory is the run's, so a recording holding it is not kept.
        const uint32_t recorded = m_Client->GetGeometryJobFences().Allocate();
        GeometryJobOutput recordedOutput{};
        // This job has no index buffer, so its output keeps a null index pointer and the job
        // function skips that loop.
        const GeometryJobInstruction again{recorded, &recordedOutput, vertices, 0, 8, nullptr, 0, 0};
        ASSERT_TRUE(m_Client->BeginRecording());
        m_Client->ScheduleGeometryJobs(&WriteCountingGeometry, &again, 1);
        ThreadedDisplayList* list = nullptr;
        // Refusing to keep the list must not lose its commands: they still run once, as the write
        // counted below shows.
        EXPECT_FALSE(m_Client->EndRecording(&list, nullptr));
        EXPECT_EQ(list, nullptr);
        m_Client->EndGeometryJob(recorded);
        Sync();
        EXPECT_EQ(Count("BeginBufferWrite 0 8"), 1u) << "played once, at the recording's end";
    }
    m_Client->DeleteBuffer(vertices);
    m_Client->DeleteBuffer(indices);
    Sync();
}

TEST_P(ClientOverRecordingBothModes, ADynamicJobSetFillsTheChunkItsHandleNamesAndDrawsWithoutRanges)
{
    JobSystemScope jobs;
    Start(GetParam());
    auto [store, declaration, channels] = PositionDrawOf(*m_Client);
    // The last release on the client wrote nothing: a draw that tested its counts would draw nothing.
    DynamicVBOChunkHandle empty;
    ASSERT_TRUE(store.GetChunk(4, 1, 0, kPrimitiveTriangles, &empty));
    store.ReleaseChunk(empty, 0, 0);

    // Strides 12 and 16: bytes 0-35 and 48-79 of two vertices of stride 48.
    const int before = s_FinishedJobSets.load();
    void* block = TAVIX_MALLOC(MemoryLabel::TempJobAlloc, sizeof(DynamicVBOGeometryJobsHeader) + 2 * sizeof(DynamicVBOGeometryJob));
    DynamicVBOGeometryJobsHeader* header = new (block) DynamicVBOGeometryJobsHeader{};
    header->fence = m_Client->GetGeometryJobFences().Allocate();
    // Copied out before scheduling. The finish callback frees the header, so reading the fence
    // from it after that would touch released memory.
    const uint32_t fence = header->fence;
    DynamicVBOGeometryJob* set = header->GetJobs();
    // Three vertices of stride 12 take 36 bytes. The next job has stride 16, and the first
    // multiple of 16 after 36 is 48, so its 32 bytes end at 80. Rounded up to whole vertices of
    // stride 48 this gives 96.
    set[0] = DynamicVBOGeometryJob{nullptr, nullptr, 3, 0, 12, 0};
    set[1] = DynamicVBOGeometryJob{nullptr, nullptr, 2, 0, 16, 1};
    DynamicVBOChunkHandle chunk;
    m_Client->ScheduleDynamicVBOGeometryJobs(&FillWithJobNumber, &CountFinishedSet, set, 2, kPrimitiveTriangles, &chunk);
    // The id is known as soon as the call returns, though the jobs may not have run, so the draw
    // can be queued straight away.
    EXPECT_NE(chunk.chunkID, DynamicVBOChunkHandle::kInvalidChunkID);
    m_Client->EndGeometryJob(fence);
    store.DrawChunk(chunk, channels, 1, declaration, nullptr, 0);
    Sync();

    // The callback runs once for the set, not once for each of its two jobs.
    EXPECT_EQ(s_FinishedJobSets.load(), before + 1);
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    ASSERT_EQ(backEnd.draws.size(), 1u);
    EXPECT_EQ(backEnd.draws[0].chunkID, chunk.chunkID) << "the id the caller holds is the chunk the jobs filled";
    EXPECT_TRUE(backEnd.draws[0].ranges.empty());
    const std::vector<uint8_t>& bytes = backEnd.chunks[chunk.chunkID].vertices;
    ASSERT_EQ(bytes.size(), 96u) << "committed as two vertices of stride 48";
    // The gaps, bytes 36 to 47 and 80 to 95, belong to no job and must still be zero.
    std::vector<uint8_t> expected(96, 0);
    std::fill(expected.begin(), expected.begin() + 36, 0xA0);
    std::fill(expected.begin() + 48, expected.begin() + 80, 0xA1);
    EXPECT_EQ(bytes, expected);
}
