// The threaded client's transient store: chunks staged on the main thread and replayed by a worker
// on a store of its own, with the same handles; without a worker, calls go to the device's store.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/Meshes/ThreadedDynamicVBO.h"
#include "Tests/Common/BufferRecordingGfxDevice.h"

namespace
{
ChannelAssigns Channels(uint32_t mask)
{
    ChannelAssigns channels;
    channels.channelMask = mask;
    return channels;
}

// There is no bounds check against the chunk, so the caller must have reserved enough vertices.
// Three floats fill exactly the 12 bytes of three vertices with a stride of 4.
void WriteFloats(const DynamicVBOChunkHandle& handle, std::initializer_list<float> values)
{
    std::memcpy(handle.vertexData, values.begin(), values.size() * sizeof(float));
}
} // namespace

TEST(ThreadedDynamicVBO, TheWorkerReplaysReleasedChunksAndDrawsWithTheClientsHandles)
{
    BufferRecordingGfxDevice device(2, 256, 256);
    DynamicVBOCommandQueue queue;
    ThreadedDynamicVBO client(device.Storage(), &queue);

    // Drawn without ranges: the most recent chunk's stride and counts.
    DynamicVBOChunkHandle plain;
    ASSERT_TRUE(client.GetChunk(4, 3, 0, kPrimitiveTriangles, &plain));
    // The tag holds the frame counter without its top bit, so the counter has to be masked to 31
    // bits before comparing.
    EXPECT_EQ(plain.frameTag, DynamicVBO::GetFrameCounter() & 0x7FFFFFFFu);
    WriteFloats(plain, {1, 2, 3});
    client.ReleaseChunk(plain, 3, 0);
    EXPECT_EQ(plain.vertexData, nullptr) << "the staging memory is freed at release";
    client.DrawChunk(plain, Channels(1), 1, nullptr, nullptr, 0);

    // Indexed, drawn through a range of its own.
    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(client.GetChunk(4, 4, 6, kPrimitiveTriangles, &indexed));
    EXPECT_EQ(indexed.chunkID, plain.chunkID + 1);
    WriteFloats(indexed, {10, 11, 12, 13});
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indexed.indexData, indices, sizeof(indices));
    client.ReleaseChunk(indexed, 4, 6);
    // The range skips one 4-byte vertex and 6 bytes of indices. Three 16-bit indices are passed
    // over, which leaves the second triangle, 0, 2, 3, counted from the chunk's second vertex.
    const DynamicVBOChunkRange range{4, 4, 3, 6, 3};
    client.DrawChunk(indexed, Channels(5), 1, nullptr, &range, 1);

    // Reserved indices with none written, and nothing written at all: dropped, nothing drawn.
    DynamicVBOChunkHandle noIndices, empty;
    ASSERT_TRUE(client.GetChunk(4, 2, 3, kPrimitiveTriangles, &noIndices));
    client.ReleaseChunk(noIndices, 2, 0);
    client.DrawChunk(noIndices, Channels(1), 1, nullptr, nullptr, 0);
    ASSERT_TRUE(client.GetChunk(4, 2, 0, kPrimitiveTriangles, &empty));
    client.ReleaseChunk(empty, 0, 0);
    client.DrawChunk(empty, Channels(1), 1, nullptr, nullptr, 0);
    client.BeginFrame(DynamicVBO::GetFrameCounter());
    EXPECT_TRUE(device.draws.empty()) << "nothing is drawn on the main thread";

    // A plain bool is enough here: the worker writes it and the test reads it only after join,
    // which orders the two accesses.
    bool offMainThread = false;
    // The store has to be constructed inside the thread function, because the test expects it to
    // report that it was made off the main thread.
    std::thread worker([&] {
        GenericDynamicVBO store(device, 2, 256, 256);
        offMainThread = store.IsMadeOffMainThread();
        queue.Replay(store);
    });
    worker.join();
    EXPECT_TRUE(offMainThread);
    EXPECT_TRUE(queue.IsEmpty());
    // Four draws were issued but two chunks were dropped, so two remain, in the order the client
    // issued them. The assert also guards the indexing of draws below.
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 3u);
    EXPECT_EQ(device.draws[0].Vertex(0, 2)[0], 3.0f);
    EXPECT_EQ(device.draws[0].channelMask, 1u);
    const BufferRecordingGfxDevice::Draw& second = device.draws[1];
    EXPECT_EQ(second.channelMask, 5u);
    EXPECT_EQ(second.Vertex(0, 1)[0], 12.0f) << "the range starts at the chunk's second vertex";
    EXPECT_EQ(second.ranges[0].indexCount, 3u);
    // The recorded offset is in bytes and the indices are 16 bits wide, so halving it gives a
    // position in the index array.
    const uint32_t firstIndex = second.ranges[0].firstIndexByte / 2;
    EXPECT_EQ(second.indices[firstIndex], 0u);
    EXPECT_EQ(second.indices[firstIndex + 2], 3u);
}

TEST(ThreadedDynamicVBO, WithoutAWorkerCallsGoToTheDevicesStore)
{
    BufferRecordingGfxDevice device(2, 256, 0);
    // A null queue selects the direct path, so the draw below must be recorded without any replay.
    ThreadedDynamicVBO client(device.Storage(), nullptr);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(client.GetChunk(4, 2, 0, kPrimitiveTriangles, &handle));
    WriteFloats(handle, {7, 8});
    client.ReleaseChunk(handle, 2, 0);
    client.DrawChunk(handle, Channels(1), 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].Vertex(0, 1)[0], 8.0f);
    EXPECT_EQ(device.Storage().GetVertexBufferCount(), 1u);
}
