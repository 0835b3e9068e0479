#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Tests/Common/ReadOnlyPage.h"

namespace
{
struct CountedNode : LockFreeNode
{
    int id = 0;
    int visits = 0;
};

class LockFreeStackTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Stack = CreateLockFreeStack(); }
    void TearDown() override { DestroyLockFreeStack(m_Stack); }

    LockFreeStack* m_Stack = nullptr;
};

TEST_F(LockFreeStackTest, PopsInReverseOrderAndEmptyPopKeepsTheTag)
{
    ASSERT_NE(m_Stack, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Stack) % 16, 0u);
    EXPECT_TRUE(m_Stack->IsEmpty());
    EXPECT_EQ(m_Stack->Pop(), nullptr);
    EXPECT_EQ(m_Stack->GetHead().tag, 0u);

    CountedNode nodes[3];
    for (CountedNode& node : nodes)
        m_Stack->Push(&node);
    EXPECT_FALSE(m_Stack->IsEmpty());
    EXPECT_EQ(m_Stack->Pop(), &nodes[2]);
    EXPECT_EQ(m_Stack->Pop(), &nodes[1]);
    EXPECT_EQ(m_Stack->Pop(), &nodes[0]);
    const uint64_t tag = m_Stack->GetHead().tag;
    EXPECT_EQ(tag, 6u);  // every change of the head counts
    EXPECT_EQ(m_Stack->Pop(), nullptr);
    EXPECT_EQ(m_Stack->PopAll(), nullptr);
    EXPECT_EQ(m_Stack->GetHead().tag, tag);
}

// Idle job threads ask these in a loop while other threads push and pop: asking must not write
// the head's line, so on a read-only page it must not fault.
TEST(LockFreeStackReading, EmptinessAndEmptyPopsWriteNothing)
{
    ReadOnlyPage page;
    ASSERT_NE(page.Memory(), nullptr);
    LockFreeStack* stack = new (page.Memory()) LockFreeStack();
    page.SetReadOnly(true);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    page.SetReadOnly(false);

    CountedNode node;
    stack->Push(&node);
    page.SetReadOnly(true);
    EXPECT_FALSE(stack->IsEmpty());
    page.SetReadOnly(false);
    EXPECT_EQ(stack->Pop(), &node);
    EXPECT_TRUE(stack->IsEmpty());
}

TEST_F(LockFreeStackTest, PushAllAndPopAllMoveWholeChains)
{
    CountedNode below, first, middle, last;
    m_Stack->Push(&below);
    first.next = &middle;
    middle.next = &last;
    m_Stack->PushAll(&first, &last);
    EXPECT_EQ(last.next, &below);

    LockFreeNode* chain = m_Stack->PopAll();
    EXPECT_TRUE(m_Stack->IsEmpty());
    std::vector<LockFreeNode*> order;
    for (LockFreeNode* node = chain; node != nullptr; node = node->next)
        order.push_back(node);
    EXPECT_EQ(order, (std::vector<LockFreeNode*>{&first, &middle, &last, &below}));
}

// Threads pop a node, own it for a moment, and push it back: a lost node would be missing at the
// end, a node handed to two threads at once would show up twice or lose a visit.
TEST_F(LockFreeStackTest, ConcurrentPopAndPushNeverLosesOrDuplicatesNodes)
{
    constexpr int kNodes = 64;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<CountedNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i].id = i;
        m_Stack->Push(&nodes[i]);
    }

    std::atomic<long> totalVisits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            long visits = 0;
            for (int round = 0; round < kRounds; ++round)
            {
                auto* node = static_cast<CountedNode*>(m_Stack->Pop());
                if (node == nullptr)
                    continue;
                ++node->visits;
                ++visits;
                m_Stack->Push(node);
            }
            totalVisits += visits;
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<int> seen(kNodes, 0);
    long visits = 0;
    // Bounded: a corrupted list may hold a cycle.
    for (int i = 0; i <= kNodes; ++i)
    {
        auto* node = static_cast<CountedNode*>(m_Stack->Pop());
        if (node == nullptr)
            break;
        ++seen[node->id];
        visits += node->visits;
    }
    EXPECT_EQ(seen, std::vector<int>(kNodes, 1));
    EXPECT_EQ(visits, totalVisits.load());
    EXPECT_GT(visits, 0);
}
}
