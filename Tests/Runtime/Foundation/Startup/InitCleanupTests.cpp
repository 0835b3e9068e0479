/*
 * Registers callbacks with an InitCleanupRegistry and compares the order in which they ran with
 * the order expected. Each registration carries a Probe as user data, through which the callback
 * finds the fixture and appends its tag to m_Inits or m_Cleanups. The tests that run callbacks use
 * a fresh registry each, while the capacity tests overflow theirs in a child process because
 * overflow ends the process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Startup/InitCleanup.h"

namespace
{
// Each entry's user data says which registry it belongs to and what to record.
class InitCleanupTest : public ::testing::Test
{
protected:
    // The callbacks are plain functions without a this pointer, so the probe brings the fixture
    // along.
    struct Probe
    {
        InitCleanupTest* test;
        int tag;
    };

    static void RecordInit(void* userData)
    {
        Probe* probe = static_cast<Probe*>(userData);
        probe->test->m_Inits.push_back(probe->tag);
    }
    static void RecordCleanup(void* userData)
    {
        Probe* probe = static_cast<Probe*>(userData);
        probe->test->m_Cleanups.push_back(probe->tag);
    }
    // Registers another entry (tag + 100) from inside the init pass.
    static void RegisterFromInit(void* userData)
    {
        RecordInit(userData);
        Probe* probe = static_cast<Probe*>(userData);
        // Order -100 is below that of the entries already present, so sorting it into the running
        // pass would show in the recorded order.
        probe->test->Add(probe->tag + 100, -100);
    }

    void Add(int tag, int order, InitCleanupCallback init = &RecordInit, InitCleanupCallback cleanup = &RecordCleanup)
    {
        // Each probe has its own allocation, so the address given to the registry stays valid when
        // m_Probes grows, even when that happens in the middle of an init pass.
        m_Probes.push_back(std::make_unique<Probe>(Probe{this, tag}));
        m_Registry->Add(init, cleanup, order, m_Probes.back().get());
    }

    std::unique_ptr<InitCleanupRegistry> m_Registry = std::make_unique<InitCleanupRegistry>();
    std::vector<std::unique_ptr<Probe>> m_Probes;
    std::vector<int> m_Inits;
    std::vector<int> m_Cleanups;
};

TEST_F(InitCleanupTest, InitRunsByOrderAndCleanupRunsBackwards)
{
    // Registered as 1, -1, 0, so neither registration order nor its reverse can pass for the
    // sorted order.
    Add(1, 1);
    Add(-1, -1);
    Add(0, 0);
    m_Registry->RunInit();
    m_Registry->RunCleanup();
    EXPECT_EQ(m_Inits, (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(m_Cleanups, (std::vector<int>{1, 0, -1}));
}

TEST_F(InitCleanupTest, EntryRegisteredByInitRunsInSamePass)
{
    Add(1, 1, &RegisterFromInit);
    Add(2, 2);
    m_Registry->RunInit();
    // The new entry has the lowest order but runs after the sorted ones.
    EXPECT_EQ(m_Inits, (std::vector<int>{1, 2, 101}));
    EXPECT_EQ(m_Registry->GetCount(), 3);
}

TEST_F(InitCleanupTest, SecondRunCallsOnlyNewEntries)
{
    Add(1, 0);
    Add(2, 5);
    m_Registry->RunInit();
    // Both entries are marked done by the first run, so this one adds nothing to m_Inits.
    m_Registry->RunInit();
    EXPECT_EQ(m_Inits, (std::vector<int>{1, 2}));

    Add(3, 10);
    m_Registry->RunInit();
    EXPECT_EQ(m_Inits, (std::vector<int>{1, 2, 3}));
    for (int i = 0; i < m_Registry->GetCount(); ++i)
        EXPECT_TRUE(m_Registry->GetEntry(i).done);
}

TEST_F(InitCleanupTest, CleanupRunsWhetherOrNotInitRanAndSkipsMissingCallbacks)
{
    Add(1, 0, nullptr, &RecordCleanup);
    Add(2, 0, &RecordInit, nullptr);
    Add(3, 0);
    m_Registry->RunCleanup(); // before any init
    m_Registry->RunCleanup(); // and again: the array is left as it was
    EXPECT_TRUE(m_Inits.empty());
    // The orders are equal, so each pass goes backwards through the registrations: 3, then 2
    // without a cleanup, then 1. Two passes give 3, 1, 3, 1.
    EXPECT_EQ(m_Cleanups, (std::vector<int>{3, 1, 3, 1}));
}

using InitCleanupDeathTest = InitCleanupTest;

TEST_F(InitCleanupDeathTest, RegistrationBeyondCapacityExitsWithMinusOne)
{
    // The statement runs in a child process, and exit code -1 is seen as 255 because only its low
    // eight bits are kept. The anchored pattern also fails if "not reached" is printed.
    EXPECT_EXIT(
        {
            static InitCleanupRegistry registry;
            for (int i = 0; i < kMaxInitCleanupEntries; ++i)
                registry.Add(nullptr, nullptr, 0, nullptr);
            fprintf(stderr, "accepted %d\n", registry.GetCount());
            registry.Add(nullptr, nullptr, 0, nullptr);
            fprintf(stderr, "not reached\n");
        },
        ::testing::ExitedWithCode(255), "^accepted 400\n$");
}

TEST_F(InitCleanupDeathTest, ProcessRegistryOverflowExitsWithMinusOne)
{
    // The loop tries one entry more than the capacity, so it overflows at the last call at the
    // latest, even if the process registry already held entries. The child's exit leaves the
    // registry of the test process unfilled.
    EXPECT_EXIT(
        {
            for (int i = 0; i <= kMaxInitCleanupEntries; ++i)
                AddInitCleanupCallbacks(nullptr, nullptr, 0, nullptr);
            fprintf(stderr, "not reached\n");
        },
        ::testing::ExitedWithCode(255), "^$");
}
}
