#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

// One request to the asynchronous read thread. Owned by the caller, who keeps it (and its buffer)
// alive and leaves it alone while its status is kAsyncReadInProgress.
struct AsyncReadCommand
{
    enum Status : int32_t
    {
        kAsyncReadComplete = 0,
        kAsyncReadInProgress = 1,
        kAsyncReadFailed = 2,
        kAsyncReadNotIssued = 3,
    };
    enum Kind : int32_t
    {
        kAsyncRead = 0,
        kAsyncCloseCachedFile = 1,
        kAsyncCloseAllCachedFiles = 2,
    };

    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    // Polling: complete or failed means done. Any thread.
    int32_t GetStatus() const { return status.load(std::memory_order_acquire); }
    bool IsDone() const
    {
        const int32_t current = GetStatus();
        return current == kAsyncReadComplete || current == kAsyncReadFailed;
    }

    core::string path;         // the file to read, or whose cached handle to close
    void* buffer = nullptr;    // destination, owned by the caller
    uint64_t size = 0;         // bytes to read
    uint64_t offset = 0;       // position in the file
    // Written only under the manager's lock; read by pollers without it.
    std::atomic<int32_t> status{kAsyncReadNotIssued};
    int32_t kind = kAsyncRead;
    void* userData = nullptr;  // the caller's own; never read by the manager
    bool waiting = false;      // set while a thread waits for completion (under the lock)
    Semaphore completed;
};

// Reads byte ranges of files on its own thread "AsyncReadManager". Keeps up to five files open and
// reuses them for consecutive reads of the same path; the least recently used one is replaced.
// Request and WaitForCommand may be called from any thread that owns the command.
class AsyncReadManager
{
public:
    static constexpr int kCachedFileCount = 5;

    // Starts the worker thread.
    AsyncReadManager();
    // Stops the worker (pending commands are not run), then closes every cached file.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the command (status becomes kAsyncReadInProgress). The command must not be in progress.
    void Request(AsyncReadCommand& command);
    // Returns once the command is no longer in progress; at once when it is not.
    void WaitForCommand(AsyncReadCommand& command);
    // Closes the worker's cached handle of path, if any, and waits for it: used before a file is
    // written or deleted.
    void CloseCachedFile(const core::string& path);

private:
    struct CachedFile
    {
        File file;
        core::string path; // empty when the slot is free
        uint32_t stamp = 0; // last use; 0 when free
    };

    static void* WorkerEntry(void* self);
    void RunWorker();
    void Execute(AsyncReadCommand& command);
    // The open file cached for path, opening it into the least recently used slot; null when it
    // cannot be opened (logged).
    File* GetCachedFile(const core::string& path);
    void CloseSlot(CachedFile& slot);
    void Complete(AsyncReadCommand& command, int32_t status);

    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_Mutex;
    Thread m_Thread;
    Semaphore m_WakeUp;
    CachedFile m_Cache[kCachedFileCount];
    uint32_t m_UseCounter = 0;
};

// The global manager: created at engine start-up and destroyed at persistence shut-down. Get
// answers null outside that span.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();
