#include <gtest/gtest.h>

#include "Tests/Common/BufferRecordingGfxDevice.h"

namespace
{
const uint32_t kMask = 0x1;
ChannelAssigns Channels()
{
    ChannelAssigns channels;
    channels.channelMask = kMask;
    return channels;
}

// Writes count vertices of one float (their number, from first on) into the chunk.
void WriteVertices(const DynamicVBOChunkHandle& handle, uint32_t count, float first)
{
    float* out = static_cast<float*>(handle.vertexData);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = first + static_cast<float>(i);
}
} // namespace

TEST(GenericDynamicVBO, SharedBuffersHoldChunksBackToBackUntilTheFrameEnds)
{
    BufferRecordingGfxDevice device(2, 64, 0);
    GenericDynamicVBO& storage = device.Storage();
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(storage.GetChunk(4, 3, 0, kPrimitiveTriangles, &a));
    WriteVertices(a, 3, 0.0f);
    storage.ReleaseChunk(a, 3, 0);
    ASSERT_TRUE(storage.GetChunk(4, 6, 0, kPrimitiveTriangles, &b));
    WriteVertices(b, 6, 10.0f);
    storage.ReleaseChunk(b, 6, 0);
    EXPECT_EQ(storage.GetVertexBufferCount(), 1u) << "both fit in the 64-byte minimum";

    storage.DrawChunk(b, Channels(), 1, nullptr, nullptr, 0);
    storage.DrawChunk(a, Channels(), 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 3u) << "b starts after a's three vertices";
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 6u);
    EXPECT_EQ(device.draws[0].Vertex(0, 5)[0], 15.0f);
    EXPECT_EQ(device.draws[1].Vertex(0, 0)[0], 0.0f);
    EXPECT_EQ(device.draws[0].channelMask, kMask);

    // A chunk that does not fit moves on to a second buffer; the next frame starts over at the first,
    // and a handle of the old frame is stale.
    DynamicVBOChunkHandle big;
    ASSERT_TRUE(storage.GetChunk(4, 16, 0, kPrimitiveTriangles, &big));
    storage.ReleaseChunk(big, 16, 0);
    EXPECT_EQ(storage.GetVertexBufferCount(), 2u);
    device.DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
    EXPECT_FALSE(storage.IsChunkHandleValid(a));
    DynamicVBOChunkHandle next;
    ASSERT_TRUE(storage.GetChunk(4, 3, 0, kPrimitiveTriangles, &next));
    storage.ReleaseChunk(next, 3, 0);
    storage.DrawChunk(next, Channels(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(device.draws.back().ranges[0].firstVertex, 0u);
    EXPECT_EQ(storage.GetVertexBufferCount(), 2u) << "buffers are kept and reused";
}

TEST(GenericDynamicVBO, QuadsBecomeIndexedTrianglesAndPartialQuadsAreDropped)
{
    BufferRecordingGfxDevice device(1);
    GenericDynamicVBO& storage = device.Storage();
    DynamicVBOChunkHandle plain;
    ASSERT_TRUE(storage.GetChunk(4, 10, 0, kPrimitiveQuads, &plain));
    WriteVertices(plain, 10, 0.0f);
    storage.ReleaseChunk(plain, 10, 0); // two whole quads and two spare vertices
    storage.DrawChunk(plain, Channels(), 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].topology, static_cast<uint32_t>(kPrimitiveTriangles));
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 12u);
    EXPECT_EQ(device.draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // Indexed quads take their corners from the caller's indices.
    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(storage.GetChunk(4, 4, 4, kPrimitiveQuads, &indexed));
    const uint16_t corners[4] = {3, 2, 1, 0};
    std::memcpy(indexed.indexData, corners, sizeof(corners));
    storage.ReleaseChunk(indexed, 4, 4);
    storage.DrawChunk(indexed, Channels(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(device.draws.back().indices, (std::vector<uint16_t>{3, 2, 1, 3, 1, 0}));
    EXPECT_EQ(storage.GetVertexBufferCount(), 2u) << "mode 1 gives every chunk a buffer of its own";

    // Unindexed quads past 65536 vertices would need indices beyond 16 bits: refused; at the limit, fine.
    DynamicVBOChunkHandle tooMany;
    EXPECT_FALSE(storage.GetChunk(4, 65537, 0, kPrimitiveQuads, &tooMany));
    EXPECT_EQ(tooMany.vertexData, nullptr);
    DynamicVBOChunkHandle atLimit;
    EXPECT_TRUE(storage.GetChunk(4, 65536, 0, kPrimitiveQuads, &atLimit));
    storage.ReleaseChunk(atLimit, 0, 0);

    // A byte size past 32 bits fails rather than wrapping.
    DynamicVBOChunkHandle huge;
    EXPECT_FALSE(storage.GetChunk(0x10000, 0x10000, 0, kPrimitiveTriangles, &huge));
    EXPECT_EQ(huge.vertexData, nullptr);
}

TEST(GenericDynamicVBO, AChunkWithoutStorageFailsAndDrawsNothing)
{
    BufferRecordingGfxDevice device(2, 64, 0);
    device.failBufferCreation = true;
    GenericDynamicVBO& storage = device.Storage();
    DynamicVBOChunkHandle handle;
    EXPECT_FALSE(storage.GetChunk(4, 3, 0, kPrimitiveTriangles, &handle));
    EXPECT_EQ(handle.vertexData, nullptr);
    storage.ReleaseChunk(handle, 3, 0);
    storage.DrawChunk(handle, Channels(), 1, nullptr, nullptr, 0);

    // An indexed chunk released with no indices, and an empty one, draw nothing either.
    device.failBufferCreation = false;
    DynamicVBOChunkHandle indexed, empty;
    ASSERT_TRUE(storage.GetChunk(4, 3, 3, kPrimitiveTriangles, &indexed));
    storage.ReleaseChunk(indexed, 3, 0);
    storage.DrawChunk(indexed, Channels(), 1, nullptr, nullptr, 0);
    ASSERT_TRUE(storage.GetChunk(4, 3, 0, kPrimitiveTriangles, &empty));
    storage.ReleaseChunk(empty, 0, 0);
    storage.DrawChunk(empty, Channels(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());
}

// Where mode-2 chunks land and how large the shared buffers grow.
TEST(GenericDynamicVBO, StreamingBuffersPlaceChunksOnStrideBoundariesAndGrowToPowersOfTwo)
{
    BufferRecordingGfxDevice device(2, 64, 0);
    GenericDynamicVBO& storage = device.Storage();
    DynamicVBOChunkHandle first, aligned, filling, large;
    ASSERT_TRUE(storage.GetChunk(10, 3, 0, kPrimitiveTriangles, &first)); // ends at byte 30
    storage.ReleaseChunk(first, 3, 0);
    ASSERT_TRUE(storage.GetChunk(20, 1, 0, kPrimitiveTriangles, &aligned));
    storage.ReleaseChunk(aligned, 1, 0);
    storage.DrawChunk(aligned, Channels(), 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 2u) << "stride 20 after byte 30 starts at byte 40";

    // 60 bytes used of 64: four more would fill the buffer exactly, which moves on to a new one.
    ASSERT_TRUE(storage.GetChunk(4, 1, 0, kPrimitiveTriangles, &filling));
    storage.ReleaseChunk(filling, 1, 0);
    EXPECT_EQ(storage.GetVertexBufferCount(), 2u);
    storage.DrawChunk(filling, Channels(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(device.draws.back().ranges[0].firstVertex, 0u);

    // A request of one and a half buffers gets the next power of two.
    ASSERT_TRUE(storage.GetChunk(4, 24, 0, kPrimitiveTriangles, &large)); // 96 bytes
    storage.ReleaseChunk(large, 24, 0);
    ASSERT_EQ(storage.GetVertexBufferCount(), 3u);
    storage.DrawChunk(large, Channels(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(device.draws.back().vertexBuffer->GetBufferSize(), 128u);
}

TEST(GenericDynamicVBO, OneBufferPerChunkIsResizedToEachRequest)
{
    BufferRecordingGfxDevice device(1);
    GenericDynamicVBO& storage = device.Storage();
    const uint32_t counts[] = {5, 3, 3};
    for (int frame = 0; frame < 3; ++frame)
    {
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(storage.GetChunk(4, counts[frame], 0, kPrimitiveTriangles, &handle));
        storage.ReleaseChunk(handle, counts[frame], 0);
        storage.DrawChunk(handle, Channels(), 1, nullptr, nullptr, 0);
        EXPECT_EQ(device.draws.back().vertexBuffer->GetBufferSize(), 4u * counts[frame]) << "frame " << frame;
        device.DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
    }
    // A frame restarts the count at buffer 0 and every chunk takes the next one: from the second frame
    // on, the first chunk of a frame reuses buffer 1.
    EXPECT_EQ(storage.GetVertexBufferCount(), 2u);
    EXPECT_EQ(device.CountCalls("UpdateBuffer"), 2u) << "the same size twice is not resized";
}

TEST(GenericDynamicVBO, RangesStartAtTheirByteOffsetWithinTheChunk)
{
    BufferRecordingGfxDevice device(2, 1024, 0);
    GenericDynamicVBO& storage = device.Storage();
    DynamicVBOChunkHandle before, chunk;
    ASSERT_TRUE(storage.GetChunk(24, 4, 0, kPrimitiveTriangles, &before)); // the chunk starts at byte 96
    storage.ReleaseChunk(before, 4, 0);
    ASSERT_TRUE(storage.GetChunk(24, 9, 0, kPrimitiveTriangles, &chunk));
    storage.ReleaseChunk(chunk, 9, 0);
    const DynamicVBOChunkRange ranges[2] = {{24, 48, 3, 0, 0}, {0, 0, 2, 0, 0}};
    storage.DrawChunk(chunk, Channels(), 1, nullptr, ranges, 2);
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].ranges.size(), 2u);
    EXPECT_EQ(device.draws[0].stride, 24u) << "the first range's stride holds for all";
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 6u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 3u);
    EXPECT_EQ(device.draws[0].ranges[1].firstVertex, 4u);
}

// A main-thread store replaces a handle of an earlier frame; a graphics worker's store keeps the
// handle the main thread gave it, whatever its frame, in a list of its own.
TEST(GenericDynamicVBO, HandlesOfEarlierFramesAreReplacedOnlyOnTheMainThreadSide)
{
    BufferRecordingGfxDevice device(2, 256, 0);
    GenericDynamicVBO& mainStore = device.Storage();
    GenericDynamicVBO workerStore(device, 2, 256, 0, true);
    EXPECT_FALSE(mainStore.IsMadeOffMainThread());

    DynamicVBOChunkHandle kept;
    ASSERT_TRUE(mainStore.GetChunk(4, 2, 0, kPrimitiveTriangles, &kept));
    mainStore.ReleaseChunk(kept, 2, 0);
    const DynamicVBOChunkHandle original = kept;
    device.DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));

    DynamicVBOChunkHandle onWorker = original;
    EXPECT_TRUE(workerStore.IsChunkHandleValid(onWorker));
    ASSERT_TRUE(workerStore.GetChunk(4, 2, 0, kPrimitiveTriangles, &onWorker));
    EXPECT_EQ(onWorker.chunkID, original.chunkID);
    EXPECT_EQ(onWorker.frameTag, original.frameTag);
    workerStore.ReleaseChunk(onWorker, 2, 0);

    EXPECT_FALSE(mainStore.IsChunkHandleValid(kept));
    ASSERT_TRUE(mainStore.GetChunk(4, 2, 0, kPrimitiveTriangles, &kept));
    EXPECT_EQ(kept.frameTag, DynamicVBO::GetFrameCounter() & 0x7FFFFFFFu);
    mainStore.ReleaseChunk(kept, 2, 0);

    // The worker's own handles carry the off-thread tag; its ids restart with each frame it begins.
    const DynamicVBOChunkHandle own = workerStore.CreateChunkHandle();
    EXPECT_EQ(own.frameTag, DynamicVBOChunkHandle::kOffThreadFrameTag);
    EXPECT_TRUE(mainStore.IsChunkHandleValid(own));
    workerStore.BeginFrame(0);
    EXPECT_EQ(workerStore.CreateChunkHandle().chunkID, 0u);
}
