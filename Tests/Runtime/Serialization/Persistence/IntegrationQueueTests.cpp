/*
 * Exercises a queue of fixed-size records that grows by adding ring blocks. The helpers copy
 * records in and out by value, and the tests cover order across blocks, the byte limit, freeing
 * and reuse, and one producer running against one consumer. A reader peeks, copies, then pops.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/Serialization/Persistence/IntegrationQueue.h"

namespace
{
struct Record24
{
    uint64_t a;
    uint64_t b;
    int32_t id;
    // Fills the struct to 8 + 8 + 4 + 4 = 24 bytes, so no hidden padding is copied with it.
    int32_t pad;
};

bool PushRecord(IntegrationRingQueue& queue, int32_t i)
{
    const Record24 record{uint64_t(i), uint64_t(i) * 3, i, 0};
    return queue.Push(&record);
}

Record24 PopRecord(IntegrationRingQueue& queue)
{
    Record24 record{};
    // The copy comes before Pop, because Pop gives the slot back to the queue. If the queue is
    // empty, the expectation fails and a zeroed record is returned.
    const void* data = queue.Peek();
    EXPECT_NE(data, nullptr);
    if (data != nullptr)
    {
        std::memcpy(&record, data, sizeof(record));
        queue.Pop();
    }
    return record;
}
} // namespace

TEST(IntegrationRingQueue, RecordsThatDoNotDivideTheRingSkipItsEndAndStayInOrderAcrossDoublingBlocks)
{
    // 64-byte first block: two 24-byte records, then 16 bytes of filler at the ring end.
    IntegrationRingQueue queue(sizeof(Record24), 64, MemoryLabel::Serialization);
    EXPECT_EQ(queue.GetCapacity(), 64u);
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(PushRecord(queue, i));
    EXPECT_GT(queue.GetCapacity(), 40u * sizeof(Record24));
    // Forty records take 960 bytes. The used count may be higher, as filler at a ring's end can be
    // included.
    EXPECT_GE(queue.GetUsed(), 40u * sizeof(Record24));

    for (int32_t i = 0; i < 25; ++i)
    {
        const Record24 record = PopRecord(queue);
        EXPECT_EQ(record.id, i);
        EXPECT_EQ(record.b, uint64_t(i) * 3);
    }
    // Interleaved pushes keep landing behind the older records.
    for (int32_t i = 40; i < 50; ++i)
        ASSERT_TRUE(PushRecord(queue, i));
    for (int32_t i = 25; i < 50; ++i)
        EXPECT_EQ(PopRecord(queue).id, i);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Peek(), nullptr);
    EXPECT_EQ(queue.GetUsed(), 0u);
    // Drained blocks with a successor are gone: only the tail block remains.
    const uint32_t tailOnly = queue.GetCapacity();
    // A single block has a power-of-two size: 64 & 63 is 0. Two doubling blocks together would
    // not, as 64 + 128 = 192 and 192 & 191 is 128.
    EXPECT_EQ(tailOnly & (tailOnly - 1), 0u);
    EXPECT_GE(tailOnly, 64u);
}

TEST(IntegrationRingQueue, ByteLimitRefusesPushesAndFreeingIsIdempotent)
{
    IntegrationRingQueue queue(sizeof(int32_t), 16, MemoryLabel::Serialization);
    // Two 4-byte values reach the limit of 8, so the third push is refused although the 16-byte
    // ring still has room.
    queue.SetLimit(8);
    int32_t value = 7;
    EXPECT_TRUE(queue.Push(&value));
    EXPECT_TRUE(queue.Push(&value));
    EXPECT_FALSE(queue.Push(&value));

    queue.FreeAll();
    queue.FreeAll();
    EXPECT_EQ(queue.GetCapacity(), 0u);
    EXPECT_TRUE(queue.IsEmpty());
    // Usable again after freeing; the destructor then frees the new block once.
    queue.SetLimit(0xFFFFFFFFu);
    value = 11;
    EXPECT_TRUE(queue.Push(&value));
    int32_t read = 0;
    std::memcpy(&read, queue.Peek(), sizeof(read));
    EXPECT_EQ(read, 11);
}

TEST(IntegrationRingQueue, OneProducerThreadAndOneConsumerSeeEveryRecordOnceInOrder)
{
    IntegrationRingQueue queue(sizeof(Record24), 64, MemoryLabel::Serialization);
    constexpr int32_t kCount = 200000;
    std::thread producer([&queue] {
        for (int32_t i = 0; i < kCount; ++i)
        {
            const Record24 record{uint64_t(i), ~uint64_t(i), i, 0};
            // A refused push leaves the record with the producer, which retries until it is taken,
            // so none is lost.
            while (!queue.Push(&record))
                std::this_thread::yield();
        }
    });
    int32_t expected = 0;
    bool ordered = true;
    while (expected < kCount)
    {
        const void* data = queue.Peek();
        // Null means empty for now, not finished. The loop ends by count.
        if (data == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        Record24 record;
        std::memcpy(&record, data, sizeof(record));
        // Gathered into one flag and checked once after the loop, instead of 200000 separate
        // expectations.
        ordered = ordered && record.id == expected && record.b == ~uint64_t(expected);
        queue.Pop();
        ++expected;
    }
    // The producer uses the queue by reference, so it has to end before the queue is checked for
    // being empty and destroyed.
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(queue.IsEmpty());
}
