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
    device.DynamicVBONewFrame(1);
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
