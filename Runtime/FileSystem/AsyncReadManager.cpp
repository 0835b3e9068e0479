#include "Runtime/FileSystem/AsyncReadManager.h"

#include <new>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr size_t kInitialQueueCapacity = 16;

AsyncReadManager* g_AsyncReadManager = nullptr;
}

AsyncReadManager::AsyncReadManager() : m_Pending(MemoryLabel::DynamicArray)
{
    m_Pending.reserve(kInitialQueueCapacity);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&AsyncReadManager::WorkerEntry, this, 0, -1);
}

AsyncReadManager::~AsyncReadManager()
{
    // The quit flag must be visible before the worker wakes, or it would wait again.
    m_Thread.RequestStop();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_WakeUp.Signal();
    m_Thread.Join(true);
    for (CachedFile& slot : m_Cache)
        CloseSlot(slot);
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        command.status.store(AsyncReadCommand::kAsyncReadInProgress, std::memory_order_release);
        m_Pending.push_back(&command);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::WaitForCommand(AsyncReadCommand& command)
{
    if (command.GetStatus() != AsyncReadCommand::kAsyncReadInProgress)
        return;
    m_Mutex.Lock();
    if (command.GetStatus() != AsyncReadCommand::kAsyncReadInProgress)
    {
        m_Mutex.Unlock();
        return;
    }
    command.waiting = true;
    m_Mutex.Unlock();
    // The worker signals under the lock after writing the status, so this wait cannot miss it.
    command.completed.Wait();
    Mutex::AutoLock lock(m_Mutex);
    command.waiting = false;
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    AsyncReadCommand command;
    command.path = path;
    command.kind = AsyncReadCommand::kAsyncCloseCachedFile;
    Request(command);
    WaitForCommand(command);
}

void* AsyncReadManager::WorkerEntry(void* self)
{
    static_cast<AsyncReadManager*>(self)->RunWorker();
    return nullptr;
}

void AsyncReadManager::RunWorker()
{
    dynamic_array<AsyncReadCommand*> batch(MemoryLabel::File);
    batch.reserve(kInitialQueueCapacity);
    while (!m_Thread.IsQuitRequested())
    {
        m_WakeUp.Wait();
        {
            Mutex::AutoLock lock(m_Mutex);
            batch = m_Pending;
            m_Pending.clear();
        }
        // Surplus wake-ups find nothing and loop.
        for (AsyncReadCommand* command : batch)
            Execute(*command);
        batch.clear();
    }
}

void AsyncReadManager::Execute(AsyncReadCommand& command)
{
    switch (command.kind)
    {
        case AsyncReadCommand::kAsyncCloseAllCachedFiles:
            for (CachedFile& slot : m_Cache)
                CloseSlot(slot);
            Complete(command, AsyncReadCommand::kAsyncReadComplete);
            return;
        case AsyncReadCommand::kAsyncCloseCachedFile:
            for (CachedFile& slot : m_Cache)
            {
                if (!slot.path.empty() && slot.path == command.path)
                    CloseSlot(slot);
            }
            Complete(command, AsyncReadCommand::kAsyncReadComplete);
            return;
        case AsyncReadCommand::kAsyncRead:
        {
            File* file = GetCachedFile(command.path);
            if (file == nullptr)
            {
                Complete(command, AsyncReadCommand::kAsyncReadFailed);
                return;
            }
            // Compared in full 64 bits: a 32-bit count would take a short read of a range beyond
            // 4 GB for a complete one.
            const uint64_t read = file->ReadAt(command.offset, command.buffer, command.size);
            Complete(command, read == command.size ? AsyncReadCommand::kAsyncReadComplete : AsyncReadCommand::kAsyncReadFailed);
            return;
        }
        default:
            Complete(command, AsyncReadCommand::kAsyncReadFailed);
            return;
    }
}

File* AsyncReadManager::GetCachedFile(const core::string& path)
{
    ++m_UseCounter;
    for (CachedFile& slot : m_Cache)
    {
        if (slot.stamp != 0 && slot.path == path)
        {
            slot.stamp = m_UseCounter;
            return &slot.file;
        }
    }

    // The smallest stamp, first on ties, so free slots (stamp 0) go first.
    CachedFile* victim = &m_Cache[0];
    for (CachedFile& slot : m_Cache)
    {
        if (slot.stamp < victim->stamp)
            victim = &slot;
    }
    CloseSlot(*victim);
    if (!victim->file.Open(path, kFileOpenModeRead, 0))
    {
        ErrorString(Format("Could not open file %s for read", path.c_str()));
        return nullptr;
    }
    victim->stamp = m_UseCounter;
    victim->path = path;
    return &victim->file;
}

void AsyncReadManager::CloseSlot(CachedFile& slot)
{
    if (slot.file.IsOpen())
        slot.file.Close();
    slot.path.clear();
    slot.stamp = 0;
}

void AsyncReadManager::Complete(AsyncReadCommand& command, int32_t status)
{
    // Signalled under the lock after the status is written: a waiter that saw "in progress" under
    // the lock has set its flag already and is woken exactly once.
    // The waiting flag is read before the status is written: a poller may free the command as soon
    // as it sees it done.
    Mutex::AutoLock lock(m_Mutex);
    const bool waiting = command.waiting;
    command.status.store(status, std::memory_order_release);
    if (waiting)
        command.completed.Signal();
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager != nullptr)
        return;
    g_AsyncReadManager = new AsyncReadManager();
}

void DestroyAsyncReadManager()
{
    delete g_AsyncReadManager;
    g_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}
