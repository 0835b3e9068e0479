/*
 * Checks that LogMessageOnce lets a message through a single time for its combination of text,
 * mode and instance, until the remembered set is cleared. That set outlives a test, so the fixture
 * empties it before and after each one. The tests then count what the recorder in the base fixture
 * collected. The last two run several threads against the set, one with inserts alone and one with
 * clears mixed in.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Tests/Runtime/Foundation/Logging/LoggingFixture.h"

namespace
{
class LogMessageOnceTest : public LoggingFixture
{
protected:
    void SetUp() override
    {
        LoggingFixture::SetUp();
        ClearLogMessageOnceSet();
    }
    void TearDown() override
    {
        ClearLogMessageOnceSet();
        LoggingFixture::TearDown();
    }
    // Compares whole texts, so "text2" and "tex" do not add to the count of "text".
    int CountOf(const std::string& message)
    {
        int count = 0;
        for (const Callback& callback : Callbacks())
            count += callback.message == message ? 1 : 0;
        return count;
    }
};

TEST_F(LogMessageOnceTest, SameTripleLogsOnceUntilCleared)
{
    LogMessageOnce("repeat", kLogModeWarning, 3);
    LogMessageOnce("repeat", kLogModeWarning, 3);
    EXPECT_EQ(CountOf("repeat"), 1);

    ClearLogMessageOnceSet();
    LogMessageOnce("repeat", kLogModeWarning, 3);
    EXPECT_EQ(CountOf("repeat"), 2);
}

TEST_F(LogMessageOnceTest, AnyDifferenceInTheTripleLogsAgain)
{
    LogMessageOnce("text", kLogModeWarning, 1);
    LogMessageOnce("text", kLogModeWarning, 2);   // other instance
    LogMessageOnce("text", kLogModeError, 1);     // other mode
    LogMessageOnce("text2", kLogModeWarning, 1);  // longer text with the same prefix
    LogMessageOnce("tex", kLogModeWarning, 1);    // shorter prefix
    LogMessageOnce("text", kLogModeWarning, 2);
    // Instance 1, instance 2 and the error mode make three; the last call repeats the triple of
    // instance 2 and adds nothing.
    EXPECT_EQ(CountOf("text"), 3);
    EXPECT_EQ(CountOf("text2"), 1);
    EXPECT_EQ(CountOf("tex"), 1);
}

TEST_F(LogMessageOnceTest, LogsWithItsModeInstanceAndTheCallersFileAndLine)
{
    // The logging call must stay on the very next line, or the expected number no longer matches.
    const int line = __LINE__ + 1;
    LogMessageOnce("once", kLogModeWarning, 9);
    EXPECT_EQ(OnlyConsoleLine().text, "once\n \n(Filename: Tests/Runtime/Foundation/Logging/LogMessageOnceTests.cpp Line: " +
                                          std::to_string(line) + ")\n\n");
    const std::vector<Callback> callbacks = Callbacks();
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0].logType, kLogTypeWarning);
}

// Several threads log the same keys at once: every key is logged exactly once, and the set
// survives concurrent lookups and inserts.
TEST_F(LogMessageOnceTest, ConcurrentCallersLogEachKeyOnce)
{
    constexpr int kThreads = 4;
    constexpr int kKeys = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t] {
            for (int i = 0; i < kKeys; ++i)
            {
                // With t = 1 the walk starts at key 37, with t = 3 at 111, and the remainder wraps
                // it round so that every thread still covers all 200 keys.
                const int key = (i + t * 37) % kKeys; // each thread walks the keys from another start
                // The instance depends on the key alone, so all threads build the same triple for
                // one key.
                LogMessageOnce(core::string("key ") + core::ToCore(std::to_string(key)), kLogModeWarning, key % 3);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::map<std::string, int> counts;
    for (const Callback& callback : Callbacks())
        ++counts[callback.message];
    // The map size shows that no key was lost, the counts below that none was logged twice.
    EXPECT_EQ(counts.size(), static_cast<size_t>(kKeys));
    for (const auto& [message, count] : counts)
        EXPECT_EQ(count, 1) << message;
}

// Clearing while others insert must not corrupt the set; afterwards it still remembers.
TEST_F(LogMessageOnceTest, ClearingWhileOthersInsertKeepsSetUsable)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i)
                LogMessageOnce(core::ToCore(std::to_string(i % 50)), kLogModeLog, t);
        });
    }
    threads.emplace_back([] {
        for (int i = 0; i < 100; ++i)
            ClearLogMessageOnceSet();
    });
    for (std::thread& thread : threads)
        thread.join();

    // Empties the recorder; the call after it empties the remembered set, which is separate state.
    Clear();
    ClearLogMessageOnceSet();
    LogMessageOnce("after", kLogModeLog, 0);
    LogMessageOnce("after", kLogModeLog, 0);
    EXPECT_EQ(CountOf("after"), 1);
}
}
