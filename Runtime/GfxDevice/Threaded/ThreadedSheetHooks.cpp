#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"

#include <atomic>

namespace
{
std::atomic<const ThreadedSheetHooks*> s_Hooks{nullptr};
}

void SetThreadedSheetHooks(const ThreadedSheetHooks* hooks)
{
    s_Hooks.store(hooks, std::memory_order_release);
}

const ThreadedSheetHooks* GetThreadedSheetHooks()
{
    return s_Hooks.load(std::memory_order_acquire);
}
