#include "Runtime/Foundation/Threads/Semaphore.h"

#include <cerrno>

void Semaphore::Create()
{
    if (m_Created)
        return;
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::Wait()
{
    if (!m_Created)
        return;
    // A signal handler interrupting the wait is not a signal of ours.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::TryWait()
{
    if (!m_Created)
        return false;
    int result;
    while ((result = sem_trywait(&m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

void Semaphore::Signal()
{
    if (m_Created)
        sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    Destroy();
    Create();
}
