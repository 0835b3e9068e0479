#pragma once

#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"

// Calls posted from any thread and run on the main thread by the player loop, once each, in the
// order posted, at the start of the next frame. While the queue is not running (no player loop)
// posts are dropped: nothing would ever run them.
class MainThreadCallQueue
{
public:
    using Callback = void (*)(void* userData);

    static MainThreadCallQueue& Get();

    void Post(Callback callback, void* userData);
    // Main thread: runs the calls queued before this call; calls they post wait for the next run.
    void RunQueued();
    void SetRunning(bool running);
    bool IsRunning();
    size_t GetQueuedCount();

private:
    struct Call
    {
        Callback callback;
        void* userData;
    };

    Mutex m_Mutex;
    bool m_Running = false;
    std::vector<Call> m_Calls;
    std::vector<Call> m_Taken; // the calls of the run in progress
};
