/*
 * Wraps a POSIX semaphore behind a flag that tells whether the handle exists. Without a handle,
 * after Destroy or a failed sem_init, Wait returns at once, TryWait and WaitFor answer false and
 * Signal does nothing.
 */
#include "Runtime/Foundation/Threads/Semaphore.h"

#include <cerrno>
#include <ctime>

void Semaphore::Create()
{
    // A repeated call keeps the existing handle and its count.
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

bool Semaphore::WaitFor(double seconds)
{
    if (!m_Created)
        return false;
    constexpr long kNanosecondsPerSecond = 1000000000L;
    timespec deadline{};
    // The deadline is absolute, so retries after an interruption do not lengthen the wait.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double whole = static_cast<double>(static_cast<long>(seconds));
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += static_cast<long>((seconds - whole) * static_cast<double>(kNanosecondsPerSecond));
    // Keeps tv_nsec below one second: 0.4 s on the clock plus 1.75 s gives 1150000000 ns, which
    // becomes one more second and 150000000 ns.
    if (deadline.tv_nsec >= kNanosecondsPerSecond)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNanosecondsPerSecond;
    }
    int result;
    while ((result = sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR)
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
