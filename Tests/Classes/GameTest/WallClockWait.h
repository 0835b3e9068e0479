#pragma once

#include <chrono>
#include <thread>

// The game test's scripts that wait for work on the wall clock (a download, a service's thread):
// the replay's frames pass as fast as they draw, so each frame that waits sleeps a little, and a
// replay's length in frames then bounds the wait in seconds too.
namespace Game
{
constexpr std::chrono::milliseconds kWaitingFrame{5};

inline void WaitOnTheWallClock(std::chrono::milliseconds wait = kWaitingFrame)
{
    std::this_thread::sleep_for(wait);
}
} // namespace Game
