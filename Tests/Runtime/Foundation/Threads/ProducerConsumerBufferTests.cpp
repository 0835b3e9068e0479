/*
 * Drives a byte buffer through its ring, growable and read-only modes, first on one thread and
 * then with a writer and a reader thread. A writer reserves space, fills it and publishes; the
 * reader reserves the same sizes with the same alignments and publishes what it has consumed. Both
 * sides compute padding and wrap-around on their own, so any difference between their requests
 * puts them out of step. Position-dependent bytes reveal displaced data, and global wait logs
 * check the sleep callbacks of the threaded runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
using Buffer = ProducerConsumerBuffer;

// Copies through memcpy, so the address needs no particular alignment or object type.
uint32_t ReadWord(const void* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Leaves publishing to the caller, so several words can go out together. A failed ASSERT_NE ends
// only this helper, not the calling test.
void WriteWord(Buffer& buffer, uint32_t value)
{
    void* at = buffer.ReserveWrite(4, 4);
    ASSERT_NE(at, nullptr);
    std::memcpy(at, &value, sizeof(value));
}

// Adding position >> 8 breaks the 256-byte period of the product: position 0 gives 0, while
// position 256 gives 33536 + 1, which is 1 in a byte. Data displaced by one 4096-byte lap
// therefore differs by 16 and is noticed.
uint8_t PatternByte(uint32_t position)
{
    return static_cast<uint8_t>(position * 131u + (position >> 8));
}

TEST(ProducerConsumerBuffer, ItemPassingTheRingEndMovesToOffsetZeroOnBothSides)
{
    Buffer buffer(Buffer::kModeRing, 1024);
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 64, 0u);
    EXPECT_EQ(buffer.GetChunkSize(), 512u);

    // Writing and consuming 980 bytes puts both sides near the ring's end with everything before
    // them free again. Without the published read, the wrapped item below would find no room at
    // offset 0.
    ASSERT_EQ(buffer.ReserveWrite(980, 4), buffer.GetData());
    buffer.PublishWrites();
    ASSERT_EQ(buffer.ReserveRead(980, 4), buffer.GetData());
    buffer.PublishReads();

    // 980 to 1080 would pass the end at 1024. An item is never split, so the call rewrites the
    // range to 0 to 100 and the base moves on by one lap to 1024.
    uint32_t start = 980;
    uint32_t end = 1080;
    ASSERT_TRUE(buffer.MakeWriteRoom(start, end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 100u);
    EXPECT_EQ(buffer.GetWriterOffset(), 0u);
    EXPECT_EQ(buffer.GetWriterBase(), 1024u);
    for (uint32_t i = 0; i < 100; ++i)
        buffer.GetData()[start + i] = PatternByte(i);
    // MakeWriteRoom left the offset at 0, so the caller moves it past the item before publishing;
    // otherwise the 100 bytes would not count as written.
    buffer.SetWriterOffset(end);
    buffer.PublishWrites();

    // The reader gets no hint about the jump: asking for the same 100 bytes at 980 makes it wrap
    // just as the writer did.
    const uint8_t* read = static_cast<const uint8_t*>(buffer.ReserveRead(100, 4));
    ASSERT_EQ(read, buffer.GetData());
    EXPECT_EQ(buffer.GetReaderBase(), 1024u);
    EXPECT_EQ(buffer.GetReaderOffset(), 100u);
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(read[i], PatternByte(i)) << i;
}

class ProducerConsumerBufferStreaming : public ::testing::TestWithParam<Buffer::Mode>
{
};

TEST_P(ProducerConsumerBufferStreaming, LaysOutSizeAlignedPaddedChunksAndMarkers)
{
    // The ring has a fixed size, while the growable buffer starts at 0 and has to allocate during
    // the writes.
    Buffer buffer(GetParam(), GetParam() == Buffer::kModeRing ? 4096 : 0);
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(buffer.WriteStreamingData(data, sizeof(data), 16, 8));
    WriteWord(buffer, 777);  // the next item follows the last marker
    buffer.PublishWrites();

    const uint8_t* bytes = buffer.GetData();
    // With alignment 16 and chunks of 8, the size word is at 0, the first chunk at 16 and its
    // marker at 32. The last 2 bytes are at 48, the final marker at 64, and the next free byte is
    // 68.
    EXPECT_EQ(ReadWord(bytes + 0), 10u);
    EXPECT_EQ(std::memcmp(bytes + 16, data, 8), 0);
    EXPECT_EQ(ReadWord(bytes + 32), 1234u);
    EXPECT_EQ(std::memcmp(bytes + 48, data + 8, 2), 0);  // 2 bytes, padded to 16
    EXPECT_EQ(ReadWord(bytes + 64), 1234u);
    EXPECT_EQ(ReadWord(bytes + 68), 777u);
    EXPECT_EQ(buffer.GetWriterOffset(), 72u);

    uint8_t copy[10] = {};
    ASSERT_TRUE(buffer.ReadStreamingData(copy, sizeof(copy), 16, 8));
    EXPECT_EQ(std::memcmp(copy, data, sizeof(data)), 0);
    // The reader must stop right behind the last marker, at 64 + 4, or the word that follows would
    // be misread.
    EXPECT_EQ(buffer.GetReaderOffset(), 68u);
    EXPECT_EQ(ReadWord(buffer.ReserveRead(4, 4)), 777u);
}

TEST_P(ProducerConsumerBufferStreaming, NullDestinationSkipsTheDataInStep)
{
    Buffer buffer(GetParam(), GetParam() == Buffer::kModeRing ? 4096 : 0);
    // 3000 bytes go out as chunks of 1024, 1024 and 952. With the size word, three markers and the
    // trailing word that makes 3020 bytes, which fit the 4096-byte ring, so one thread can write
    // everything before it reads.
    std::vector<uint8_t> data(3000, 0x5A);
    ASSERT_TRUE(buffer.WriteStreamingData(data.data(), 3000, 4, 1024));
    WriteWord(buffer, 42);
    buffer.PublishWrites();
    ASSERT_TRUE(buffer.ReadStreamingData(nullptr, 3000, 4, 1024));
    // Reading 42 here proves that skipping passed the same padding and markers as copying would.
    EXPECT_EQ(ReadWord(buffer.ReserveRead(4, 4)), 42u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProducerConsumerBufferStreaming,
                         ::testing::Values(Buffer::kModeRing, Buffer::kModeGrowable));

TEST(ProducerConsumerBuffer, GrowableBufferKeepsItsBytesAndCoversAlignedItems)
{
    Buffer buffer(Buffer::kModeGrowable, 0);
    buffer.SetGrowthStep(16);
    WriteWord(buffer, 0xABCD);
    EXPECT_EQ(buffer.GetCapacity(), 16u);

    // Starts at 64, past the current end: the growth must reach the item's end, not just its size.
    uint8_t* item = static_cast<uint8_t*>(buffer.ReserveWrite(100, 64));
    ASSERT_EQ(item, buffer.GetData() + 64);
    EXPECT_GE(buffer.GetCapacity(), 164u);
    for (uint32_t i = 0; i < 100; ++i)
        item[i] = PatternByte(i);
    // These 20000 bytes force further growth; the item is checked afterwards through the pointer
    // that ReserveRead answers, not through the one used for writing.
    for (uint32_t i = 0; i < 5000; ++i)
        WriteWord(buffer, i);
    buffer.PublishWrites();
    // 164 is the item's end, including the 60 bytes of padding between the first word and offset
    // 64.
    EXPECT_EQ(buffer.GetSize(), 164u + 20000u);

    EXPECT_EQ(ReadWord(buffer.ReserveRead(4, 4)), 0xABCDu);
    // Size and alignment must match the write: from offset 4 the reader also skips to 64.
    const uint8_t* readItem = static_cast<const uint8_t*>(buffer.ReserveRead(100, 64));
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(readItem[i], PatternByte(i));
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(ReadWord(buffer.ReserveRead(4, 4)), i);

    ConsoleCapture log;
    // Running out of data in a growable buffer answers null and logs, where a ring would wait for
    // its writer.
    EXPECT_EQ(buffer.ReserveRead(4, 4), nullptr);
    EXPECT_TRUE(log.Contains("passes the end of the data"));
}

TEST(ProducerConsumerBuffer, ResetPositionsForgetsWhatWasPublished)
{
    Buffer buffer(Buffer::kModeGrowable, 0);
    WriteWord(buffer, 5);
    WriteWord(buffer, 6);
    buffer.PublishWrites();
    EXPECT_EQ(ReadWord(buffer.ReserveRead(4, 4)), 5u);

    buffer.ResetPositions();
    EXPECT_EQ(buffer.GetSize(), 0u);
    {
        ConsoleCapture log;
        EXPECT_EQ(buffer.ReserveRead(4, 4), nullptr);  // the old bytes are gone, nothing new yet
        EXPECT_TRUE(log.Contains("passes the end of the data"));
    }
    WriteWord(buffer, 99);
    buffer.PublishWrites();
    const void* read = buffer.ReserveRead(4, 4);
    // The first write after the reset lands at the start of the buffer again.
    EXPECT_EQ(read, buffer.GetData());
    EXPECT_EQ(ReadWord(read), 99u);
}

TEST(ProducerConsumerBuffer, ReadOnlyViewReadsTheCallersBytesAndRefusesWrites)
{
    const uint32_t words[3] = {7, 8, 9};
    Buffer buffer;
    // The attached bytes are readable at once; no PublishWrites is needed.
    buffer.AttachForReading(words, sizeof(words));
    EXPECT_EQ(buffer.GetMode(), Buffer::kModeReadOnly);
    EXPECT_EQ(buffer.GetSize(), 12u);
    for (uint32_t expected : words)
        EXPECT_EQ(ReadWord(buffer.ReserveRead(4, 4)), expected);

    ConsoleCapture log;
    EXPECT_EQ(buffer.ReserveRead(4, 4), nullptr);
    EXPECT_TRUE(log.Contains("passes the end of the data"));
    EXPECT_EQ(buffer.ReserveWrite(4, 4), nullptr);
    EXPECT_TRUE(log.Contains("cannot write to a read-only buffer"));

    // Rewinding keeps the whole view readable.
    buffer.ResetPositions();
    EXPECT_EQ(ReadWord(buffer.ReserveRead(4, 4)), 7u);
    buffer.Release();  // must not free the caller's bytes
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST(ProducerConsumerBuffer, BadRequestsAreLoggedAndRefused)
{
    ConsoleCapture log;
    Buffer ring(Buffer::kModeRing, 1024);
    // Could never fit: waiting for room would hang forever.
    EXPECT_EQ(ring.ReserveWrite(2000, 4), nullptr);
    EXPECT_EQ(ring.ReserveRead(2000, 4), nullptr);
    // A size that wraps 32 bits.
    EXPECT_EQ(ring.ReserveWrite(0xFFFFFFF0u, 4), nullptr);
    EXPECT_TRUE(log.Contains("does not fit a buffer of 1024 bytes"));
    // Refused requests must leave the position alone, so that later valid writes still start at 0.
    EXPECT_EQ(ring.GetWriterOffset(), 0u);

    const uint8_t data[4] = {};
    EXPECT_FALSE(ring.WriteStreamingData(data, 4, 4, 0));
    EXPECT_TRUE(log.Contains("chunk size above 0"));

    Buffer view;
    // Read-only mode only borrows memory through AttachForReading, so creating such a buffer fails
    // and leaves it without data.
    EXPECT_FALSE(view.Create(Buffer::kModeReadOnly, 64));
    EXPECT_EQ(view.GetData(), nullptr);
    EXPECT_TRUE(log.Contains("cannot own a buffer"));
    view.AttachForReading(nullptr, 16);
    // A null source is treated as empty whatever size was given, so the read below fails instead
    // of touching address 0.
    EXPECT_EQ(view.GetSize(), 0u);
    EXPECT_EQ(view.ReserveRead(4, 4), nullptr);
    EXPECT_TRUE(log.Contains("no data for 16 bytes"));
}

TEST(ProducerConsumerBuffer, LimitsCompareModulo32Bits)
{
    struct LimitCase
    {
        // Total published position of the other side, laps included: the reader's when computing
        // the write limit, the writer's when computing the read limit.
        uint32_t otherPosition;
        // Total position at which the asking side's current lap starts; both limits are offsets
        // from it.
        uint32_t base;
        uint32_t writeLimit;
        uint32_t readLimit;
    };
    // The write limit is otherPosition + size - base, capped at size: 0xFFFFFB00 + 1024 -
    // 0xFFFFFC00 gives 768. The read limit is otherPosition - base, where a negative distance
    // counts as 0: 0x80 - 0xFFFFFF00 wraps to 384, but 100 - 1024 gives 0.
    const uint32_t size = 1024;
    const LimitCase cases[] = {
        {0, 0, 1024, 0},
        {100, 1024, 100, 0},                // writer one lap ahead of a reader at 100
        {1124, 1024, 1024, 100},
        {0xFFFFFB00u, 0xFFFFFC00u, 768, 0},  // reader 256 bytes behind the writer's lap
        {0xFFFFFF00u, 0x00000100u, 512, 0},  // the writer's base has passed 2^32
        {0x00000080u, 0xFFFFFF00u, 1024, 384},  // the published write has passed 2^32
    };
    for (const LimitCase& c : cases)
    {
        EXPECT_EQ(Buffer::ComputeWriteLimit(size, c.otherPosition, c.base), c.writeLimit) << c.otherPosition;
        EXPECT_EQ(Buffer::ComputeReadLimit(size, c.otherPosition, c.base), c.readLimit) << c.otherPosition;
    }
}

// --- Two threads ---------------------------------------------------------------------------------

struct WaitLog
{
    std::atomic<int> sleeps{0};
    std::atomic<int> wakes{0};
    std::atomic<bool> totalsRegressed{false};
    std::atomic<double> lastTotal{0.0};

    // The logs are globals and the threaded test runs once per spin count, so old counts would
    // otherwise leak into the next run.
    void Reset()
    {
        sleeps = 0;
        wakes = 0;
        totalsRegressed = false;
        lastTotal = 0.0;
    }

    // A value of 1 announces a sleep, before any new total exists; any other value reports the
    // wake-up, and only then are the totals compared and kept.
    void Record(int sleeping, double newTotal, double previousTotal)
    {
        if (sleeping == 1)
        {
            sleeps.fetch_add(1);
            return;
        }
        wakes.fetch_add(1);
        if (newTotal < previousTotal)
            totalsRegressed = true;
        lastTotal = newTotal;
    }
};

// Globals, because the wait callbacks are plain functions without a user data argument.
WaitLog g_ReaderWaits;
WaitLog g_WriterWaits;

void OnReaderWait(int sleeping, double newTotal, double previousTotal)
{
    g_ReaderWaits.Record(sleeping, newTotal, previousTotal);
}

void OnWriterWait(int sleeping, double newTotal, double previousTotal)
{
    g_WriterWaits.Record(sleeping, newTotal, previousTotal);
}

constexpr uint32_t kStreamedBlock = 10000;  // larger than the ring: streamed through it
// A lower bound: the writer stops after the first message that reaches it, so slightly more may
// arrive.
constexpr uint32_t kTransferBytes = 1 << 20;

// Messages: u32 length, then the bytes at the next 8-byte boundary; every 64th message a block is
// streamed instead; length 0 ends. Each side publishes after every message.
void WriteMessages(Buffer& buffer)
{
    std::vector<uint8_t> block(kStreamedBlock);
    uint32_t position = 0;
    for (uint32_t message = 0; position < kTransferBytes; ++message)
    {
        if (message % 64 == 63)
        {
            for (uint32_t i = 0; i < kStreamedBlock; ++i)
                block[i] = PatternByte(position + i);
            // This word tells the reader to switch to streaming. Ordinary lengths are 1 to 300 and
            // the end is 0, so 10000 cannot be mistaken for either.
            WriteWord(buffer, kStreamedBlock);
            // The reader must pass the same size, alignment and chunk size, since both sides
            // derive the marker positions from them.
            buffer.WriteStreamingData(block.data(), kStreamedBlock, 4, buffer.GetChunkSize() - 64);
            position += kStreamedBlock;
            // Anything the streaming call left unpublished goes out with the next message or with
            // the final zero.
            continue;
        }
        const uint32_t length = 1 + message * 37 % 300;
        WriteWord(buffer, length);
        // Rounded up to whole words, so 5 bytes reserve 8; the reader repeats the same rounding.
        uint8_t* bytes = static_cast<uint8_t*>(buffer.ReserveWrite((length + 3) & ~3u, 8));
        for (uint32_t i = 0; i < length; ++i)
            bytes[i] = PatternByte(position + i);
        position += length;
        buffer.PublishWrites();
    }
    WriteWord(buffer, 0);
    buffer.PublishWrites();
}

// Answers the number of bytes that arrived intact, stopping at the first damaged one.
uint32_t ReadMessages(Buffer& buffer)
{
    std::vector<uint8_t> block(kStreamedBlock);
    uint32_t position = 0;
    for (;;)
    {
        const uint32_t length = ReadWord(buffer.ReserveRead(4, 4));
        if (length == 0)
            return position;
        const uint8_t* bytes;
        if (length == kStreamedBlock)
        {
            buffer.ReadStreamingData(block.data(), kStreamedBlock, 4, buffer.GetChunkSize() - 64);
            bytes = block.data();
        }
        else
        {
            bytes = static_cast<const uint8_t*>(buffer.ReserveRead((length + 3) & ~3u, 8));
        }
        for (uint32_t i = 0; i < length; ++i)
            if (bytes[i] != PatternByte(position + i))
                return position + i;
        position += length;
        buffer.PublishReads();
    }
}

class ProducerConsumerBufferThreads : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(ProducerConsumerBufferThreads, WriterAndReaderMoveAMegabyteThroughASmallRingIntact)
{
    g_ReaderWaits.Reset();
    g_WriterWaits.Reset();

    Buffer buffer(Buffer::kModeRing, 4096);
    // Spin count and callbacks are set before either thread starts using the buffer.
    buffer.SetSpinCount(GetParam());
    buffer.SetWaitCallbacks(&OnReaderWait, &OnWriterWait);

    uint32_t received = 0;
    std::thread reader([&] { received = ReadMessages(buffer); });
    std::thread writer([&] { WriteMessages(buffer); });
    writer.join();
    reader.join();

    EXPECT_GE(received, kTransferBytes);
    // The payload alone fills the ring 256 times, so 200 laps leave a margin.
    EXPECT_GE(buffer.GetWriterBase(), 200u * 4096u);  // many laps of the ring
    EXPECT_EQ(buffer.GetReaderBase(), buffer.GetWriterBase());

    // Every announced sleep is followed by exactly one wake-up, and the totals only grow.
    EXPECT_EQ(g_ReaderWaits.sleeps.load(), g_ReaderWaits.wakes.load());
    EXPECT_EQ(g_WriterWaits.sleeps.load(), g_WriterWaits.wakes.load());
    EXPECT_FALSE(g_ReaderWaits.totalsRegressed.load());
    EXPECT_FALSE(g_WriterWaits.totalsRegressed.load());
    // The buffer's own total must be the one announced at the last wake-up, or 0.0 if that side
    // never slept.
    EXPECT_DOUBLE_EQ(buffer.GetReaderWaitTime(), g_ReaderWaits.lastTotal.load());
    EXPECT_DOUBLE_EQ(buffer.GetWriterWaitTime(), g_WriterWaits.lastTotal.load());
}

// 0 sleeps at every wait, exercising the wake protocol; the default spins first.
INSTANTIATE_TEST_SUITE_P(SpinCounts, ProducerConsumerBufferThreads,
                         ::testing::Values(0, Buffer::kDefaultSpinCount));
}

// A reader that publishes its reads only now and then (as a command loop does) must still give the
// writer its room back when it runs out of data, or both sides wait for each other.
TEST(ProducerConsumerBuffer, AReaderThatWaitsGivesBackWhatItReadFirst)
{
    ProducerConsumerBuffer ring;
    // The ring holds only 16 words, so the writer soon needs room that the reader has not
    // published yet.
    ASSERT_TRUE(ring.Create(ProducerConsumerBuffer::kModeRing, 64));
    constexpr uint32_t kItems = 1000;
    std::atomic<uint32_t> sum{0};
    std::thread reader([&] {
        uint32_t total = 0;
        for (uint32_t i = 0; i < kItems; ++i)
        {
            const void* item = ring.ReserveRead(4, 4);
            uint32_t value = 0;
            std::memcpy(&value, item, 4);
            total += value;
        }
        // Publishes the last reads, which no later wait would hand back.
        ring.PublishReads();
        sum.store(total);
    });
    for (uint32_t i = 0; i < kItems; ++i)
    {
        std::memcpy(ring.ReserveWrite(4, 4), &i, 4);
        ring.PublishWrites();
    }
    reader.join();
    // 0 to 999 add up to 499500, so a lost or repeated item would change the sum.
    EXPECT_EQ(sum.load(), kItems * (kItems - 1) / 2);
}
