/*
 * Exercises an asynchronous file reader through requests, waits and polling, with a new manager in
 * a temporary folder for each test. Most tests go through ReadAndWait, which fills a command,
 * hands it to the manager, blocks until it is finished and returns its final status with the
 * bytes. The manager's cache of open files can't be observed directly, so the cache tests delete
 * files from disk and read them again: success means a handle was still held. The order of reads
 * matters there, because each read changes which handle is the least recently used.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace
{
class AsyncReadManagerTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_Manager = std::make_unique<AsyncReadManager>();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the manager goes first, so it does not outlive what the base
        // fixture tears down.
        m_Manager.reset();
        TempFolderTest::TearDown();
    }

    // Reads size bytes at offset of the file and waits; answers the final status and the bytes.
    int32_t ReadAndWait(const std::string& name, uint64_t offset, uint64_t size, std::string* out = nullptr)
    {
        // Zero-filled, so the part a short read never reached stays '\0'. With size 0, data()
        // still points at the string's terminator and is not null.
        std::string buffer(size, '\0');
        AsyncReadCommand command;
        command.path = CoreAt(name);
        command.buffer = buffer.data();
        command.offset = offset;
        command.size = size;
        m_Manager->Request(command);
        // Needed before the return: the command and its buffer are locals, and the request works
        // on them until it is finished.
        m_Manager->WaitForCommand(command);
        // Copied whatever the status is, so callers can also check the bytes left by a failed
        // read.
        if (out != nullptr)
            *out = buffer;
        return command.GetStatus();
    }

    // Sends a command that carries just a path and a kind; buffer, offset and size keep their
    // defaults. The kind is a plain integer, so values that name no kind can be passed too.
    int32_t RunKind(int32_t kind, const std::string& name)
    {
        AsyncReadCommand command;
        command.path = CoreAt(name);
        command.kind = kind;
        m_Manager->Request(command);
        m_Manager->WaitForCommand(command);
        return command.GetStatus();
    }

    std::unique_ptr<AsyncReadManager> m_Manager;
};

TEST_F(AsyncReadManagerTest, ReadsTheRequestedRange)
{
    WriteFile("data.bin", "0123456789abcdef");
    struct Case
    {
        uint64_t offset;
        uint64_t size;
        int32_t status;
        const char* bytes;
    };
    // The file holds 16 bytes. {4, 3} covers bytes 4 to 6, {16, 0} starts exactly at the end but
    // asks for nothing and so completes, and {12, 8} would end at 20, where just 4 bytes are left.
    const Case cases[] = {
        {0, 16, AsyncReadCommand::kAsyncReadComplete, "0123456789abcdef"},
        {4, 3, AsyncReadCommand::kAsyncReadComplete, "456"},
        {16, 0, AsyncReadCommand::kAsyncReadComplete, ""},
        // Short reads, including ranges beyond the end, fail; the buffer keeps what was read.
        {12, 8, AsyncReadCommand::kAsyncReadFailed, "cdef"},
        {40, 4, AsyncReadCommand::kAsyncReadFailed, ""},
    };
    for (const Case& c : cases)
    {
        std::string bytes;
        EXPECT_EQ(ReadAndWait("data.bin", c.offset, c.size, &bytes), c.status) << c.offset << "+" << c.size;
        // Compares only the expected prefix: for {12, 8} the result has 8 characters and the first
        // 4 are checked. For {40, 4} the prefix is empty, so the status alone decides.
        EXPECT_EQ(bytes.substr(0, std::string(c.bytes).size()), c.bytes);
    }
}

TEST_F(AsyncReadManagerTest, MissingFileLogsAndFails)
{
    LogCapture log;
    EXPECT_EQ(ReadAndWait("missing.bin", 0, 4), AsyncReadCommand::kAsyncReadFailed);
    EXPECT_EQ(log.CountContaining("Could not open file " + At("missing.bin") + " for read", kLogTypeError), 1u);
}

TEST_F(AsyncReadManagerTest, CommandsOfUnknownKindFail)
{
    // The file exists, so a failure comes from the kind and not from a missing file.
    WriteFile("data.bin", "abcd");
    EXPECT_EQ(RunKind(3, "data.bin"), AsyncReadCommand::kAsyncReadFailed);
    EXPECT_EQ(RunKind(-1, "data.bin"), AsyncReadCommand::kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, WaitReturnsAtOnceForCommandsNotInProgress)
{
    // Never passed to Request, so no worker will ever finish it: a wait that did not look at the
    // status first would hang here.
    AsyncReadCommand fresh;
    EXPECT_EQ(fresh.GetStatus(), AsyncReadCommand::kAsyncReadNotIssued);
    m_Manager->WaitForCommand(fresh);
    EXPECT_EQ(fresh.GetStatus(), AsyncReadCommand::kAsyncReadNotIssued);

    WriteFile("data.bin", "abcd");
    char buffer[4];
    AsyncReadCommand command;
    command.path = CoreAt("data.bin");
    command.buffer = buffer;
    command.size = 4;
    m_Manager->Request(command);
    m_Manager->WaitForCommand(command);
    ASSERT_EQ(command.GetStatus(), AsyncReadCommand::kAsyncReadComplete);
    m_Manager->WaitForCommand(command); // completed: must not block
    EXPECT_FALSE(command.waiting);
}

TEST_F(AsyncReadManagerTest, PollingSeesTheCommandComplete)
{
    WriteFile("data.bin", "abcd");
    char buffer[4] = {};
    AsyncReadCommand command;
    command.path = CoreAt("data.bin");
    command.buffer = buffer;
    command.size = 4;
    m_Manager->Request(command);
    // No WaitForCommand here: completion has to become visible through IsDone alone, and the bytes
    // must be in the buffer by then, since they are compared right after the loop.
    while (!command.IsDone())
        std::this_thread::yield();
    EXPECT_EQ(command.GetStatus(), AsyncReadCommand::kAsyncReadComplete);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

// A removed file stays readable through a handle that is still open, so whether a read of a removed
// file succeeds tells whether the worker kept it cached.
TEST_F(AsyncReadManagerTest, ConsecutiveReadsOfOneFileReuseItsHandle)
{
    WriteFile("data.bin", "abcdefgh");
    ASSERT_EQ(ReadAndWait("data.bin", 0, 4), AsyncReadCommand::kAsyncReadComplete);
    std::remove(At("data.bin").c_str());
    std::string bytes;
    // The second half of the file, at another offset than the first read, so the reused handle
    // must be repositioned for each command.
    EXPECT_EQ(ReadAndWait("data.bin", 4, 4, &bytes), AsyncReadCommand::kAsyncReadComplete);
    EXPECT_EQ(bytes, "efgh");
}

TEST_F(AsyncReadManagerTest, SixthFileReplacesTheLeastRecentlyUsed)
{
    // The reads run in order 1 to 6. Five handles fit, so after file 5 the cache is full and file
    // 6 takes the slot of file 1. Each file holds its own five-character name, so a read of 5
    // covers it whole.
    for (int i = 1; i <= 6; ++i)
    {
        const std::string name = "file" + std::to_string(i);
        WriteFile(name, name);
        ASSERT_EQ(ReadAndWait(name, 0, 5), AsyncReadCommand::kAsyncReadComplete);
    }
    for (int i = 1; i <= 6; ++i)
        std::remove(At("file" + std::to_string(i)).c_str());

    LogCapture log;
    // Files 2-6 are still open; file 1 was evicted by file 6.
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(ReadAndWait("file" + std::to_string(i), 0, 5), AsyncReadCommand::kAsyncReadComplete) << i;
    // Read last, so that this failed open can't disturb the five cache hits before it.
    EXPECT_EQ(ReadAndWait("file1", 0, 5), AsyncReadCommand::kAsyncReadFailed);
    // One message in total shows that files 2 to 6 were not reopened by path.
    EXPECT_EQ(log.CountContaining("Could not open file"), 1u);
}

TEST_F(AsyncReadManagerTest, RecentUseProtectsAFileFromEviction)
{
    for (int i = 1; i <= 5; ++i)
    {
        const std::string name = "file" + std::to_string(i);
        WriteFile(name, name);
        ASSERT_EQ(ReadAndWait(name, 0, 5), AsyncReadCommand::kAsyncReadComplete);
    }
    // From oldest to newest the order is now 2, 3, 4, 5, 1, so file 6 pushes out file 2 although
    // file 1 was opened earlier.
    ASSERT_EQ(ReadAndWait("file1", 0, 5), AsyncReadCommand::kAsyncReadComplete); // file2 is now the oldest
    WriteFile("file6", "file6");
    ASSERT_EQ(ReadAndWait("file6", 0, 5), AsyncReadCommand::kAsyncReadComplete);
    std::remove(At("file1").c_str());
    std::remove(At("file2").c_str());

    LogCapture log;
    EXPECT_EQ(ReadAndWait("file1", 0, 5), AsyncReadCommand::kAsyncReadComplete);
    EXPECT_EQ(ReadAndWait("file2", 0, 5), AsyncReadCommand::kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, ClosingCachedFilesDropsTheirHandles)
{
    WriteFile("a.bin", "aaaa");
    WriteFile("b.bin", "bbbb");
    ASSERT_EQ(ReadAndWait("a.bin", 0, 4), AsyncReadCommand::kAsyncReadComplete);
    ASSERT_EQ(ReadAndWait("b.bin", 0, 4), AsyncReadCommand::kAsyncReadComplete);

    // Not cached: completes without effect.
    m_Manager->CloseCachedFile(CoreAt("other.bin"));
    // Closed before the files are removed: the next read of a.bin has to open it by path and
    // fails, while b.bin still reads through its own handle.
    m_Manager->CloseCachedFile(CoreAt("a.bin"));
    std::remove(At("a.bin").c_str());
    std::remove(At("b.bin").c_str());

    LogCapture log;
    EXPECT_EQ(ReadAndWait("b.bin", 0, 4), AsyncReadCommand::kAsyncReadComplete);
    EXPECT_EQ(ReadAndWait("a.bin", 0, 4), AsyncReadCommand::kAsyncReadFailed);

    // Closing everything is itself a command, so RunKind can wait for it before b.bin is tried
    // again.
    EXPECT_EQ(RunKind(AsyncReadCommand::kAsyncCloseAllCachedFiles, ""), AsyncReadCommand::kAsyncReadComplete);
    EXPECT_EQ(ReadAndWait("b.bin", 0, 4), AsyncReadCommand::kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, ManyThreadsRequestingAndWaitingGetTheirOwnBytes)
{
    std::string contents;
    // Byte i has the value i, so blocks at different offsets differ and bytes delivered to the
    // wrong command show up.
    for (int i = 0; i < 256; ++i)
        contents.push_back(static_cast<char>(i));
    for (int f = 0; f < 8; ++f)
        WriteFile("file" + std::to_string(f), contents);

    constexpr int kThreads = 4;
    constexpr int kReadsPerThread = 200;
    // One counter per thread, each written by its own thread and read after the joins, so no lock
    // is needed.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop changes t while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kReadsPerThread; ++i)
            {
                // More files than cache slots, so handles are also replaced under load.
                const int file = (t * 3 + i) % 8;
                // For t = 1 and i = 2 this gives file 5 at offset 45. The largest offset is 239,
                // and 239 + 16 = 255 stays within the 256 bytes, so no read is short.
                const uint64_t offset = static_cast<uint64_t>((t * 31 + i * 7) % 240);
                char buffer[16] = {};
                AsyncReadCommand command;
                command.path = CoreAt("file" + std::to_string(file));
                command.buffer = buffer;
                command.offset = offset;
                command.size = sizeof(buffer);
                m_Manager->Request(command);
                m_Manager->WaitForCommand(command);
                // The string is built with an explicit length because the data contains a zero
                // byte, which would end it early.
                if (command.GetStatus() != AsyncReadCommand::kAsyncReadComplete ||
                    std::string(buffer, sizeof(buffer)) != contents.substr(offset, sizeof(buffer)))
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST_F(AsyncReadManagerTest, GlobalManagerLivesBetweenCreateAndDestroy)
{
    // The fixture's own manager is a separate instance and does not show up as the global one.
    ASSERT_EQ(GetAsyncReadManager(), nullptr);
    CreateAsyncReadManager();
    AsyncReadManager* manager = GetAsyncReadManager();
    ASSERT_NE(manager, nullptr);
    CreateAsyncReadManager(); // a second create keeps the running instance
    EXPECT_EQ(GetAsyncReadManager(), manager);

    WriteFile("data.bin", "abcd");
    char buffer[4] = {};
    AsyncReadCommand command;
    command.path = CoreAt("data.bin");
    command.buffer = buffer;
    command.size = 4;
    manager->Request(command);
    manager->WaitForCommand(command);
    EXPECT_EQ(command.GetStatus(), AsyncReadCommand::kAsyncReadComplete);

    // Leaves no global instance behind, which the first assertion needs if this test runs again in
    // the same process.
    DestroyAsyncReadManager();
    EXPECT_EQ(GetAsyncReadManager(), nullptr);
}
}
