/*
 * One worker thread sleeps on m_Wake until m_Mutex shows it an operation or the stop flag.
 */
#include "Platform/Shell/ShellOperationQueue.h"

#include <utility>

// m_Thread is declared last, so the mutex, condition and deque exist before Run uses them.
ShellOperationQueue::ShellOperationQueue() : m_Thread([this] { Run(); })
{
}

ShellOperationQueue::~ShellOperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void ShellOperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Operations.push_back(std::move(operation));
    }
    m_Wake.notify_one();
}

bool ShellOperationQueue::IsCurrentQueue() const
{
    return std::this_thread::get_id() == m_Thread.get_id();
}

void ShellOperationQueue::Run()
{
    for (;;)
    {
        std::function<void()> operation;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Wake.wait(lock, [this] { return m_Stopping || !m_Operations.empty(); });
            // Stopping alone does not end the loop: the queue must be empty too.
            if (m_Operations.empty())
                return;
            operation = std::move(m_Operations.front());
            m_Operations.pop_front();
        }
        // Runs unlocked, so an operation may itself call AddOperation.
        operation();
    }
}
