#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A serial queue of operations on one thread of its own, in the order they were added. The destructor
// runs what is still queued, then joins the thread.
class ShellOperationQueue
{
public:
    ShellOperationQueue();
    ~ShellOperationQueue();
    ShellOperationQueue(const ShellOperationQueue&) = delete;
    ShellOperationQueue& operator=(const ShellOperationQueue&) = delete;

    // Any thread.
    void AddOperation(std::function<void()> operation);
    // Whether the calling thread is this queue's.
    bool IsCurrentQueue() const;

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Operations;
    bool m_Stopping = false;
    std::thread m_Thread;
};
