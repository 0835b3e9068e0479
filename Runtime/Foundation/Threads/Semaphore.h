#pragma once

#include <semaphore.h>

// A counting semaphore that starts at 0. The constructor creates it and the destructor destroys
// it; Create and Destroy exist for owners that manage the handle's lifetime themselves.
class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Create();
    void Destroy();
    // Blocks until a signal is available and consumes it.
    void Wait();
    // Consumes a signal when one is available; never blocks.
    bool TryWait();
    // Blocks until a signal is available (consumed, true) or the seconds have passed (false).
    bool WaitFor(double seconds);
    // Releases one waiter, or keeps the signal for the next Wait.
    void Signal();
    // Replaces the handle by a fresh one with count 0, dropping pending signals. No thread may be
    // waiting meanwhile.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
