#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/AsyncUploadRingBuffer.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// A small 2D request of the manager reading from a file that does not exist.
AsyncUploadRequest& MissingFileRequest(AsyncUploadManager& manager, const char* name)
{
    AsyncUploadRequest& request = *manager.GetFreeRequest();
    request.imageSize = 64;
    request.imageCount = 1;
    request.width = request.height = 4;
    request.format = kTexFormatRGBA32;
    request.packed = 1u | (2u << AsyncUploadBits::kDimensionShift);
    request.name = name;
    request.path = "/nonexistent/missing.res";
    return request;
}

// Steps until the handle is done or the steps run out (no reader: reads fail at once).
bool StepUntilDone(AsyncUploadManager& manager, const AsyncUploadHandle& handle, int bufferSizeMB)
{
    for (int step = 0; step < 1000 && !manager.IsUploadDone(handle); ++step)
    {
        manager.AsyncResourceUpload(2, bufferSizeMB, 0);
        manager.WaitForOldestRead();
    }
    return manager.IsUploadDone(handle);
}

// A ring over caller memory; the reference model marks every byte a live block holds.
struct RingFixture
{
    explicit RingFixture(uint32_t size) : memory(size), owner(size, -1), ring(memory.data(), size, false, MemoryLabel::Test) {}

    // Allocates and checks the block against the model: inside the ring, on free bytes only.
    bool Allocate(uint32_t bytes, int id)
    {
        uint8_t* block = ring.Allocate(bytes);
        if (block == nullptr)
            return false;
        const size_t offset = static_cast<size_t>(block - memory.data());
        EXPECT_LE(offset + bytes, memory.size());
        for (size_t i = offset; i < offset + bytes; ++i)
        {
            EXPECT_EQ(owner[i], -1) << "byte " << i << " handed out twice";
            owner[i] = id;
        }
        live.push_back({offset, bytes});
        return true;
    }
    void ReleaseOldest()
    {
        const auto [offset, bytes] = live.front();
        live.pop_front();
        for (size_t i = offset; i < offset + bytes; ++i)
            owner[i] = -1;
        ring.Release(bytes);
    }

    std::vector<uint8_t> memory;
    std::vector<int> owner;
    std::deque<std::pair<size_t, uint32_t>> live;
    AsyncUploadRingBuffer ring;
};
} // namespace

TEST(AsyncUploadRingBuffer, WrapsToTheStartAndKeepsOneByteBetweenWriterAndReader)
{
    RingFixture f(64);
    ASSERT_TRUE(f.Allocate(40, 0));
    ASSERT_TRUE(f.Allocate(16, 1));
    f.ReleaseOldest();
    // 8 bytes left behind the writer: a 20-byte block goes to the start, before the reader at 40.
    ASSERT_TRUE(f.Allocate(20, 2));
    EXPECT_EQ(f.live.back().first, 0u);
    EXPECT_EQ(f.ring.GetWrapState(), 1u);
    EXPECT_EQ(f.ring.GetWrapEnd(), 56u);
    // Between write (20) and read (40) 19 bytes can be taken, never 20.
    EXPECT_FALSE(f.Allocate(20, 3));
    ASSERT_TRUE(f.Allocate(19, 3));
    // The reader passes the wrap end and returns to the start with the wrap state.
    f.ReleaseOldest();
    EXPECT_EQ(f.ring.GetReadPosition(), 56u);
    f.ReleaseOldest();
    EXPECT_EQ(f.ring.GetWrapState(), 0u);
    EXPECT_EQ(f.ring.GetReadPosition(), 20u);
    f.ReleaseOldest();
    EXPECT_EQ(f.ring.GetReadPosition(), f.ring.GetWritePosition());
}

TEST(AsyncUploadRingBuffer, RandomSequencesNeverOverlapAndDrainCompletely)
{
    std::mt19937 random(74);
    for (uint32_t size : {64u, 256u, 4096u})
    {
        RingFixture f(size);
        int id = 0, allocated = 0;
        for (int step = 0; step < 20000; ++step)
        {
            const bool allocate = f.live.empty() || (random() % 3 != 0);
            if (allocate)
            {
                const uint32_t bytes = 1 + random() % (size / 2);
                allocated += f.Allocate(bytes, id++) ? 1 : 0;
            }
            else
                f.ReleaseOldest();
        }
        while (!f.live.empty())
            f.ReleaseOldest();
        EXPECT_GT(allocated, 1000) << size;
        EXPECT_EQ(f.ring.GetReadPosition(), f.ring.GetWritePosition()) << size;
        EXPECT_EQ(f.ring.GetWrapState(), 0u) << size;
        // Drained, the ring takes a block of half its size again.
        EXPECT_TRUE(f.Allocate(size / 2, id++)) << size;
    }
}

TEST(AsyncUploadRingBuffer, SizesRoundUpToPowersOfTwoWithoutWrapping)
{
    EXPECT_EQ(RoundUpRingSize(0), 1u);
    EXPECT_EQ(RoundUpRingSize(4u << 20), 4u << 20);
    EXPECT_EQ(RoundUpRingSize((4u << 20) + 4), 8u << 20);
    EXPECT_EQ(RoundUpRingSize(0x80000000ull), 0x80000000u);
    EXPECT_EQ(RoundUpRingSize(0x80000001ull), 0u);
    EXPECT_EQ(RoundUpRingSize(1ull << 40), 0u);
}

TEST(AsyncUploadManager, RequestsBeyondTheRingCapFinishAsFailedReads)
{
    // 3 x 1 GiB would wrap 32-bit ring positions into a small block.
    CreateAsyncUploadManager();
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    AsyncUploadRequest& request = *manager.GetFreeRequest();
    request.imageSize = 1ull << 30;
    request.imageCount = 3;
    request.format = kTexFormatRGBA32;
    request.packed = 1u | (2u << AsyncUploadBits::kDimensionShift);
    request.name = "huge";
    request.path = "/nonexistent/huge.res";
    const AsyncUploadHandle handle = manager.QueueUploadRequest(&request);
    {
        ConsoleCapture console;
        manager.AsyncResourceUpload(2, 4, 0);
        EXPECT_NE(console.Text().find("async texture load: failed to load huge from /nonexistent/huge.res\n"), std::string::npos);
    }
    EXPECT_TRUE(manager.IsUploadDone(handle));
    manager.AsyncResourceUpload(2, 4, 0);
    EXPECT_TRUE(manager.IsIdle());
    DestroyAsyncUploadManager();
}

TEST(AsyncUploadManager, ARingThatCannotBeMadeFailsTheRequestWaitingForIt)
{
    // 2048 MB is beyond the ring cap: no ring can be made, and the submitted request must finish
    // rather than wait for a ring that never comes (a blocking wait on it would spin forever).
    CreateAsyncUploadManager();
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    const AsyncUploadHandle handle = manager.QueueUploadRequest(&MissingFileRequest(manager, "starved"));
    {
        ConsoleCapture console;
        LogCapture log;
        manager.AsyncResourceUpload(2, 2048, 0);
        EXPECT_FALSE(manager.HasRingBuffer());
        EXPECT_TRUE(manager.IsUploadDone(handle));
        EXPECT_NE(console.Text().find("async texture load: failed to load starved from /nonexistent/missing.res\n"), std::string::npos);
        EXPECT_EQ(log.CountContaining("no ring buffer of 2147483648 bytes could be made"), 1u);
    }
    // With a ring size that can be made the manager works on.
    const AsyncUploadHandle next = manager.QueueUploadRequest(&MissingFileRequest(manager, "next"));
    ConsoleCapture console;
    EXPECT_TRUE(StepUntilDone(manager, next, 4));
    EXPECT_NE(console.Text().find("failed to load next"), std::string::npos);
    manager.AsyncResourceUpload(2, 4, 0);
    EXPECT_TRUE(manager.IsIdle());
    DestroyAsyncUploadManager();
}

TEST(AsyncUploadManager, RequestVersionsWrapAndARecordTakenAtZeroStartsAtOne)
{
    CreateAsyncUploadManager();
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    AsyncUploadRequest& request = MissingFileRequest(manager, "wrapping");
    request.version = 0xFFFFFFFFu;
    const AsyncUploadHandle handle = manager.QueueUploadRequest(&request);
    EXPECT_EQ(handle.version, 0xFFFFFFFFu);
    {
        ConsoleCapture console;
        ASSERT_TRUE(StepUntilDone(manager, handle, 4));
    }
    EXPECT_EQ(request.version.load(), 0u);
    // The pool hands the same record out next, and a version of 0 is never handed out.
    AsyncUploadRequest& again = MissingFileRequest(manager, "again");
    EXPECT_EQ(&again, &request);
    EXPECT_EQ(again.version.load(), 1u);
    const AsyncUploadHandle second = manager.QueueUploadRequest(&again);
    {
        ConsoleCapture console;
        EXPECT_TRUE(StepUntilDone(manager, second, 4));
    }
    DestroyAsyncUploadManager();
}
