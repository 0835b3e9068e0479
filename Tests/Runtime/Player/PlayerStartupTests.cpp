#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"

namespace
{
// Runs at exit, after the failure path and before the process's static objects go: what is still up.
void ReportEngineThreads()
{
    std::fprintf(stderr, "threads: deletion %d, async reads %d, jobs %d\n", IsBatchDeleteThreadRunning() ? 1 : 0,
                 GetAsyncReadManager() != nullptr ? 1 : 0, JobSystemExists() ? 1 : 0);
}
} // namespace

TEST(PlayerStartupDeathTest, AStartUpFailureStopsTheEngineThreadsBeforeTheProcessExits)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            // Failures after the data folder is open: the persistent manager holds files read through
            // the asynchronous reader.
            if (GetPathNamePersistentManager() == nullptr)
                CreatePersistentManager();
            StartBatchDeleteThread();
            if (GetAsyncReadManager() == nullptr)
                CreateAsyncReadManager();
            if (!JobSystemExists())
                CreateJobSystem(2);
            std::atexit(&ReportEngineThreads);
            ExitAfterStartupFailure("engine intialization failed");
        },
        testing::ExitedWithCode(1), "threads: deletion 0, async reads 0, jobs 0");
}
