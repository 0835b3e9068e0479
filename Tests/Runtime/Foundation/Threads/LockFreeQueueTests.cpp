/*
 * Checks a linked queue that many threads may use at once, first step by step and then under load.
 * The queue holds one dummy node besides its entries: Dequeue hands back the old dummy with the
 * next entry's payload in it, and the node that brought the payload stays behind as the new dummy.
 * A caller therefore owns the node it receives, which is not the one that was enqueued with that
 * payload. The threaded tests identify entries by payload words for this reason, and count them
 * after the threads have been joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Tests/Common/ReadOnlyPage.h"

namespace
{
// Nodes change hands in the queue, so they all come from the label the queue frees with.
LockFreeQueueNode* NewNode(uintptr_t a, uintptr_t b = 0, uintptr_t c = 0)
{
    LockFreeQueueNode* node = TAVIX_NEW(LockFreeQueueNode, MemoryLabel::Thread);
    // The payload words are numbers stored as pointers; they are never dereferenced, only turned
    // back by Word.
    node->payload[0] = reinterpret_cast<void*>(a);
    node->payload[1] = reinterpret_cast<void*>(b);
    node->payload[2] = reinterpret_cast<void*>(c);
    return node;
}

void FreeNode(LockFreeQueueNode* node)
{
    TAVIX_DELETE(node, MemoryLabel::Thread);
}

uintptr_t Word(const LockFreeQueueNode* node, int index)
{
    return reinterpret_cast<uintptr_t>(node->payload[index]);
}

class LockFreeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Queue = CreateLockFreeQueue(); }
    void TearDown() override { DestroyLockFreeQueue(m_Queue); }

    LockFreeQueue* m_Queue = nullptr;
};

TEST_F(LockFreeQueueTest, DequeueAnswersTheOldDummyCarryingThePayload)
{
    ASSERT_NE(m_Queue, nullptr);
    EXPECT_TRUE(m_Queue->IsEmpty());
    EXPECT_EQ(m_Queue->Dequeue(), nullptr);

    // Remembered before the enqueue, because this is the node the first Dequeue must return.
    LockFreeQueueNode* dummy = m_Queue->GetDummy();
    LockFreeQueueNode* node = NewNode(11, 22, 33);
    m_Queue->Enqueue(node);
    EXPECT_FALSE(m_Queue->IsEmpty());

    LockFreeQueueNode* out = m_Queue->Dequeue();
    EXPECT_EQ(out, dummy);
    EXPECT_EQ(Word(out, 0), 11u);
    EXPECT_EQ(Word(out, 1), 22u);
    EXPECT_EQ(Word(out, 2), 33u);
    // The enqueued node is still in the queue, now as the dummy, so the test must not free it;
    // only out belongs to the caller.
    EXPECT_EQ(m_Queue->GetDummy(), node);
    EXPECT_TRUE(m_Queue->IsEmpty());
    EXPECT_EQ(m_Queue->Dequeue(), nullptr);
    FreeNode(out);
}

// Idle job threads ask these in a loop while other threads enqueue and dequeue: asking must not
// write the head's line, so on a read-only page it must not fault.
TEST(LockFreeQueueReading, EmptinessAndEmptyDequeuesWriteNothing)
{
    ReadOnlyPage page;
    ASSERT_NE(page.Memory(), nullptr);
    LockFreeQueueNode* dummy = NewNode(0);
    // Only the queue object lies on the page. The nodes come from the heap and stay writable, so a
    // fault would point to a write to the queue itself.
    LockFreeQueue* queue = new (page.Memory()) LockFreeQueue(dummy);
    page.SetReadOnly(true);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_EQ(queue->GetDummy(), dummy);
    // Enqueue and a successful Dequeue do change the queue, so the page is writable around them
    // and is locked only for the calls that must not write.
    page.SetReadOnly(false);

    LockFreeQueueNode* node = NewNode(7);
    queue->Enqueue(node);
    page.SetReadOnly(true);
    EXPECT_FALSE(queue->IsEmpty());
    page.SetReadOnly(false);
    LockFreeQueueNode* out = queue->Dequeue();
    ASSERT_EQ(out, dummy);
    EXPECT_EQ(Word(out, 0), 7u);
    EXPECT_TRUE(queue->IsEmpty());
    // The queue was built in the page by placement new, not by CreateLockFreeQueue, so both nodes
    // are freed here by hand.
    FreeNode(out);
    FreeNode(node);  // the queue's dummy now
}

TEST_F(LockFreeQueueTest, KeepsFirstInFirstOutAcrossChains)
{
    m_Queue->Enqueue(NewNode(1));
    LockFreeQueueNode* first = NewNode(2);
    LockFreeQueueNode* middle = NewNode(3);
    LockFreeQueueNode* last = NewNode(4);
    first->next = middle;
    middle->next = last;
    last->next = first;  // garbage link: EnqueueAll terminates the chain
    // Adds the three linked nodes in one call, so they follow entry 1 and precede entry 5.
    m_Queue->EnqueueAll(first, last);
    m_Queue->Enqueue(NewNode(5));

    for (uintptr_t expected = 1; expected <= 5; ++expected)
    {
        LockFreeQueueNode* out = m_Queue->Dequeue();
        ASSERT_NE(out, nullptr);
        // Payloads come out in order while the nodes lag one behind: 1 arrives in the initial
        // dummy, 2 in the node made for 1, and 5 in last. The node made for 5 remains as the
        // dummy.
        EXPECT_EQ(Word(out, 0), expected);
        FreeNode(out);
    }
    EXPECT_EQ(m_Queue->Dequeue(), nullptr);
}

// Every entry arrives exactly once, and each consumer sees each producer's entries in order.
TEST_F(LockFreeQueueTest, ManyProducersAndConsumersDeliverEveryEntryOnceInOrder)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 20000;
    constexpr int kTotal = kProducers * kPerProducer;

    std::vector<std::vector<LockFreeQueueNode*>> prepared(kProducers);
    // All nodes are built before the threads start. Each carries its producer, its index and a
    // fixed mark, so the check below can tell whether the three words stayed together.
    for (int p = 0; p < kProducers; ++p)
        for (int i = 0; i < kPerProducer; ++i)
            prepared[p].push_back(NewNode(p, i, 0xC0FFEE));

    std::atomic<int> received{0};
    // One list per consumer, sized before the threads start, so each thread appends to its own
    // list and needs no lock.
    std::vector<std::vector<LockFreeQueueNode*>> collected(kConsumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (LockFreeQueueNode* node : prepared[p])
                m_Queue->Enqueue(node);
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            // Consumers stop by the count of entries received, 60000 in all. An empty queue is no
            // reason to stop, since it may only mean that the producers are behind.
            while (received.load() < kTotal)
            {
                if (LockFreeQueueNode* node = m_Queue->Dequeue())
                {
                    collected[c].push_back(node);
                    received.fetch_add(1);
                }
                else
                {
                    std::this_thread::yield();
                }
            }
        });
    // The joins come before the lists are read below; until then the consumers may still be
    // appending.
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::vector<int>> seen(kProducers, std::vector<int>(kPerProducer, 0));
    for (const std::vector<LockFreeQueueNode*>& nodes : collected)
    {
        // Starts afresh for each consumer, because order is promised only within what one consumer
        // took from one producer. The -1 lets index 0 pass as greater.
        std::vector<long> lastIndex(kProducers, -1);
        for (LockFreeQueueNode* node : nodes)
        {
            const uintptr_t producer = Word(node, 0);
            const long index = static_cast<long>(Word(node, 1));
            // An assertion rather than an expectation, because the producer is used as an index
            // just below.
            ASSERT_LT(producer, static_cast<uintptr_t>(kProducers));
            ASSERT_EQ(Word(node, 2), 0xC0FFEEu);
            EXPECT_GT(index, lastIndex[producer]);
            lastIndex[producer] = index;
            ++seen[producer][index];
            FreeNode(node);
        }
    }
    // Each count must be exactly 1: a 0 is an entry that was lost, a 2 one that was delivered
    // twice.
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(seen[p], std::vector<int>(kPerProducer, 1)) << "producer " << p;
    EXPECT_TRUE(m_Queue->IsEmpty());
}

// Consumers put every node straight back, as the job system recycles its holders, so the same
// node comes round to the head again and again while others still hold a stale head.
TEST_F(LockFreeQueueTest, RecycledNodesNeverLoseOrDuplicateAnEntry)
{
    // Eight entries among four threads, each holding at most one, keep the same few nodes
    // returning to the head over 80000 rounds.
    constexpr int kTokens = 8;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    for (int token = 0; token < kTokens; ++token)
        m_Queue->Enqueue(NewNode(token));

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                // The node that goes back in is the old dummy Dequeue returned, not the one this
                // token came in with. The token survives because it travels in the payload.
                if (LockFreeQueueNode* node = m_Queue->Dequeue())
                    m_Queue->Enqueue(node);
                else
                    std::this_thread::yield();
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<int> seen(kTokens, 0);
    // Makes up to nine dequeues for eight tokens, so one entry too many is still drawn and
    // counted, while an intact queue answers null on the ninth.
    for (int i = 0; i <= kTokens; ++i)  // bounded: a corrupted queue may hold a cycle
    {
        LockFreeQueueNode* node = m_Queue->Dequeue();
        if (node == nullptr)
            break;
        const uintptr_t token = Word(node, 0);
        // A damaged payload could hold a value outside the table; it is skipped here, and the
        // token it replaced then shows as a 0 in seen.
        if (token < static_cast<uintptr_t>(kTokens))
            ++seen[token];
        FreeNode(node);
    }
    EXPECT_EQ(seen, std::vector<int>(kTokens, 1));
    EXPECT_TRUE(m_Queue->IsEmpty());
}
}
